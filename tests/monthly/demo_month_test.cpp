/*
 * Evaluates the demo treatment plant's months in two ways: in memory for every month of 2012, and
 * through orventix-cli against a test server. In the server run, the overview stored with
 * --speichern and read back with RM must equal the record evaluated locally from the same demo
 * data. The read-only run, a pumping station and a refused login are covered as well.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/clock.h"
#include "core/dates.h"
#include "support/cli_run.h"
#include "demo_month.h"
#include "monthly/pump.h"
#include "support/test_server.h"
#include "support/wire_client.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

// Built once from the current clock on first use, so both tests see the same demo plants.
const server::DemoServer& demo() {
    static const server::DemoServer d = server::buildDemo(clock().now());
    return d;
}

TEST(DemoYear, EveryMonthOfTheTreatmentPlantEvaluates) {
    const DemoPlantInMemory plant(demo().plants.at(0));
    for (int m = 1; m <= 12; ++m) {
        const auto records = plant.month(m, 2012);
        MonthEvalInput in = plant.input(records, m, 2012);
        // BatchAll with no prompter, dialog or log runs without operator questions.
        EvalIO io(EvalMode::BatchAll, nullptr, nullptr, nullptr);
        const MonthEvalOutput out = Monat_Auswerten(in, io);
        EXPECT_FALSE(out.errorFlag) << "month " << m;
        EXPECT_TRUE(out.storable) << "month " << m;
        EXPECT_EQ(out.results.daysEvaluated, Tage_im_Monat(m, 2012)) << "month " << m;
        EXPECT_GE(out.results.foreignPercent, 0) << "month " << m;
        EXPECT_LE(out.results.foreignPercent, 100) << "month " << m;
        // Encoding and then decoding must give back the same record.
        EXPECT_EQ(decodeMonthOverviewRecord(encodeMonthOverviewRecord(out.record)), out.record);
    }
}

TEST(DemoServerMonth, StoredWithWmAndReadBackIdentical) {
    TestServer server({.demo = true, .demoReports = false});  // nothing stored yet
    // A working directory beside the server's data, named by port so that servers of parallel runs
    // do not share it.
    const fs::path dir = fs::path(server.dataDir()).parent_path() /
                         ("monthly-cli-" + std::to_string(server.port()));
    fs::create_directories(dir);
    { std::ofstream(dir / "pw.txt") << server.options().adminPassword << "\n"; }
    auto cli = [&](std::vector<std::string> args) { return runCliOn(server, dir.string(), std::move(args)); };

    WireClient wire(server.host(), server.port());
    auto serverLimits = [&] {
        const auto bytes = wire.request("CX", "@_ANL1", "01.05.2012", "LIMITS.INI").payload;
        return std::string(bytes.begin(), bytes.end());
    };
    const std::string limitsBefore = serverLimits();
    // The stored run later replaces this estimate with the month's dry-weather mean.
    ASSERT_NE(limitsBefore.find("Gesch\xE4tzte_Werte_1_3=5800\r\n"), std::string::npos);

    // Without --speichern the run only reads: no login, no upload, no error, settings untouched.
    const CliRun readOnly = cli({"monatsbericht", "5", "2012"});
    EXPECT_EQ(readOnly.status, 0) << readOnly.err;
    EXPECT_EQ(readOnly.err.find("LIMITS.INI"), std::string::npos) << readOnly.err;
    // The text table: the weather key has no mean, shown as "-".
    const auto keyRow = readOnly.out.find("\n1\tWetterschl");
    ASSERT_NE(keyRow, std::string::npos) << readOnly.out;
    std::vector<std::string> cells;
    std::stringstream row(readOnly.out.substr(keyRow + 1, readOnly.out.find('\n', keyRow + 1) - keyRow - 1));
    for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
    ASSERT_GE(cells.size(), 6u);
    EXPECT_EQ(cells[3], "31") << "count";
    EXPECT_EQ(cells[5], "-") << "mean";
    EXPECT_EQ(serverLimits(), limitsBefore);
    // No full overview record is on the server yet.
    EXPECT_NE(wire.request("RM", "@_ANL1", "01.05.2012").payload.size(), kMonthOverviewRecordSize);

    const CliRun stored = cli({"--json", "monatsbericht", "5", "2012", "--speichern", "--benutzer",
                            server.options().adminName, "--passwort-datei", (dir / "pw.txt").string()});
    ASSERT_EQ(stored.status, 0) << stored.err << stored.out;
    EXPECT_NE(stored.out.find("\"fehler\": false"), std::string::npos) << stored.out;
    EXPECT_NE(stored.out.find("\"uebersicht\": {"), std::string::npos);

    const Frame rm = wire.request("RM", "@_ANL1", "01.05.2012");
    ASSERT_EQ(rm.payload.size(), kMonthOverviewRecordSize);

    // The same month evaluated here from the demo plant's own data.
    const DemoPlantInMemory plant(demo().plants.at(0));
    const auto records = plant.month(5, 2012);
    EvalIO io(EvalMode::BatchAll, nullptr, nullptr, nullptr);
    const MonthEvalOutput local = Monat_Auswerten(plant.input(records, 5, 2012), io);
    // Byte equality with the local record shows the CLI stored exactly what this evaluation
    // yields.
    EXPECT_EQ(rm.payload, encodeMonthOverviewRecord(local.record));
    // Storing writes the dry-weather mean back as the next estimate and uploads the settings.
    ASSERT_TRUE(local.estimateWriteBack);
    EXPECT_NE(serverLimits().find("Gesch\xE4tzte_Werte_1_3=" + *local.estimateWriteBack + "\r\n"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "MOTXT_5_2012.txt"));
    // Storing also leaves MOTXT_5_2012.txt and a 4600-byte IntVarDat file in the CLI's directory.
    EXPECT_EQ(fs::file_size(dir / "IntVarDat_@_ANL1_5_2012.BDS"), 4600u);

    // A pumping station evaluates, stores nothing and says so.
    const CliRun pump = cli({"monatsbericht", "5", "2012", "--anlage", "2", "--speichern", "--benutzer",
                          server.options().adminName, "--passwort-datei", (dir / "pw.txt").string()});
    EXPECT_EQ(pump.status, 0) << pump.err;
    EXPECT_NE(pump.err.find("Pumpwerk: es wird kein Monatsbericht gespeichert."), std::string::npos) << pump.err;
    // Plant 2 still has no full overview record for May.
    EXPECT_NE(wire.request("RM", "@_ANL2", "01.05.2012").payload.size(), kMonthOverviewRecordSize);

    // Without the login the month is evaluated but not stored; a wrong password fails.
    { std::ofstream(dir / "bad.txt") << "FALSCH\n"; }
    const CliRun refused = cli({"monatsbericht", "6", "2012", "--speichern", "--benutzer",
                             server.options().adminName, "--passwort-datei", (dir / "bad.txt").string()});
    // Exit status 1 and no June record show that the wrong password stops the store.
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(wire.request("RM", "@_ANL1", "01.06.2012").payload.size(), kMonthOverviewRecordSize);
    // Removed only when the test gets this far; a failed ASSERT leaves the directory behind.
    fs::remove_all(dir);
}

}  // namespace
}  // namespace orv::testing
