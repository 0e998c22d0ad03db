// The statistics page on the recording canvas: headings, cells, groups, paging,
// the whole printout, and the settings that would break the layout.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/dates.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/recording_canvas.h"
#include "core/text.h"
#include "monthly/demo_month.h"
#include "server/demo/demo_plants.h"
#include "stats/stat_page.h"

namespace orv {
namespace {

// n rows in groups of `perGroup`, parameter i + 2 with value i + 1 on one day;
// every third parameter is summable, the fifth row has no values.
StatReport syntheticReport(int n, int perGroup, int upperPercent = 90) {
    StatReport r;
    r.stats.from = encodeDate(2012, 1, 1);
    r.stats.to = encodeDate(2012, 12, 31);
    r.upperPercent = upperPercent;
    r.plantName = "Musterstadt";
    r.district = "Musterland";
    for (int i = 0; i < n; ++i) {
        StatRow row;
        row.index = i + 2;
        row.group = "Gruppe " + std::to_string(i / perGroup + 1);
        row.name = "P" + std::to_string(i + 1);
        row.unit = "mg/l";
        row.decimals = 1;
        row.summable = i % 3 == 0;
        r.rows.push_back(row);
        if (i == 4) continue;
        auto& ps = r.stats.params[static_cast<std::size_t>(row.index)];
        ps.stat.add(i + 1.25, 1, 1);
        ps.stat.Mean = i + 1.25;
        ps.p50 = i + 1.25;
        ps.pUpper = i + 1.25;
    }
    return r;
}

std::vector<std::string> names(const RecordingCanvas& c, std::size_t page = 0) {
    std::vector<std::string> out;
    for (const auto* op : c.texts(page))
        if (op->x == 220) out.push_back(op->text);
    return out;
}

TEST(StatPage, HeadingsCellsAndGroups) {
    const StatReport r = syntheticReport(6, 3, 95);
    RecordingCanvas c({1990, 2840});
    ASSERT_EQ(Statistik_anzeigen(c, r, 0, 50, 1, 0, {true, 4}), 0);
    EXPECT_TRUE(c.findText("Statistik für den Zeitraum vom 1.1.2012 bis 31.12.2012"));
    EXPECT_TRUE(c.findText("Musterstadt / Musterland"));
    EXPECT_TRUE(c.findText("Seite 1"));
    EXPECT_TRUE(c.findText("P95"));  // follows SummenGrenze
    EXPECT_FALSE(c.findText("P90"));
    EXPECT_TRUE(c.findText("Gruppe 1"));  // the first group is listed
    EXPECT_TRUE(c.findText("Gruppe 2"));
    // The row without values: count 0, then "    ----  " in the six other cells.
    const auto texts = c.textStrings();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "    ----  "), 6);
    // Columns right-aligned on their fields (step 150 on paper); the sum only
    // for summable parameters: rows 1 and 4 of the six with values.
    const CanvasOp* mean = c.findText("1,3");
    ASSERT_TRUE(mean);
    EXPECT_EQ(mean->align, Align::BottomRight);
    int sums = 0;
    for (const auto* op : c.texts())
        if (op->x == 800 + 5 * 150 - 10) ++sums;
    EXPECT_EQ(sums, 1 + 2 + 1);  // the heading, two summable rows with values, the row without
    // Screen pages: no plant line, no page label.
    RecordingCanvas screen;
    ASSERT_EQ(Statistik_anzeigen(screen, r, 0, 20, 1, 0, {false, 8}), 0);
    EXPECT_FALSE(screen.findText("Musterstadt / Musterland"));
    EXPECT_FALSE(screen.findText("Seite", 0, true));
}

