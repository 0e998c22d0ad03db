// orventix-cli grafik against a real server with the demo plant: the image of
// a month probed where the layout puts the days and the axis, the SVG and PDF
// texts, the series as JSON, the cumulative view through SumHauf, the limit of
// seven parameters and intraday files.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "../monthly/demo_month.h"
#include "core/clock.h"
#include "core/dates.h"
#include "core/files.h"
#include "graphics/graph_series.h"
#include "platform/gui_app.h"
#include "stats/sum_hauf.h"
#include "support/cli_run.h"
#include "support/test_server.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

// Forwards to jsonField. `from` starts the search at an offset, so a key that occurs in several
// series objects ("anzahl", "bescheid") is read from the object found at that position rather than
// the first one.
std::string field(const std::string& json, const std::string& key, std::size_t from = 0) {
    return jsonField(json, key, from);
}

// Each test gets its own fixture object and therefore a freshly started demo server, plus a
// scratch directory for the CLI's output files.
class GraphicsCli : public ::testing::Test {
protected:
    // Runs once before any test of the suite; the tests decode the written PNG with QImage and
    // read colours through QColor.
    static void SetUpTestSuite() { platform::ensureGuiApplication(); }
    void SetUp() override {
        // The directory sits next to the server's data directory and carries the port in its name,
        // so servers on different ports never share it.
        dir = fs::path(server.dataDir()).parent_path() / ("graf-cli-" + std::to_string(server.port()));
        fs::create_directories(dir);
    }
    // Removes every file a test wrote, so no m.png or g.svg survives into the next test.
    void TearDown() override { fs::remove_all(dir); }
    CliRun cli(std::vector<std::string> args) { return runCliOn(server, dir.string(), std::move(args)); }
    std::string path(const char* name) const { return (dir / name).string(); }
    // Constructed before SetUp runs, which needs dataDir() and port() to name the directory.
    TestServer server{{.demo = true}};
    fs::path dir;
};

TEST_F(GraphicsCli, MonthImageShowsTheDaysWhereTheLayoutPutsThem) {
    // 3 May 2012 loses its weather key: a red point.
    ASSERT_EQ(server.admin("entsperren", {"1", "3.5.2012", "3.5.2012"}), 0);
    const std::string csv = path("key.csv");
    // Column 1 of 3.5.2012 becomes 0. The reference copy repeats this as may[2][1] = 0, where
    // index 2 is day 3.
    std::ofstream(csv) << "Datum;1\n3.5.2012;0\n";
    ASSERT_EQ(server.admin("import", {"1", csv}), 0);

    const int dpi = 200;
    // One run writes PNG, SVG and PDF. The same dpi is used below to turn layout coordinates into
    // pixels.
    const CliRun r = cli({"--json", "grafik", "einzel", "5", "2012", "--parameter", "61", "--png", path("m.png"),
                          "--dpi", std::to_string(dpi), "--svg", path("m.svg"), "--pdf", path("m.pdf")});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(field(r.out, "zeitraum"), "\"Mai 2012\"");
    EXPECT_EQ(field(r.out, "farbe"), "\"#0000FF\"");

    // Rebuilds the demo plant in memory, so the expected maximum and the per-day values are
    // computed here independently of the server.
    const server::DemoServer demo = server::buildDemo(clock().now());
    const DemoPlantInMemory plant(demo.plants.at(0));
    std::vector<DayRecord> may = plant.month(5, 2012);
    ASSERT_EQ(may.size(), 31u);
    may[2][1] = 0;
    double mx = may[0][61];
    for (const auto& d : may) mx = std::max(mx, d[61]);
    // The JSON maximum is the integer part: a maximum of 1234.7 prints as "1234".
    EXPECT_EQ(field(r.out, "max"), std::to_string(static_cast<long long>(mx)));
    EXPECT_EQ(field(r.out, "anzahl"), "31");

    QImage img(QString::fromStdString(path("m.png")));
    ASSERT_FALSE(img.isNull());
    // Maps layout coordinates to pixels as x/254*dpi. y is negated because the layout's y values
    // are negative downwards; at 200 dpi, x = 200 gives pixel column lround(157.48) = 157.
    auto px = [&](double x, double y) { return img.pixelColor(static_cast<int>(std::lround(x / 254 * dpi)),
                                                              static_cast<int>(std::lround(-y / 254 * dpi))); };
    // The test's model of the layout. C = floor((2840 - 400) / 33) = 73 units per day, and F maps
    // 1.2 × max onto 1500 units of height.
    const double L = 200, B = -1700, C = std::floor((2840 - 2 * L) / 33), F = 1500 / (mx * 1.2);
    // Day d sits at x = L + d*C, so day 1 is at x = 273. Its point lies value*F + 100 above the
    // axis; the maximum lands round(1250 + 100) = 1350 units above B.
    auto dayPixel = [&](int day) { return px(L + day * C, B + std::round(may[static_cast<std::size_t>(day - 1)][61] * F + 100)); };
    int dry = 0, wet = 0;
    // Finds the first dry-weather day and the first wet-weather day of May. The assertion below
    // requires both to exist.
    for (int d = 1; d <= 31; ++d) {
        const int key = weatherKey(may[static_cast<std::size_t>(d - 1)]);
        if (!dry && isDryWeather(key)) dry = d;
        if (!wet && isWetWeather(key)) wet = d;
    }
    ASSERT_TRUE(dry && wet);
    const QColor g = dayPixel(dry), b = dayPixel(wet), red = dayPixel(3);
    // Colour thresholds rather than exact values, so edge shading of a point does not fail the
    // check.
    EXPECT_TRUE(g.green() > 120 && g.red() < 80 && g.blue() < 80) << g.name().toStdString();
    EXPECT_TRUE(b.blue() > 200 && b.red() < 80 && b.green() < 80) << b.name().toStdString();
    EXPECT_TRUE(red.red() > 200 && red.green() < 80 && red.blue() < 80) << red.name().toStdString();
    // The probe 1000 units along the axis hits the dark axis line; 50 units higher it must hit
    // light background.
    const QColor axis = px(L + 1000, B);
    EXPECT_LT(axis.lightness(), 100);
    EXPECT_GT(px(L + 1000, B + 50).lightness(), 200);  // just above the axis: background

    const std::string svg = readWholeFile(path("m.svg")).bytes;
    for (const char* tick : {">0</text>", ">1000</text>", ">Mai 2012</text>"}) EXPECT_NE(svg.find(tick), std::string::npos) << tick;
    // Needs pdftotext on the path. "-" sends the text to stdout, and -layout keeps the label lines
    // intact.
    const std::string pdfText = shellOutput("pdftotext -layout '" + path("m.pdf") + "' -");
    EXPECT_NE(pdfText.find("Zulauf gesamt in m³/d"), std::string::npos) << pdfText;
    EXPECT_NE(pdfText.find("Kläranlage"), std::string::npos);
    EXPECT_NE(pdfText.find("TW-Mes."), std::string::npos);
}

