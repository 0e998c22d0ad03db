/*
 * Tests the day-value export from two sides. The DayLoop fixture writes month files for a
 * FakeServer, runs exportDayValues, and checks the written file, the outcome counts, the progress
 * callback and the prompter messages. Free tests cover heading quoting, the per-format
 * missing-value rule and the export menu's selection check. DemoExport starts one demo TestServer
 * for the whole suite, stores one day of values in it, and runs the command-line client. Those
 * tests all write into the same export directory, so each one reads its file right after its own
 * run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/clock.h"
#include "core/dates.h"
#include "core/ini.h"
#include "core/numtext.h"
#include "core/prompter.h"
#include "support/temp_dir.h"
#include "export/day_export.h"
#include "model/catalogue_builder.h"
#include "net/dayrecord.h"
#include "model/fake_server.h"
#include "model/monthfile.h"
#include "server/demo/demo_plants.h"
#include "sheet_reader.h"
#include "support/cli_run.h"
#include "support/test_server.h"
#include "support/wire_client.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

std::string readFile(const std::string& path) {
    // Binary mode keeps the CR LF line ends exactly as the exporter wrote them.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Splits on CR LF only. A trailing piece without CR LF gets "<no CR LF>" appended, so an
// unterminated last line fails any comparison. Example: "a\r\nb" gives {"a", "b<no CR LF>"},
// "a\r\n" gives {"a"}, and empty text gives no lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find("\r\n", start);
        if (end == std::string::npos) {
            out.push_back(text.substr(start) + "<no CR LF>");
            break;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

// Gives day, month and year without leading zeros, e.g. 1.2.2012, in the same form the export
// writes its dates.
std::string dayText(double day) {
    const CivilDate d = decodeDate(day);
    return std::to_string(d.day) + "." + std::to_string(d.month) + "." + std::to_string(d.year);
}

// --- the day loop, against a stand-in server whose month files can be wrong ---

class DayLoop : public ::testing::Test {
protected:
    // Creates the plant directory below the server root and the program directory that the
    // FakeServer uses.
    void SetUp() override {
        fs::create_directories(root_ / "@_ANL1");
        fs::create_directories(program_);
        env_.server = &server_;
        env_.prompter = &prompter_;
        env_.programDir = program_.string() + "/";
    }
    // Writes one month file with a record for each listed day, storing the day number in parameter
    // 2 so every exported value shows which record it came from. The record for wrongDay gets the
    // next day's date: with wrongDay=3 the third record is dated the 4th. The default 0 shifts
    // none of the days used here.
    void month(int m, int y, const std::vector<int>& days, int wrongDay = 0) {
        std::vector<DayRecord> recs;
        for (int d : days) {
            DayRecord r;
            r.setDate(y, m, d == wrongDay ? d + 1 : d);
            r[2] = d;
            recs.push_back(r);
        }
        writeDayRecordFile(root_ / "@_ANL1" / ("DATA_" + std::to_string(m) + "_" + std::to_string(y) + ".zzz"), recs);
    }
    // Builds a job for parameter 2 only, written to the file name exportFileName gives for the
    // format inside the temp directory.
    ExportJob job(ExportFormat f, double from, double to) {
        ExportJob j;
        j.plant = "@_ANL1";
        j.from = from;
        j.to = to;
        j.parameters = {2};
        j.names = {"Niederschlag"};
        j.options.format = f;
        j.path = tmp_.file(exportFileName(f));
        return j;
    }

    // Declaration order matters: root_ and program_ are built from tmp_, and server_ is built from
    // both, so tmp_ must come first.
    TempDir tmp_;
    fs::path root_ = fs::path(tmp_.path()) / "server";
    fs::path program_ = fs::path(tmp_.path()) / "prog";
    orv::testing::FakeServer server_{root_, program_};
    ScriptedPrompter prompter_;
    ModelEnv env_;
};

TEST_F(DayLoop, ReadsMonthByMonthAcrossTheYearAndReportsProgress) {
    month(12, 2011, {30, 31});
    month(1, 2012, {1, 2});
    ExportJob j = job(ExportFormat::Text, encodeDate(2011, 12, 30), encodeDate(2012, 1, 2));
    std::vector<std::pair<int, int>> progress;
    // Returning true lets the export go on after each progress report.
    j.progress = [&](int done, int total) {
        progress.emplace_back(done, total);
        return true;
    };
    const ExportOutcome r = exportDayValues(env_, j);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.days, 4);
    // One "RX" request per month: two months give two requests.
    EXPECT_EQ(server_.count("RX"), 2);
    // Progress is reported once per month as days done out of all days in the period: 2 of 4, then
    // 4 of 4.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{2, 4}, {4, 4}}));
    EXPECT_EQ(readFile(j.path), "Datum;2\r\n30.12.2011;30,00\r\n31.12.2011;31,00\r\n1.1.2012;1,00\r\n2.1.2012;2,00\r\n");
}

TEST_F(DayLoop, MonthsAreFetchedFreshNotTakenFromTheCache) {
    month(1, 2012, {1});
    // A stale local copy with another value must not stand in for the month.
    DayRecord stale;
    stale.setDate(2012, 1, 1);
    stale[2] = 99;
    // The stale copy is named with monthFileName inside the program directory, which is where a
    // cached month would be looked for.
    writeDayRecordFile(program_ / monthFileName(env_.serverName(), "@_ANL1", 1, 2012), {stale});
    ExportJob j = job(ExportFormat::Text, encodeDate(2012, 1, 1), encodeDate(2012, 1, 1));
    EXPECT_TRUE(exportDayValues(env_, j).complete);
    EXPECT_EQ(readFile(j.path), "Datum;2\r\n1.1.2012;1,00\r\n");
}

TEST_F(DayLoop, ARecordWithAWrongDateStopsAfterTheDaysBeforeIt) {
    // Both passes reuse the fixture: month() rewrites the same file, and the prompter's list is
    // cleared so each format is checked for its own single message.
    for (ExportFormat f : {ExportFormat::Text, ExportFormat::Xls}) {
        month(3, 2012, {1, 2, 3, 4}, /*wrongDay=*/3);
        prompter_.asked.clear();
        const ExportJob j = job(f, encodeDate(2012, 3, 1), encodeDate(2012, 3, 4));
        const ExportOutcome r = exportDayValues(env_, j);
        EXPECT_FALSE(r.complete);
        // Days 1 and 2 are exported, and the export stops at the third record because its date
        // does not match.
        EXPECT_EQ(r.days, 2);
        EXPECT_EQ(prompter_.messages(),
                  std::vector<std::string>{"Monat_Auswerten : Fehler beim Lesen der Tageswerte !"});
        if (f == ExportFormat::Text) {
            EXPECT_EQ(readFile(j.path), "Datum;2\r\n1.3.2012;1,00\r\n2.3.2012;2,00\r\n");
        } else {
            // Cut short, yet properly ended: a spreadsheet program reads the two days.
            const Sheet s = readSheet(j.path, tmp_.path());
            ASSERT_TRUE(s.ok) << s.error;
            // Row 2 is the second day, column 1 its value; row 0 is the heading.
            ASSERT_NE(s.at(2, 1), nullptr);
            EXPECT_EQ(s.at(2, 1)->number, 2);
            // No third data row exists.
            EXPECT_EQ(s.at(3, 0), nullptr);
        }
    }
}