TEST(StatPage, PagingOffersEveryEntry) {
    const StatReport r = syntheticReport(25, 10);
    struct Case {
        int page, rows;
        std::string first, last;
    };
    // Page 2 of 25 entries at "Bildzeilen" 20 shows its last 20: 6..25; a
    // page beyond the list does the same.
    for (const Case& k : {Case{1, 20, "P1", "P20"}, Case{2, 20, "P6", "P25"}, Case{3, 20, "P6", "P25"},
                          Case{3, 8, "P17", "P24"}, Case{4, 8, "P18", "P25"}}) {
        SCOPED_TRACE(std::to_string(k.page) + "/" + std::to_string(k.rows));
        RecordingCanvas c;
        const std::size_t start = statScreenStart(k.page, k.rows, r.rows.size());
        ASSERT_EQ(Statistik_anzeigen(c, r, start, k.rows, k.page, 0, {false, 8}), 0);
        const auto n = names(c);
        ASSERT_FALSE(n.empty());
        EXPECT_EQ(n.front(), k.first);
        EXPECT_EQ(n.back(), k.last);
    }
    EXPECT_EQ(statPages(25, 8), 4);  // beyond the 8 pages of a fixed chooser too
    EXPECT_EQ(statPages(200, 20), 10);

    std::string message;
    RecordingCanvas c;
    EXPECT_EQ(Statistik_anzeigen(c, StatReport{}, 0, 20, 1, 0, {false, 8}, &message), -1);
    EXPECT_EQ(message, "Sie haben keine Parameter ausgewählt !");
    EXPECT_EQ(Statistik_anzeigen(c, r, 25, 20, 1, 0, {false, 8}, &message), -1);
    EXPECT_EQ(message, "Statistik : Fehler 1 !");
}

TEST(StatPage, WholePrintoutNumbersItsPages) {
    const StatReport r = syntheticReport(120, 30);
    StatLayout layout;
    RecordingCanvas c({1990, 2840});
    std::vector<std::string> progress;
    EXPECT_EQ(printStatistik(c, r, layout, [&](const std::string& s) { progress.push_back(s); }), 3);
    ASSERT_EQ(c.pageCount(), 3u);
    EXPECT_TRUE(c.findText("Seite 3 von 3", 2));
    EXPECT_EQ(names(c, 2).front(), "P101");
    EXPECT_EQ(names(c, 2).back(), "P120");
    EXPECT_EQ(progress.back(), "Seite 3 wird gedruckt.");
    // Nothing is drawn below the paper's edge.
    for (std::size_t p = 0; p < 3; ++p)
        for (const auto* op : c.texts(p)) EXPECT_GT(op->y, -2840) << op->text;
}

TEST(StatPage, SettingsThatBreakTheLayoutTakeTheDefaults) {
    struct Case {
        const char* ini;
        StatLayout expected;
        bool logged;
    };
    const Case cases[] = {
        {"", StatLayout{}, false},
        {"[Statistik]\r\nDruckzeilen=40\r\nBildzeilen=10\r\n[Multigrafik]\r\nSummenGrenze=95\r\n",
         StatLayout{40, 10, 8, 4, 16, 95}, false},
        {"[Statistik]\r\nDruckzeilen=0\r\nBildzeilen=-3\r\n", StatLayout{}, true},
        {"[Multigrafik]\r\nSummenIntervalle=0\r\nSummenGrenze=150\r\n", StatLayout{}, true},
        {"[Statistik]\r\nSchriftgroesse=0\r\nDruckgroesse=0\r\n", StatLayout{}, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.ini);
        const auto before = messageLog().lines().size();
        const StatLayout l = readStatLayout(IniFile::fromText(k.ini));
        EXPECT_EQ(l.druckzeilen, k.expected.druckzeilen);
        EXPECT_EQ(l.bildzeilen, k.expected.bildzeilen);
        EXPECT_EQ(l.schriftgroesse, k.expected.schriftgroesse);
        EXPECT_EQ(l.druckgroesse, k.expected.druckgroesse);
        EXPECT_EQ(l.summenIntervalle, k.expected.summenIntervalle);
        EXPECT_EQ(l.summenGrenze, k.expected.summenGrenze);
        EXPECT_EQ(messageLog().lines().size() > before, k.logged);
    }
}

