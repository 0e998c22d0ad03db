// orventix-cli statistik against a real server with the demo plant: the figures
// agree with the same computation over the demo's own day records.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../monthly/demo_month.h"
#include "core/clock.h"
#include "core/dates.h"
#include "core/log.h"
#include "core/numtext.h"
#include "core/text.h"
#include "stats/period_stats.h"
#include "stats/sum_hauf.h"
#include "support/cli_run.h"
#include "support/test_server.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

// Finds the first `"key": ` at or after `from` and returns the raw text up to the next ',', '}' or
// ']'. String values keep their quotes; for example, "gelesen_bis" gives "\"31.12.2012\"". A value
// that itself contains a comma would be cut short. A missing key returns a marker text, so the
// failing EXPECT shows which key was absent.
std::string field(const std::string& json, const std::string& key, std::size_t from = 0) {
    const std::string k = "\"" + key + "\": ";
    const auto at = json.find(k, from);
    if (at == std::string::npos) return "<missing " + key + ">";
    const auto start = at + k.size();
    return json.substr(start, json.find_first_of(",}]", start) - start);
}

// to_chars without a precision gives the shortest text that reads back as the same double, for
// example 0.1 gives "0.1". Any double's shortest form fits easily in 64 characters, so the error
// code is not checked.
std::string num(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    return std::string(buf, end);
}

