// The DaBay provision: the start step on its own, and the whole provision of
// the demo plant through orventix-cli against a real orventix-server.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/files.h"
#include "core/prompter.h"
#include "support/temp_dir.h"
#include "regulatory/dabay.h"
#include "support/cli_run.h"
#include "support/test_server.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

TEST(DaBayStart, ConfiguredProgramQuestionAndStartResult) {
    testing::TempDir dir;
    dir.write("dabay.sh", "#!/bin/sh\n");
    struct Case {
        const char* what;
        std::string program;
        bool yes;
        int startResult;
        bool asked;
        bool started;
        std::string message;
    };
    // The cases join `d` and a file name directly, as in "Programm " + d + "fehlt.sh", so `d` is
    // expected to end with a path separator.
    const std::string d = dir.path();
    // No configured program means no question, only the message naming the directory. A "no"
    // answer ends silently. A nonzero start result shows its number in the message.
    const Case cases[] = {
        {"none configured", "", true, 0, false, false,
         "Die DaBay-Dateien für 2011 liegen im Verzeichnis " + d + " bereit."},
        {"declined", "dabay.sh", false, 0, true, false, ""},
        {"missing", "fehlt.sh", true, 0, true, false, "Programm " + d + "fehlt.sh wurde nicht gefunden !"},
        {"start fails", "dabay.sh", true, 3, true, false, "DaBay-Startfehler 3 !"},
        {"started", d + "dabay.sh", true, 0, true, true, ""},
    };
    // Each case uses a fresh prompter with one yes/no answer. Any message is expected both in the
    // result and once on the prompter.
    for (const Case& c : cases) {
        ScriptedPrompter p;
        p.yesNoAnswers = {c.yes};
        std::string startedProgram, startedIn;
        // The callback stands in for starting the program: it records the program path and working
        // directory, and its return value is used as the start result.
        const DaBayStart s = startDaBay(d, c.program, 2011, p, [&](const std::string& prog, const std::string& in) {
            startedProgram = prog;
            startedIn = in;
            return c.startResult;
        });
        EXPECT_EQ(s.asked, c.asked) << c.what;
        EXPECT_EQ(s.started, c.started) << c.what;
        EXPECT_EQ(s.message, c.message) << c.what;
        EXPECT_EQ(p.messages(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
            << c.what;
        // A relative program name is resolved against the directory. The program is started with
        // that directory as its working directory.
        if (c.started) {
            EXPECT_EQ(startedProgram, d + "dabay.sh");
            EXPECT_EQ(startedIn, d);
        }
    }
    // The catalogue name is built as "DABAY_" + file + "_" + plant + "-" + name + ".BDV", with "/"
    // in the name replaced by "_".
    EXPECT_EQ(dabayCatalogueName("XNAM32", "@_ANL2", "Nord/Süd"), "DABAY_XNAM32_@_ANL2-Nord_Süd.BDV");
}

// ---- the demo plant through orventix-cli ---------------------------------------

std::string jsonList(const std::string& json, const std::string& key) {
    // Returns the bracketed list after `"key": [` up to the first closing bracket, or a "<missing
    // key>" marker when the key is not found.
    const auto at = json.find("\"" + key + "\": [");
    if (at == std::string::npos) return "<missing " + key + ">";
    const auto start = json.find('[', at);
    return json.substr(start, json.find(']', start) - start + 1);
}

// Slots 251..253 (day, month, year) of day record n of a record file.
std::string recordDate(const std::string& bytes, std::size_t n) {
    // A day record is 253 doubles, 253 * 8 = 2024 bytes. Slots 251..253 start at byte 250 * 8 =
    // 2000 of record n.
    double v[3];
    std::memcpy(v, bytes.data() + n * 2024 + 250 * 8, sizeof v);
    return std::to_string(int(v[0])) + "." + std::to_string(int(v[1])) + "." + std::to_string(int(v[2]));
}

class DaBayDemo : public ::testing::Test {
protected:
    void SetUp() override {
        // The program directory is named after the server port next to the data directory. The
        // admin password is kept in pw.txt for `--passwort-datei`.
        prog = fs::path(server.dataDir()).parent_path() / ("dabay-" + std::to_string(server.port()));
        fs::create_directories(prog);
        std::ofstream(prog / "pw.txt") << server.options().adminPassword << "\n";
    }
    void TearDown() override { fs::remove_all(prog); }

    testing::CliRun cli(std::vector<std::string> args) { return testing::runCliOn(server, prog.string(), std::move(args)); }
    // Stores monthly reports 1 to `last` of the year through the client, logged in as the admin. A
    // failing month stops the test.
    void storeMonths(int year, int last) {
        for (int m = 1; m <= last; ++m) {
            const auto r = cli({"monatsbericht", std::to_string(m), std::to_string(year), "--speichern", "--benutzer",
                                server.options().adminName, "--passwort-datei", (prog / "pw.txt").string()});
            ASSERT_EQ(r.status, 0) << m << "/" << year << r.err;
        }
    }
    // Writes the file under "seed" and has the server store it for the given plant.
    void seed(const std::string& plant, const std::string& name, const std::string& bytes) {
        fs::create_directories(prog / "seed");
        std::ofstream(prog / "seed" / name, std::ios::binary) << bytes;
        std::string out;
        ASSERT_EQ(server.admin("datei", {plant, (prog / "seed" / name).string()}, &out), 0) << out;
    }
    // Reads a file from the program directory as bytes.
    std::string local(const std::string& name) const { return readWholeFile((prog / name).string()).bytes; }

    // The months and years these tests need they store themselves.
    testing::TestServer server{{.demo = true, .demoReports = false}};
    fs::path prog;
};

TEST_F(DaBayDemo, TwelveStoredMonthsGiveEveryFileAndTheProgramStarts) {
    // All twelve months are stored first, because the provision stops at the first missing monthly
    // report.
    storeMonths(2011, 12);
    // The monthly texts as the monthly reports wrote them.
    std::vector<std::string> texts;
    for (int m = 1; m <= 12; ++m) texts.push_back(local("MOTXT_" + std::to_string(m) + "_2011.txt"));
    // Two records' worth of patterned bytes, 3584 in all, so the copy can be compared byte for
    // byte.
    std::string aqs(2 * 1792, '\0');
    for (std::size_t i = 0; i < aqs.size(); ++i) aqs[i] = static_cast<char>(i * 7);
    seed("1", "AQS_2011.BDS", aqs);
    // The INI is appended to rather than replaced, so the settings already in it stay. `dabay.sh`
    // leaves a marker file when it runs.
    std::ofstream(prog / "ORVENTIX.INI", std::ios::app) << "\r\n[DaBay]\r\nProgramm=dabay.sh\r\n";
    std::ofstream(prog / "dabay.sh") << "#!/bin/sh\necho gestartet > DaBay_gestartet.txt\n";
    fs::permissions(prog / "dabay.sh", fs::perms::owner_all);

    const auto r = cli({"--json", "dabay", "2011", "--starten"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    // Expected order: name catalogue, parameter file, the year's day records (365 * 2024 bytes),
    // twelve monthly reports, twelve monthly texts, then the AQS file.
    std::string files = "[{\"name\": \"DABAY_XNAM32_@_ANL1-Musterstadt.BDV\", \"bytes\": " +
                        std::to_string(local("XNAM32.BDV").size()) +
                        "}, {\"name\": \"DABAY_JPARM32_@_ANL1-Musterstadt.BDV\", \"bytes\": " +
                        std::to_string(local("JPARM32.BDV").size()) +
                        "}, {\"name\": \"DABAY_DATA32_@_ANL1_2011.BDS\", \"bytes\": " + std::to_string(365 * 2024) + "}";
    for (int m = 1; m <= 12; ++m)
        files += ", {\"name\": \"DABAY_MONATSBERICHT_@_ANL1_" + std::to_string(m) + "_2011.BDS\", \"bytes\": 11881}";
    for (int m = 1; m <= 12; ++m)
        files += ", {\"name\": \"DABAY_MONATSTEXT_@_ANL1_" + std::to_string(m) + "_2011.BDS\", \"bytes\": " +
                 std::to_string(texts[static_cast<std::size_t>(m - 1)].size()) + "}";
    files += ", {\"name\": \"DABAY_AQS_@_ANL1_2011.BDS\", \"bytes\": 3584}]";
    EXPECT_EQ(jsonList(r.out, "dateien"), files);
    // No annual report was ever stored: only its messages, for both years.
    EXPECT_EQ(jsonList(r.out, "meldungen"),
              "[\"DaBay-Jahresstatistik von 2011 ist noch nicht vorhanden !\", "
              "\"DaBay-Jahresstatistik von 2010 ist noch nicht vorhanden !\"]");
    EXPECT_NE(r.out.find("\"vollstaendig\": true, \"gestartet\": true"), std::string::npos);

    // The contents: the year's days in order, the texts and the AQS file byte for byte.
    const std::string data = local("DABAY_DATA32_@_ANL1_2011.BDS");
    EXPECT_EQ(recordDate(data, 0), "1.1.2011");
    EXPECT_EQ(recordDate(data, 364), "31.12.2011");
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(local("DABAY_MONATSTEXT_@_ANL1_" + std::to_string(m) + "_2011.BDS"), texts[static_cast<std::size_t>(m - 1)]);
    EXPECT_EQ(local("DABAY_AQS_@_ANL1_2011.BDS"), aqs);
    // The AQS file fetched for the provision is not left behind under its own name.
    EXPECT_FALSE(fs::exists(prog / "AQS_2011.BDS"));
    // The program runs detached in the program directory.
    for (int i = 0; i < 200 && !fs::exists(prog / "DaBay_gestartet.txt"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fs::exists(prog / "DaBay_gestartet.txt"));

    // With DaBay_AllStat the statistics file of the printed annual report is wanted too.
    std::string limits = local("LIMITS.INI");
    // The replacement is 15 characters long, exactly the length of "DaBay_AllStat=0", so only the
    // value changes.
    const auto at = limits.find("DaBay_AllStat=0");
    ASSERT_NE(at, std::string::npos);
    limits.replace(at, 15, "DaBay_AllStat=1");
    seed("1", "LIMITS.INI", limits);
    const auto missing = cli({"--json", "dabay", "2011"});
    // With `DaBay_AllStat` set and no statistics file stored, the provision is incomplete and the
    // exit status is 1.
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("\"DABAY_ALLSTAT ist nicht vorhanden !\"], \"vollstaendig\": false"), std::string::npos)
        << missing.out;

    // The stored annual report sends its statistics file (DaBay_AllStat, logged in).
    const auto annual = cli({"jahresbericht", "2011", "--speichern", "--benutzer", server.options().adminName,
                             "--passwort-datei", (prog / "pw.txt").string()});
    ASSERT_EQ(annual.status, 0) << annual.err;
    EXPECT_EQ(annual.err.find("DABAY_ALLSTAT_ konnte nicht zum Server übertragen werden !"), std::string::npos);
    const auto full = cli({"--json", "dabay", "2011"});
    ASSERT_EQ(full.status, 0) << full.err << full.out;
    // The statistics file is listed just before the AQS file, and the annual report now appears.
    // Only the message for 2010 remains.
    EXPECT_NE(full.out.find("{\"name\": \"DABAY_ALLSTAT_@_ANL1_2011.BDS\", \"bytes\": " +
                            std::to_string(local("DABAY_ALLSTAT_@_ANL1_2011.BDS").size()) +
                            "}, {\"name\": \"DABAY_AQS_@_ANL1_2011.BDS\""),
              std::string::npos)
        << full.out;
    EXPECT_NE(full.out.find("{\"name\": \"DABAY_JAHRESBERICHT_@_ANL1_2011.BDS\", \"bytes\": 11132}"), std::string::npos);
    EXPECT_EQ(jsonList(full.out, "meldungen"), "[\"DaBay-Jahresstatistik von 2010 ist noch nicht vorhanden !\"]");
}

TEST_F(DaBayDemo, MissingJuneStopsAfterMay) {
    // Only January to May are stored, so June is the first missing monthly report.
    storeMonths(2012, 5);
    const auto r = cli({"--json", "dabay", "2012", "--starten"});
    EXPECT_EQ(r.status, 1);
    std::string files = "[{\"name\": \"DABAY_XNAM32_@_ANL1-Musterstadt.BDV\", \"bytes\": " +
                        std::to_string(local("XNAM32.BDV").size()) +
                        "}, {\"name\": \"DABAY_JPARM32_@_ANL1-Musterstadt.BDV\", \"bytes\": " +
                        std::to_string(local("JPARM32.BDV").size()) +
                        "}, {\"name\": \"DABAY_DATA32_@_ANL1_2012.BDS\", \"bytes\": " + std::to_string(366 * 2024) + "}";
    for (int m = 1; m <= 5; ++m)
        files += ", {\"name\": \"DABAY_MONATSBERICHT_@_ANL1_" + std::to_string(m) + "_2012.BDS\", \"bytes\": 11881}";
    // The list ends after May's report: no monthly texts and no AQS file follow once a month is
    // missing.
    EXPECT_EQ(jsonList(r.out, "dateien"), files + "]");
    EXPECT_EQ(jsonList(r.out, "meldungen"),
              "[\"DaBay-Jahresstatistik von 2012 ist noch nicht vorhanden !\", "
              "\"DaBay-Jahresstatistik von 2011 ist noch nicht vorhanden !\", "
              "\"DaBay-Monatsbericht von Monat 6 wurde nicht gefunden!\"]");
    EXPECT_NE(r.out.find("\"vollstaendig\": false, \"gestartet\": false"), std::string::npos);
    // Neither June's report nor January's text was written, so a missing month stops the provision
    // before any text is copied.
    EXPECT_FALSE(fs::exists(prog / "DABAY_MONATSBERICHT_@_ANL1_6_2012.BDS"));
    EXPECT_FALSE(fs::exists(prog / "DABAY_MONATSTEXT_@_ANL1_1_2012.BDS"));
}

}  // namespace
}  // namespace orv