// The demo plant's statistics of 2012, every parameter selected.
StatReport demoYear() {
    const server::DemoServer plants = server::buildDemo(encodeDate(2013, 1, 10));
    const testing::DemoPlantInMemory demo(plants.plants.at(0));
    ParameterSelection sel{};
    for (int p = 1; p <= kMaxJournalIndex; ++p) sel[static_cast<std::size_t>(p)] = demo.catalogue.exists(p);
    MessageLog log;
    PeriodStatistics s =
        Statistik_berechnen(demo.days, encodeDate(2012, 1, 1), encodeDate(2012, 12, 31), sel, log);
    StatReport r = makeStatReport(demo.catalogue, std::move(s), sel, 90);
    r.plantName = "Musterstadt";
    r.district = "Musterland";
    return r;
}

// The demo plant's year on its own catalogue: the first group is listed,
// parameter 1 has no row but gives the weather lines.
TEST(StatPage, DemoYearListsTheFirstGroup) {
    const server::DemoServer plants = server::buildDemo(encodeDate(2013, 1, 10));
    const testing::DemoPlantInMemory demo(plants.plants.at(0));
    const StatReport r = demoYear();
    ASSERT_FALSE(r.rows.empty());
    EXPECT_TRUE(r.weatherSelected);
    EXPECT_EQ(r.rows.front().group, trim(demo.catalogue.groupName(demo.catalogue.groupList().front().number)));
    EXPECT_TRUE(std::none_of(r.rows.begin(), r.rows.end(), [](const StatRow& row) { return row.index == 1; }));
    RecordingCanvas c;
    ASSERT_EQ(Statistik_anzeigen(c, r, 0, 20, 1, 0, {false, 8}), 0);
    EXPECT_TRUE(c.findText("Zahl der Tage mit Wetter 1..2 : " + std::to_string(r.stats.dryDays)));
    EXPECT_EQ(r.stats.dryDays + r.stats.wetDays, 366);
    // The table copy holds the same cells as the page.
    const TextTable t = statTable(r);
    ASSERT_EQ(t.size(), r.rows.size() + 1);
    EXPECT_EQ(t[1][4], trim(statCells(r, 0)[1]));
    EXPECT_TRUE(c.findText(t[1][4]));
}

// Every page of the demo year on the screen (font size 8, landscape) and on
// paper (font size 4, portrait), meter readings in the millions among them:
// no text touches another, names and units are whole. The screen's larger
// font used to run P50 into P90 ("6840369,77173477,61") and cut the names.
TEST(StatPage, DemoYearFiguresKeepApartOnScreenAndPaper) {
    const StatReport r = demoYear();
    bool millions = false;
    for (std::size_t i = 0; i < r.rows.size(); ++i) millions |= trim(statCells(r, i)[5]).size() >= 10;
    ASSERT_TRUE(millions) << "the demo year has no figure of ten characters any more";
    struct Case {
        const char* what;
        StatPageStyle style;
        SizeF page;
        int rows;
    };
    for (const Case& k : {Case{"Bildschirm", {false, 8}, {2840, 1990}, 20}, Case{"Papier", {true, 4}, {1990, 2840}, 50}}) {
        for (int p = 1; p <= statPages(r.rows.size(), k.rows); ++p) {
            SCOPED_TRACE(std::string(k.what) + " Seite " + std::to_string(p));
            RecordingCanvas c(k.page);
            const std::size_t first = statScreenStart(p, k.rows, r.rows.size());
            ASSERT_EQ(Statistik_anzeigen(c, r, first, k.rows, p, 0, k.style), 0);
            for (const auto& [a, b] : c.touchingTexts(0, 5)) ADD_FAILURE() << "\"" << a->text << "\" / \"" << b->text << "\"";
            for (std::size_t i = first; i < std::min(r.rows.size(), first + k.rows); ++i) {
                EXPECT_TRUE(c.findText(r.rows[i].name)) << r.rows[i].name;
                EXPECT_TRUE(c.findText(r.rows[i].unit)) << r.rows[i].name << " " << r.rows[i].unit;
            }
            for (const auto* op : c.texts()) EXPECT_LE(c.textBox(*op).right, k.page.width) << op->text;
        }
    }
}

}  // namespace
}  // namespace orv
