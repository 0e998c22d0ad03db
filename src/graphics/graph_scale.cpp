/*
 * Turns value ranges into drawable scales. roundStepBelow picks a 1-2-5 step, stepDecimals the
 * decimals it needs, and ticksBetween lays ticks on its multiples. annualScale maps a range onto
 * 1500 units with fixed step rules. bandScale chooses between the stored mode-2 limits and an
 * automatic range, then applies the user's lower limit and step.
 */
#include "graphics/graph_scale.h"

#include <algorithm>
#include <cmath>

#include "core/numtext.h"

namespace orv {

double roundStepBelow(double limit) {
    if (!(limit > 0) || !std::isfinite(limit)) return 0;
    // Example: limit 0.37 gives k = -1, so 0.5 is too big and 0.2 is returned.
    const int k = static_cast<int>(std::floor(std::log10(limit)));
    for (double m : {5.0, 2.0, 1.0}) {
        // m / 10^-k is exact for the usual decimal steps, m × 10^k for large ones.
        const double s = k < 0 ? m / std::pow(10.0, -k) : m * std::pow(10.0, k);
        // The tolerance lets a limit of exactly 2 return 2 despite rounding in log10 and pow.
        if (s <= limit * (1 + 1e-12)) return s;
    }
    // Reached when even 1 × 10^k exceeds the limit; it then returns 5 × 10^(k-1).
    return k < 0 ? 1 / std::pow(10.0, -k + 1) * 5 : std::pow(10.0, k - 1) * 5;
}

int stepDecimals(double step) {
    if (!std::isfinite(step) || step <= 0) return 0;
    for (int d = 0; d < 10; ++d) {
        const double scaled = step * std::pow(10.0, d);
        // The tolerance is relative, so step 0.05 yields 2 because 5.0 counts as whole.
        if (std::fabs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled)) return d;
    }
    return 10;
}

std::string tickLabel(double value, int decimals) { return formatFixed(value, 15, decimals); }

std::vector<double> ticksBetween(double lower, double upper, double step) {
    std::vector<double> ticks;
    if (!(step > 0) || !std::isfinite(step) || !(upper >= lower)) return ticks;
    const double eps = step * 1e-9;
    // Subtracting 1e-9 keeps a lower bound that is already a multiple from moving up a step.
    const double first = std::ceil(lower / step - 1e-9);
    for (int j = 0; j <= 100; ++j) {
        const double v = (first + j) * step;
        if (v > upper + eps) break;
        // Snaps a near-zero tick to exact 0 so its label is not a negative zero.
        ticks.push_back(std::fabs(v) < eps ? 0.0 : v);
    }
    return ticks;
}

AnnualScale annualScale(double minimum, double maximum, int steps) {
    AnnualScale s;
    double mn = minimum, mx = maximum, r = 0;
    if (!std::isfinite(mn) || !std::isfinite(mx) || steps < 1) {
        s.message = "Gesamtanzeige < 0.001 ! Keine Anzeige möglich.";
        return s;
    }
    // Example: minimum -3 and maximum -1 take the all-negative branch, giving top 0 and range 3.
    if (mn >= 0) {
        r = mx;
    } else {
        r = mx - mn;
        if (mx < 0 || mx == mn) {
            mx = 0;
            r = -mn;
        }
    }
    // A month of zeros (no overflow at all) is data: scale it 0..1.
    if (r == 0) {
        mx = 1;
        r = 1;
    }
    // Adds 20 % headroom above the data.
    r *= 1.2;
    if (!(r > 0) || !std::isfinite(r)) {
        s.message = "Gesamtanzeige < 0.001 ! Keine Anzeige möglich.";
        return s;
    }
    const double q = r / steps;
    // Example with 10 steps: r 60 gives step 6; r 240 gives q 24, truncated to 24, then 20; q 0.36
    // gives 0.2.
    double step = q >= 1 ? std::trunc(q) : roundStepBelow(q);
    // Rounds down in stages: 1234 becomes 1230, then 1200, then 1000.
    if (step > 10) step = std::floor(step / 10) * 10;
    if (step > 100) step = std::floor(step / 100) * 100;
    if (step > 1000) step = std::floor(step / 1000) * 1000;
    if (!(step > 0)) {
        s.message = "W7: Vermutlich alle Werte NULL !";
        return s;
    }
    const double n = std::trunc(r / step);
    s.ok = true;
    s.minimum = mn;
    s.maximum = mx;
    s.range = r;
    s.step = step;
    s.factor = 1500 / r;
    // Lifts the zero line by the height the negative values need.
    s.offset = mn >= 0 ? 100 : -mn * s.factor + 100;
    s.decimals = stepDecimals(step);
    const double eps = step * 1e-9;
    std::vector<double> neg;
    // Negative ticks are collected downward and then reversed, so the list ascends.
    for (int j = -1; j >= -n && j * step >= mn - eps; --j) neg.push_back(j * step);
    std::reverse(neg.begin(), neg.end());
    s.ticks = std::move(neg);
    for (int j = 0; j <= n && j * step <= mx + eps; ++j) s.ticks.push_back(j * step);
    return s;
}

