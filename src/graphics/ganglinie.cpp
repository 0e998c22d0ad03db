/*
 * Reads, writes and draws "Ganglinie" tables. Each table is tab-separated Windows-1252 text with
 * three heading rows (name, column titles, units) and a blank fourth row, followed by rows of
 * date, time and value. readGangFile and encodeGangTable convert between the file and a GangTable
 * of string rows. convertDateColumn rewrites ISO dates into the German form that parseGangDate
 * accepts. gangCurve turns the rows from index 3 on into timed points, and drawGanglinie plots
 * each curve in its own horizontal band over a shared time axis.
 */
#include "graphics/ganglinie.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/dates.h"
#include "core/files.h"
#include "core/numtext.h"
#include "core/text.h"
#include "core/text_output.h"
#include "graphics/graph_scale.h"
#include "graphics/graph_series.h"

namespace orv {

namespace {

// Allows ASCII letters and digits, space, point, and the six German umlauts; ß and everything else
// are not allowed.
bool allowedInName(char32_t c) {
    return c == U' ' || c == U'.' || (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') ||
           (c >= U'a' && c <= U'z') || c == U'Ä' || c == U'Ö' || c == U'Ü' || c == U'ä' || c == U'ö' || c == U'ü';
}

// Zero-pads to at least two digits, so 5 gives "05". Larger values are not cut: 123 stays "123".
std::string two(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

// Reads exactly n decimal digits starting at `at`, with no sign. It returns nullopt past the end
// or at any non-digit. n is at most 4 here, so int cannot overflow.
std::optional<int> digits(const std::string& s, std::size_t at, std::size_t n) {
    if (at + n > s.size()) return std::nullopt;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// After trimming, accepts "H:MM" or "HH:MM" with hours 0..23 and minutes 0..59, and returns
// minutes since midnight. For example, "7:05" gives 7*60+5 = 425.
std::optional<int> parseTime(const std::string& t) {
    const std::string s = trim(t);
    const auto colon = s.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 2 || s.size() - colon - 1 != 2) return std::nullopt;
    const auto h = digits(s, 0, colon), m = digits(s, colon + 1, 2);
    if (!h || !m || *h > 23 || *m > 59) return std::nullopt;
    return *h * 60 + *m;
}

}  // namespace

std::string ganglinieFileName(const std::string& parameterName, int year, int month) {
    // The name is trimmed before the characters are replaced, so inner blanks stay. "pH-Wert" with
    // month 3 becomes "Ganglinie_pH_Wert_", then the year, then "03.txt".
    std::u32string cps = toCodePoints(trim(parameterName));
    for (char32_t& c : cps)
        if (!allowedInName(c)) c = U'_';
    return "Ganglinie_" + fromCodePoints(cps) + "_" + std::to_string(year) + two(month) + ".txt";
}

GangTable newGangTable(const std::string& name, const std::string& unit) {
    // Four heading rows. The fourth is the blank row that data-row loops start at and skip.
    return {{trim(name), "-", "-"}, {"Datum", "Zeit", "Wert"}, {"d", "h", trim(unit)}, {"", "", ""}};
}

// A read failure gives nullopt, but an empty file gives an empty table. The text is split on LF
// with a trailing CR dropped, and each line on tabs, so rows keep their own cell counts. A final
// newline adds no extra row, because the loop stops when pos reaches the end.
std::optional<GangTable> readGangFile(const std::string& path) {
    const FileContents f = readWholeFile(path);
    if (f.status != FileStatus::Ok) return std::nullopt;
    const std::string text = cp1252ToUtf8(f.bytes);
    GangTable t;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        const bool last = end == std::string::npos;
        if (last) end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> row;
        std::size_t c = 0;
        while (true) {
            const std::size_t tab = line.find('\t', c);
            row.push_back(line.substr(c, tab == std::string::npos ? std::string::npos : tab - c));
            if (tab == std::string::npos) break;
            c = tab + 1;
        }
        t.push_back(std::move(row));
        pos = end + 1;
    }
    return t;
}

// Every row, the last included, ends in CR LF. The joined text is converted to Windows-1252 once
// at the end, which readGangFile undoes.
std::string encodeGangTable(const GangTable& table) {
    std::string out;
    for (const auto& row : table) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c) out += '\t';
            out += row[c];
        }
        out += "\r\n";
    }
    return utf8ToCp1252(out);
}

