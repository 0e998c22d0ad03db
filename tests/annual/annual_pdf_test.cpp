// The printed annual report as orventix-cli writes it, against a real server.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <regex>

#include "core/dates.h"
#include "core/files.h"
#include "core/numtext.h"
#include "core/text.h"
#include "export/sheet_reader.h"
#include "support/cli_run.h"
#include "support/test_server.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

TEST(AnnualReportPdf, DemoYearPrintedWithoutDisplay) {
    TestServer server({.demo = true});
    // Naming the directory after the server's port keeps each server's CLI output apart from any
    // other run that shares the same data parent.
    const fs::path dir = fs::path(server.dataDir()).parent_path() / ("annual-pdf-" + std::to_string(server.port()));
    fs::create_directories(dir);
    // Every run in this test prepends --json, so r.out can be searched for machine-readable fields
    // such as "pdf" and "jsw".
    auto cli = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "--json");
        return runCliOn(server, dir.string(), std::move(args));
    };
    const std::string pdf = (dir / "Jahresbericht_2012.pdf").string();
    const CliRun r = cli({"jahresbericht", "2012", "--pdf", pdf});
    ASSERT_EQ(r.status, 0) << r.err;
    // The offscreen application goes before Qt's thread-local caches: no complaint at exit.
    EXPECT_EQ(r.err.find("QThreadStorage"), std::string::npos) << r.err;
    // The JSON reply names the written file and its page count, and it must report exactly two
    // pages.
    EXPECT_NE(r.out.find("\"pdf\": {\"datei\": \"" + pdf + "\", \"seiten\": 2}"), std::string::npos) << r.out;

    const std::string info = shellOutput("pdfinfo '" + pdf + "'");
    // 842 x 595 points is A4 with the width larger than the height, so the report is printed in
    // landscape.
    EXPECT_NE(info.find("842 x 595 pts (A4)"), std::string::npos) << info;  // landscape
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    const std::string page1 = shellOutput("pdftotext -layout -f 1 -l 1 '" + pdf + "' -");
    const std::string page2 = shellOutput("pdftotext -layout -f 2 -l 2 '" + pdf + "' -");
    // The title is printed letter-spaced, so the extracted text has a space between its letters.
    EXPECT_NE(page1.find("J a h r e s b e r i c h t"), std::string::npos) << page1.substr(0, 600);
    EXPECT_NE(page1.find("Musterstadt / Musterland"), std::string::npos);
    EXPECT_NE(page1.find("Seite 1 von 2"), std::string::npos);
    // Each of the twelve month rows on page 1 starts with the month name followed by " :".
    for (int m = 1; m <= 12; ++m) EXPECT_NE(page1.find(Monatsname(m) + " :"), std::string::npos) << m;
    EXPECT_NE(page1.find("bis Seite 2."), std::string::npos);
    EXPECT_NE(page1.find("Fortsetzung Seite 2 >>>"), std::string::npos);
    // The annual wastewater of --json on the year row, with its mark.
    std::smatch m;
    // The year's wastewater figure is taken from the --json output and reformatted with
    // formatFixed(…, 15, 0). It must then appear on page 1 followed by the "²" mark, which ties
    // the printed year row to the computed value.
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("\"jsw\": ([0-9.]+)")));
    const std::string jsw = formatFixed(std::stod(m[1]), 15, 0);
    EXPECT_NE(page1.find(jsw + " ²"), std::string::npos) << jsw << "\n" << page1;
    EXPECT_NE(page2.find("Seite 2 von 2"), std::string::npos);
    EXPECT_NE(page2.find("Bescheids-Grenzwerte"), std::string::npos) << page2;
    EXPECT_NE(page2.find("Wichtige Ablaufwerte :"), std::string::npos);
    // The permit limits appear only on the second page, never on the first.
    EXPECT_EQ(page1.find("Bescheids-Grenzwerte"), std::string::npos);

    // A program directory that does not exist yet is made (before, the run failed with
    // "no connection").
    const CliRun made = cli({"--dir", (dir / "neu").string(), "info"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(fs::is_directory(dir / "neu"));

    // No file for a year without data.
    const std::string none = (dir / "leer.pdf").string();
    // 1990 has no data, so the report fails with a nonzero status and must leave no PDF file
    // behind.
    const CliRun k = cli({"jahresbericht", "1990", "--pdf", none});
    EXPECT_NE(k.status, 0);
    EXPECT_FALSE(fs::exists(none));
}

// Cuts s at every occurrence of sep and keeps empty pieces. For example, split("a;;b;", ";") gives
// {"a", "", "b", ""}, and an empty s gives {""}.
std::vector<std::string> split(const std::string& s, const std::string& sep) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = s.find(sep, from)) != std::string::npos; from = at + sep.size())
        parts.push_back(s.substr(from, at - from));
    parts.push_back(s.substr(from));
    return parts;
}

