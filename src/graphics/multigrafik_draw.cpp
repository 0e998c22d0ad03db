/*
 * Computes and draws the multi-graph: one horizontal band per series, stacked down the page,
 * showing either the daily values over time or, in cumulative mode, the cumulative frequency curve
 * of the values. computeMultigrafik derives statistics, class tables, percentiles and y scales
 * without drawing. drawMultigrafik calls it and then multiLayout for the band frames. It draws the
 * header, the band titles and ticks, the curves or frequency lines, the time labels under the last
 * band and a footer legend. MultiLayout maps page positions to days and bands, and sumHaufReportOf
 * passes the same series, without missing values, to the report builder.
 */
#include "graphics/multigrafik_draw.h"

#include <algorithm>
#include <cmath>

#include "core/dates.h"
#include "core/missing.h"
#include "core/numtext.h"
#include "core/text_output.h"

namespace orv {

namespace {

constexpr double kMargin = 100;       // 10 mm around everything
constexpr double kLabelRoom = 230;    // left of the frames: the tick labels
constexpr double kHeaderRoom = 170;   // the two header lines
constexpr double kXLabelRoom = 70;    // below the last band
constexpr double kTitleRoom = 45;     // above each frame: title and legend
constexpr Colour kFrameBlue{0, 0, 255};
constexpr Colour kGrid{200, 200, 200};

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string fig(double v) { return formatFixed(v, 6, 2); }

}  // namespace

double MultiLayout::dayX(int day) const {
    const int n = lastDay - firstDay + 1;
    // Each day sits in the centre of its column, e.g. left 330, right 2740 and 10 days put
    // firstDay at 330 + 0.5 * 241 = 450.5.
    return left + (day - firstDay + 0.5) * (right - left) / std::max(1, n);
}

int MultiLayout::dayAt(double x) const {
    const int n = lastDay - firstDay + 1;
    if (x < left || x > right || n < 1) return 0;
    // The fraction across the band is floored; the clamp keeps x == right on the last day instead
    // of one day past it.
    const int d = firstDay + static_cast<int>(std::floor((x - left) / (right - left) * n));
    return std::clamp(d, firstDay, lastDay);
}

int MultiLayout::bandAt(double y) const {
    for (std::size_t b = 0; b < bands.size(); ++b)
        if (y <= bands[b].frame.top && y >= bands[b].frame.bottom) return static_cast<int>(b);
    return -1;
}

MultiLayout multiLayout(const Canvas& canvas, const MultiView& v) {
    MultiLayout l;
    const SizeF page = canvas.pageSize();
    l.left = kMargin + kLabelRoom;
    l.right = page.width - kMargin;
    l.days = v.days();
    l.firstDay = 1;
    l.lastDay = std::max(1, l.days);
    // Unlike the annual graph, a zoom equal to the whole period is accepted and simply shows every
    // day; an invalid range falls back to 1..days.
    if (v.firstDay >= 1 && v.lastDay >= v.firstDay && v.lastDay <= l.days) {
        l.firstDay = v.firstDay;
        l.lastDay = v.lastDay;
    }
    // There is at least one band even with no series, so the band height is always divided by a
    // positive count.
    const int n = std::max<int>(1, static_cast<int>(v.series.size()));
    const double top = -kMargin - kHeaderRoom;
    const double bottom = -page.height + kMargin + kXLabelRoom;
    // e.g. a page 2100 units high gives top -270 and bottom -1930, so 3 series get bands of about
    // 553.3 units.
    const double bandH = (top - bottom) / n;
    for (int b = 0; b < n; ++b) {
        const double bt = top - b * bandH - kTitleRoom;
        // The bottom gap is a fixed 55 in cumulative mode, which leaves room for the value labels
        // under each frame; otherwise it is bandGap - 38 clamped to 5..bandH/2, e.g. bandGap 50
        // gives 12.
        const double bb = top - (b + 1) * bandH + (v.cumulative ? 55 : std::clamp(v.bandGap - 38, 5.0, bandH / 2));
        // The min keeps every frame at least 20 units high, even when the gap would leave less.
        l.bands.push_back({RectF{l.left, bt, l.right, std::min(bb, bt - 20)}});
    }
    return l;
}

MultiResult computeMultigrafik(const MultiView& v) {
    MultiResult res;
    // The message is only logged; the series are still computed.
    if (v.days() < 2) res.log.push_back("Grafische Darstellung nicht möglich ! Weniger als zwei Werte.");
    bool hintGiven = false;
    for (const MultiSeries& s : v.series) {
        MultiSeriesResult r;
        r.stats = seriesStats(s.values, v.weather);
        if (v.cumulative) {
            r.classes = SumHauf(s.values, v.classes);
            r.p50 = r.classes.percentile(50);
            r.pUpper = r.classes.percentile(v.upperPercent);
            // The hint to raise the class count is given at most once, and only when the median
            // falls into the first class and fewer than 30 classes are used.
            if (r.p50.firstClass && v.classes < 30 && !hintGiven) {
                res.boxes.push_back(
                    "Bitte erhöhen Sie die Anzahl der Percentil-Stufen, um eine höhere Genauigkeit zu erreichen.");
                hintGiven = true;
            }
            // Cumulative bands always use the same fixed 0..100 % y scale.
            BandSettings pct{2, 0, 100, 20};
            r.scale = bandScale(pct, 0, 100);
        } else {
            // A series without values gets a 0..0 range; the view's user lower limit and step
            // override the automatic scale here.
            r.scale = bandScale(s.settings, r.stats.count ? r.stats.minimum : 0, r.stats.count ? r.stats.maximum : 0,
                                v.userLower, v.userStep);
        }
        res.series.push_back(std::move(r));
    }
    return res;
}

MultiResult drawMultigrafik(Canvas& c, const MultiView& v) {
    MultiResult res = computeMultigrafik(v);
    const MultiLayout lay = multiLayout(c, v);
    const SizeF page = c.pageSize();
    const GraphFonts fonts = graphFonts(c);
    const FontSpec &fHead = fonts.head, &fTitle = fonts.title, &fText = fonts.text, &fSmall = fonts.small;

    // Unlike the annual graph, the page is filled on paper too whenever a white background is
    // chosen.
    if (v.whiteBackground) c.fillRect(RectF::page(page), kWhite);
    const double hy = -kMargin - fHead.height;
    c.text(kMargin, hy, "Kläranlage " + trimRight(v.plantName), fHead, Align::BottomLeft, kBlack);
    c.text(kMargin + 1000, hy, "Daten von : " + v.periodTitle, fHead, Align::BottomLeft, kBlack);
    if (v.cumulative)
        c.text(page.width - kMargin, hy, "Summenhäufigkeit : Y-Skala in %", fHead, Align::BottomRight, kBlack);

    // The time axis: which days get a tick and what label.
    struct XTick {
        int day;
        std::string label;
        bool major;
    };
    std::vector<XTick> xticks;
    // Ticks depend on the shown span. Up to 62 days, every day is a candidate, thinned in steps of
    // 1, 2, 5 and 7, and each month's first day is always kept. Up to about four years, month
    // starts are thinned in steps of 1, 2, 3, 6 and 12 months. Longer spans mark only year starts,
    // at multiples of a doubling step.
    if (!v.cumulative) {
        const int n = lay.lastDay - lay.firstDay + 1;
        const double pxPerDay = (lay.right - lay.left) / std::max(1, n);
        const double labelW = c.textWidth("Mär 2012", fSmall) + 20;
        for (int i = lay.firstDay; i <= lay.lastDay; ++i) {
            const CivilDate d = decodeDate(v.from + i - 1);
            if (n <= 62) {
                int every = 1;
                while (every * pxPerDay < c.textWidth("30", fSmall) * 1.8) every = every < 2 ? 2 : (every < 5 ? 5 : 7);
                if ((i - lay.firstDay) % every == 0 || d.day == 1)
                    xticks.push_back({i, d.day == 1 && i != lay.firstDay ? monthNameShort(d.month) : std::to_string(d.day),
                                      d.day == 1});
            } else if (n <= 4 * 366) {
                const int monthsShown = n / 30 + 1;
                int every = 1;
                while (every * (lay.right - lay.left) / monthsShown < labelW && every < 12)
                    every = every == 1 ? 2 : (every == 2 ? 3 : (every == 3 ? 6 : 12));
                if (d.day == 1 && (d.month - 1) % every == 0) {
                    const bool newYear = d.month == 1;
                    const bool manyYears = n > 400;
                    // Beyond 400 days, a two-digit year is added, e.g. 2012 gives 2012 % 100 / 10
                    // = 1 and 2012 % 10 = 2, that is "12".
                    xticks.push_back({i, manyYears ? monthNameShort(d.month) + " " + std::to_string(d.year % 100 / 10) +
                                                         std::to_string(d.year % 10)
                                                   : monthNameShort(d.month),
                                      newYear});
                }
            } else {
                const int years = n / 365 + 1;
                int every = 1;
                while (every * (lay.right - lay.left) / years < labelW) every *= 2;
                // e.g. 10 years (n / 365 + 1 = 11) on 2410 units allow about 219 units per year,
                // so with labelW 150 every year is marked.
                if (d.day == 1 && d.month == 1 && d.year % every == 0) xticks.push_back({i, std::to_string(d.year), true});
            }
        }
    }

    // res.series[b] exists because computeMultigrafik ran over the same series; series without a
    // band are skipped.
    for (std::size_t b = 0; b < v.series.size() && b < lay.bands.size(); ++b) {
        const MultiSeries& s = v.series[b];
        MultiSeriesResult& r = res.series[b];
        const RectF fr = lay.bands[b].frame;
        const BandScale& sc = r.scale;
        const double H = fr.height();

        // Title and legend figures above the frame.
        c.text(fr.left, fr.top + 8, trimRight(s.name) + " [" + trimRight(s.unit) + "]", fTitle, Align::BottomLeft,
               kBlack);
        std::string legend = "Min.= " + (r.stats.count ? fig(r.stats.minimum) : std::string("-")) +
                             "   Max.= " + (r.stats.count ? fig(r.stats.maximum) : std::string("-")) +
                             "   Mittel= " + (r.stats.count ? fig(r.stats.mean) : std::string("-")) +
                             "   Anzahl= " + std::to_string(r.stats.count);
        if (v.cumulative) {
            const std::string g = formatFixed(v.upperPercent, 6, 0);
            legend += "   50 %-Wert= " + (r.p50.value ? fig(*r.p50.value) : std::string("-")) + "   " + g +
                      " %-Wert= " + (r.pUpper.value ? fig(*r.pUpper.value) : std::string("-"));
        }
        c.text(fr.right, fr.top + 8, legend, fText, Align::BottomRight, kFrameBlue);

        // y ticks and grid.
        for (double t : sc.ticks) {
            // sc.y maps a value into the frame, measured from its bottom over height H.
            const double y = sc.y(t, fr.bottom, H);
            c.setPen(kGrid, 0);
            c.line(fr.left, y, fr.right, y);
            c.setPen(kBlack, 2);
            c.line(fr.left - 15, y, fr.left, y);
            c.text(fr.left - 25, y - fSmall.height * 0.35, tickLabel(t, sc.decimals), fSmall, Align::BottomRight, kBlack);
        }

        c.pushClip(fr);
        if (v.cumulative) {
            // x: the values from minimum to maximum of the series.
            const SumHaufResult& sh = r.classes;
            if (sh.n > 0 && !sh.classes.empty()) {
                BandSettings auto1{1, 0, 0, 0};
                const BandScale xs = bandScale(auto1, sh.minimum, sh.maximum);
                const double W = fr.width();
                auto X = [&](double val) { return fr.left + (val - xs.lower) / (xs.upper - xs.lower) * W; };
                auto Y = [&](double pct) { return sc.y(pct, fr.bottom, H); };
                // The clip is lifted so the value labels below the frame are not cut off, and
                // restored before the curve is drawn.
                c.popClip();
                for (double t : xs.ticks) {
                    c.setPen(kGrid, 0);
                    c.line(X(t), fr.bottom, X(t), fr.top);
                    c.text(X(t), fr.bottom - fSmall.height - 5, tickLabel(t, xs.decimals), fSmall, Align::BottomCentre,
                           kBlack);
                }
                c.pushClip(fr);
                // The curve starts at 0 % at the minimum and rises through each class's upper
                // bound at that class's cumulative percent.
                std::vector<PointF> pts{{X(sh.minimum), Y(0)}};
                for (const auto& k : sh.classes) pts.push_back({X(k.upperBound), Y(k.percent)});
                c.setPen(kBlack, 4);
                c.polyline(pts);
                // Each marker drops from its percent level on the curve to the x axis at the
                // percentile value, and runs left from there to the y axis; it is skipped when
                // that percentile has no value.
                auto marker = [&](const Percentile& p, double pct, Colour col) {
                    if (!p.value) return;
                    c.setPen(col, 3, PenStyle::Dash);
                    c.line(X(*p.value), fr.bottom, X(*p.value), Y(pct));
                    c.line(fr.left, Y(pct), X(*p.value), Y(pct));
                };
                marker(r.p50, 50, kGraphBlue);
                marker(r.pUpper, v.upperPercent, kPermitRed);
            }
        } else {
            // Vertical grid at the time ticks.
            c.setPen(kGrid, 0);
            for (const XTick& t : xticks) {
                const double x = lay.dayX(t.day);
                c.line(x, fr.bottom, x, fr.top);
            }
            // Limit lines inside the scale.
            if (v.showLimits) {
                auto limitLine = [&](std::optional<double> value, Colour col) {
                    if (!value || *value < sc.lower || *value > sc.upper) return;
                    const double y = sc.y(*value, fr.bottom, H);
                    c.setPen(col, 3, PenStyle::Dash);
                    c.line(fr.left, y, fr.right, y);
                };
                if (s.limits.warnLow && *s.limits.warnLow != 0) limitLine(s.limits.warnLow, kLimitGrey);
                limitLine(s.limits.warnHigh, kLimitGrey);
                limitLine(s.limits.permit, kPermitRed);
            }
            // The curve: segments batched into polylines of one colour.
            const int days = v.days();
            // A series with any missing day is drawn all black; a complete series colours each
            // segment by the weather of its later day.
            const bool black = r.stats.count < days;
            std::vector<PointF> run;
            Colour runColour = kBlack;
            auto flush = [&]() {
                // A lone point becomes a short thick dash, so a single value stays visible.
                if (run.size() >= 2) {
                    c.setPen(runColour, 3);
                    c.polyline(run);
                } else if (run.size() == 1) {
                    c.setPen(runColour, 6);
                    c.line(run[0].x, run[0].y, run[0].x + 1, run[0].y);
                }
                run.clear();
            };
            bool havePrev = false;
            PointF prev;
            // One day on either side of the zoom range is included, so the line reaches the frame
            // edge, where the clip cuts it off.
            const int first = std::max(1, lay.firstDay - 1), last = std::min(days, lay.lastDay + 1);
            for (int i = first; i <= last; ++i) {
                const double val = s.values[static_cast<std::size_t>(i - 1)];
                // Missing values and values below the scale's lower limit are skipped, and the
                // next kept point links back to the last kept one.
                if (isMissing(val) || val < sc.lower) continue;
                const int key = i <= static_cast<int>(v.weather.size()) ? v.weather[static_cast<std::size_t>(i - 1)] : 0;
                const Colour col = black ? kBlack : (isWetWeather(key) ? kGraphBlue : kGraphGreen);
                const PointF p{lay.dayX(i), sc.y(val, fr.bottom, H)};
                if (!havePrev) {
                    runColour = col;
                    run.push_back(p);
                } else if (col == runColour) {
                    if (run.empty()) run.push_back(prev);
                    run.push_back(p);
                } else {
                    // On a colour change, the pending run is drawn and the new run starts at the
                    // previous point, so runs share an end point and the line stays continuous.
                    flush();
                    runColour = col;
                    run.push_back(prev);
                    run.push_back(p);
                }
                havePrev = true;
                prev = p;
            }
            flush();
        }
        c.popClip();
        c.setPen(kFrameBlue, 3);
        c.rect(fr);
    }

    // Time labels under the last band.
    if (!v.cumulative && !lay.bands.empty()) {
        // Labels go under the last drawn band; a label that would come within 10 units of the
        // previous one is dropped together with its tick.
        const RectF last = lay.bands[std::min(lay.bands.size(), v.series.size()) - 1].frame;
        double lastRight = -1e9;
        for (const XTick& t : xticks) {
            const double x = lay.dayX(t.day);
            const double w = c.textWidth(t.label, fSmall);
            if (x - w / 2 < lastRight + 10) continue;
            c.setPen(kBlack, 2);
            c.line(x, last.bottom, x, last.bottom - 15);
            c.text(x, last.bottom - fSmall.height - 10, t.label, fSmall, Align::BottomCentre, kBlack);
            lastRight = x + w / 2;
        }
    }

    // Weather legend at the foot.
    if (!v.cumulative) {
        const double y = -page.height + kMargin - 10;
        double x = kMargin;
        const double sw = fSmall.height * 0.6;
        // Black marks series with gaps, matching the rule that any series with a missing day is
        // drawn black.
        for (auto [col, text] : {std::pair{kGraphGreen, "Trockenwetter"}, std::pair{kGraphBlue, "Regenwetter (3..7)"},
                                 std::pair{kBlack, "Reihe mit Lücken"}}) {
            c.fillRect(RectF{x, y + sw, x + sw * 2, y + sw * 0.6}, col);
            c.text(x + sw * 2.5, y, text, fSmall, Align::BottomLeft, kBlack);
            x += sw * 2.5 + c.textWidth(text, fSmall) + 60;
        }
        if (v.showLimits) {
            for (auto [col, text] : {std::pair{kLimitGrey, "Warngrenzen"}, std::pair{kPermitRed, "Bescheidswert"}}) {
                c.setPen(col, 3, PenStyle::Dash);
                c.line(x, y + sw * 0.8, x + sw * 2, y + sw * 0.8);
                c.text(x + sw * 2.5, y, text, fSmall, Align::BottomLeft, kBlack);
                x += sw * 2.5 + c.textWidth(text, fSmall) + 60;
            }
        }
    }
    return res;
}

SumHaufReport sumHaufReportOf(const MultiView& v) {
    std::vector<SumHaufSeries> series;
    for (const MultiSeries& s : v.series) {
        SumHaufSeries out{s.name, s.unit, {}};
        for (double x : s.values)
            if (x != kMissing) out.values.push_back(x);
        series.push_back(std::move(out));
    }
    // The upper percent is rounded to an integer for the report.
    return makeSumHaufReport(std::move(series), v.classes, static_cast<int>(std::lround(v.upperPercent)), v.periodTitle);
}

}  // namespace orv
