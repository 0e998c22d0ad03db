#include "stats/sum_hauf.h"

#include <algorithm>
#include <cmath>

#include "net/dayrecord.h"

namespace orv {

namespace {

bool counts(double v) { return !isMissing(v) && std::isfinite(v); }

double bound(const SumHaufResult& r, int k) { return r.minimum + (k + 1) * r.width; }

}  // namespace

int sumHaufClassOf(const SumHaufResult& r, double value) {
    const int last = r.classCount - 1;
    if (last <= 0 || r.width <= 0 || !(value > r.minimum)) return 0;
    // Arithmetic guess, then settle on the first class whose bound (computed
    // exactly as the printed bound) the value does not exceed.
    const double q = std::ceil((value - r.minimum) / r.width) - 1;
    int k = q < 0 ? 0 : (q > last ? last : static_cast<int>(q));
    while (k > 0 && value <= bound(r, k - 1)) --k;
    while (k < last && value > bound(r, k)) ++k;
    // Anything above b[K-2] belongs to the last class, even past b[K-1] by rounding.
    return k;
}

SumHaufResult SumHauf(std::span<const double> values, int classCount) {
    SumHaufResult r;
    r.classCount = classCount < 1 ? 0 : classCount;
    bool any = false;
    for (double v : values) {
        if (!counts(v)) continue;
        // Extremes come from the values themselves; fixed start values would
        // clip readings in the millions or large negative values.
        if (!any || v < r.minimum) r.minimum = v;
        if (!any || v > r.maximum) r.maximum = v;
        any = true;
        ++r.n;
        r.sum += v;
    }
    if (r.n == 0 || r.classCount == 0) return r;

    r.width = (r.maximum - r.minimum) / r.classCount;
    r.classes.resize(static_cast<std::size_t>(r.classCount));
    for (int k = 0; k < r.classCount; ++k) r.classes[static_cast<std::size_t>(k)].upperBound = bound(r, k);
    for (double v : values)
        if (counts(v)) ++r.classes[static_cast<std::size_t>(sumHaufClassOf(r, v))].count;
    int running = 0;
    for (auto& c : r.classes) {
        running += c.count;
        c.cumulative = running;
        c.percent = static_cast<double>(running) / r.n * 100.0;
    }
    return r;
}

Percentile SumHaufResult::percentile(double g) const {
    Percentile p;
    if (n == 0 || classes.empty() || !(g >= 0 && g <= 100)) return p;
    if (width <= 0) {  // all values equal
        p.value = minimum;
        return p;
    }
    // Compare on counts (cumulative * 100 against g * n) so that a class ending
    // exactly on g is recognised without rounding of the percentages.
    const double target = g * n;
    auto segment = [&](double x0, int cum0, double x1, int cum1, bool first) {
        const double lo = 100.0 * cum0, hi = 100.0 * cum1;
        if (hi <= lo || target < lo || target > hi) return;  // flat or not enclosing
        p.value = x0 + (target - lo) * (x1 - x0) / (hi - lo);
        p.firstClass = first;  // the last enclosing segment wins
    };
    // The ogive starts at (minimum, 0 %): skewed data put g inside the first class.
    segment(minimum, 0, classes[0].upperBound, classes[0].cumulative, true);
    for (std::size_t k = 0; k + 1 < classes.size(); ++k)
        segment(classes[k].upperBound, classes[k].cumulative, classes[k + 1].upperBound,
                classes[k + 1].cumulative, false);
    return p;
}

}  // namespace orv
