// The graphs drawn on the recording canvas: where the days of a month and a
// year lie, the colours of the points by weather, missing days, the rows of
// "Liniengrafik", records placed by their date, the multi-graph's bands and
// its cumulative view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/dates.h"
#include "core/recording_canvas.h"
#include "graphics/graph_series.h"
#include "graphics/jgraf_draw.h"
#include "graphics/multigrafik_draw.h"

namespace orv {
namespace {

struct Dot {
    double x, y;
    Colour colour;
    double width;
};

// Points are lines from (x, y) to (x + 1, y).
std::vector<Dot> dots(const RecordingCanvas& c) {
    std::vector<Dot> out;
    for (const CanvasOp& op : c.ops())
        if (op.kind == CanvasOp::Line && op.x2 == op.x + 1 && op.y2 == op.y)
            out.push_back({op.x, op.y, op.pen.colour, op.pen.width});
    return out;
}

const Dot* dotAt(const std::vector<Dot>& ds, double x) {
    for (const Dot& d : ds)
        if (d.x == x) return &d;
    return nullptr;
}

// Connecting lines: every line that is no point and goes between two days.
std::vector<const CanvasOp*> joins(const RecordingCanvas& c, double minWidth = 0) {
    std::vector<const CanvasOp*> out;
    for (const CanvasOp& op : c.ops())
        if (op.kind == CanvasOp::Line && op.x2 > op.x + 1 && op.y != op.y2 && op.pen.style == PenStyle::Solid &&
            op.pen.width >= minWidth)
            out.push_back(&op);
    return out;
}

JGrafView singleCurve(int month, int year, std::vector<double> values, std::vector<int> weather) {
    JGrafView v;
    v.plantName = "Musterstadt";
    v.year = year;
    v.month = month;
    v.weather = std::move(weather);
    v.curves.push_back({61, "Zulauf gesamt", "m³/d", std::move(values), {}});
    return v;
}

RecordingCanvas paper() {
    RecordingCanvas c;
    c.setBaseFont("Arial", 6);
    return c;
}

TEST(AnnualGraph, MonthPositionsAndWeatherColours) {
    std::vector<double> values(31);
    std::vector<int> weather(31, 1);
    for (int i = 0; i < 31; ++i) values[static_cast<std::size_t>(i)] = 100 + i;
    weather[1] = 4;              // day 2 wet
    weather[2] = 0;              // day 3 without key
    weather[3] = 9;              // day 4: not a key, counts as 0
    values[4] = kMissing;        // day 5 missing
    JGrafView v = singleCurve(5, 2012, values, weather);
    v.lineGraph = false;
    RecordingCanvas c = paper();
    const JGrafResult r = WertGrafik(c, v);
    const JGrafLayout lay = jgrafLayout(c, v);
    EXPECT_EQ(lay.C, (2840 - 2 * 200) / 33);
    const auto ds = dots(c);
    struct Expect {
        int day;
        Colour colour;
        double width;
    };
    const Expect expect[] = {{1, kGraphGreen, 15}, {2, kGraphBlue, 15}, {3, kGraphRed, 15},
                             {4, kGraphRed, 15},   {5, kGraphRed, 30}, {31, kGraphGreen, 15}};
    for (const Expect& e : expect) {
        SCOPED_TRACE(e.day);
        const Dot* d = dotAt(ds, 200 + e.day * lay.C);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->colour, e.colour);
        EXPECT_EQ(d->width, e.width);
    }
    // The missing day lies on the zero of the scale.
    const AnnualScale& s = r.curves.at(0).scale;
    EXPECT_EQ(dotAt(ds, 200 + 5 * lay.C)->y, lay.B + std::round(s.y(0)));
    EXPECT_EQ(dotAt(ds, 200 + 1 * lay.C)->y, lay.B + std::round(s.y(100)));
    // The header shows the data's extremes, not the scale's.
    EXPECT_NE(c.findText("Max.: 130,0"), nullptr);
    EXPECT_NE(c.findText("Min.: 100,0"), nullptr);
    EXPECT_NE(c.findText("Ges.Zahl: 30"), nullptr);
    EXPECT_EQ(r.legend[0], "Blau = Mischwassertage");

