/*
 * Runs the command-line client against a demo test server and checks the annual report end to end.
 * The first test recomputes a demo year in process from the demo plant's days and the server's
 * stored monthly records. It then checks that the JSON figures and the stored annual record match
 * byte for byte, and walks through the store rules (refused without --aktualisieren, refused for a
 * user without the right, replaced by the administrator), the previous-year row and the CSV file.
 * Other tests cover the current year, which stops at today, and a demo without stored reports,
 * where storing is blocked and plant 2 runs as a pumping station. The helpers read single fields
 * out of the JSON text by position; the fixture gives each test its own directory with the
 * administrator's password file.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "annual/annual_run.h"
#include "core/clock.h"
#include "core/dates.h"
#include "core/files.h"
#include "../monthly/demo_month.h"
#include "support/cli_run.h"
#include "support/test_server.h"
#include "support/wire_client.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

using Cli = CliRun;

// The value text of "key": after `from` in a JSON text (up to the next ',' '}' or ']').
std::string field(const std::string& json, const std::string& key, std::size_t from = 0) {
    const std::string k = "\"" + key + "\": ";
    const auto at = json.find(k, from);
    // Returns a readable marker instead of an empty string, so a missing key shows up clearly in
    // the failure message.
    if (at == std::string::npos) return "<missing " + key + ">";
    const auto start = at + k.size();
    // The value runs up to the next ',', '}' or ']', and string values keep their quotes. For
    // example, field("{\"a\": 12, \"b\": \"tw\"}", "b") gives "\"tw\"".
    return json.substr(start, json.find_first_of(",}]", start) - start);
}

// The object of column `nr` in "spalten".
std::size_t columnAt(const std::string& json, int nr) {
    // The search starts at the "spalten" key, so an object with the same "nr" elsewhere in the
    // text is not found. Returns npos when there is no such column.
    return json.find("{\"nr\": " + std::to_string(nr) + ",", json.find("\"spalten\""));
}

std::string num(double v) {
    char buf[64];
    // std::to_chars with no format writes the shortest text that reads back as the same double.
    // The JSON values must be written in that same form to compare equal.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    return std::string(buf, end);
}

// kind is compared with its quotes, because field returns string values quoted. Any kind not
// listed here falls back to Sum.
double pick(const ParamStat& s, const std::string& kind) {
    if (kind == "\"Anz\"") return s.Count;
    if (kind == "\"Ueb\"") return s.Exceed;
    if (kind == "\"Mit\"") return s.Mean;
    if (kind == "\"Max\"") return s.Max;
    if (kind == "\"Min\"") return s.Min;
    return s.Sum;
}

class DemoAnnual : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(server.dataDir()).parent_path() / ("annual-cli-" + std::to_string(server.port()));
        fs::create_directories(dir);
        // The password goes into a file because the CLI takes it with --passwort-datei.
        std::ofstream(dir / "pw.txt") << server.options().adminPassword << "\n";
    }
    void TearDown() override { fs::remove_all(dir); }

    Cli cli(std::vector<std::string> args) {
        return runCliOn(server, dir.string(), std::move(args));
    }
    std::vector<std::string> admin() {
        return {"--benutzer", server.options().adminName, "--passwort-datei", (dir / "pw.txt").string()};
    }
    TestServer server{{.demo = true}};
    fs::path dir;
};

// init --demo has stored the monthly reports and annual results of every
// finished period, computed as the client computes them: the stored year is
// the one the command line computes from the same data and monthly records.
TEST_F(DemoAnnual, StoredYearAgreesWithTheComputationAndTheMonthlyRecords) {
    WireClient wire(server.host(), server.port());
    const CivilDate today = decodeDate(clock().now());
    // init --demo stores an annual result for every year from 2010 up to the year before today,
    // for both plants.
    for (const std::string plant : {"@_ANL1", "@_ANL2"})
        for (int y = 2010; y < today.year; ++y)
            EXPECT_EQ(wire.request("RJ", plant, "01.01." + std::to_string(y)).header.name, "RJ") << plant << " " << y;
    // The current year has no stored result, and the current month has no stored monthly report,
    // while last December does.
    EXPECT_NE(wire.request("RJ", "@_ANL1", "01.01." + std::to_string(today.year)).header.name, "RJ");
    EXPECT_EQ(wire.request("RM", "@_ANL1", "01.12." + std::to_string(today.year - 1)).header.name, "RM");
    EXPECT_NE(wire.request("RM", "@_ANL1", "01." + std::to_string(today.month) + "." + std::to_string(today.year))
                  .header.name,
              "RM");

    const Cli first = cli({"--json", "jahresbericht", "2011"});
    ASSERT_EQ(first.status, 0) << first.err << first.out;
    const std::string& j = first.out;
    EXPECT_EQ(field(j, "gespeichert"), "false");
    EXPECT_EQ(field(j, "abgebrochen"), "false");
    EXPECT_EQ(field(j, "letzter_monat"), "12");
    EXPECT_EQ(field(j, "letzter_tag"), "31");
    EXPECT_EQ(field(j, "jsw_methode"), "\"tw\"");
    // 2010 is stored, so computing 2011 finds its previous year and does not complain.
    EXPECT_EQ(first.err.find("Vorjahres-Statistik ist noch nicht vorhanden !"), std::string::npos) << first.err;
    EXPECT_TRUE(fs::exists(dir / "DABAY_ALLSTAT_@_ANL1_2011.BDS"));
    // The run must not leave its temporary file _TEMP1.BDV in the program directory.
    EXPECT_FALSE(fs::exists(dir / "_TEMP1.BDV"));
    EXPECT_EQ(fs::file_size(dir / "DABAY_ALLSTAT_@_ANL1_2011.BDS"), 12 * kJahrProtoSize);

    // The same year computed here from the demo plant's data and the stored monthly records.
    const server::DemoServer demo = server::buildDemo(clock().now());
    const DemoPlantInMemory plant(demo.plants.at(0));
    const AnnualSettings settings =
        readAnnualSettings(plant.limits, plant.settings, plant.roles, plant.view, [](const std::string&) {},
                           [](const std::string&) {});
    AnnualInput in;
    in.year = 2011;
    in.settings = &settings;
    in.catalogue = &plant.view;
    in.rangeKnown = true;
    // The data range starts in 2010 and ends now, matching the span the demo holds.
    in.firstDate = encodeDate(2010, 1, 1);
    in.lastDate = clock().now();
    std::vector<DayRecord> year;
    std::array<std::vector<DayRecord>, 13> months;
    for (int m = 1; m <= 12; ++m) {
        months[static_cast<std::size_t>(m)] = plant.month(m, 2011);
        year.insert(year.end(), months[static_cast<std::size_t>(m)].begin(), months[static_cast<std::size_t>(m)].end());
        auto& mi = in.months[static_cast<std::size_t>(m)];
        mi.records = std::span<const DayRecord>(months[static_cast<std::size_t>(m)]);
        const Frame rm = wire.request("RM", "@_ANL1", "01." + std::to_string(m) + ".2011");
        mi.overview = decodeMonthOverviewRecord(rm.payload);
        ASSERT_TRUE(mi.overview) << m;
        // Month table rows are the monthly records' figures.
        const std::size_t mo = j.find("{\"monat\": " + std::to_string(m) + ",");
        EXPECT_EQ(field(j, "q_min_tw", mo), num(mi.overview->workWeekMin)) << m;
        EXPECT_EQ(field(j, "anteil", mo), num(mi.overview->foreignPercent)) << m;
        EXPECT_EQ(field(j, "tag", mo), std::to_string(mi.overview->workWeekMinDay)) << m;
    }
    in.yearDays = std::span<const DayRecord>(year);
    EXPECT_TRUE(year.front().locked() && year.back().locked());  // a locked year evaluates
    EvalIO io(EvalMode::BatchSingle, nullptr, nullptr, nullptr);
    const AnnualOutput local = Jahr_berechnen(in, io);
    ASSERT_FALSE(local.abort);
    EXPECT_EQ(field(j, "jsw"), num(local.jsw));
    EXPECT_EQ(field(j, "fremdwasser_prozent"), num(local.foreignShare));
    const Frame rj = wire.request("RJ", "@_ANL1", "01.01.2011");
    ASSERT_EQ(rj.header.name, "RJ");
    // The stored record must equal, byte for byte, the encoding of the year recomputed here.
    EXPECT_EQ(rj.payload, encodeAnnualStatRecord(local.annual));
    const auto stored = decodeAnnualStatRecord(rj.payload);
    ASSERT_TRUE(stored);

    // A second store needs --aktualisieren and the right; the administrator has it.
    const Cli again = cli({"jahresbericht", "2011", "--speichern"});
    // A second store without --aktualisieren is refused with status 1, because the year already
    // exists.
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("Jahresbericht 2011 wird nicht gespeichert: er ist schon vorhanden"), std::string::npos)
        << again.err;
    // A user added at level 4 lacks the right to replace a stored year, so the stored record stays
    // unchanged.
    server.addUser("GAST", 4, "GASTGAST1");
    std::ofstream(dir / "gast.txt") << "GASTGAST1\n";
    const Cli guest = cli({"jahresbericht", "2011", "--speichern", "--aktualisieren", "--benutzer", "GAST",
                           "--passwort-datei", (dir / "gast.txt").string()});
    EXPECT_EQ(guest.status, 1);
    EXPECT_NE(guest.err.find("Sie haben keine ausreichenden Rechte !"), std::string::npos) << guest.err;
    EXPECT_EQ(wire.request("RJ", "@_ANL1", "01.01.2011").payload, rj.payload);  // unchanged
    std::vector<std::string> replace = {"--json", "jahresbericht", "2011", "--speichern", "--aktualisieren",
                                        "--gleitendes-minimum"};
    for (const auto& s : admin()) replace.push_back(s);
    const Cli replaced = cli(replace);
    ASSERT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(field(replaced.out, "jsw_methode"), "\"gleitendes_minimum\"");
    const auto moving = decodeAnnualStatRecord(wire.request("RJ", "@_ANL1", "01.01.2011").payload);
    ASSERT_TRUE(moving);
    // Only the whole-number parts are compared, as text, between the stored wastewater sum and the
    // JSON "jsw".
    EXPECT_EQ(std::to_string(static_cast<long long>((*moving)[183].Sum)),
              std::to_string(static_cast<long long>(std::stod(field(replaced.out, "jsw")))));
    // The moving-minimum method gives a different wastewater sum than the stored "tw" result it
    // replaced.
    EXPECT_NE((*moving)[183].Sum, (*stored)[183].Sum);

    // 2012's previous-year row is 2011's stored record, by the column's kind.
    const std::vector<std::uint8_t> stored2012 = wire.request("RJ", "@_ANL1", "01.01.2012").payload;
    const Cli next = cli({"--json", "jahresbericht", "2012", "--csv", (dir / "j2012.csv").string()});
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(field(next.out, "vorjahr"), "true");
    EXPECT_EQ(field(next.out, "gespeichert"), "false");
    for (int nr = 1; nr <= 12; ++nr) {
        const std::size_t at = columnAt(next.out, nr);
        ASSERT_NE(at, std::string::npos) << nr;
        const int index = std::stoi(field(next.out, "index", at));
        // Columns with index 181 to 189 are skipped. Every other column's previous-year cell must
        // show the 2011 record's statistic named by its "art".
        if (index >= 181 && index <= 189) continue;
        const double expect = pick((*moving)[index], field(next.out, "art", at));
        const std::string shown = field(next.out, "vorjahr", at);
        EXPECT_EQ(shown, num(expect)) << "column " << nr << " index " << index;
    }
    // The tabular report as CSV: its 50 rows, labels in column 2.
    const FileContents csv = readWholeFile((dir / "j2012.csv").string());
    ASSERT_EQ(csv.status, FileStatus::Ok);
    std::size_t lines = 0;
    // Counting the CRLF line ends gives the number of rows, and it must be exactly 50.
    for (std::size_t at = 0; (at = csv.bytes.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    EXPECT_EQ(lines, 50u);
    EXPECT_NE(csv.bytes.find("\r\n;;Differenz :;"), std::string::npos);
    EXPECT_NE(csv.bytes.find("\r\n;;Werte 2011 :;"), std::string::npos);
    // The tabular run stores nothing, but leaves the DaBay file.
    EXPECT_EQ(wire.request("RJ", "@_ANL1", "01.01.2012").payload, stored2012);
    EXPECT_TRUE(fs::exists(dir / "DABAY_ALLSTAT_@_ANL1_2012.BDS"));
}

TEST_F(DemoAnnual, CurrentYearStopsAtTodayAndIsNotStored) {
    const CivilDate today = decodeDate(clock().now());
    // The current year can never be complete, so storing fails with status 1 even with
    // --fehlende-ignorieren.
    const Cli r = cli({"--json", "jahresbericht", std::to_string(today.year), "--speichern", "--fehlende-ignorieren"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(field(r.out, "letzter_monat"), std::to_string(today.month));
    EXPECT_EQ(field(r.out, "letzter_tag"), std::to_string(today.day));
    EXPECT_EQ(field(r.out, "gespeichert"), "false");
    EXPECT_NE(r.err.find("Jahresdaten sind nicht komplett."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" wird nicht gespeichert: das Jahr ist nur bis "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("fehlt!"), std::string::npos);  // --fehlende-ignorieren
    WireClient wire(server.host(), server.port());
    EXPECT_NE(wire.request("RJ", "@_ANL1", "01.01." + std::to_string(today.year)).header.name, "RJ");
}

TEST_F(DemoAnnual, MissingMonthlyRecordsBlockStoringAndThePumpingStationRunsSimpleStatistics) {
    // A demo without any stored monthly report or annual result.
    TestServer bare{{.demo = true, .demoReports = false}};
    auto cliBare = [&](std::vector<std::string> args) { return runCliOn(bare, dir.string(), std::move(args)); };
    const Cli plantRun = cliBare({"jahresbericht", "2011", "--speichern"});
    EXPECT_EQ(plantRun.status, 1);
    // All twelve months are listed as missing, and the same gap blocks storing.
    EXPECT_NE(plantRun.err.find("Fremdwasserwerte : Monatsdatei für Monat(e) 1,2,3,4,5,6,7,8,9,10,11,12, fehlt!"),
              std::string::npos)
        << plantRun.err;
    EXPECT_NE(plantRun.err.find("Jahresbericht 2011 wird nicht gespeichert: Monatsbericht(e) 1,"), std::string::npos);

    // The figures the monthly reports give are not there: "n.v.", never a 0 that reads as measured.
    const Cli table = cliBare({"jahresbericht", "2011"});
    EXPECT_NE(table.out.find("n.v."), std::string::npos) << table.out.substr(0, 2000);

    // Plant 2 runs as a pumping station with simple statistics only. Its JSON has no wastewater,
    // effluent or foreign-water parts, and with --fehlende-ignorieren it succeeds.
    const Cli pump = cliBare({"--json", "jahresbericht", "2011", "--anlage", "2", "--speichern", "--fehlende-ignorieren"});
    EXPECT_EQ(pump.status, 0) << pump.err;
    EXPECT_EQ(field(pump.out, "pumpwerk"), "true");
    EXPECT_EQ(pump.out.find("\"jsw\""), std::string::npos);
    EXPECT_EQ(pump.out.find("\"ablauf\""), std::string::npos);
    EXPECT_EQ(pump.out.find("\"fremdwasser\""), std::string::npos);
    EXPECT_NE(pump.err.find("Einfache_Statistik-Pumpstation"), std::string::npos);
    EXPECT_EQ(field(pump.out, "letzter_monat"), "12");
}

}  // namespace
}  // namespace orv::testing