TEST_F(GraphicsCli, SeriesLimitsAndCumulativeView) {
    // Eight parameters exceed the limit of seven: exit status 1 and the message on stderr.
    const CliRun eight = cli({"--json", "grafik", "multi", "1.1.2012", "31.12.2012", "--parameter", "2,3,36,39,42,51,61,154"});
    EXPECT_EQ(eight.status, 1);
    EXPECT_NE(eight.err.find("Mehr als 7 Werte für Grafik ausgewählt !"), std::string::npos) << eight.err;

    const CliRun r = cli({"--json", "grafik", "multi", "1.1.2012", "31.12.2012", "--parameter", "42,61",
                          "--summenhaeufigkeit", "--klassen", "20", "--grenze", "95", "--grenzwerte", "--png",
                          path("c.png")});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_TRUE(fs::exists(path("c.png")));
    const server::DemoServer demo = server::buildDemo(clock().now());
    const DemoPlantInMemory plant(demo.plants.at(0));
    // The reference collects parameter 42 for every day of 2012 and runs SumHauf with the same 20
    // classes as --klassen.
    std::vector<double> nh4;
    for (int m = 1; m <= 12; ++m)
        for (const auto& d : plant.month(m, 2012)) nh4.push_back(d[42]);
    const SumHaufResult ref = SumHauf(nh4, 20);
    // Locates the series object for index 42. The later lookups start there, so they read that
    // series' fields.
    const auto at = r.out.find("{\"index\": 42");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_NEAR(std::stod(field(r.out, "p50", at)), *ref.percentile(50).value, 1e-9);
    // p_oben follows --grenze 95, hence percentile 95.
    EXPECT_NEAR(std::stod(field(r.out, "p_oben", at)), *ref.percentile(95).value, 1e-9);
    EXPECT_EQ(field(r.out, "anzahl", at), std::to_string(ref.n));
    // NH4-N is an effluent role: its permit limit comes along.
    EXPECT_EQ(field(r.out, "bescheid", at), "10");
    // Parameter 61 carries no permit limit, so its "bescheid" is JSON null.
    EXPECT_EQ(field(r.out, "bescheid", r.out.find("{\"index\": 61")), "null");
}

TEST_F(GraphicsCli, IntradayFilesWithoutServer) {
    const std::string f = path("Ganglinie_NH4_N_Ablauf_201207.txt");
    // Written in binary mode to keep the CRLF endings. Three header lines come first, then two
    // valid rows and one row whose date "kaputt" cannot be read.
    std::ofstream(f, std::ios::binary) << "NH4-N/Ablauf\t-\t-\r\nDatum\tZeit\tWert\r\nd\th\tmg/l\r\n"
                                          "03.07.2012\t23:00\t1,5\r\n04.07.2012\t00:00\t2\r\nkaputt\t01:00\t3\r\n";
    const CliRun r = runCli({"--dir", dir.string(), "--json", "grafik", "ganglinie", f, "--svg", path("g.svg")},
                            dir.string());
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(field(r.out, "datei"), "\"Ganglinie_NH4_N_Ablauf_201207.txt\"");
    // "von" and "bis" are the first and last valid timestamps. The broken row is only counted as
    // skipped.
    EXPECT_EQ(field(r.out, "von"), "\"03.07.2012 23:00\"");
    EXPECT_EQ(field(r.out, "bis"), "\"04.07.2012 00:00\"");
    EXPECT_EQ(field(r.out, "uebersprungen"), "1");
    // The axis title joins the name from the first header line with the unit from the third.
    EXPECT_NE(readWholeFile(path("g.svg")).bytes.find("NH4-N/Ablauf [mg/l]"), std::string::npos);
    // A missing input file ends with status 1 and writes no PNG.
    const CliRun missing = runCli({"--dir", dir.string(), "grafik", "ganglinie", path("nichts.txt"), "--png", path("x.png")},
                                  dir.string());
    EXPECT_EQ(missing.status, 1);
    EXPECT_FALSE(fs::exists(path("x.png")));
}

}  // namespace
}  // namespace orv::testing