class DemoStats : public ::testing::Test {
protected:
    void SetUp() override {
        // The working directory sits next to the server's data directory and is named after the
        // port, so servers running at the same time do not share it. TearDown removes it again.
        dir = fs::path(server.dataDir()).parent_path() / ("stats-cli-" + std::to_string(server.port()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    CliRun cli(std::vector<std::string> args) {
        // Every CLI run goes to this test's server, with dir as the directory where the CLI reads
        // and writes its own files such as ORVENTIX.INI, templates and PDFs.
        return runCliOn(server, dir.string(), std::move(args));
    }
    // The server starts with the demo plant, which is the data every figure below is compared
    // against.
    TestServer server{{.demo = true}};
    fs::path dir;
};

TEST_F(DemoStats, YearFiguresAgreeWithTheDayRecords) {
    const std::string csv = (dir / "stat.csv").string();
    // 2012 is a leap year, hence 366 days. The figures go to stdout as JSON, and the CSV is
    // written to the given path.
    const CliRun r = cli({"--json", "statistik", "1.1.2012", "31.12.2012", "--parameter", "13,42", "--csv", csv});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const std::string& j = r.out;
    EXPECT_EQ(field(j, "tage"), "366");
    EXPECT_EQ(field(j, "gelesen_bis"), "\"31.12.2012\"");
    EXPECT_EQ(field(j, "fehler"), "false");
    // The statistics run must not leave a STATDAT.ZZZ working file in the CLI directory.
    EXPECT_FALSE(fs::exists(dir / "STATDAT.ZZZ"));

    // The expected figures are computed again here from the demo's day records. The comparison
    // holds only if this build of the demo yields the same records as the server's build.
    const server::DemoServer demo = server::buildDemo(clock().now());
    const DemoPlantInMemory plant(demo.plants.at(0));
    std::vector<DayRecord> year;
    for (int m = 1; m <= 12; ++m) {
        const auto recs = plant.month(m, 2012);
        year.insert(year.end(), recs.begin(), recs.end());
    }
    ParameterSelection sel{};
    sel[13] = sel[42] = true;
    MessageLog log;
    PeriodStatistics s = Statistik_berechnen(year, encodeDate(2012, 1, 1), encodeDate(2012, 12, 31), sel, log);
    // The 90 matches the P90 column of the CSV heading below, and the JSON's p_oben is compared
    // with pUpper.
    computePercentiles(s, sel, 30, 90);
    ASSERT_TRUE(s.complete());
    EXPECT_EQ(field(j, "tw_tage"), std::to_string(s.dryDays));
    EXPECT_EQ(field(j, "rw_tage"), std::to_string(s.wetDays));
    for (int p : {13, 42}) {
        SCOPED_TRACE(p);
        // Each parameter's fields are read from just after its own `{"index": p,` object start, so
        // "min" of 13 is not confused with "min" of 42.
        const auto at = j.find("{\"index\": " + std::to_string(p) + ",");
        ASSERT_NE(at, std::string::npos);
        const auto& ps = s.params[static_cast<std::size_t>(p)];
        ASSERT_GT(ps.stat.Count, 0);
        EXPECT_EQ(field(j, "anzahl", at), std::to_string(ps.stat.Count));
        EXPECT_EQ(field(j, "min", at), num(ps.stat.Min));
        EXPECT_EQ(field(j, "min_datum", at), "\"" + formatDate(ps.minDate) + "\"");
        EXPECT_EQ(field(j, "max", at), num(ps.stat.Max));
        EXPECT_EQ(field(j, "p50", at), num(*ps.p50));
        EXPECT_EQ(field(j, "p_oben", at), num(*ps.pUpper));
    }
    // The CSV: heading row, one row per parameter, ";" separated, CR LF.
    std::ifstream in(csv, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // rfind with position 0 is true only when the text starts with the heading.
    EXPECT_EQ(text.str().rfind("Gruppe;Parameter;Einheit;Anz.;Mit.;Min.;Max.;Sum.;P50;P90\r\n", 0), 0u);
    std::size_t rows = 0;
    for (char c : text.str()) rows += c == '\n';
    // Three line ends mean one heading and one row each for parameters 13 and 42.
    EXPECT_EQ(rows, 3u);
}

TEST_F(DemoStats, BadPeriodsAreRefused) {
    // An end date before the start is refused with a nonzero status and a German message on
    // stderr.
    const CliRun reversed = cli({"statistik", "2.1.2012", "1.1.2012"});
    EXPECT_NE(reversed.status, 0);
    EXPECT_NE(reversed.err.find("Datumsauswahl ist nicht korrekt !"), std::string::npos) << reversed.err;
    const CliRun outside = cli({"statistik", "1.1.1990", "1.1.2012"});
    EXPECT_NE(outside.status, 0);
    EXPECT_NE(outside.err.find("liegt außerhalb des Datenbereichs"), std::string::npos) << outside.err;
    // A period of a single day is accepted and counts as 1 day.
    const CliRun oneDay = cli({"--json", "statistik", "3.7.2012", "3.7.2012", "--parameter", "13"});
    EXPECT_EQ(oneDay.status, 0) << oneDay.err;
    EXPECT_EQ(field(oneDay.out, "tage"), "1");
}

TEST_F(DemoStats, PercentilesOfAMonthWithTheClassTable) {
    const CliRun r = cli({"--json", "perzentile", "1.5.2012", "31.5.2012", "--parameter", "61,13", "--klassen", "16",
                          "--grenze", "85"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const std::string& j = r.out;
    EXPECT_EQ(field(j, "zeitraum"), "\"Mai 2012\"");
    EXPECT_EQ(field(j, "klassen"), "16");
    EXPECT_EQ(field(j, "grenze"), "85");

    const server::DemoServer demo = server::buildDemo(clock().now());
    const DemoPlantInMemory plant(demo.plants.at(0));
    const auto may = plant.month(5, 2012);
    for (int p : {61, 13}) {
        SCOPED_TRACE(p);
        std::vector<double> values;
        for (const auto& d : may) values.push_back(d[p]);
        // SumHauf over all of May's values for the parameter, with the same 16 classes as the CLI,
        // gives the expected count and percentiles.
        const SumHaufResult local = SumHauf(values, 16);
        const auto at = j.find("{\"index\": " + std::to_string(p) + ",");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(field(j, "anzahl", at), std::to_string(local.n));
        EXPECT_EQ(field(j, "p50", at), num(*local.percentile(50).value));
        EXPECT_EQ(field(j, "p_oben", at), num(*local.percentile(85).value));
        // The search for class 16, the last one, starts at this parameter's position. Its
        // cumulative sum equals the whole count and reaches 100 percent.
        const auto last = j.find("{\"stufe\": 16,", at);
        ASSERT_NE(last, std::string::npos);
        EXPECT_EQ(field(j, "summe", last), std::to_string(local.n));
        EXPECT_EQ(field(j, "prozent", last), "100");
    }
    // Parameters appear in the order --parameter gives them, not sorted by index.
    EXPECT_LT(j.find("{\"index\": 61,"), j.find("{\"index\": 13,"));  // the order given

    // 40 classes are outside the allowed range of 5 to 30, so the run is refused.
    EXPECT_NE(cli({"perzentile", "1.5.2012", "31.5.2012", "--parameter", "61", "--klassen", "40"}).err.find(
                  "Nur 5..30 Intervalle erlaubt!"),
              std::string::npos);
}

// The printed cumulative frequency report: the template's two tables with the
// window's figures, the classes of the series --reihe names.
TEST_F(DemoStats, PrintedCumulativeFrequencyReport) {
    const std::string pdf = (dir / "Summenhaeufigkeit.pdf").string();
    const CliRun r = cli({"--json", "perzentile", "1.5.2012", "31.5.2012", "--parameter", "61,13", "--klassen", "16",
                          "--pdf", pdf, "--reihe", "13"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    // The cumulative frequency report of one month fits on a single page.
    EXPECT_EQ(field(r.out, "seiten"), "1");
    EXPECT_TRUE(fs::exists(dir / "Summenhäufigkeit_2018.lst"));  // the shipped template, written on first use
    if (const char* shots = std::getenv("ORV_SCREENSHOTS"))
        fs::copy_file(pdf, fs::path(shots) / "Summenhaeufigkeit.pdf", fs::copy_options::overwrite_existing);
    const std::string text = shellOutput("pdftotext -layout '" + pdf + "' -");
    const auto at13 = r.out.find("{\"index\": 13,");
    ASSERT_NE(at13, std::string::npos);
    const std::string name13 = field(r.out, "name", at13);
    // The JSON name keeps its quotes, so substr strips the first and last character before the
    // name is looked for in the PDF text.
    EXPECT_NE(text.find("Summenhäufigkeit " + name13.substr(1, name13.size() - 2)), std::string::npos) << text;
    EXPECT_NE(text.find("Zeitraum : Mai 2012"), std::string::npos) << text;
    // No --grenze is given here, and the report shows the upper limit of 90 %.
    EXPECT_NE(text.find("16 Klassen, obere Grenze 90 %"), std::string::npos);
    // Both series in the overview, the 16 classes of 13 below, ending at 100 %.
    const auto overview = text.find("Übersicht der Reihen");
    const auto classes = text.find("Klassen der Reihe");
    ASSERT_NE(overview, std::string::npos);
    ASSERT_NE(classes, std::string::npos);
    EXPECT_LT(overview, classes);
    EXPECT_NE(text.find("100,0", classes), std::string::npos);
    // The median with 2 decimals and the decimal comma, as the window shows it.
    const std::string p50 = trim(formatFigure(std::stod(field(r.out, "p50", at13)), 2));
    EXPECT_NE(text.find(p50), std::string::npos) << p50;

    const CliRun wrong = cli({"perzentile", "1.5.2012", "31.5.2012", "--parameter", "61", "--pdf", pdf, "--reihe", "13"});
    EXPECT_NE(wrong.status, 0);
    // --reihe 13 is refused because 13 is not among the --parameter list, which holds only 61.
    EXPECT_NE(wrong.err.find("--reihe muss einer der Parameter von --parameter sein."), std::string::npos) << wrong.err;
}

// The printed statistics of the stored selection "Alle": every page, numbered,
// the first group's parameters present, the upper percentile of ORVENTIX.INI.
TEST_F(DemoStats, PrintedYearOfTheReportSelection) {
    {
        // The file is written and closed before the run, so the CLI reads it. SummenGrenze=95 sets
        // the upper percentile, and Druckzeilen=40 sets the rows per printed page.
        std::ofstream ini(dir / "ORVENTIX.INI", std::ios::binary);
        ini << "[Multigrafik]\r\nSummenGrenze=95\r\n[Statistik]\r\nDruckzeilen=40\r\n";
    }
    const std::string pdf = (dir / "Statistik_2012.pdf").string();
    const CliRun r = cli({"--json", "statistik", "1.1.2012", "31.12.2012", "--auswahl", "Alle", "--pdf", pdf});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(field(r.out, "grenze"), "95");
    std::size_t rows = 0;
    for (auto at = r.out.find("{\"index\": "); at != std::string::npos; at = r.out.find("{\"index\": ", at + 1)) ++rows;
    ASSERT_GT(rows, 40u);
    // Pages are the parameter rows divided by 40 and rounded up; for example, 95 rows give (95 +
    // 39) / 40 = 3.
    const std::size_t pages = (rows + 39) / 40;
    EXPECT_NE(r.out.find("\"seiten\": " + std::to_string(pages) + "}"), std::string::npos) << r.out.substr(0, 300);

    if (const char* shots = std::getenv("ORV_SCREENSHOTS"))
        fs::copy_file(pdf, fs::path(shots) / "Statistik_2012.pdf", fs::copy_options::overwrite_existing);
    const std::string info = shellOutput("pdfinfo '" + pdf + "'");
    // 595 × 842 points is A4 upright, so the statistics are printed in portrait.
    EXPECT_NE(info.find("595 x 842 pts (A4)"), std::string::npos) << info;  // portrait
    const std::string page1 = shellOutput("pdftotext -layout -f 1 -l 1 '" + pdf + "' -");
    const std::string last = shellOutput("pdftotext -layout -f " + std::to_string(pages) + " -l " +
                                         std::to_string(pages) + " '" + pdf + "' -");
    EXPECT_NE(page1.find("Statistik für den Zeitraum vom 1.1.2012 bis 31.12.2012"), std::string::npos) << page1;
    EXPECT_NE(page1.find("Seite 1 von " + std::to_string(pages)), std::string::npos);
    EXPECT_NE(page1.find("P95"), std::string::npos);
    EXPECT_NE(page1.find("Zahl der Tage mit Wetter 1..2 : " + field(r.out, "tw_tage")), std::string::npos);
    // The first group of the report order leads the page.
    const std::string firstGroup = field(r.out, "gruppe");
    EXPECT_NE(page1.find(firstGroup.substr(1, firstGroup.size() - 2)), std::string::npos) << firstGroup;
    EXPECT_NE(last.find("Seite " + std::to_string(pages) + " von " + std::to_string(pages)), std::string::npos);

    // Giving both --parameter and --auswahl is refused.
    const CliRun both = cli({"statistik", "1.1.2012", "2.1.2012", "--auswahl", "Alle", "--parameter", "13"});
    EXPECT_NE(both.status, 0);
    EXPECT_NE(both.err.find("Entweder --parameter oder --auswahl angeben."), std::string::npos) << both.err;
}

// The day's protocol and blank forms without a window.
TEST_F(DemoStats, DailyProtocolAndFormsOnTheCommandLine) {
    const std::string pdf = (dir / "tag.pdf").string();
    // One date with three parameters gives one PDF page. The date comes back zero-padded as
    // "03.07.2012".
    const CliRun r = cli({"--json", "tagesprotokoll", "3.7.2012", "--parameter", "1,13,42", "--pdf", pdf});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(field(r.out, "datum"), "\"03.07.2012\"");
    EXPECT_EQ(field(r.out, "seiten"), "1");
    const server::DemoServer demo = server::buildDemo(clock().now());
    const DemoPlantInMemory plant(demo.plants.at(0));
    for (const auto& d : plant.month(7, 2012)) {
        // Only 3 July is checked. A missing value must appear as JSON null, and any other value as
        // the shortest text of the double.
        if (d.date()->day != 3) continue;
        const auto at = r.out.find("{\"index\": 13,");
        ASSERT_NE(at, std::string::npos) << r.out;
        EXPECT_EQ(field(r.out, "wert", at), isMissing(d[13]) ? "null" : num(d[13]));
    }
    const std::string text = shellOutput("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find("Tagesprotokoll für den"), std::string::npos) << text.substr(0, 300);

    const std::string forms = (dir / "formulare.pdf").string();
    const CliRun f = cli({"--json", "tagesformular", "30.1.2012", "--anzahl", "5", "--pdf", forms});
    ASSERT_EQ(f.status, 0) << f.err;
    EXPECT_NE(f.out.find("\"titel\": \"Tagesformular für Montag, 30. Januar 2012\""), std::string::npos) << f.out;
    // Five forms starting on 30 January run through 31.1., 1.2. and 2.2. to 3.2.2012.
    EXPECT_NE(f.out.find("\"datum\": \"03.02.2012\""), std::string::npos);
    const std::string info = shellOutput("pdfinfo '" + forms + "'");
    // 842 × 595 points means the blank forms are printed on A4 landscape.
    EXPECT_NE(info.find("842 x 595 pts (A4)"), std::string::npos) << info;  // landscape

    // The two-column template: every form on pages of its own, group rows marked "*******".
    const std::string tpl = (dir / "vordruck.pdf").string();
    // --vorlage prints with the two-column template file, which is written into the CLI directory
    // on first use.
    const CliRun v = cli({"--json", "tagesformular", "30.1.2012", "--anzahl", "5", "--vorlage", "--pdf", tpl});
    ASSERT_EQ(v.status, 0) << v.err;
    EXPECT_TRUE(fs::exists(dir / "Vordruck_2-spaltig.lst"));
    EXPECT_NE(v.out.find("\"datum\": \"03.02.2012\""), std::string::npos) << v.out;
    // "seiten" gives the pages of one form. Five forms must give five times as many pages in the
    // PDF.
    const int perForm = std::stoi(field(v.out, "seiten"));
    ASSERT_GE(perForm, 1);
    EXPECT_NE(shellOutput("pdfinfo '" + tpl + "'").find("Pages:           " + std::to_string(5 * perForm)),
              std::string::npos);
    const std::string first = shellOutput("pdftotext -layout -f 1 -l 1 '" + tpl + "' -");
    EXPECT_NE(first.find("Tagesformular für Montag, 30. Januar 2012"), std::string::npos) << first;
    EXPECT_NE(first.find("*******"), std::string::npos);
    // The fifth form starts after four whole forms, at page 4 × perForm + 1; with 2 pages per form
    // that is page 9 of 10.
    const std::string lastForm = shellOutput("pdftotext -layout -f " + std::to_string(4 * perForm + 1) + " -l " +
                                             std::to_string(4 * perForm + 1) + " '" + tpl + "' -");
    EXPECT_NE(lastForm.find("Tagesformular für Freitag, 3. Februar 2012"), std::string::npos) << lastForm;
    if (const char* shots = std::getenv("ORV_SCREENSHOTS"))
        fs::copy_file(tpl, fs::path(shots) / "vordruck.pdf", fs::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace orv::testing
