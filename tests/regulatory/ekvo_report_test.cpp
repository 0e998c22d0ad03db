// The EKVO Hessen report on a small hand-made year: the derived figures and
// percentiles computed by hand, the grid rows of the sections, empty cells
// where a figure cannot be formed, the table files and the printout.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "core/dates.h"
#include "core/files.h"
#include "core/log.h"
#include "core/recording_canvas.h"
#include "regulatory/ekvo_print.h"
#include "regulatory/ekvo_report.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

constexpr int kYear = 2023;  // 365 days
constexpr int kWeather = 1, kMinQ = 56, kPeakQ = 57, kInflow = 61, kBsbLoad = 138, kBsbOutLoad = 140;
constexpr int kSkewed = 42, kConstant = 43, kNoValues = 44, kOther = 17;

// Days 1..100 dry (key 1; day 5 without inflow), the rest wet (key 4).
// Inflow 1000 m³ on dry days, 2000 m³ on wet days; min. inflow 10 l/s; peak
// 20 l/s, 50 on day 200; inlet BSB load 600 kg/d, 1200 on day 10; outlet
// BSB load 10 kg/d. Parameter 42: 1 on days 1..8, 2 on day 9, 11 on day 10;
// 43: 7,25 on days 1..5; 17: 3 on day 1.
std::vector<DayRecord> fixtureYear(bool withDryInflow = true) {
    std::vector<DayRecord> year;
    const double first = encodeDate(kYear, 1, 1);
    for (int d = 1; d <= 365; ++d) {
        DayRecord r;
        r.setDate(decodeDate(first + d - 1));
        const bool dry = d <= 100;
        r[kWeather] = dry ? 1 : 4;
        if (!(dry && d == 5) && (withDryInflow || !dry)) r[kInflow] = dry ? 1000 : 2000;
        r[kMinQ] = 10;
        r[kPeakQ] = d == 200 ? 50 : 20;
        r[kBsbLoad] = d == 10 ? 1200 : 600;
        r[kBsbOutLoad] = 10;
        if (d <= 8) r[kSkewed] = 1;
        if (d == 9) r[kSkewed] = 2;
        if (d == 10) r[kSkewed] = 11;
        if (d <= 5) r[kConstant] = 7.25;
        if (d == 1) r[kOther] = 3;
        year.push_back(r);
    }
    return year;
}

EkvoRoles fixtureRoles() {
    EkvoRoles r;
    r.inflow = kInflow;
    r.minInflow = kMinQ;
    r.peakInflow = kPeakQ;
    r.bsbLoadIn = kBsbLoad;
    r.effluentLoads = {kBsbOutLoad, 0, 0, 0};
    return r;
}

std::string unitOf(int i) { return i == kOther ? "µg/l" : "mg/l"; }

EkvoConfig fixtureConfig() {
    EkvoConfig c = defaultEkvoConfig();
    c.row(1).index1 = std::to_string(kSkewed);
    c.row(1).choice = "DIN";
    c.row(3).index2 = std::to_string(kOther);  // index 1 stays "0"
    c.row(5).index1 = "abc";                   // no index: unused
    c.row(13).index1 = std::to_string(kConstant);
    c.row(14).index1 = std::to_string(kNoValues);
    c.row(49).index1 = std::to_string(kInflow);
    c.row(62).index2 = std::to_string(kBsbOutLoad);
    c.row(74).index2 = std::to_string(kMinQ);
    c.row(74).index3 = std::to_string(kPeakQ);
    c.row(74).choice = "3.0 Landwirtschaft";
    return c;
}

EkvoPlant fixturePlant() { return {"Nord/Süd", "Musterstadt", "071 234", "180", "24500,5"}; }

