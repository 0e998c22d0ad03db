#include "graphics/graph_series.h"

#include <cmath>
#include <cstdio>

namespace orv {

int weatherKey(const DayRecord& r) {
    const double v = r[1];
    if (!std::isfinite(v)) return 0;
    const double k = std::trunc(v);
    return k >= 0 && k <= 7 ? static_cast<int>(k) : 0;
}

GraphDays collectDays(const std::vector<DayRecord>& records, double from, double to,
                      const std::vector<int>& parameters) {
    GraphDays d;
    d.from = std::floor(from);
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
        if (i < 0 || i >= d.days) continue;
        const auto day = static_cast<std::size_t>(i);
        ++d.recordsPlaced;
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

Colour curveColour(int n) {
    switch (n) {
        case 0:
        case 1: return {0, 0, 255};
        case 2: return {0, 170, 200};   // aqua, darkened to read on white
        case 3: return {255, 0, 0};
        case 4: return {210, 170, 0};   // yellow, darkened to read on white
        case 5: return {0, 170, 0};
        case 6: return {128, 0, 128};
        default: return {0, 0, 0};
    }
}

std::string colourHex(Colour c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
    return buf;
}

}  // namespace orv
