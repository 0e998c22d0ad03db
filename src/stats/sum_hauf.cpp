#include "stats/sum_hauf.h"

#include <algorithm>
#include <cmath>

#include "model/dayrecord.h"

namespace orv {

namespace {

bool counts(double v) { return !isMissing(v) && std::isfinite(v); }

double bound(const SumHaufResult& r, int k) { return r.minimum + (k + 1) * r.width; }

// The class of a value from the table of bounds: an arithmetic guess (the
// truncated quotient, no libm call), then settled on the first class whose
// bound, computed exactly as printed, the value does not exceed. The guess is
// off by at most one class, so the loops run once or not at all.
inline int classOf(const double* b, int last, double minimum, double inverseWidth, double value) {
    if (!(value > minimum)) return 0;
    const double q = (value - minimum) * inverseWidth;
    int k = q >= last ? last : static_cast<int>(q);
    while (k > 0 && value <= b[k - 1]) --k;
    // Anything above b[K-2] belongs to the last class, even past b[K-1] by rounding.
    while (k < last && value > b[k]) ++k;
    return k;
}

}  // namespace

int sumHaufClassOf(const SumHaufResult& r, double value) {
    const int last = r.classCount - 1;
    if (last <= 0 || r.width <= 0 || r.classes.size() != static_cast<std::size_t>(r.classCount)) return 0;
    std::vector<double> b(r.classes.size());
    for (std::size_t k = 0; k < b.size(); ++k) b[k] = r.classes[k].upperBound;
    return classOf(b.data(), last, r.minimum, 1.0 / r.width, value);
}

SumHaufResult SumHauf(std::span<const double> values, int classCount) {
    SumHaufExtremes e;
    for (double v : values) {
        if (!counts(v)) continue;
        // Extremes come from the values themselves; fixed start values would
        // clip readings in the millions or large negative values.
        if (e.n == 0 || v < e.minimum) e.minimum = v;
        if (e.n == 0 || v > e.maximum) e.maximum = v;
        ++e.n;
        e.sum += v;
    }
    return SumHauf(values, classCount, e);
}

SumHaufResult SumHauf(std::span<const double> values, int classCount, const SumHaufExtremes& known) {
    SumHaufResult r;
    r.classCount = classCount < 1 ? 0 : classCount;
    r.n = known.n;
    if (r.n <= 0) {
        r.n = 0;
        return r;
    }
    r.minimum = known.minimum;
    r.maximum = known.maximum;
    r.sum = known.sum;
    if (r.classCount == 0) return r;

    r.width = (r.maximum - r.minimum) / r.classCount;
    r.classes.resize(static_cast<std::size_t>(r.classCount));
    const int last = r.classCount - 1;
    if (last == 0 || r.width <= 0) {  // one class, or all values equal
        r.classes[0].count = r.n;
    } else {
        // Counting on a local table keeps the hot loop free of calls.
        std::vector<double> b(static_cast<std::size_t>(r.classCount));
        for (int k = 0; k < r.classCount; ++k) b[static_cast<std::size_t>(k)] = bound(r, k);
        std::vector<int> count(static_cast<std::size_t>(r.classCount), 0);
        const double inverse = 1.0 / r.width;
        for (double v : values)
            if (counts(v)) ++count[static_cast<std::size_t>(classOf(b.data(), last, r.minimum, inverse, v))];
        for (std::size_t k = 0; k < count.size(); ++k) r.classes[k].count = count[k];
    }
    for (int k = 0; k < r.classCount; ++k) r.classes[static_cast<std::size_t>(k)].upperBound = bound(r, k);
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