namespace {

// Modes 0 and 1: the data's range, 10 % added above, ends out to round ticks.
BandScale automaticBand(int mode, double mn, double mx) {
    // Mode 0 starts at zero for positive data; mode 1 starts at the minimum.
    double lo = mode == 1 ? mn : (mn > 0 ? 0 : mn);
    double hi = mx;
    if (lo == hi) {
        if (hi > 0)
            lo = 0;
        else if (hi < 0)
            hi = 0;
        else
            hi = 1;
    }
    hi += (hi - lo) * 0.1;
    BandScale b;
    // About three steps per band, with the ends snapped outward. Example: 0..90 gives hi 99, step
    // 20, upper 100.
    b.step = roundStepBelow((hi - lo) / 3);
    b.lower = std::floor(lo / b.step + 1e-9) * b.step;
    b.upper = std::ceil(hi / b.step - 1e-9) * b.step;
    return b;
}

bool usableStep(double step, double lower, double upper) {
    return std::isfinite(step) && step > 0 && (upper - lower) / step <= 100;
}

}  // namespace

BandScale bandScale(const BandSettings& settings, double minimum, double maximum, std::optional<double> userLower,
                    std::optional<double> userStep) {
    BandScale b;
    const bool values = std::isfinite(minimum) && std::isfinite(maximum) && minimum <= maximum;
    const double mn = values ? minimum : 0, mx = values ? maximum : 0;
    // Stored limits apply only when they contain all the data, so values never fall outside the
    // band.
    const bool storedUsable = settings.mode == 2 && std::isfinite(settings.lower) && std::isfinite(settings.upper) &&
                              settings.lower < settings.upper && mn >= settings.lower && mx <= settings.upper;
    if (storedUsable) {
        b.lower = settings.lower;
        b.upper = settings.upper;
        b.step = usableStep(settings.step, b.lower, b.upper) ? settings.step
                                                               : roundStepBelow((b.upper - b.lower) / 3);
        b.automatic = false;
    } else {
        b = automaticBand(settings.mode == 1 ? 1 : 0, mn, mx);
    }
    // The user's lower limit is taken only when it lies below the upper limit.
    if (userLower && std::isfinite(*userLower) && *userLower < b.upper) b.lower = *userLower;
    if (userStep) b.step = usableStep(*userStep, b.lower, b.upper) ? *userStep : roundStepBelow((b.upper - b.lower) / 3);
    else if (!usableStep(b.step, b.lower, b.upper)) b.step = roundStepBelow((b.upper - b.lower) / 3);
    b.ticks = ticksBetween(b.lower, b.upper, b.step);
    // Decimals also cover the lower limit: lower 0.25 with step 1 gives 2.
    b.decimals = std::max(stepDecimals(b.step), stepDecimals(b.lower));
    return b;
}

}  // namespace orv
