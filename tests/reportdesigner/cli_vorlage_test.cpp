// orventix-cli vorlage: the templates of the five jobs printed with their
// samples, as PDF and as JSON, from a fresh program directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "support/cli_run.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty program directory named after the process id, removed again in
// TearDown, so the CLI must create every template itself.
class CliVorlage : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("orv-vorlage-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Prepends --dir so the CLI uses the fresh directory as its program directory, and also runs
    // it there.
    CliRun cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--dir", dir.string()});
        return runCli(args, dir.string());
    }
    fs::path dir;
};

TEST_F(CliVorlage, EveryJobPrintsItsShippedTemplateAsPdf) {
    struct Case {
        const char* job;
        const char* file;
        const char* text;  // a text of the first page
    };
    for (const Case c : {Case{"monatsbericht", "Monatsbericht_2015.lst", "Frachten [kg/d]"},
                         Case{"leistungsvergleich", "Leistungsvergleich_2015.lst", "Abwasserzufluss"},
                         Case{"jahresbericht", "Jahresbericht_2015.lst", "Ablaufwerte und Bescheidswerte"},
                         Case{"summenhaeufigkeit", "Summenhäufigkeit_2018.lst", "Übersicht der Reihen"},
                         Case{"vordruck", "Vordruck_2-spaltig.lst", "Tagesformular für Montag"}}) {
        const fs::path pdf = dir / (std::string(c.job) + ".pdf");
        // Besides printing, each job must leave its shipped template file in the fresh directory.
        const CliRun r = cli({"vorlage", c.job, "--pdf", pdf.string()});
        EXPECT_EQ(r.status, 0) << c.job << r.err;
        EXPECT_TRUE(fs::exists(dir / c.file)) << c.file;
        // pdfinfo prints "Pages:" only for a PDF it can read. pdftotext -l 1 stops after the first
        // page, so the text must be on page 1.
        EXPECT_NE(shellOutput("pdfinfo '" + pdf.string() + "'").find("Pages:"), std::string::npos);
        EXPECT_NE(shellOutput("pdftotext -l 1 '" + pdf.string() + "' -").find(c.text), std::string::npos) << c.job;
    }
}

TEST_F(CliVorlage, JsonCarriesTheReportDataAndForeignNamesFail) {
    // With --json the report data is printed, and the shipped sample values (16 stages, the first
    // T2 row) show up in it.
    CliRun r = cli({"--json", "vorlage", "summenhaeufigkeit"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"bericht\": {\"vorlage\":"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"AnzStufen\":\"16\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"T2\":[{\"ParamName\":\"Lufttemperatur\""), std::string::npos) << r.out;

    const fs::path own = dir / "eigene.lst";
    // The template uses a table, a variable and a field that the job doesn't know. All three are
    // reported, not only the first, and the exit status is 1.
    std::ofstream(own) << R"({"format": "orventix-vorlage", "version": 1,
        "baender": {"seitenkopf": {"hoehe": 100, "elemente": [{"text": "{Zeitraum} {Gibtsnicht}"}]}},
        "tabellen": [{"name": "T9", "spalten": [{"feld": "ParamName"}, {"feld": "Fremd"}]}]})";
    r = cli({"vorlage", "summenhaeufigkeit", "--datei", own.string()});
    EXPECT_EQ(r.status, 1);
    for (const char* n : {"Tabelle T9", "Variable Gibtsnicht", "Feld Fremd"})
        EXPECT_NE(r.err.find("Namen, den der Job nicht kennt : " + std::string(n)), std::string::npos) << r.err;

    // Writing through a new ofstream truncates the file, leaving just "{", which is invalid JSON
    // and produces both failure messages.
    std::ofstream(own) << "{";
    r = cli({"vorlage", "vordruck", "--datei", own.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Vorlage eigene.lst ist fehlerhaft : kein gültiges JSON"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Job kann nicht erzeugt werden !"), std::string::npos);

    // An unknown job name exits with status 1 before any template is read.
    r = cli({"vorlage", "wochenbericht"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Unbekannter Job : wochenbericht"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace orv::testing
