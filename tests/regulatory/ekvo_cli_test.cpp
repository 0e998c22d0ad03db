// orventix-cli ekvo against a real server with the demo plant: its EKVO
// configuration, counts and means equal to the period statistics of the same
// year, the population equivalents from the load's mean, the table files and
// the printout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "../export/sheet_reader.h"
#include "core/files.h"
#include "support/cli_run.h"
#include "support/test_server.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

class EkvoCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(server.dataDir()).parent_path() / ("ekvo-cli-" + std::to_string(server.port()));
        fs::create_directories(dir / "prog");
    }
    void TearDown() override { fs::remove_all(dir); }
    CliRun cli(std::vector<std::string> args) { return runCliOn(server, (dir / "prog").string(), std::move(args)); }
    TestServer server{{.demo = true}};
    fs::path dir;
};

// The object of parameter `index` in the statistics' JSON.
std::string statOf(const std::string& json, int index) {
    const auto at = json.find("{\"index\": " + std::to_string(index) + ",");
    return at == std::string::npos ? std::string() : json.substr(at, json.find('}', at) - at);
}

// The object following `key` (up to its closing brace) in the report's JSON.
std::string after(const std::string& json, const std::string& key, std::size_t from = 0) {
    const auto at = json.find("\"" + key + "\": {", from);
    return at == std::string::npos ? std::string() : json.substr(at, json.find('}', at) - at);
}

TEST_F(EkvoCli, DemoYearAgreesWithTheStatistics) {
    const CliRun stat = cli({"--json", "statistik", "1.1.2012", "31.12.2012", "--parameter", "34,36,61,138"});
    ASSERT_EQ(stat.status, 0) << stat.err;
    const fs::path tables = dir / "export";
    fs::create_directories(tables);
    const CliRun r = cli({"--json", "ekvo", "2012", "--tabelle", tables.string(), "--pdf", (dir / "e.pdf").string()});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const std::string& j = r.out;
    EXPECT_EQ(jsonField(j, "tage"), "366");
    EXPECT_EQ(jsonField(j, "tage_gelesen"), "366");
    EXPECT_EQ(jsonField(j, "perzentil"), "90");

    // The demo configuration: inlet BSB5 (34) as 24-h sample, outlet BSB5 (36) as grab sample.
    const auto inlet = j.find("\"zulauf\": [{\"zeile\": 1, \"name\": \"BSB5\"");
    ASSERT_NE(inlet, std::string::npos) << j;
    EXPECT_EQ(jsonField(j, "stich", inlet), "null");
    const std::string h24 = after(j, "h24", inlet);
    const std::string s34 = statOf(stat.out, 34);
    EXPECT_EQ(jsonField(h24, "anzahl"), jsonField(s34, "anzahl"));
    EXPECT_EQ(jsonField(h24, "mittel"), jsonField(s34, "mittel"));
    const auto outlet = j.find("\"ablauf\": [{\"zeile\": 13, \"name\": \"BSB5\"");
    ASSERT_NE(outlet, std::string::npos);
    const std::string grab = after(j, "stich", outlet);
    const std::string s36 = statOf(stat.out, 36);
    EXPECT_EQ(jsonField(grab, "anzahl"), jsonField(s36, "anzahl"));
    EXPECT_EQ(jsonField(grab, "mittel"), jsonField(s36, "mittel"));

    // Annual inflow = the sum of the inflow; population equivalents = BSB load mean × 1000 / 60.
    const std::string k = after(j, "kennzahlen");
    EXPECT_EQ(jsonField(k, "jahresabwasser"), jsonField(statOf(stat.out, 61), "summe"));
    const double loadMean = std::stod(jsonField(statOf(stat.out, 138), "mittel"));
    EXPECT_NEAR(std::stod(jsonField(k, "ew_mittel")), loadMean * 1000 / 60, 1e-6 * loadMean);
    EXPECT_NE(jsonField(k, "schmutzwasser_tw"), "null");

    // "Tabelle speichern": both files under the plant's name; the figures are numbers in the sheet.
    const std::string base = (tables / "EKVO_Musterstadt_2012").string();
    const FileContents txt = readWholeFile(base + ".TXT");
    ASSERT_EQ(txt.status, FileStatus::Ok);
    EXPECT_EQ(txt.bytes.rfind("Eigenkontrollbericht (gem. Anhang 3 EKVO)", 0), 0u);
    const Sheet sheet = readSheet(base + ".XLS", dir.string());
    ASSERT_TRUE(sheet.ok) << sheet.error;
    const SheetCell* inflow = sheet.at(11 + 2, 2);
    ASSERT_NE(inflow, nullptr);
    EXPECT_EQ(inflow->kind, "number");
    EXPECT_NEAR(inflow->number, std::stod(jsonField(k, "jahresabwasser")), 0.5);

    const std::string text = shellOutput("pdftotext -layout '" + (dir / "e.pdf").string() + "' -");
    EXPECT_NE(text.find("Eigenkontrollbericht (gem. Anhang 3 EKVO)"), std::string::npos);
    EXPECT_NE(text.find("5.2 Ablauf Anlage"), std::string::npos);
    EXPECT_NE(text.find("Seite 1 von"), std::string::npos);
}

TEST_F(EkvoCli, RefusedRuns) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"ekvo", "zwanzig"}, "JAHR"},
        {{"ekvo", "2001"}, "Für 2001 liegen keine Tagebuchdaten vor"},
    };
    for (const Case& c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_NE(r.status, 0) << c.args[1];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace orv::testing