std::optional<std::string> writeGangFile(const std::string& path, const GangTable& table) {
    std::string error;
    // nullopt means the write succeeded. Otherwise the German message names the path and adds the
    // error text on its own line when there is one.
    if (writeFileAtomic(path, encodeGangTable(table), &error)) return std::nullopt;
    return "Kann Daten nicht in >" + path + "< speichern !" + (error.empty() ? "" : "\r\n" + error);
}

// Wraps past midnight and counts whole days in daysPassed. For example, "23:30" + 90 gives 1410 +
// 90 = 1500 minutes, which is 1 day and "01:00".
std::optional<GangTimeStep> addInterval(const std::string& time, int minutes) {
    const auto t = parseTime(time);
    if (!t || minutes < 0) return std::nullopt;
    const int total = *t + minutes;
    GangTimeStep s;
    s.daysPassed = total / 1440;
    const int m = total % 1440;
    s.time = two(m / 60) + ":" + two(m % 60);
    return s;
}

std::optional<double> parseGangDate(const std::string& text) {
    const std::string s = trim(text);
    // Only exactly "DD.MM.YYYY" after trimming is accepted, so "1.3.2020" is rejected. The date
    // must pass isValidDate, and the result is encodeDate's date Double.
    if (s.size() != 10 || s[2] != '.' || s[5] != '.') return std::nullopt;
    const auto d = digits(s, 0, 2), m = digits(s, 3, 2), y = digits(s, 6, 4);
    if (!d || !m || !y || !isValidDate(*y, *m, *d)) return std::nullopt;
    return encodeDate(*y, *m, *d);
}

std::optional<std::string> convertIsoDate(const std::string& text) {
    const std::string s = trim(text);
    // Year, month and day are read from fixed positions (0..3, 5..6, 8..9) and returned as
    // "DD.MM.YYYY". Text after position 9 does not matter, so a time after the date still
    // converts.
    const auto y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
    if (!y || !m || !d || !isValidDate(*y, *m, *d)) return std::nullopt;
    return two(*d) + "." + two(*m) + "." + std::to_string(*y);
}

int convertDateColumn(GangTable& table) {
    int changed = 0;
    // Starts below the three heading rows. Rows already in German form, and rows that read as
    // neither form, are left unchanged.
    for (std::size_t r = 3; r < table.size(); ++r) {
        if (table[r].empty() || parseGangDate(table[r][0])) continue;
        if (auto iso = convertIsoDate(table[r][0])) {
            table[r][0] = *iso;
            ++changed;
        }
    }
    return changed;
}

// The name comes from cell [0][0] and the unit from [2][2] when present. Fully blank rows are
// passed over without counting, and any other row missing a readable date, time or value adds to
// skipped.
GangCurve gangCurve(const GangTable& table, const std::string& fileName) {
    GangCurve c;
    c.file = fileName;
    if (!table.empty() && !table[0].empty()) c.name = trim(table[0][0]);
    if (table.size() > 2 && table[2].size() > 2) c.unit = trim(table[2][2]);
    for (std::size_t r = 3; r < table.size(); ++r) {
        const auto& row = table[r];
        const bool blank = std::all_of(row.begin(), row.end(), [](const std::string& s) { return trim(s).empty(); });
        if (blank) continue;
        const auto date = row.size() > 0 ? parseGangDate(row[0]) : std::nullopt;
        const auto time = row.size() > 1 ? parseTime(row[1]) : std::nullopt;
        const auto value = row.size() > 2 ? parseNumber(row[2]) : std::nullopt;
        if (!date || !time || !value) {
            ++c.skipped;
            continue;
        }
        // The time becomes a fraction of a day, so 12:00 adds 720/1440 = 0.5 to the date.
        c.points.push_back({*date + *time / 1440.0, *value});
    }
    return c;
}