TEST_F(DayLoop, ANetworkFailureStopsWithTheDayMessage) {
    // Every month request fails, so no day is read.
    server_.failing.insert("RX");
    const ExportJob j = job(ExportFormat::Csv, encodeDate(2012, 3, 1), encodeDate(2012, 3, 4));
    const ExportOutcome r = exportDayValues(env_, j);
    EXPECT_FALSE(r.complete);
    // The file was still created and holds just the heading line.
    EXPECT_TRUE(r.written);
    EXPECT_EQ(r.days, 0);
    EXPECT_EQ(readFile(j.path), "Datum;2\r\n");
    EXPECT_EQ(prompter_.messages(), std::vector<std::string>{"Monat_Auswerten : Fehler beim Lesen der Tageswerte !"});
}

TEST_F(DayLoop, AnUnwritableFileShowsTheHeadingMessage) {
    ExportJob j = job(ExportFormat::Xls, encodeDate(2012, 3, 1), encodeDate(2012, 3, 1));
    // The directories a/b do not exist, so the file cannot be created.
    j.path = tmp_.file("a/b/BDV_EXP.XLS");
    EXPECT_FALSE(exportDayValues(env_, j).written);
    j.options.format = ExportFormat::Text;
    EXPECT_FALSE(exportDayValues(env_, j).written);
    // Xls and Text report different messages for the same failure.
    EXPECT_EQ(prompter_.messages(),
              (std::vector<std::string>{
                  "Fehler beim Schreiben der MS-Excel Datei !\r\nSelektieren Sie weniger Werte und \r\nversuchen Sie es nochmals.",
                  "Fehler beim Exportieren der Namen !\r\nSelektieren Sie weniger Werte und \r\nversuchen Sie es nochmals."}));
    // No month was requested, so the file is opened before any server read.
    EXPECT_EQ(server_.count("RX"), 0);
}

