/*
 * Lays out and draws the annual graph on a Canvas. jgrafLayout turns the view's month, year and
 * optional zoom range into page coordinates, and JGrafLayout::dayX and dayAt map between day
 * numbers and x. WertGrafik computes that layout, fills the legend texts and draws the title.
 * Then, for each of at most seven curves, it computes statistics and a scale, draws the shared
 * frame once, and adds header figures, y ticks, limit lines and points. It finishes with the plant
 * line and a colour legend, and collects messages in the returned result instead of showing them.
 * The two screen helpers turn a scale setting into a font size.
 */
#include "graphics/jgraf_draw.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "core/dates.h"
#include "core/numtext.h"
#include "core/text_output.h"

namespace orv {

namespace {

constexpr Colour kGridGrey{128, 128, 128};
constexpr Colour kGridSilver{192, 192, 192};

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// At most n characters (UTF-8 aware), trailing blanks removed.
std::string cutChars(const std::string& s, std::size_t n) {
    std::size_t chars = 0, i = 0;
    for (; i < s.size(); ++i) {
        // A character is counted at each byte that is not a UTF-8 continuation byte (10xxxxxx),
        // and the loop stops at the (n+1)-th lead byte, so multi-byte characters stay whole; e.g.
        // n = 2 on "äbc" stops at byte 3 and keeps "äb".
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (chars == n) break;
            ++chars;
        }
    }
    return trimRight(s.substr(0, i));
}

// Marks batched by pen: one pen change per colour and width, not per day.
struct Batch {
    // The key is colour (as toWin gives it), width and style, so all segments with an identical
    // pen are drawn after one setPen; drawing order follows the map's key order, not the day
    // order.
    std::map<std::tuple<std::uint32_t, double, int>, std::vector<std::array<double, 4>>> byPen;
    void add(const Pen& p, double x1, double y1, double x2, double y2) {
        byPen[{p.colour.toWin(), p.width, static_cast<int>(p.style)}].push_back({x1, y1, x2, y2});
    }
    void draw(Canvas& c) const {
        for (const auto& [key, segs] : byPen) {
            c.setPen(Pen{Colour::fromWin(std::get<0>(key)), std::get<1>(key), static_cast<PenStyle>(std::get<2>(key))});
            for (const auto& s : segs) c.line(s[0], s[1], s[2], s[3]);
        }
    }
};

}  // namespace

std::string jgrafPeriodTitle(int month, int year) {
    // Any month outside 1..12 gives only the year, e.g. (0, 2012) gives "2012".
    return month >= 1 && month <= 12 ? Monatsname(month) + " " + std::to_string(year) : std::to_string(year);
}

double JGrafLayout::dayX(int day) const {
    // A zoomed view puts the first shown day one column right of L. The year view spreads the days
    // over 12 columns and floors the result, e.g. C = 200 and 365 days put day 100 at L +
    // floor(100 * 2400 / 365) = L + 657.
    if (zoomed) return L + (day - firstDay + 1) * C;
    if (yearView) return L + std::floor(static_cast<double>(day) * 12 * C / days);
    return L + day * C;
}

int JGrafLayout::dayAt(double x) const {
    double d = 0;
    if (zoomed)
        d = std::round((x - L) / C) + firstDay - 1;
    else if (yearView)
        d = std::round((x - L) * days / (12 * C));
    else
        d = std::round((x - L) / C);
    // The !(C > 0) test also catches a zero or NaN column step; any day outside the shown range
    // maps to 0 as well.
    if (!(C > 0) || d < firstDay || d > lastDay) return 0;
    return static_cast<int>(d);
}

