// The printed monthly report as orventix-cli writes it, against a real server.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <regex>

#include "support/cli_run.h"
#include "support/test_server.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

// Finds the first "key": integer pair in the CLI's JSON text and returns its value, or -1 when
// absent, which then fails the comparisons that follow.
int jsonInt(const std::string& json, const std::string& key) {
    std::smatch m;
    if (!std::regex_search(json, m, std::regex("\"" + key + "\": (-?[0-9]+)"))) return -1;
    return std::stoi(m[1]);
}

// Reads the page count from pdfinfo's Pages: line; the 6 skips the label and stoi skips the spaces
// after it. Returns -1 if the line is missing.
int pdfPages(const std::string& path) {
    const std::string info = shellOutput("pdfinfo '" + path + "'");
    const auto at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

TEST(MonthReportPdf, DemoMonthPrintedWithoutDisplay) {
    TestServer server({.demo = true});
    // The directory sits beside the server's data directory and carries the server port in its
    // name, so runs against different servers stay apart.
    const fs::path dir = fs::path(server.dataDir()).parent_path() / ("monthly-pdf-" + std::to_string(server.port()));
    fs::create_directories(dir);
    // Every call gets --json so its output can be read with jsonInt.
    auto cli = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "--json");
        return runCliOn(server, dir.string(), std::move(args));
    };
    const std::string pdf = (dir / "Monatsbericht_5_2012.pdf").string();
    const CliRun r = cli({"monatsbericht", "5", "2012", "--pdf", pdf});
    ASSERT_EQ(r.status, 0) << r.err;
    const int pages = jsonInt(r.out, "seiten");
    // More than one page means the overview plus at least one day page.
    ASSERT_GT(pages, 1) << r.out;
    EXPECT_NE(r.out.find("\"datei\": \"" + pdf + "\""), std::string::npos);
    EXPECT_NE(r.out.find("\"spalten\": [1, "), std::string::npos) << r.out;

    const std::string info = shellOutput("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("842 x 595 pts (A4)"), std::string::npos) << info;  // landscape
    EXPECT_EQ(pdfPages(pdf), pages);
    const std::string text = shellOutput("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find("Monatsübersicht für Mai 2012"), std::string::npos);
    EXPECT_NE(text.find("Musterstadt / Landkreis Musterland"), std::string::npos) << text.substr(0, 800);
    // Day pages are numbered without the overview, so the last one is pages - 1.
    EXPECT_NE(text.find("Seite 1 von " + std::to_string(pages - 1)), std::string::npos);
    EXPECT_NE(text.find("6092,5 m³/d"), std::string::npos);  // the dry-weather daily mean of --json
    EXPECT_NE(text.find("TW-Tage :"), std::string::npos);
    const std::string bbox = shellOutput("pdftotext -bbox -f 1 -l 1 '" + pdf + "' -");
    const auto at = bbox.find(">Monatsübersicht<");
    ASSERT_NE(at, std::string::npos);
    // pdftotext gives the box in points; 25.4 / 72 converts it to millimetres, which puts the
    // title about 106.5 mm from the left edge.
    const double xMin = std::stod(bbox.substr(bbox.rfind("xMin=\"", at) + 6));
    EXPECT_NEAR(xMin * 25.4 / 72.0, 106.5, 0.5);
    EXPECT_NE(shellOutput("pdffonts '" + pdf + "'").find("LiberationSans"), std::string::npos);

    // A selection of no parameters: the overview alone.
    const std::string none = (dir / "keine.pdf").string();
    const CliRun k = cli({"monatsbericht", "5", "2012", "--auswahl", "Keine", "--pdf", none});
    ASSERT_EQ(k.status, 0) << k.err;
    EXPECT_EQ(jsonInt(k.out, "seiten"), 1);
    EXPECT_NE(k.out.find("\"spalten\": []"), std::string::npos);

    // The pumping station has no overview: its day pages only.
    const std::string pump = (dir / "pumpwerk.pdf").string();
    const CliRun p = cli({"monatsbericht", "5", "2012", "--anlage", "2", "--pdf", pump});
    ASSERT_EQ(p.status, 0) << p.err;
    const std::string ptext = shellOutput("pdftotext '" + pump + "' -");
    EXPECT_EQ(ptext.find("Monatsübersicht"), std::string::npos);
    EXPECT_NE(ptext.find("Monatsbericht für Mai 2012"), std::string::npos);
    // The page count reported in the JSON must match the file here too.
    EXPECT_EQ(pdfPages(pump), jsonInt(p.out, "seiten"));

    // A file that cannot be written fails the command.
    const CliRun bad = cli({"monatsbericht", "5", "2012", "--pdf", (dir / "fehlt" / "x.pdf").string()});
    // The fehlt directory is never created, so the write fails and the command exits with status
    // 1.
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("konnte nicht geschrieben werden !"), std::string::npos) << bad.err;
    fs::remove_all(dir);
}

}  // namespace
}  // namespace orv::testing