TEST_F(DayLoop, AReversedPeriodIsRefusedBeforeAnyFile) {
    const ExportJob j = job(ExportFormat::Text, encodeDate(2012, 3, 2), encodeDate(2012, 3, 1));
    const ExportOutcome r = exportDayValues(env_, j);
    EXPECT_FALSE(r.written);
    EXPECT_FALSE(r.complete);
    // The period is checked before the output file is created.
    EXPECT_FALSE(fs::exists(j.path));
    EXPECT_EQ(prompter_.messages(), std::vector<std::string>{"Datumsauswahl ist nicht korrekt !"});
}

// Without names the heading is the index. With names it is the name, spaces kept. A name
// containing ';' or '"' is wrapped in quotes, with each inner quote doubled.
TEST(ExportHeadings, NamesWithSemicolonOrQuoteAreQuoted) {
    EXPECT_EQ(textHeading(7, "Zulauf               ", false), "7");
    EXPECT_EQ(textHeading(7, "Zulauf               ", true), "Zulauf               ");
    EXPECT_EQ(textHeading(7, "NH4;N Ablauf  ", true), "\"NH4;N Ablauf  \"");
    EXPECT_EQ(textHeading(7, "Becken \"Ost\"", true), "\"Becken \"\"Ost\"\"\"");
}

// Xls forces the option on and locks it, Csv forces it off and locks it, and Text and Xlsx leave
// it to the user.
TEST(ExportOptionsRule, FormatSetsTheMissingValueOption) {
    EXPECT_TRUE(missingOptionFor(ExportFormat::Xls).checked);
    EXPECT_TRUE(missingOptionFor(ExportFormat::Xls).locked);
    EXPECT_FALSE(missingOptionFor(ExportFormat::Text).checked);
    EXPECT_FALSE(missingOptionFor(ExportFormat::Text).locked);
    EXPECT_FALSE(missingOptionFor(ExportFormat::Xlsx).locked);
    EXPECT_FALSE(missingOptionFor(ExportFormat::Csv).checked);
    EXPECT_TRUE(missingOptionFor(ExportFormat::Csv).locked);
}

// The catalogue of the first demo plant, loaded as the client loads it.
Catalogue demoCatalogue() {
    // The demo is built for the current time. Only its first plant is used, and names are read
    // before finishNames is called.
    const auto demo = server::buildDemo(clock().now());
    const auto& files = demo.plants.at(0).files;
    const auto& limitsBytes = files.at("LIMITS.INI");
    const IniFile limits = IniFile::fromText(std::string(limitsBytes.begin(), limitsBytes.end()));
    Catalogue catalogue;
    CatalogueBuilder builder(catalogue, limits, 30);
    std::vector<std::string> messages;
    builder.readNames(files.at("XNAM32.BDV"), messages);
    builder.finishNames(messages);
    return catalogue;
}