JGrafLayout jgrafLayout(const Canvas& canvas, const JGrafView& view) {
    JGrafLayout l;
    // Paper output gets a wider left margin and a lower top than the window; the plot area is
    // always 1500 units high below T.
    l.L = view.paper ? 200 : 150;
    l.T = view.paper ? -200 : -100;
    l.B = l.T - 1500;
    l.P = std::floor(canvas.pageSize().width);
    // The line height is the canvas base size scaled by 80/11 and floored, e.g. base size 6 gives
    // floor(43.6) = 43.
    l.h = std::floor(canvas.baseSize() * 80.0 / 11.0);
    // A month outside 1..12 means the whole year, which has 366 days exactly when February 29 is a
    // valid date of that year.
    l.days = view.month >= 1 && view.month <= 12 ? Tage_im_Monat(view.month, view.year)
                                                 : (isValidDate(view.year, 2, 29) ? 366 : 365);
    l.yearView = !(view.month >= 1 && view.month <= 12);
    l.firstDay = 1;
    l.lastDay = l.days;
    // A zoom range counts only when it lies inside the period and is narrower than the whole
    // period; otherwise the full period from day 1 is shown.
    if (view.firstDay >= 1 && view.lastDay >= view.firstDay && view.lastDay <= l.days &&
        (view.firstDay > 1 || view.lastDay < l.days)) {
        l.zoomed = true;
        l.firstDay = view.firstDay;
        l.lastDay = view.lastDay;
        const int n = l.lastDay - l.firstDay + 1;
        // n + 2 columns leave a spare column at each side. Unlike the other cases, C is not
        // floored here, e.g. P = 2840, L = 200 and 10 days give C = 2440 / 12 ≈ 203.3.
        l.C = (l.P - 2 * l.L) / (n + 2);
        l.rightEnd = l.L + (n + 1) * l.C;
    } else if (l.yearView) {
        // Twelve month columns plus two spare ones, floored, e.g. (2840 - 400) / 14 = 174.3 gives
        // C = 174.
        l.C = std::floor((l.P - 2 * l.L) / 14);
        l.rightEnd = l.L + 12 * l.C;
    } else {
        // One column per day plus two spare ones, e.g. 31 days on 2440 units give floor(2440 / 33)
        // = 73.
        l.C = std::floor((l.P - 2 * l.L) / (l.days + 2));
        l.rightEnd = l.L + l.days * l.C;
    }
    return l;
}