const std::string& cell(const EkvoReport& r, int row, int col) {
    static const std::string none = "<keine Zeile>";
    if (row < 0 || row >= static_cast<int>(r.grid.size())) return none;
    return r.grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

struct Built {
    MessageLog log;
    EkvoYear year;
    EkvoReport report;
};

std::unique_ptr<Built> build(const std::vector<DayRecord>& records, const EkvoRoles& roles, int upper = 80) {
    auto b = std::make_unique<Built>();
    b->year = computeEkvoYear(records, kYear, roles, 5, upper, b->log);
    b->report = buildEkvoReport(fixtureConfig(), b->year, unitOf, fixturePlant());
    return b;
}

TEST(EkvoReport, FiguresAndPercentilesOfAHandMadeYear) {
    const auto b = build(fixtureYear(), fixtureRoles());
    const EkvoReport& r = b->report;
    ASSERT_TRUE(b->year.stats.complete()) << b->year.stats.stopMessage;
    EXPECT_EQ(b->year.days, 365);
    const EkvoFigures& f = r.figures;
    // 99 dry days with 1000 m³ and 265 wet days with 2000 m³.
    EXPECT_DOUBLE_EQ(*f.annualInflow, 629000);
    EXPECT_EQ(f.dryDaysWithInflow, 99);
    EXPECT_DOUBLE_EQ(*f.dryWeather, 99000.0 / 99 * 365);
    EXPECT_DOUBLE_EQ(*f.meanMinInflow, 10 * 86.4 * 365);
    EXPECT_DOUBLE_EQ(*f.peakInflow, 50);
    // (364 × 600 + 1200) / 365 kg/d × 1000 / 60 = 10027,4 EW; 1200 × 1000 / 60 = 20000.
    EXPECT_NEAR(f.ewMean, 219600.0 / 365 * 1000 / 60, 1e-9);
    EXPECT_DOUBLE_EQ(f.ewMax, 20000);
    EXPECT_DOUBLE_EQ(*f.loads[0], 3650);
    EXPECT_FALSE(f.loads[1]);  // no CSB load role

    const int S1 = 6, S2 = 11, S5 = 19;
    EXPECT_EQ(r.S1, S1);
    EXPECT_EQ(r.S2, S2);
    EXPECT_EQ(r.S5, S5);
    struct Cell { int row, col; std::string text; };
    const Cell cells[] = {
        {1, 0, "Berichtsjahr 2023"},
        {2, 0, "Abwasserbehandlungsanlage : Nord/Süd"},
        {3, 0, "Betreiber der Anlage : Musterstadt"},
        {S1 + 2, 2, "180"},
        {S1 + 2, 3, ""},  // "24500,5" is no whole number
        {S1 + 3, 2, "50"},
        {S1 + 3, 3, "10027 (Mit.)"},
        {S1 + 3, 4, "20000 (Max.)"},
        {S2 + 2, 2, "629000"},
        {S2 + 3, 3, "365000"},
        {S2 + 4, 3, "315360"},
        // The inlet: rows 1 and 3 on consecutive grid rows; row 5's "abc" counts as unused.
        {S5 + 3, 6, "80-Perc."},
        {S5 + 3, 10, "80-Perc."},
        {S5 + 4, 0, "BSB5"},
        {S5 + 4, 2, "DIN"},
        {S5 + 4, 3, "10"},
        {S5 + 4, 4, "2,1"},   // (8 × 1 + 2 + 11) / 10
        {S5 + 4, 5, "2,11"},  // 1 + 50/90 × 2: nine of ten values in the first of 5 classes
        {S5 + 4, 6, "2,78"},  // 1 + 80/90 × 2
        {S5 + 4, 7, ""},
        {S5 + 5, 0, "NH4-N"},
        {S5 + 5, 1, "µg/l"},  // the unit of index 2
        {S5 + 5, 3, ""},
        {S5 + 5, 7, "1"},
        {S5 + 5, 8, "3,0"},
        {S5 + 6, 0, ""},
        // The outlet starts at S5 + 6: a constant series gives its value, a parameter without values 0.
        {S5 + 7, 0, "5.2 Ablauf Anlage"},
        {S5 + 10, 0, "BSB5"},
        {S5 + 10, 3, "5"},
        {S5 + 10, 5, "7,25"},
        {S5 + 10, 6, "7,25"},
        {S5 + 11, 0, "CSB"},
        {S5 + 11, 3, "0"},
        {S5 + 11, 4, "0,0"},
        {S5 + 11, 5, "0,00"},
    };
    for (const Cell& c : cells)
        EXPECT_EQ(cell(r, c.row, c.col), c.text) << "Zeile " << c.row << ", Spalte " << c.col;
    EXPECT_EQ(r.S52, S5 + 6);

    const int S53 = r.S53, S6 = r.S6, S7 = r.S7, S8 = r.S8;
    EXPECT_EQ(S53, r.S52 + 2 + 5);
    EXPECT_EQ(cell(r, S53 + 2, 2), "3650");
    EXPECT_EQ(cell(r, S53 + 3, 2), "");  // CSB load: no role
    EXPECT_EQ(S6, S53 + 7);
    EXPECT_EQ(cell(r, S6 + 2, 0), "Stromverbrauch incl. Heizung");
    EXPECT_EQ(cell(r, S6 + 2, 2), "629000,0");
    EXPECT_EQ(S7, S6 + 1 + 4);
    EXPECT_EQ(cell(r, S7 + 3, 0), "Eisen, Aluminium");
    EXPECT_EQ(cell(r, S7 + 3, 2), "");
    EXPECT_EQ(cell(r, S7 + 3, 3), "3650,0");
    EXPECT_EQ(S8, S7 + 1 + 4);
    EXPECT_EQ(cell(r, S8 + 2, 0), "Klärschlamm");
    EXPECT_EQ(cell(r, S8 + 2, 1), "3.0 Landwirtschaft");
    EXPECT_EQ(cell(r, S8 + 2, 2), "");
    EXPECT_EQ(cell(r, S8 + 2, 3), "3650,0");
    EXPECT_EQ(cell(r, S8 + 2, 4), std::to_string(364 * 20 + 50) + ",0");
    EXPECT_EQ(static_cast<int>(r.grid.size()), S8 + 3);
    EXPECT_EQ(b->year.notes.size(), 3u);  // the CSB, N and P loads have no role
}

// A year's sum of a daily quantity is printed with the sum's unit: "kWh/d"
// summed over the days is kWh, not kWh/d (the catalogue unit is per day).
TEST(EkvoReport, YearSumsCarryTheUnitOfTheSum) {
    const std::pair<const char*, const char*> units[] = {
        {"kWh/d", "kWh"}, {"m³/d", "m³"}, {" kg/Tag ", "kg"}, {"t", "t"}, {"l/s", "l/s"}, {"/d", "/d"}, {"", ""}};
    for (const auto& [unit, sum] : units) EXPECT_EQ(yearSumUnit(unit), sum) << unit;

    MessageLog log;
    const EkvoYear year = computeEkvoYear(fixtureYear(), kYear, fixtureRoles(), 5, 90, log);
    const auto catalogueUnit = [](int i) -> std::string {
        return i == kInflow ? "kWh/d" : i == kBsbOutLoad ? "m³/d" : "mg/l";
    };
    const EkvoReport r = buildEkvoReport(fixtureConfig(), year, catalogueUnit, fixturePlant());
    EXPECT_EQ(cell(r, r.S6 + 2, 0), "Stromverbrauch incl. Heizung");
    EXPECT_EQ(cell(r, r.S6 + 2, 1), "kWh");
    EXPECT_EQ(cell(r, r.S6 + 2, 2), "629000,0");
    EXPECT_EQ(cell(r, r.S7 + 3, 1), "m³");
    // The analysis rows keep the catalogue unit: they show means, not sums.
    EXPECT_EQ(cell(r, r.S5 + 4, 1), "mg/l");
}

TEST(EkvoReport, FiguresWithoutTheirRolesOrDryDaysStayEmpty) {
    // No inflow on dry days: the dry-weather wastewater would divide by zero.
    {
        const auto b = build(fixtureYear(false), fixtureRoles(), 90);
        EXPECT_FALSE(b->report.figures.dryWeather);
        EXPECT_EQ(cell(b->report, 11 + 3, 3), "");
        EXPECT_EQ(cell(b->report, 11 + 2, 2), "530000");
        EXPECT_EQ(cell(b->report, 19 + 3, 6), "90-Perc.");
        const auto lines = b->log.lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("kein Trockenwettertag mit Zulaufmenge") != std::string::npos;
        }));
    }
    // No roles at all: inflow figures empty, population equivalents 0.
    {
        const auto b = build(fixtureYear(), EkvoRoles{});
        const EkvoReport& r = b->report;
        for (auto [row, col] : {std::pair{6 + 3, 2}, {11 + 2, 2}, {11 + 3, 3}, {11 + 4, 3}})
            EXPECT_EQ(cell(r, row, col), "") << row << "/" << col;
        EXPECT_EQ(cell(r, 6 + 3, 3), "0 (Mit.)");
        EXPECT_EQ(cell(r, 6 + 3, 4), "0 (Max.)");
        for (int k = 0; k < 4; ++k) EXPECT_EQ(cell(r, r.S53 + 2 + k, 2), "");
        EXPECT_EQ(b->year.notes.size(), 8u);
    }
}