TEST(ExportMenu, CountsTheShownSelectionOrSendsTheUserToIt) {
    const Catalogue catalogue = demoCatalogue();
    ASSERT_TRUE(catalogue.exists(2) && catalogue.exists(5) && !catalogue.exists(7));
    GraphRecords records{};
    // Four records are marked with selection 0; 7 and 250 are not in the catalogue, so only 2 and
    // 5 are exported.
    for (int i : {2, 5, 7, 250}) records[static_cast<std::size_t>(i)].selection = 0;
    const std::string none = "Sie haben keine Werte ausgewählt (s.Auswahl, Grafik u. Export) !";
    struct Case {
        ExportMenuState state;
        bool exported;
    };
    // Another page in front, or the page showing the report selection (whose
    // graph selection the user cannot see), counts as no selection.
    const Case cases[] = {{{true, false}, true}, {{false, false}, false}, {{true, true}, false}};
    for (const Case& c : cases) {
        ScriptedPrompter prompter;
        int shown = 0;
        const auto params = exportMenuCheck(prompter, c.state, records, catalogue, [&] { ++shown; });
        if (c.exported) {
            EXPECT_EQ(params, std::optional<std::vector<int>>(std::vector<int>{2, 5}));
            EXPECT_EQ(prompter.messages(), std::vector<std::string>{
                                               "2 Werte werden exportiert.\r\nWählen Sie im nächsten Dialog den Zeitraum."});
            // A valid selection never calls the callback that shows the selection page.
            EXPECT_EQ(shown, 0);
        } else {
            EXPECT_FALSE(params.has_value());
            EXPECT_EQ(prompter.messages(), std::vector<std::string>{none});
            EXPECT_EQ(shown, 1);
        }
    }
    ScriptedPrompter prompter;
    // With no record marked, the result is empty even in the state that exports; no callback is
    // given here.
    EXPECT_FALSE(exportMenuCheck(prompter, {true, false}, GraphRecords{}, catalogue, {}).has_value());
}

// --- against a real orventix-server with the demo plant, through orventix-cli ---

