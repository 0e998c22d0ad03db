#pragma once
// Value scales of the graphs: the annual graph's scale with its step rules,
// the multi-graph's band scales (modes 0, 1, 2 and the user scale), round
// steps and German tick labels with the decimals the step needs.
#include <optional>
#include <string>
#include <vector>

namespace orv {

// The largest step 1, 2 or 5 × 10^k not above `limit` (limit > 0); 0 otherwise.
double roundStepBelow(double limit);
// Decimals a tick label of this step needs (0 for whole steps, at most 10).
int stepDecimals(double step);
// "0,05", "1200", "-2,5": the tick text with `decimals` decimals.
std::string tickLabel(double value, int decimals);

// The annual graph's scale of one curve (steps 2 to 5 of drawing a curve).
struct AnnualScale {
    bool ok = false;          // false: nothing can be drawn, see message
    std::string message;      // the reason when not ok
    double minimum = 0;       // scale limits after the range rules
    double maximum = 0;
    double range = 0;         // R (already × 1.2)
    double step = 0;          // S
    double factor = 0;        // F = 1500 / R
    double offset = 0;        // O: 100 above the axis, plus the room for negatives
    std::vector<double> ticks;  // ascending, every j × S inside minimum..maximum
    int decimals = 0;
    // y of a value above the x axis (add B).
    double y(double v) const { return v * factor + offset; }
};

// `steps` is 10, or 7 for the weather key's 1..7 scale.
AnnualScale annualScale(double minimum, double maximum, int steps = 10);

// A band of the multi-graph.
enum class BandMode : int { NotSelected = -1, FromZero = 0, MinMax = 1, UserDefined = 2 };

struct BandSettings {
    int mode = 0;            // the y-scale mode of the parameter's graph setting
    double lower = 0;        // mode 2: stored limits and step
    double upper = 1000;
    double step = 100;
};

struct BandScale {
    double lower = 0, upper = 1;
    double step = 0.5;
    std::vector<double> ticks;  // from lower to upper
    int decimals = 1;
    bool automatic = true;      // false: the stored mode-2 limits are in effect
    double y(double v, double bottom, double height) const {
        return bottom + (v - lower) / (upper - lower) * height;
    }
};

// The band's scale for values min..max (count > 0; without values min = max = 0).
// userLower/userStep: "Skala ändern" (replaces lower limit and step of every band).
BandScale bandScale(const BandSettings& settings, double minimum, double maximum,
                    std::optional<double> userLower = std::nullopt, std::optional<double> userStep = std::nullopt);

// Ticks from lower to upper at multiples of step (at most 101 of them).
std::vector<double> ticksBetween(double lower, double upper, double step);

}  // namespace orv