TEST(EkvoReport, TableFilesAndPrintout) {
    const auto b = build(fixtureYear(), fixtureRoles());
    EXPECT_EQ(ekvoExportBaseName("Nord/Süd", 2023), "EKVO_Nord_Süd_2023");
    const fs::path dir = fs::temp_directory_path() / ("ekvo-tables-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string base = (dir / ekvoExportBaseName(b->report.plant.name, kYear)).string();
    ASSERT_TRUE(writeEkvoTables(b->report, base, nullptr));
    EXPECT_TRUE(fs::exists(dir / "EKVO_Nord_Süd_2023.XLS"));
    const FileContents txt = readWholeFile(base + ".TXT");
    ASSERT_EQ(txt.status, FileStatus::Ok);
    // From the heading row on, TAB-separated, the figures without blanks.
    EXPECT_EQ(txt.bytes.rfind("Eigenkontrollbericht (gem. Anhang 3 EKVO)\t", 0), 0u);
    EXPECT_NE(txt.bytes.find("2.1 Jahresabwassermenge\tm\xB3/a\t629000\t"), std::string::npos);
    fs::remove_all(dir);

    RecordingCanvas canvas({1900, 2770});
    const int pages = drawEkvoReport(canvas, b->report);
    ASSERT_EQ(pages, static_cast<int>(canvas.pageCount()));
    const auto last = canvas.textStrings(canvas.pageCount() - 1);
    EXPECT_NE(std::find(last.begin(), last.end(), "Seite " + std::to_string(pages) + " von " + std::to_string(pages)),
              last.end());
    // Every text inside the page width.
    for (std::size_t p = 0; p < canvas.pageCount(); ++p)
        for (const CanvasOp* t : canvas.texts(p)) {
            const double w = canvas.textWidth(t->text, t->font);
            const double left = t->align == Align::BottomRight ? t->x - w
                                : t->align == Align::BottomCentre ? t->x - w / 2 : t->x;
            const double right = t->clip ? std::min(left + w, t->clip->right) : left + w;
            EXPECT_GE(left, -0.5) << t->text;
            EXPECT_LE(right, 1900.5) << t->text;
        }
}

}  // namespace
}  // namespace orv