    // A pumping station has no weather colours: every present day is blue.
    v.pumpStation = true;
    RecordingCanvas p = paper();
    WertGrafik(p, v);
    EXPECT_EQ(dotAt(dots(p), 200 + 3 * lay.C)->colour, kGraphBlue);
}

TEST(AnnualGraph, LeapYearLastDayAndLineRows) {
    // Day 366 of a leap year sits at the right end, L + 12 × C.
    std::vector<double> values(366, kMissing);
    values[365] = 5;
    JGrafView v = singleCurve(0, 2012, values, std::vector<int>(366, 1));
    RecordingCanvas c = paper();
    WertGrafik(c, v);
    const JGrafLayout lay = jgrafLayout(c, v);
    EXPECT_EQ(lay.days, 366);
    EXPECT_EQ(lay.dayX(366), 200 + 12 * std::floor(2440.0 / 14));
    const auto ds = dots(c);
    const auto present = std::count_if(ds.begin(), ds.end(), [](const Dot& d) { return d.colour == kGraphGreen; });
    EXPECT_EQ(present, 1);

    // "Liniengrafik", year, 200 values: black lines, the points after the first as thin as the lines.
    std::vector<double> some(366, kMissing);
    for (int i = 0; i < 200; ++i) some[static_cast<std::size_t>(i)] = 10 + i % 7;
    JGrafView w = singleCurve(0, 2012, some, std::vector<int>(366, 1));
    w.pointWidth = 12;
    RecordingCanvas c2 = paper();
    WertGrafik(c2, w);
    const auto lines200 = joins(c2);
    ASSERT_FALSE(lines200.empty());
    for (const CanvasOp* op : lines200) {
        EXPECT_EQ(op->pen.colour, kBlack);
        EXPECT_EQ(op->pen.width, 4);
    }
    const auto d200 = dots(c2);
    EXPECT_EQ(dotAt(d200, jgrafLayout(c2, w).dayX(1))->width, 12);
    EXPECT_EQ(dotAt(d200, jgrafLayout(c2, w).dayX(2))->width, 4);

    // 365 values: the lines take the day colours.
    std::vector<double> full(365);
    std::vector<int> keys(365, 1);
    for (int i = 0; i < 365; ++i) full[static_cast<std::size_t>(i)] = 10 + i % 5;
    for (int i = 100; i < 110; ++i) keys[static_cast<std::size_t>(i)] = 5;
    JGrafView y = singleCurve(0, 2013, full, keys);
    RecordingCanvas c3 = paper();
    WertGrafik(c3, y);
    bool green = false, blue = false;
    for (const CanvasOp* op : joins(c3)) {
        green = green || op->pen.colour == kGraphGreen;
        blue = blue || op->pen.colour == kGraphBlue;
        EXPECT_NE(op->pen.colour, kBlack);
    }
    EXPECT_TRUE(green && blue);
}

TEST(AnnualGraph, RecordsArePlacedByTheirDate) {
    // A year whose first two month files are missing: 1 March draws at March.
    std::vector<DayRecord> records;
    for (int d = 1; d <= 31; ++d) {
        DayRecord r;
        r.setDate(2012, 3, d);
        r[1] = 1;
        r[61] = 1000 + d;
        records.push_back(r);
    }
    DayRecord undated;
    records.push_back(undated);
    const GraphDays dv = collectDays(records, encodeDate(2012, 1, 1), encodeDate(2012, 12, 31), {61});
    EXPECT_EQ(dv.days, 366);
    EXPECT_EQ(dv.recordsPlaced, 31);
    EXPECT_EQ(dv.undated, 1);
    EXPECT_TRUE(isMissing(dv.values[0][59]));  // 29 February
    EXPECT_EQ(dv.values[0][60], 1001);         // 1 March = day 61
    JGrafView v = singleCurve(0, 2012, dv.values[0], dv.weather);
    RecordingCanvas c = paper();
    WertGrafik(c, v);
    const JGrafLayout lay = jgrafLayout(c, v);
    const auto ds = dots(c);
    const Dot* first = nullptr;
    for (const Dot& d : ds)
        if (d.colour == kGraphGreen && (!first || d.x < first->x)) first = &d;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->x, lay.dayX(61));
    EXPECT_GE(first->x, 200 + 2 * lay.C);  // right of the end of February
}