TEST(AnnualReportTable, FilesReadBackCellByCell) {
    TestServer server({.demo = true});
    const fs::path dir = fs::path(server.dataDir()).parent_path() / ("annual-table-" + std::to_string(server.port()));
    fs::create_directories(dir);
    // The XLS name is written in upper case, so the CLI has to accept a file name with an
    // upper-case extension.
    const std::string csv = (dir / "j.csv").string(), xls = (dir / "JAHRESBERICHT_2012.XLS").string(),
                      xlsx = (dir / "JAHRESBERICHT_2012.xlsx").string();
    // This runs the CLI with explicit --dir, --server and --port arguments instead of going
    // through runCliOn.
    const CliRun r = runCli({"--dir", dir.string(), "--server", server.host(), "--port", std::to_string(server.port()),
                             "jahresbericht", "2012", "--csv", csv, "--xls", xls, "--xlsx", xlsx},
                            dir.string());
    ASSERT_EQ(r.status, 0) << r.err;
    const FileContents text = readWholeFile(csv);
    ASSERT_EQ(text.status, FileStatus::Ok);
    std::vector<std::vector<std::string>> rows;
    // The CSV is CP-1252 text with CRLF line ends. It is converted to UTF-8 so the expected German
    // labels compare correctly.
    for (const std::string& line : split(cp1252ToUtf8(text.bytes), "\r\n")) {
        // The trailing CRLF after row 50 leaves one empty piece, and the loop stops there. Blank
        // lines before that point still count as rows.
        if (line.empty() && rows.size() == 50) break;
        rows.push_back(split(line, ";"));
    }
    ASSERT_EQ(rows.size(), 50u);
    EXPECT_EQ(rows[0][0], "Jahresbericht für 2012");
    EXPECT_EQ(rows[1][1], "Musterstadt / Musterland");
    EXPECT_EQ(rows[5][2], "Januar");
    EXPECT_EQ(rows[25][1], "Wichtige Ablaufwerte :");
    EXPECT_EQ(rows[27][1], "Bescheids-Grenzwerte");
    for (const std::string& path : {xls, xlsx}) {
        const Sheet sheet = readSheet(path, dir.string());
        ASSERT_TRUE(sheet.ok) << sheet.error;
        int compared = 0;
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (std::size_t c = 0; c < rows[i].size(); ++c) {
                const std::string& want = rows[i][c];
                const SheetCell* got = sheet.at(static_cast<int>(i), static_cast<int>(c));
                // Blank CSV cells are skipped, so the spreadsheets may leave those cells empty.
                if (trim(want).empty()) continue;
                ASSERT_NE(got, nullptr) << path << " " << i << "/" << c << " " << want;
                // A CSV value that parses as a number and contains a decimal comma must be stored
                // in the spreadsheet as a numeric cell with the same value.
                if (const auto v = parseNumber(trim(want)); v && want.find(',') != std::string::npos) {
                    EXPECT_EQ(got->kind, "number") << i << "/" << c;
                    EXPECT_DOUBLE_EQ(got->number, *v) << i << "/" << c;
                } else if (got->kind == "number") {
                    EXPECT_DOUBLE_EQ(got->number, *parseNumber(trim(want))) << i << "/" << c << " " << want;
                } else {
                    EXPECT_EQ(got->text, want) << i << "/" << c;
                }
                ++compared;
            }
        // Requiring more than 400 compared cells shows the sheet really was read, and not mostly
        // skipped as blank.
        EXPECT_GT(compared, 400) << path;
    }
}

}  // namespace
}  // namespace orv::testing