void drawGanglinie(Canvas& c, const std::vector<GangCurve>& curves, const std::string& plantName, double viewFrom,
                   double viewTo) {
    const SizeF page = c.pageSize();
    const GraphFonts fonts = graphFonts(c);
    const FontSpec &fHead = fonts.head, &fTitle = fonts.title, &fText = fonts.text, &fSmall = fonts.small;
    constexpr Colour kFrame{0, 0, 255};
    constexpr Colour kGrid{200, 200, 200};
    c.fillRect(RectF::page(page), kWhite);
    // y is 0 at the page's top edge and grows more negative downward, to -page.height at the
    // bottom.
    c.text(100, -100 - fHead.height, "Kläranlage " + trim(plantName), fHead, Align::BottomLeft, kBlack);
    c.text(1100, -100 - fHead.height, "Ganglinie", fHead, Align::BottomLeft, kBlack);

    // The extreme starting values stay crossed (t0 > t1) only when no curve has a single point.
    double t0 = 1e300, t1 = -1e300;
    for (const auto& cv : curves)
        for (const auto& p : cv.points) {
            t0 = std::min(t0, p.when);
            t1 = std::max(t1, p.when);
        }
    if (t0 > t1) {
        c.text(100, -400, "Keine lesbaren Werte.", fText, Align::BottomLeft, kBlack);
        return;
    }
    // A given view range (viewTo > viewFrom) replaces the span of the data.
    if (viewTo > viewFrom) {
        t0 = viewFrom;
        t1 = viewTo;
    }
    // The span is held to at least one hour so X never divides by zero. A single point gets t1 =
    // t0 + 1/24.
    if (t1 - t0 < 1.0 / 24) t1 = t0 + 1.0 / 24;
    const double left = 330, right = page.width - 100;
    const double top = -270, bottom = -page.height + 170;
    const int n = static_cast<int>(curves.size());
    // The bands share the plot height evenly. When there are no curves, dividing by 1 avoids a
    // zero divisor.
    const double bandH = (top - bottom) / std::max(1, n);
    auto X = [&](double t) { return left + (t - t0) / (t1 - t0) * (right - left); };

    // Time ticks: hours, days or months, as many as fit.
    struct Tick {
        double t;
        std::string label;
    };
    std::vector<Tick> ticks;
    const double span = t1 - t0;
    const double labelW = c.textWidth("30.12. 00:00", fSmall) + 30;
    // fit is how many labels as wide as the widest expected one fit across the plot, never less
    // than 2.
    const int fit = std::max(2, static_cast<int>((right - left) / labelW));
    // Up to 3 days uses the first hour step whose tick count stays within fit, or 24 hours when
    // none does. For example, 3 days with fit 20 gives 72, 36, 24 and then 12 ticks, so the step
    // is 6 hours.
    if (span <= 3) {
        double stepH = 1;
        for (double s : {1.0, 2.0, 3.0, 6.0, 12.0, 24.0}) {
            stepH = s;
            if (span * 24 / s <= fit) break;
        }
        // The first tick is t0 rounded up to a multiple of the step, and the 1e-9 lets a tick land
        // on t1. Adding 1e-7 before decoding keeps a full hour stored a hair low from showing as
        // the minute before.
        for (double t = std::ceil(t0 * 24 / stepH) * stepH / 24; t <= t1 + 1e-9; t += stepH / 24) {
            const CivilTime tm = decodeTime(t + 1e-7);
            const CivilDate d = decodeDate(t + 1e-7);
            std::string l = two(tm.hour) + ":" + two(tm.minute);
            // Midnight ticks carry the day and month as well.
            if (tm.hour == 0) l = two(d.day) + "." + two(d.month) + ". " + l;
            ticks.push_back({t, l});
        }
    } else if (span <= 93) {
        int stepD = 1;
        for (int s : {1, 2, 5, 7, 14, 31}) {
            stepD = s;
            if (span / s <= fit) break;
        }
        for (double t = std::ceil(t0); t <= t1 + 1e-9; t += stepD) {
            const CivilDate d = decodeDate(t);
            ticks.push_back({t, two(d.day) + "." + two(d.month) + "."});
        }
    } else {
        // Longer spans put a tick at the first of each month from t0's month on, skipping any
        // before t0. The list is then halved, keeping every second tick, until it fits.
        const CivilDate a = decodeDate(t0);
        for (int y = a.year, m = a.month;; ++m) {
            if (m > 12) {
                m = 1;
                ++y;
            }
            const double t = encodeDate(y, m, 1);
            if (t > t1) break;
            if (t >= t0) ticks.push_back({t, monthNameShort(m) + " " + std::to_string(y)});
        }
        while (static_cast<int>(ticks.size()) > fit) {
            std::vector<Tick> half;
            for (std::size_t i = 0; i < ticks.size(); i += 2) half.push_back(ticks[i]);
            ticks = std::move(half);
        }
    }

    for (int b = 0; b < n; ++b) {
        const GangCurve& cv = curves[static_cast<std::size_t>(b)];
        // The band's top sits 45 units down to leave room for the title, and its bottom 15 units
        // above the next band.
        const RectF fr{left, top - b * bandH - 45, right, top - (b + 1) * bandH + 15};
        // Minimum and maximum use only points inside [t0, t1]. With no visible point, both stay 0.
        double mn = 0, mx = 0;
        bool any = false;
        for (const auto& p : cv.points) {
            if (p.when < t0 || p.when > t1) continue;
            mn = any ? std::min(mn, p.value) : p.value;
            mx = any ? std::max(mx, p.value) : p.value;
            any = true;
        }
        const BandScale sc = bandScale(BandSettings{0, 0, 0, 0}, mn, mx);
        // The title falls back to the file name, with the unit in brackets when there is one.
        std::string title = (cv.name.empty() ? cv.file : cv.name) + (cv.unit.empty() ? "" : " [" + cv.unit + "]");
        c.text(fr.left, fr.top + 8, title, fTitle, Align::BottomLeft, kBlack);
        std::string info = cv.file + " : " + std::to_string(cv.points.size()) + " Werte";
        if (cv.skipped) info += ", " + std::to_string(cv.skipped) + " Zeilen übersprungen";
        c.text(fr.right, fr.top + 8, info, fText, Align::BottomRight, kFrame);
        for (double t : sc.ticks) {
            const double y = sc.y(t, fr.bottom, fr.height());
            c.setPen(kGrid, 0);
            c.line(fr.left, y, fr.right, y);
            c.text(fr.left - 25, y - fSmall.height * 0.35, tickLabel(t, sc.decimals), fSmall, Align::BottomRight, kBlack);
        }
        c.setPen(kGrid, 0);
        for (const Tick& t : ticks) c.line(X(t.t), fr.bottom, X(t.t), fr.top);
        // Every point is projected, not only the visible ones, so the clip cuts the curve at the
        // frame.
        c.pushClip(fr);
        std::vector<PointF> pts;
        for (const auto& p : cv.points) pts.push_back({X(p.when), sc.y(p.value, fr.bottom, fr.height())});
        c.setPen(curveColour(b + 1), 4);
        // A line needs at least two points. Single values are marked with a thicker pen only up to
        // 200 points.
        if (pts.size() >= 2) c.polyline(pts);
        c.setPen(curveColour(b + 1), 10);
        if (pts.size() <= 200)
            for (const auto& p : pts) c.line(p.x, p.y, p.x + 1, p.y);
        c.popClip();
        c.setPen(kFrame, 3);
        c.rect(fr);
        // Time labels are drawn only under the last band.
        if (b == n - 1)
            for (const Tick& t : ticks)
                c.text(X(t.t), fr.bottom - fSmall.height - 10, t.label, fSmall, Align::BottomCentre, kBlack);
    }
}

}  // namespace orv