TEST(AnnualGraph, SeveralCurvesAndZoom) {
    JGrafView v;
    v.year = 2012;
    v.month = 6;
    v.weather.assign(30, 1);
    for (int k = 0; k < 7; ++k) {
        std::vector<double> vals(30);
        for (int i = 0; i < 30; ++i) vals[static_cast<std::size_t>(i)] = (k + 1) * 10 + i;
        v.curves.push_back({k + 2, "P" + std::to_string(k + 2), "mg/l", vals, {}});
    }
    RecordingCanvas c = paper();
    const JGrafResult r = WertGrafik(c, v);
    EXPECT_NE(c.findText("Achtung : Kurven dürfen WERTMÄSSIG nicht verglichen werden !"), nullptr);
    EXPECT_EQ(r.legend[0], "Blau > P2");
    EXPECT_EQ(r.legend[6], "Schwarz > P8");
    EXPECT_EQ(c.findText("Max.: ", 0, true), nullptr);

    // Zoom on days 10..19: only those days (and their neighbours for the lines) are drawn.
    JGrafView z = singleCurve(6, 2012, std::vector<double>(30, 5), std::vector<int>(30, 1));
    z.lineGraph = false;
    z.firstDay = 10;
    z.lastDay = 19;
    RecordingCanvas zc = paper();
    WertGrafik(zc, z);
    const JGrafLayout zl = jgrafLayout(zc, z);
    EXPECT_TRUE(zl.zoomed);
    EXPECT_EQ(zl.dayAt(zl.dayX(10)), 10);
    EXPECT_EQ(zl.dayAt(zl.dayX(19)), 19);
    EXPECT_EQ(zl.dayAt(zl.dayX(19) + 3 * zl.C), 0);
    const auto zd = dots(zc);
    EXPECT_GE(zd.size(), 10u);
    EXPECT_LE(zd.size(), 12u);
}

TEST(MultiGraph, BandsLegendAndCumulativeView) {
    MultiView v;
    v.plantName = "Musterstadt";
    v.periodTitle = "Mai 2012";
    v.from = encodeDate(2012, 5, 1);
    v.weather.assign(31, 1);
    MultiSeries a;
    a.index = 61;
    a.name = "Zulauf gesamt";
    a.unit = "m³/d";
    for (int i = 0; i < 31; ++i) a.values.push_back(1 + i / 30.0);  // 1..2
    MultiSeries empty;
    empty.index = 42;
    empty.name = "NH4-N Ablauf";
    empty.unit = "mg/l";
    empty.values.assign(31, kMissing);
    MultiSeries constant = empty;
    constant.index = 39;
    constant.values.assign(31, 7);
    v.series = {a, empty, constant};
    RecordingCanvas c = paper();
    const MultiResult r = drawMultigrafik(c, v);
    EXPECT_NE(c.findText("Daten von : Mai 2012"), nullptr);
    EXPECT_NE(c.findText("Anzahl= 0", 0, true), nullptr);
    EXPECT_DOUBLE_EQ(r.series[0].scale.upper, 2.5);
    // The tick labels of the first band are round numbers.
    for (const char* t : {"0,0", "0,5", "1,0", "1,5", "2,0", "2,5"}) EXPECT_NE(c.findText(t), nullptr) << t;

    v.cumulative = true;
    v.upperPercent = 90;
    RecordingCanvas cc = paper();
    const MultiResult cr = drawMultigrafik(cc, v);
    EXPECT_NE(cc.findText("Summenhäufigkeit : Y-Skala in %"), nullptr);
    const SumHaufResult ref = SumHauf(a.values, 16);
    ASSERT_TRUE(cr.series[0].p50.value.has_value());
    EXPECT_DOUBLE_EQ(*cr.series[0].p50.value, *ref.percentile(50).value);
    // The class table window beside the view shows the same figures; missing days are left out.
    const SumHaufReport table = sumHaufReportOf(v);
    ASSERT_EQ(table.results.size(), 3u);
    EXPECT_EQ(table.series[0].name, "Zulauf gesamt");
    EXPECT_EQ(table.period, "Mai 2012");
    EXPECT_EQ(table.upperPercent, 90);
    EXPECT_EQ(table.results[0].n, 31);
    EXPECT_DOUBLE_EQ(*table.results[0].percentile(50).value, *cr.series[0].p50.value);
    EXPECT_TRUE(table.series[1].values.empty());
    EXPECT_EQ(table.results[1].n, 0);
    EXPECT_EQ(sumHaufSummaryRow(table, 1)[1], "----");
    // A constant series gives its value, not 0.
    ASSERT_TRUE(cr.series[2].pUpper.value.has_value());
    EXPECT_DOUBLE_EQ(*cr.series[2].pUpper.value, 7);
    EXPECT_FALSE(cr.series[1].p50.value.has_value());
    // The ogive starts at (minimum, 0 %).
    const CanvasOp* ogive = nullptr;
    for (const CanvasOp& op : cc.ops())
        if (!ogive && op.kind == CanvasOp::Polyline && op.points.size() == 17) ogive = &op;
    ASSERT_NE(ogive, nullptr);
    const MultiLayout lay = multiLayout(cc, v);
    EXPECT_NEAR(ogive->points.front().y, lay.bands[0].frame.bottom, 1e-6);
}

}  // namespace
}  // namespace orv