class DemoExport : public ::testing::Test {
protected:
    // Runs once for all DemoExport tests. The directory name carries the server port, and today's
    // record is written through a logged-in wire request before any test runs.
    static void SetUpTestSuite() {
        server_ = new TestServer({.demo = true});
        dir_ = fs::path(server_->dataDir()).parent_path() / ("export-cli-" + std::to_string(server_->port()));
        fs::create_directories(dir_);
        // One current-year day with values that only an exact writer keeps; 3 stays missing.
        today_ = std::floor(clock().now());
        WireClient wire(server_->host(), server_->port());
        ASSERT_EQ(wire.login(server_->options().adminName, server_->options().adminPassword).header.status, "OK");
        DayRecord r;
        const CivilDate d = decodeDate(today_);
        r.setDate(d);
        // Parameters 2, 5 and 61 hold values that only exact storage keeps unchanged; parameter 3
        // is left unset, so it counts as missing.
        r[2] = 1234.5678912345;
        r[5] = 0.1;
        r[61] = -0.0005;
        const auto bytes = r.encode();
        ASSERT_EQ(wire.request("DW", "@_ANL1", formatDate(today_), {}, bytes).header.status, "OK");
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    // Uses the suite server unless another one is passed, as in the CSV transfer test.
    CliRun cli(std::vector<std::string> args, const TestServer* server = nullptr) {
        if (!server) server = server_;
        return runCliOn(*server, dir_.string(), std::move(args));
    }
    // The client writes its exports into ORVENTIX_EXPORT below dir_.
    std::string exportPath(const std::string& name) { return (dir_ / "ORVENTIX_EXPORT" / name).string(); }

    static TestServer* server_;
    static fs::path dir_;
    static double today_;
};
TestServer* DemoExport::server_ = nullptr;
fs::path DemoExport::dir_;
double DemoExport::today_ = 0;

TEST_F(DemoExport, TextByIndexWithDateHoldsTheValuesTheDayShows) {
    const CliRun r = cli({"--json", "export", "1.2.2012", "3.2.2012", "--parameter", "61,2,5"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The JSON lists the parameters in ascending order, although they were given as 61,2,5.
    EXPECT_EQ(r.out, "{\"anlage\": 1, \"von\": \"01.02.2012\", \"bis\": \"03.02.2012\", \"format\": \"txt\", \"datei\": \"" +
                         exportPath("BDV_EXP.TXT") +
                         "\", \"parameter\": [2, 5, 61], \"tage\": 3, \"vollstaendig\": true}\n");
    const auto got = lines(readFile(exportPath("BDV_EXP.TXT")));
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], "Datum;2;5;61");
    for (int d = 1; d <= 3; ++d) {
        const std::string date = std::to_string(d) + ".2.2012";
        const CliRun tag = cli({"tag", date});
        ASSERT_EQ(tag.status, 0) << tag.err;
        std::map<int, std::string> shown;
        std::stringstream in(tag.out);
        // Each line of the day view is index and value separated by tabs. Lines with no value are
        // skipped, and shown values are reformatted so they can be compared with the export text.
        for (std::string line; std::getline(in, line);) {
            std::stringstream cells(line);
            std::string idx, value;
            std::getline(cells, idx, '\t');
            std::getline(cells, value, '\t');
            if (!value.empty()) shown[std::stoi(idx)] = formatFixed(*parseExact(value), 10, 2);
        }
        ASSERT_TRUE(shown.count(2) && shown.count(5) && shown.count(61)) << tag.out;
        EXPECT_EQ(got[static_cast<std::size_t>(d)], date + ";" + shown[2] + ";" + shown[5] + ";" + shown[61]);
    }
}

TEST_F(DemoExport, SpreadsheetsWithoutDateColumnStartValuesInColumnOne) {
    // The comma operator runs the text export first, then reads its file as the reference.
    const std::string want = readFile((cli({"export", "1.2.2012", "3.2.2012", "--parameter", "2,5,61"}), exportPath("BDV_EXP.TXT")));
    const auto text = lines(want);
    ASSERT_EQ(text.size(), 4u);
    for (const char* f : {"xls", "xlsx"}) {
        const CliRun r = cli({"export", "1.2.2012", "3.2.2012", "--parameter", "2,5,61", "--format", f, "--ohne-datum"});
        ASSERT_EQ(r.status, 0) << r.err;
        const Sheet s = readSheet(exportPath(std::string("BDV_EXP.") + (f == std::string("xls") ? "XLS" : "XLSX")),
                                  dir_.string());
        ASSERT_TRUE(s.ok) << s.error;
        // With --ohne-datum column 0 stays empty in every row, and headings and values start in
        // column 1.
        for (int row = 0; row <= 3; ++row) EXPECT_EQ(s.at(row, 0), nullptr) << f << " row " << row;
        EXPECT_EQ(s.at(0, 1)->text, "2") << f;
        EXPECT_EQ(s.at(0, 3)->text, "61") << f;
        for (int row = 1; row <= 3; ++row) {
            std::stringstream cells(text[static_cast<std::size_t>(row)]);
            std::string cell;
            std::getline(cells, cell, ';');  // the date
            for (int col = 1; col <= 3; ++col) {
                std::getline(cells, cell, ';');
                ASSERT_NE(s.at(row, col), nullptr) << f;
                // Spreadsheet numbers, rounded the way the text export rounds, must match the text
                // cells.
                EXPECT_EQ(formatFixed(s.at(row, col)->number, 10, 2), cell) << f << " row " << row << " col " << col;
            }
        }
    }
}

TEST_F(DemoExport, XlsxDatesAreRealDates) {
    ASSERT_EQ(cli({"export", "1.2.2012", "3.2.2012", "--parameter", "2", "--format", "xlsx"}).status, 0);
    const Sheet s = readSheet(exportPath("BDV_EXP.XLSX"), dir_.string());
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.at(0, 0)->text, "Datum");
    // Dates are stored as real date cells shown as d.m.yyyy, and freezing at A2 keeps the heading
    // row visible.
    ASSERT_EQ(s.at(3, 0)->kind, "date");
    EXPECT_EQ(s.at(3, 0)->text, "3.2.2012");
    EXPECT_EQ(s.at(3, 0)->format, "d.m.yyyy");
    EXPECT_EQ(s.freeze, "A2");
}

// Parameter 3 has no value today, so each format shows its missing-value handling: text writes
// -999,00 unless the option asks for 0, CSV leaves the cell empty even with the option, XLS writes
// 0 without being asked, and XLSX leaves the cell out and keeps the full value of parameter 2.
TEST_F(DemoExport, MissingValuesPerFormat) {
    const std::string day = dayText(today_);
    const std::vector<std::string> base = {"export", day, day, "--parameter", "2,3"};
    auto run = [&](std::vector<std::string> extra) {
        std::vector<std::string> a = base;
        a.insert(a.end(), extra.begin(), extra.end());
        const CliRun r = cli(a);
        EXPECT_EQ(r.status, 0) << r.err;
    };
    run({});
    EXPECT_EQ(lines(readFile(exportPath("BDV_EXP.TXT"))).at(1), day + ";1234,57;-999,00");
    run({"--fehlwerte-null"});
    EXPECT_EQ(lines(readFile(exportPath("BDV_EXP.TXT"))).at(1), day + ";1234,57;0,00");
    run({"--format", "csv", "--fehlwerte-null"});  // lossless: never a made-up 0
    EXPECT_EQ(lines(readFile(exportPath("BDV_EXP.CSV"))).at(1), day + ";1234,5678912345;");
    run({"--format", "xls"});  // .XLS: always 0
    Sheet s = readSheet(exportPath("BDV_EXP.XLS"), dir_.string());
    ASSERT_TRUE(s.ok) << s.error;
    ASSERT_NE(s.at(1, 2), nullptr);
    EXPECT_EQ(s.at(1, 2)->number, 0);
    run({"--format", "xlsx"});
    s = readSheet(exportPath("BDV_EXP.XLSX"), dir_.string());
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.at(1, 1)->number, 1234.5678912345);
    EXPECT_EQ(s.at(1, 2), nullptr);
}

