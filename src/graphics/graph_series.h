#pragma once
// The day values graphs draw: each record placed on the day its own date
// names (absent days stay missing), the weather key per day, the series
// statistics of the legends and headers, and the limit lines of a parameter.
#include <optional>
#include <string>
#include <vector>

#include "core/canvas.h"
#include "model/dayrecord.h"

namespace orv {

// Weather key of a day: the integer part of element 1; anything outside 0..7 is 0.
int weatherKey(const DayRecord& r);
inline bool isDryWeather(int key) { return key == 1 || key == 2; }
inline bool isWetWeather(int key) { return key >= 3 && key <= 7; }

struct GraphDays {
    double from = 0;   // first day (date Double)
    int days = 0;      // from .. from + days - 1
    std::vector<int> parameters;
    std::vector<std::vector<double>> values;  // per parameter, one per day, kMissing when absent
    std::vector<int> weather;                 // per day 0..7
    int recordsPlaced = 0;                    // records that fell into the period
    int undated = 0;                          // records without a valid date (skipped)
};

// Places every record of `records` by its date into from..to.
GraphDays collectDays(const std::vector<DayRecord>& records, double from, double to,
                      const std::vector<int>& parameters);

// Statistics of a series: the first value sets minimum and maximum; without
// values count is 0 and the extremes are meaningless.
struct SeriesStats {
    int count = 0;
    double sum = 0, mean = 0, minimum = 0, maximum = 0;
    int dryCount = 0;
    double dryMean = 0, dryMinimum = 0, dryMaximum = 0;
};
SeriesStats seriesStats(const std::vector<double>& values, const std::vector<int>& weather = {});

// The lines a graph draws across a curve: the plausibility (warning) limits
// and, for the effluent roles, the permit limit.
struct GraphLimits {
    std::optional<double> warnLow, warnHigh;
    std::optional<double> permit;  // 999 in the settings means none
};

// The days a zoomed graph shows (1-based, inclusive); 0, 0 = the whole period.
struct DaySpan {
    int first = 0, last = 0;
};
// Zooms the shown days first..last of a period of `days` by `factor` (< 1 closer)
// around `centre` (a shown day; 0 = the middle); at least 5 days stay shown.
DaySpan zoomDays(int days, int first, int last, int centre, double factor);
// Moves the shown days by `shift` days, inside the period.
DaySpan panDays(int days, int first, int last, int shift);

// The fonts of the band graphs (multi-graph, intraday curves) from the canvas's base font.
struct GraphFonts {
    FontSpec head, title, text, small;
};
GraphFonts graphFonts(const Canvas& canvas);

// Colours of the graphs.
inline constexpr Colour kGraphBlue{0, 0, 255};
inline constexpr Colour kGraphGreen{0, 160, 0};   // dry days: dark enough to read on white
inline constexpr Colour kGraphRed{255, 0, 0};
inline constexpr Colour kLimitGrey{128, 128, 128};
inline constexpr Colour kPermitRed{220, 0, 0};

// Curve colours by curve number 0..7 (0 and 1 blue, then aqua, red, yellow,
// green, purple, black).
Colour curveColour(int curveNumber);
// "#0000FF"
std::string colourHex(Colour c);

}  // namespace orv
