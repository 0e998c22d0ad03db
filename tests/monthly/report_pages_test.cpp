/*
 * Tests the monthly report pages drawn onto a RecordingCanvas: the month overview
 * (Monats_Uebersicht) on printer and screen, the day pages (Details_2) with paging, cell
 * formatting and statistics rows, plus settings parsing and report column selection. FixtureMonth
 * evaluates the June 2015 fixture through Monat_Auswerten and hands pointers into its own members
 * to the draw structs. It therefore has to outlive each draw call, and evaluate() must run again
 * after its records change. Coordinates are logical units, with y negative and falling down the
 * page.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/clock.h"

#include "core/ini.h"
#include "core/log.h"
#include "core/recording_canvas.h"
#include "core/text_output.h"
#include "demo_month.h"
#include "month_fixture.h"
#include "monthly/report_pages.h"

namespace orv::testing {
namespace {

// Substring search over every line of the message log; the callers reset the log first so earlier
// output cannot match.
bool logHas(const std::string& text) {
    for (const auto& l : messageLog().lines())
        if (l.find(text) != std::string::npos) return true;
    return false;
}

struct FixtureMonth {
    FixturePlant plant;
    std::vector<DayRecord> records = fixtureJune2015();
    MonthEvalInput in;
    MonthEvalOutput out;
    MonthReportSettings settings;
    FixtureMonth() { evaluate(); }
    // Rebuilds the input from plant and records and evaluates in BatchAll mode with no callbacks,
    // replacing in and out.
    void evaluate() {
        in = makeInput(plant, records, 2015, 6);
        EvalIO io(EvalMode::BatchAll, nullptr, nullptr, nullptr);
        out = Monat_Auswerten(in, io);
    }
    // The returned struct points at this fixture's out, in and settings; style takes the printing
    // switch and the font size.
    OverviewDraw draw(bool printing, int size) {
        OverviewDraw d;
        d.out = &out;
        d.in = &in;
        d.settings = &settings;
        d.head = {"Musterstadt", "Musterland", "", "071 234", "24500"};
        d.style = {printing, size, 1.0, false};
        return d;
    }
};

TEST(MonthOverviewPage, PrinterPositionsAndFonts) {
    FixtureMonth m;
    RecordingCanvas c;
    Monats_Uebersicht(c, m.draw(true, 4));
    const CanvasOp* title = c.findText("Monatsübersicht für Juni 2015");
    ASSERT_NE(title, nullptr);
    // At printer size 4 the title is 40 high and rows are 32 apart, starting from -200; size 7 on
    // screen gives 70 and 56, so both follow size × 10 and size × 8.
    EXPECT_EQ(title->x, 1000);
    EXPECT_EQ(title->y, -200);
    EXPECT_EQ(title->font.height, 40);
    EXPECT_EQ(title->font.weight, 700);
    const CanvasOp* plantLine = c.findText("Musterstadt / Landkreis Musterland");
    ASSERT_NE(plantLine, nullptr);
    EXPECT_TRUE(plantLine->font.italic);
    EXPECT_EQ(plantLine->x, 200);
    EXPECT_EQ(plantLine->y, -200 - 32 * 2);
    EXPECT_NE(c.findText("Abgabe-Nr. 071 234"), nullptr);
    // Rows from line 6: label right-aligned at D_LinkerRand_1, value 50 to the right.
    const CanvasOp* label = c.findText("TW-Tage :");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->align, Align::BottomRight);
    EXPECT_EQ(label->x, 650);
    EXPECT_EQ(label->y, -200 - 32 * 6);
    EXPECT_EQ(label->font.height, 32);
    const CanvasOp* value = c.findText(std::to_string(m.out.results.dryDays));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->x, 700);
    EXPECT_EQ(value->align, Align::BottomLeft);
    const CanvasOp* next = c.findText("Tages-TW-Mittel :");
    EXPECT_EQ(next->y, label->y - 32);
    // The load table: headings at table column + 180 j, bold.
    const CanvasOp* mittel = c.findText(" Mittel  ");
    ASSERT_NE(mittel, nullptr);
    // Mittel is heading index 2, at 1500 + 360 = 1860.
    EXPECT_EQ(mittel->x, 1500 + 2 * 180);
    EXPECT_EQ(mittel->font.weight, 700);
    const CanvasOp* messungen = c.findText("Messungen");
    EXPECT_TRUE(messungen->font.underline);
    EXPECT_EQ(messungen->x, 1500);
    EXPECT_EQ(mittel->y, messungen->y);
    // Nothing leaves the page.
    for (const CanvasOp* t : c.texts()) {
        // These are the bounds of the printed page: y from 0 down to one line above -1990, and x
        // left of 2840.
        EXPECT_LE(t->y, 0) << t->text;
        EXPECT_GE(t->y, -1990 + 32) << t->text;
        EXPECT_LT(t->x, 2840) << t->text;
    }
}

TEST(MonthOverviewPage, ScreenAndSwitches) {
    FixtureMonth m;
    RecordingCanvas c;
    Monats_Uebersicht(c, m.draw(false, 7));
    const CanvasOp* title = c.findText("Monatsübersicht für Juni 2015");
    EXPECT_EQ(title->y, -100);
    EXPECT_EQ(title->font.height, 70);
    EXPECT_EQ(c.findText("Musterstadt", 0, true), nullptr);  // no head on screen
    const CanvasOp* label = c.findText("TW-Tage :");
    EXPECT_EQ(label->y, -100 - 56 * 2);
    EXPECT_EQ(c.findText("Messungen")->x, 1400);
    ASSERT_NE(c.findText("Gesamtzulauf :"), nullptr);

    // With CB4 off, the Gesamtzulauf row is left out and the rows below move up, so the next row
    // takes its y.
    m.in.settings.CB4 = false;
    RecordingCanvas off;
    Monats_Uebersicht(off, m.draw(false, 7));
    EXPECT_EQ(off.findText("Gesamtzulauf :"), nullptr);
    EXPECT_EQ(off.findText("Monatsschmutzwasserzul. :")->y, c.findText("Gesamtzulauf :")->y);
}

TEST(MonthOverviewPage, ExtraParameterWithoutValuesShowsDash) {
    FixtureMonth m;
    OverviewDraw d = m.draw(true, 4);
    // The third field is a type code; by the labels checked below, 1 draws Max., 2 Anz. and 4 Mit.
    // NH4 appears twice to give two rows for the same parameter.
    d.extras = {{kNh4Out, "NH4", 1}, {kNh4Out, "NH4", 2}, {kTemp, "Temp", 4}};
    RecordingCanvas c;
    Monats_Uebersicht(c, d);
    const auto texts = c.textStrings();
    // Text ops come in draw order, so a row's value is the text right after its label; <fehlt>
    // marks a label that was not found.
    auto valueAfter = [&](const std::string& labelStart) {
        for (std::size_t i = 0; i + 1 < texts.size(); ++i)
            if (texts[i].rfind(labelStart, 0) == 0) return texts[i + 1];
        return std::string("<fehlt>");
    };
    EXPECT_EQ(valueAfter("NH4                              (Max.)"), "-");
    // The count row shows a number even with no values, while the maximum falls back to a dash.
    EXPECT_EQ(valueAfter("NH4                              (Anz.)"), "0,00 mg/l");
    EXPECT_NE(valueAfter("Temp                             (Mit.)"), "-");
}

// Builds n identical columns on one parameter index, titled Spalte 1..n, with warning limits at
// -50 and 50, so a value of 60 is flagged.
std::vector<ReportColumn> columns(int n, int index) {
    std::vector<ReportColumn> cols;
    for (int i = 0; i < n; ++i) {
        ReportColumn c;
        c.group = 1;
        c.index = index;
        c.titles = {"Spalte", std::to_string(i + 1), ""};
        c.unit = "mg/l";
        c.decimals = 2;
        c.flags = 0x3F;
        c.warnLow = -50;
        c.warnHigh = 50;
        cols.push_back(c);
    }
    return cols;
}

TEST(MonthDayPage, PagingAndQuestion) {
    // pageCount rounds up: 25 columns at 10 per page give 3 pages, at 13 per page 2, and no
    // columns give 0.
    EXPECT_EQ(pageCount(25, 10), 3);
    EXPECT_EQ(pageCount(25, 13), 2);
    EXPECT_EQ(pageCount(0, 13), 0);
    // Called with true, the question names one page more than the 2 day pages passed in.
    EXPECT_EQ(printAllQuestion(pageCount(25, 13), 13, true),
              "Der gesamte Monatsbericht wird jetzt gedruckt.\r\n3 Seiten mit 13 Werten/Seite ?");
    FixtureMonth m;
    const auto cols = columns(25, kTemp);
    DayPageDraw d;
    d.month = 6;
    d.year = 2015;
    d.days = &m.out.days;
    d.stats = &m.out.stats;
    d.columns = &cols;
    // first is zero-based: columns 20 to 24 of the 25 remain, titled 21 to 25, so five headings
    // are drawn and title 20 is not.
    d.first = 20;
    d.count = 10;
    d.style = {false, 8, 1.0, false};
    RecordingCanvas c;
    Details_2(c, d);
    int heads = 0;
    for (const CanvasOp* t : c.texts())
        if (t->text.find("Spalte") != std::string::npos) ++heads;
    EXPECT_EQ(heads, 5);
    EXPECT_NE(c.findText("25", 0, true), nullptr);
    EXPECT_EQ(c.findText("   20   "), nullptr);
    // The first column of the screen page at 600, the next 230 to the right.
    EXPECT_EQ(c.findText(" Spalte ")->x, 600);
}

TEST(MonthDayPage, PrintColumnsAreLimitedToThePaper) {
    messageLog().reset();
    EXPECT_EQ(limitPrintColumns(13, 2840), 13);
    // More than 13 columns do not fit the 2840-wide paper, so 15 is cut to 13 with a log line,
    // while 13 passes unchanged.
    EXPECT_EQ(limitPrintColumns(15, 2840), 13);
    EXPECT_TRUE(logHas("Druckspalten auf 13 begrenzt."));
}

TEST(MonthDayPage, CellRules) {
    // Values use a decimal comma; negatives, missing values and replacement text are padded to
    // eight characters, and 0 decimals with a text prints the text instead of the number.
    EXPECT_EQ(dayValueText(-12.34, 2, ""), " -12,34 ");
    EXPECT_EQ(dayValueText(12.3, 1, ""), "12,3");
    EXPECT_EQ(dayValueText(-12.3, 1, ""), " -12,3  ");  // below -9,9: centred
    EXPECT_EQ(dayValueText(kMissing, 1, ""), "  ----  ");
    EXPECT_EQ(dayValueText(1, 0, "trocken"), "trocken ");

    FixtureMonth m;
    // Records are zero-based by day, so index 9 is 10 June.
    m.records[9][kTemp] = -12.34;   // day 10
    m.records[10][kTemp] = 60;      // day 11: above the warning limit
    m.evaluate();
    auto cols = columns(1, kTemp);
    DayPageDraw d;
    d.month = 6;
    d.year = 2015;
    d.days = &m.out.days;
    d.stats = &m.out.stats;
    d.columns = &cols;
    d.count = 13;
    d.statistics = true;
    d.style = {true, 4, 1.0, false};
    RecordingCanvas c;
    Details_2(c, d);
    // Integer arithmetic: 320 / 11 truncates to 29 before the conversion to double.
    const double lh = 4 * 80 / 11;  // 29
    const CanvasOp* title = c.findText("Monatsbericht für Juni 2015");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->x, 1000);
    EXPECT_EQ(c.findText("Seite 1")->x, 2800);
    const CanvasOp* neg = c.findText(" -12,34 ");
    ASSERT_NE(neg, nullptr);
    EXPECT_EQ(neg->x, 600);
    EXPECT_EQ(neg->align, Align::BottomRight);
    EXPECT_EQ(neg->font.weight, 100);  // day 10 is no dry day
    EXPECT_FALSE(neg->font.underline);
    // 60 lies above warnHigh 50, so that cell is underlined.
    EXPECT_TRUE(c.findText(" 60,00  ")->font.underline);
    EXPECT_EQ(c.findText(" 12,00  ")->font.weight, 700);  // day 1, dry
    const CanvasOp* missing = c.findText("  ----  ");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->font.weight, 100);
    // 1 June 2015 is a Monday: normal; 8 June bold.
    const CanvasOp* first = c.findText("1.6");
    const CanvasOp* eighth = c.findText("8.6");
    EXPECT_EQ(first->font.weight, 400);
    EXPECT_EQ(eighth->font.weight, 700);
    EXPECT_EQ(c.findText("Mo,")->font.weight, 400);
    EXPECT_EQ(eighth->y, first->y - 7 * lh);
    // With lh at 29, the first day row lies 9 lines below -200, at -461, and 8 June lies seven
    // rows further down.
    EXPECT_EQ(first->y, -200 - (4 + 5) * lh);
    // Statistics below the days; the mean of a negative-valued parameter shows " ------ ".
    const CanvasOp* minimum = c.findText("Minimum");
    ASSERT_NE(minimum, nullptr);
    EXPECT_EQ(minimum->x, 280);
    // Minimum follows the 30 days of June after one more row, 31 lines below the first day.
    EXPECT_EQ(minimum->y, first->y - 31 * lh);

    cols[0].index = kNh4Out;  // no values: " ------ " although the flags allow them
    RecordingCanvas none;
    d.singleValues = false;
    Details_2(none, d);
    int dashes = 0;
    for (const CanvasOp* t : none.texts()) dashes += t->text == " ------ ";
    // Each of the six statistics rows shows the dash for a parameter with no values.
    EXPECT_EQ(dashes, 6);
}

TEST(MonthDayPage, NegativeMeanShowsDashes) {
    FixtureMonth m;
    for (auto& r : m.records) r[kTemp] = -5;
    m.evaluate();
    auto cols = columns(1, kTemp);
    DayPageDraw d;
    d.month = 6;
    d.year = 2015;
    d.days = &m.out.days;
    d.stats = &m.out.stats;
    d.columns = &cols;
    d.count = 1;
    d.singleValues = false;
    d.statistics = true;
    RecordingCanvas c;
    Details_2(c, d);
    const auto t = c.textStrings();
    // rows: Minimum, Maximum, Anzahl, Summe, Mittelwert, Überschreit.
    const auto mean = std::find(t.begin(), t.end(), "Mittelwert");
    ASSERT_NE(mean, t.end());
    // Even a plain negative mean is replaced by dashes, while the minimum of the same values is
    // printed.
    EXPECT_EQ(*(mean + 1), " ------ ");
    EXPECT_EQ(*(std::find(t.begin(), t.end(), "Minimum") + 1), "-5,00");
}

TEST(MonthReportSettings, ScaleAndDefaults) {
    // Skalierung is read with a decimal comma; 0 and negatives fall back to 1.0 with a log line,
    // while an unreadable text falls back silently.
    struct Case {
        const char* skalierung;
        double scale;
        bool logged;
    } cases[] = {{"1,5", 1.5, false}, {"0", 1.0, true}, {"-2", 1.0, true}, {"abc", 1.0, false}};
    for (const auto& c : cases) {
        messageLog().reset();
        IniFile ini;
        ini.writeString("Monatsbericht", "Skalierung", c.skalierung);
        const MonthReportSettings s = readMonthReportSettings(ini);
        EXPECT_DOUBLE_EQ(s.Skalierung, c.scale) << c.skalierung;
        EXPECT_EQ(logHas("Skalierung"), c.logged) << c.skalierung;
        EXPECT_EQ(s.Druckspalten, 13);
        // Reading writes missing defaults back into the ini, such as 650 for D_LinkerRand_1.
        EXPECT_EQ(ini.readString("Monatsbericht", "D_LinkerRand_1", ""), "650");  // written back
    }
    // The screen font is the size divided by the scale and truncated, so 8 / 1.5 = 5.33 gives 5,
    // yet 1 / 4 gives 1 rather than 0.
    EXPECT_EQ(screenFontSize(8, 1.5), 5);
    EXPECT_EQ(screenFontSize(1, 4), 1);
    EXPECT_EQ(screenFontSize(7, 1.0), 7);
}

TEST(MonthReportColumns, SelectionGroupOrderAndHiddenGroups) {
    // Built once from the current clock time and kept for every later run of this test in the
    // binary.
    static const server::DemoServer demo = server::buildDemo(clock().now());
    DemoPlantInMemory plant(demo.plants.at(0));
    ReportFlags all{};
    all.fill(1);
    messageLog().reset();
    const auto cols = buildReportColumns(plant.catalogue, plant.limits, all);
    ASSERT_FALSE(cols.empty());
    for (const auto& c : cols) {
        EXPECT_TRUE(plant.catalogue.exists(c.index));
        EXPECT_EQ(c.group, plant.catalogue.index(c.index).group);
    }
    const int hidden = cols.front().group;
    // Naming the first column's group as invisible must drop all of its columns and log that.
    plant.limits.writeInteger("Monatsbericht", "unsichtbare_Gruppe2", hidden);
    const auto fewer = buildReportColumns(plant.catalogue, plant.limits, all);
    EXPECT_LT(fewer.size(), cols.size());
    for (const auto& c : fewer) EXPECT_NE(c.group, hidden);
    EXPECT_TRUE(logHas("Unsichtbare Gruppe " + std::to_string(hidden)));
    ReportFlags one{};
    // ReportFlags is indexed by parameter index; setting only the last column's index selects
    // exactly that column.
    one[static_cast<std::size_t>(cols.back().index)] = 1;
    const auto single = buildReportColumns(plant.catalogue, plant.limits, one);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].index, cols.back().index);
}

}  // namespace
}  // namespace orv::testing