// The period runs from two days before today to three days after, so the days from the 2nd before
// up to today (three days) are written, the next month read fails, and the client exits with
// status 1.
TEST_F(DemoExport, PeriodEndingAfterTodayStopsWithTheDaysUpToToday) {
    const std::string from = dayText(today_ - 2), to = dayText(today_ + 3);
    for (const char* f : {"txt", "xls"}) {
        const CliRun r = cli({"--json", "export", from, to, "--parameter", "2", "--format", f});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Monat_Auswerten : Fehler beim Lesen der Tageswerte !"), std::string::npos) << r.err;
        EXPECT_NE(r.out.find("\"tage\": 3, \"vollstaendig\": false"), std::string::npos) << r.out;
    }
    const auto text = lines(readFile(exportPath("BDV_EXP.TXT")));
    ASSERT_EQ(text.size(), 4u);
    // The last row is today's date, followed by its values.
    EXPECT_EQ(text[3].substr(0, dayText(today_).size() + 1), dayText(today_) + ";");
    const Sheet s = readSheet(exportPath("BDV_EXP.XLS"), dir_.string());
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.at(3, 0)->text, dayText(today_));
    EXPECT_EQ(s.at(4, 0), nullptr);
}

// Each request must fail with status 1 and its message on stderr.
TEST_F(DemoExport, BadRequestsAreRefused) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"export", "3.2.2012", "1.2.2012", "--parameter", "2"}, "Datumsauswahl ist nicht korrekt !"},
        {{"export", "1.2.2012", "1.2.2012", "--parameter", "250"}, "Parameter 250 ist nicht im Katalog"},
        {{"export", "1.2.2012", "1.2.2012"}, "Entweder --parameter oder --auswahl"},
        {{"export", "1.2.2012", "1.2.2012", "--auswahl", "Gibtsnicht"}, "Grafik-Auswahl existiert nicht !"},
        {{"export", "1.2.2012", "1.2.2012", "--parameter", "2", "--format", "ods"}, "Unbekanntes Format"},
    };
    for (const Case& c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // A single day is a valid period.
    EXPECT_EQ(cli({"export", "1.2.2012", "1.2.2012", "--parameter", "2"}).status, 0);
}

// CSV writes full-precision values and an empty cell for the missing parameter 3.
TEST_F(DemoExport, LosslessCsvMovesValuesToAnotherServerExactly) {
    const std::string day = dayText(today_);
    ASSERT_EQ(cli({"export", day, day, "--parameter", "2,3,5,61", "--format", "csv"}).status, 0);
    const std::string first = readFile(exportPath("BDV_EXP.CSV"));
    const auto got = lines(first);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "Datum;2;3;5;61");
    EXPECT_EQ(got[1], day + ";1234,5678912345;;0,1;" + formatExact(-0.0005));
    // The file is copied away because the second export overwrites it.
    const std::string moved = (dir_ / "moved.csv").string();
    fs::copy_file(exportPath("BDV_EXP.CSV"), moved, fs::copy_options::overwrite_existing);

    // A fresh demo server receives the import. The file is read back by exporting the same day,
    // and the result must match the first file byte for byte.
    TestServer second({.demo = true});
    std::string out;
    ASSERT_EQ(second.admin("import", {"1", moved}, &out), 0) << out;
    const CliRun again = cli({"export", day, day, "--parameter", "2,3,5,61", "--format", "csv"}, &second);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(readFile(exportPath("BDV_EXP.CSV")), first);
}

}  // namespace
}  // namespace orv::testing
