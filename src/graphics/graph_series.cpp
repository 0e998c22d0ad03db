/*
 * Lays day records onto a period grid and derives what the graphs draw from it. collectDays fills
 * one kMissing row per parameter, then writes each record's values and weather key into the slot
 * its date gives. seriesStats summarises a row overall and for dry days. zoomDays and panDays
 * compute the shown span; the rest supplies fonts and colours.
 */
#include "graphics/graph_series.h"

#include <cmath>
#include <algorithm>
#include <cstdio>

#include "core/text_output.h"

namespace orv {

int weatherKey(const DayRecord& r) {
    const double v = r[1];
    if (!std::isfinite(v)) return 0;
    // Truncation maps 2.9 to 2 and -0.5 to 0.
    const double k = std::trunc(v);
    return k >= 0 && k <= 7 ? static_cast<int>(k) : 0;
}

GraphDays collectDays(const std::vector<DayRecord>& records, double from, double to,
                      const std::vector<int>& parameters) {
    GraphDays d;
    d.from = std::floor(from);
    // Example: from 100.7 and to 104.2 give from 100 and 5 days.
    d.days = to >= from ? static_cast<int>(std::floor(to) - d.from) + 1 : 0;
    d.parameters = parameters;
    d.values.assign(parameters.size(), std::vector<double>(static_cast<std::size_t>(d.days), kMissing));
    d.weather.assign(static_cast<std::size_t>(d.days), 0);
    for (const DayRecord& r : records) {
        const auto date = r.dateValue();
        if (!date) {
            ++d.undated;
            continue;
        }
        const double i = std::floor(*date) - d.from;
        // Records outside the period are skipped without being counted.
        if (i < 0 || i >= d.days) continue;
        const auto day = static_cast<std::size_t>(i);
        ++d.recordsPlaced;
        // A later record for the same day overwrites an earlier one.
        d.weather[day] = weatherKey(r);
        for (std::size_t p = 0; p < parameters.size(); ++p) {
            const int idx = parameters[p];
            if (!isRecordIndex(idx)) continue;
            const double v = r[idx];
            d.values[p][day] = std::isfinite(v) ? v : kMissing;
        }
    }
    return d;
}

SeriesStats seriesStats(const std::vector<double>& values, const std::vector<int>& weather) {
    SeriesStats s;
    double drySum = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        if (isMissing(v) || !std::isfinite(v)) continue;
        if (s.count == 0) s.minimum = s.maximum = v;
        s.minimum = std::min(s.minimum, v);
        s.maximum = std::max(s.maximum, v);
        s.sum += v;
        ++s.count;
        // Weather is matched by index, so days beyond the weather vector count only in the overall
        // figures.
        if (i < weather.size() && isDryWeather(weather[i])) {
            if (s.dryCount == 0) s.dryMinimum = s.dryMaximum = v;
            s.dryMinimum = std::min(s.dryMinimum, v);
            s.dryMaximum = std::max(s.dryMaximum, v);
            drySum += v;
            ++s.dryCount;
        }
    }
    if (s.count > 0) s.mean = s.sum / s.count;
    if (s.dryCount > 0) s.dryMean = drySum / s.dryCount;
    return s;
}

DaySpan zoomDays(int days, int first, int last, int centre, double factor) {
    if (days < 1) return {};
    // An invalid span is treated as the whole period.
    if (first < 1 || last < first || last > days) first = 1, last = days;
    const int n = last - first + 1;
    if (centre < first || centre > last) centre = (first + last) / 2;
    // Example: 30 days, all shown, factor 0.5 gives 15; at least 5 days stay unless the period is
    // shorter.
    const int newN = std::clamp(static_cast<int>(std::lround(n * factor)), std::min(5, days), days);
    // Keeps the centre at the same relative place: centre 20, first 1, n 30 and newN 15 give first
    // 10, showing 10..24.
    int nf = centre - static_cast<int>(std::lround(double(centre - first) * newN / n));
    nf = std::clamp(nf, 1, days - newN + 1);
    // Zooming out to the whole period returns 0, 0.
    if (nf == 1 && newN == days) return {};
    return {nf, nf + newN - 1};
}

DaySpan panDays(int days, int first, int last, int shift) {
    if (first < 1 || last < first || last > days) return {};
    const int n = last - first + 1;
    // Example: 30 days, shown 20..29, shift 5: the clamp limits first to 21, showing 21..30.
    const int nf = std::clamp(first + shift, 1, days - n + 1);
    return {nf, nf + n - 1};
}

GraphFonts graphFonts(const Canvas& c) {
    const int size = std::max(1, c.baseSize());
    return {fontFromFlags(c.baseFace(), size * 8.0, kBold), fontFromFlags(c.baseFace(), size * 6.5, kBold),
            fontFromFlags(c.baseFace(), size * 6.0, 0), fontFromFlags(c.baseFace(), size * 5.5, 0)};
}

Colour curveColour(int n) {
    switch (n) {
        case 0:
        case 1: return {0, 0, 255};
        case 2: return {0, 170, 200};   // aqua, darkened to read on white
        case 3: return {255, 0, 0};
        case 4: return {210, 170, 0};   // yellow, darkened to read on white
        case 5: return {0, 170, 0};
        case 6: return {128, 0, 128};
        // Curve numbers outside 0..6 are drawn black.
        default: return {0, 0, 0};
    }
}

std::string colourHex(Colour c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
    return buf;
}

}  // namespace orv