JGrafResult WertGrafik(Canvas& c, const JGrafView& v) {
    JGrafResult res;
    const JGrafLayout lay = jgrafLayout(c, v);
    const double L = lay.L, T = lay.T, B = lay.B, h = lay.h;
    // With one curve, the points take weather colours and the statistics header is drawn; with
    // several curves, each gets its own colour and only the first one sets the y ticks.
    const bool single = v.curves.size() == 1;
    const int size = std::max(1, c.baseSize());
    // Font height grows with the level as size * (level + 5), e.g. base size 6 gives 42 for f11
    // and 60 for f44.
    auto font = [&](int level, int flags) { return fontFromFlags(c.baseFace(), size * (level + 5.0), flags); };
    const FontSpec f11 = font(2, 0), f21 = font(3, 0), f34 = font(4, kBold), f44 = font(5, kBold);
    const Colour grid = v.whiteBackground ? kGridSilver : kGridGrey;

    static const char* const kMulti[] = {"Blau > ", "Türkis > ", "Rot > ", "Gelb > ", "Grün > ", "Lila > ", "Schwarz > "};
    // The legend always has seven entries, so the caller can index them; unused entries stay
    // empty.
    res.legend.assign(7, "");
    if (single) {
        res.legend[0] = "Blau = Mischwassertage";
        res.legend[1] = "Grün = Trockentage";
        res.legend[2] = "Rot  = Kein Wetterschlüssel";
        res.legend[3] = "Rot 0 = Kein Wert vorhanden";
    } else {
        for (std::size_t k = 0; k < v.curves.size() && k < 7; ++k)
            res.legend[k] = kMulti[k] + trimRight(v.curves[k].name);
    }

    // Paper output is never filled; the window is filled white only when a white background is
    // chosen.
    if (!v.paper && v.whiteBackground) c.fillRect(RectF::page(c.pageSize()), kWhite);

    // Period, and the title of a single curve (kept left of the header figures).
    const std::string period = jgrafPeriodTitle(lay.yearView ? 0 : v.month, v.year);
    // In the year view month 0 is passed, so the title shows only the year even if the view's
    // month is set.
    c.text(L, T - 100, period, f44, Align::BottomLeft, kBlack);
    if (single) {
        const JGrafCurve& cv = v.curves[0];
        std::string title = cutChars(trimRight(cv.name), 30) + " in " + trimRight(cv.unit);
        FontSpec tf = f44;
        const double room = 820;
        const double w = c.textWidth(title, tf);
        // The font is shrunk in proportion so the title fits 820 units, e.g. a 1000-unit-wide
        // title is drawn at 82 % height; it is never enlarged.
        if (w > room) tf.height = tf.height * room / w;
        c.text(L, T, title, tf, Align::BottomLeft, kBlack);
    } else {
        c.text(L + 800, T, "Achtung : Kurven dürfen WERTMÄSSIG nicht verglichen werden !", f21, Align::BottomLeft,
               kBlack);
    }

    // The frame is drawn lazily by the first curve that has data and a valid scale, so a graph
    // with no drawable curve shows no axes or x labels.
    bool frameDrawn = false;
    auto drawFrame = [&]() {
        frameDrawn = true;
        // x ticks and labels: months of the year, or days.
        const double tickTop = v.scaleOn ? T - 100 : B + 20;
        if (lay.yearView && !lay.zoomed) {
            c.setPen(grid, 2);
            for (int k = 1; k <= 12; ++k) {
                const double x = L + k * lay.C;
                c.line(x, B - 20, x, tickTop);
                c.text(x - lay.C / 2, B - 2 * h, monthNameShort(k), f11, Align::BottomCentre, kBlack);
            }
        } else {
            // Days: thin the labels so they never overlap.
            const double labelW = c.textWidth("30", f11) * 1.6;
            const int n = lay.lastDay - lay.firstDay + 1;
            int every = 1;
            while (every * lay.C < labelW && every < n) every = every < 2 ? 2 : (every < 5 ? 5 : every * 2);
            c.setPen(grid, lay.yearView ? 2 : 4);
            const double from = lay.yearView ? encodeDate(v.year, 1, 1) : encodeDate(v.year, v.month, 1);
            for (int i = lay.firstDay; i <= lay.lastDay; ++i) {
                const CivilDate d = decodeDate(from + i - 1);
                // In the year view, each month's first day is labelled with its short name; other
                // days are labelled only at multiples of the step counted from day 1, and never on
                // day 30 or 31, so they do not crowd the next month's name.
                const bool label = lay.yearView ? (d.day == 1 || (every < 28 && (d.day - 1) % every == 0 && d.day < 30))
                                                : ((i - lay.firstDay) % every == 0);
                // Once thinning is in effect, unlabelled days get no tick either.
                if (!label && every > 1) continue;
                const double x = lay.dayX(i);
                c.line(x, B - 20, x, tickTop);
                std::string text = std::to_string(d.day);
                if (lay.yearView && d.day == 1) text = monthNameShort(d.month);
                c.text(x, B - 2 * h, text, f11, Align::BottomCentre, kBlack);
            }
        }
        // Axes.
        c.setPen(kBlack, 4);
        // The x axis runs 100 units past the last column.
        c.line(L, B, lay.rightEnd + 100, B);
        c.line(L, B, L, T);
    };

    int missingDaysTotal = 0;
    for (std::size_t k = 0; k < v.curves.size() && k < 7; ++k) {
        const JGrafCurve& cv = v.curves[k];
        const int number = single ? 0 : static_cast<int>(k) + 1;
        JGrafCurveResult cr;
        cr.stats = seriesStats(cv.values, v.weather);
        // A curve without values is logged and still added to the result, so res.curves holds one
        // entry for each curve looked at, drawn or not.
        if (cr.stats.count == 0) {
            res.log.push_back("Daten sind nicht vorhanden ! Keine grafische Darstellung möglich.");
            res.curves.push_back(cr);
            continue;
        }
        // The weather-key mode fixes the scale to 1..7 in 7 steps; otherwise the scale is derived
        // from the curve's minimum and maximum.
        cr.scale = v.weatherKeyScale && single ? annualScale(1, 7, 7)
                                               : annualScale(cr.stats.minimum, cr.stats.maximum, 10);
        // The scale's failure message goes to the boxes list for the caller to show; the curve is
        // skipped but still recorded.
        if (!cr.scale.ok) {
            res.boxes.push_back(cr.scale.message);
            res.curves.push_back(cr);
            continue;
        }
        const AnnualScale& s = cr.scale;
        if (!frameDrawn) drawFrame();
        const Colour curveCol = curveColour(number);
        const Colour labelCol = single ? kBlack : curveCol;

        if (single) {
            // Header: the data's extremes, and those of the dry-weather days.
            const int d = std::max(1, s.decimals);
            auto num = [&](double x) { return formatFixed(x, 15, d); };
            const SeriesStats& st = cr.stats;
            c.text(L + 850, T, "Max.: " + num(st.maximum), f34, Align::BottomLeft, kBlack);
            c.text(L + 1200, T, "Min.: " + num(st.minimum), f34, Align::BottomLeft, kBlack);
            c.text(L + 1600, T, "Mit.: " + num(st.mean), f34, Align::BottomLeft, kBlack);
            c.text(L + 2000, T, "Ges.Zahl: " + std::to_string(st.count), f34, Align::BottomLeft, kBlack);
            c.text(L + 830, T - 100, "TW --> ", f34, Align::BottomRight, kBlack);
            // Dry-weather extremes appear only when dry days exist, but the dry-day count is
            // always printed.
            if (st.dryCount > 0) {
                c.text(L + 850, T - 100, "Max.: " + num(st.dryMaximum), f34, Align::BottomLeft, kBlack);
                c.text(L + 1200, T - 100, "Min.: " + num(st.dryMinimum), f34, Align::BottomLeft, kBlack);
                c.text(L + 1600, T - 100, "Mit.: " + num(st.dryMean), f34, Align::BottomLeft, kBlack);
            }
            c.text(L + 2000, T - 100, "TW-Mes. : " + std::to_string(st.dryCount), f34, Align::BottomLeft, kBlack);
        }

        // Zero line and y ticks of the first curve.
        if (number <= 1) {
            // Only the single curve (number 0) or the first of several (number 1) draws the zero
            // line and tick labels; labels sit closer to the axis in the year view.
            const double labelX = lay.yearView ? L - 30 : L - 50;
            // The zero line is drawn only when zero lies more than 100 units above the axis, so it
            // never sits on top of the axis itself.
            if (s.offset > 100) {
                const double y0 = B + std::round(s.offset);
                c.setPen(kBlack, 2);
                c.line(L - 10, y0, lay.rightEnd, y0);
            }
            for (double t : s.ticks) {
                const double y = B + std::round(s.y(t));
                c.setPen(grid, 0);
                // With the scale off, the grid lines shrink to short ticks around the y axis.
                c.line(L - 20, y, v.scaleOn ? lay.rightEnd : L + 20, y);
                c.text(labelX, y - 20, tickLabel(t, s.decimals), f11, Align::BottomRight, labelCol);
            }
        }

        // Limit lines inside the scale.
        if (single && v.showLimits) {
            // A limit is drawn only when its scaled height lies within 0..1500 above the axis; its
            // label uses the scale's decimals, or more if the value itself needs them.
            auto limitLine = [&](std::optional<double> value, Colour col, const std::string& what) {
                // Inside the drawn height of the scale (0..1500 above the axis).
                if (!value || s.y(*value) < 0 || s.y(*value) > 1500) return;
                const double y = B + std::round(s.y(*value));
                c.setPen(col, 3, PenStyle::Dash);
                c.line(L, y, lay.rightEnd, y);
                c.text(lay.rightEnd - 10, y + 8, what + " " + tickLabel(*value, std::max(s.decimals, stepDecimals(*value))),
                       f11, Align::BottomRight, col);
            };
            // A lower warning limit of 0 only says "not negative": no line on the zero.
            if (cv.limits.warnLow && *cv.limits.warnLow != 0) limitLine(cv.limits.warnLow, kLimitGrey, "Warngrenze");
            limitLine(cv.limits.warnHigh, kLimitGrey, "Warngrenze");
            limitLine(cv.limits.permit, kPermitRed, "Bescheid");
        }

        // Points (and connecting lines), batched by pen.
        const int pw = std::clamp(v.pointWidth, 1, 50);
        // Weather colours apply only to a single curve, and not for a pump station.
        const bool weatherColours = number == 0 && !v.pumpStation;
        int missing = 0;
        for (double x : cv.values)
            if (isMissing(x)) ++missing;
        missingDaysTotal += missing;
        const int count = cr.stats.count;
        auto dayColour = [&](int key) {
            if (!weatherColours) return curveCol;
            if (isDryWeather(key)) return kGraphGreen;
            if (isWetWeather(key)) return curveCol;
            return kGraphRed;
        };
        Batch lines, dots;
        bool havePrev = false;
        double px = 0, py = 0;
        int drawnPoints = 0;
        // Days one step outside the zoom range are still drawn, so the connecting lines run out to
        // the edge, where the clip cuts them off.
        const int first = std::max(1, lay.firstDay - 1), last = std::min(lay.days, lay.lastDay + 1);
        c.pushClip(RectF{L - 60, T, lay.rightEnd + 60, B - 60});
        // The loop runs over all days rather than only the shown ones, so havePrev, px and py
        // carry the last real point into the shown range.
        for (int i = 1; i <= lay.days && i <= static_cast<int>(cv.values.size()); ++i) {
            const double val = cv.values[static_cast<std::size_t>(i - 1)];
            const int key = i <= static_cast<int>(v.weather.size()) ? v.weather[static_cast<std::size_t>(i - 1)] : 0;
            const bool inView = i >= first && i <= last;
            const double x = lay.dayX(i);
            if (isMissing(val)) {
                // A missing day in view becomes a red dot on the zero line, with a width that
                // depends on view and mode, e.g. a single curve in the year point view gets pw / 2
                // with more than 29 gaps and pw * 2 with fewer.
                if (!inView) continue;
                double w = 0;
                if (lay.yearView && !v.lineGraph)
                    w = number == 0 ? (missing > 29 ? pw / 2 : pw * 2) : 0;
                else if (lay.yearView)
                    w = number == 0 ? pw : 0;
                else if (!v.lineGraph)
                    w = number == 0 ? (pw * 3 / 2) * 2 : 0;
                else
                    w = pw * 3 / 2;
                const double y = B + std::round(s.y(0));
                dots.add(Pen{kGraphRed, w}, x, y, x + 1, y);
                // A missing day does not reset havePrev, so the connecting line bridges the gap to
                // the next value.
                continue;
            }
            const double y = B + std::round(s.y(val));
            if (inView) {
                Colour col = dayColour(key);
                double w = pw;
                if (lay.yearView && !v.lineGraph) {
                    // In the year point view, a wet-weather day is drawn blue whatever the curve.
                    if (isWetWeather(key)) col = kGraphBlue;
                } else if (lay.yearView) {
                    const double lw = pw / 3;
                    if (havePrev) {
                        // Several curves keep their own colour: black lines would make them indistinguishable.
                        Colour lc = number > 0 ? curveCol : (count < 365 ? kBlack : (isWetWeather(key) ? kGraphBlue : col));
                        lines.add(Pen{lc, lw}, px, py, x, y);
                    }
                    // Under 180 values all dots are large; otherwise only the first drawn point
                    // has full width and the rest shrink to the line width.
                    w = count < 180 ? 2 * pw : (drawnPoints == 0 ? pw : lw);
                } else if (!v.lineGraph) {
                    w = pw * 3 / 2;
                } else {
                    if (havePrev) lines.add(Pen{number > 0 ? curveCol : kBlack, static_cast<double>(pw / 3)}, px, py, x, y);
                    w = 2 * pw;
                }
                dots.add(Pen{col, w}, x, y, x + 1, y);
                ++drawnPoints;
            }
            havePrev = true;
            px = x;
            py = y;
        }
        // All lines are drawn before all dots, so the points stay on top of the connecting lines.
        lines.draw(c);
        dots.draw(c);
        c.popClip();
        cr.drawn = true;
        res.curves.push_back(cr);
    }
    (void)missingDaysTotal;

    // Plant line and legend.
    const double ly = B - 4 * h;
    c.text(L, ly, "Kläranlage " + trimRight(v.plantName), f44, Align::BottomLeft, kBlack);
    double lx = L + 1000;
    // The legend swatch side is 60 % of the small font height.
    const double dot = f11.height * 0.6;
    auto legendEntry = [&](Colour col, const std::string& text) {
        c.fillRect(RectF{lx, ly + dot, lx + dot, ly}, col);
        c.text(lx + dot * 1.5, ly, text, f11, Align::BottomLeft, kBlack);
        lx += dot * 1.5 + c.textWidth(text, f11) + 60;
    };
    if (single && !v.pumpStation) {
        legendEntry(kGraphBlue, "Mischwassertage");
        legendEntry(kGraphGreen, "Trockentage");
        legendEntry(kGraphRed, "Kein Wetterschlüssel / Rot 0 = kein Wert");
    } else if (!single) {
        for (std::size_t k = 0; k < v.curves.size() && k < 7; ++k) {
            // From the fifth entry on, the legend starts a second row one line height lower, back
            // at the same left x.
            if (k == 4) {  // second row
                lx = L + 1000;
            }
            const double row = k >= 4 ? ly - h : ly;
            const double save = lx;
            const std::string text = cutChars(trimRight(v.curves[k].name), 30);
            const Colour col = curveColour(static_cast<int>(k) + 1);
            c.fillRect(RectF{lx, row + dot, lx + dot, row}, col);
            c.text(lx + dot * 1.5, row, text, f11, Align::BottomLeft, kBlack);
            lx = save + dot * 1.5 + c.textWidth(text, f11) + 60;
        }
    }
    return res;
}

double jgrafScreenScale(std::string_view setting, double screenScale) {
    // The setting is ignored on an unscaled screen; otherwise only a positive finite number is
    // taken, so text that is no number gives 1.0.
    if (screenScale == 1.0) return 1.0;
    const std::optional<double> v = parseNumber(setting);
    return v && *v > 0 && std::isfinite(*v) ? *v : 1.0;
}

int jgrafScreenFontSize(double scale) {
    if (!(scale > 0) || !std::isfinite(scale)) return 6;
    // e.g. scale 1.5 gives lround(4) = 4, while scale 20 gives lround(0.3) = 0, which is raised to
    // 1.
    return std::max(1, static_cast<int>(std::lround(6 / scale)));
}

}  // namespace orv
