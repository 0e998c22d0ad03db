#include "stats/sum_hauf.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "net/dayrecord.h"

namespace orv {

namespace {

bool counts(double v) { return !isMissing(v) && std::isfinite(v); }

double bound(const SumHaufResult& r, int k) { return r.minimum + (k + 1) * r.width; }

// The class of a value from a table of bounds: an arithmetic guess (the
// truncated quotient, no libm call), then settled on the first class whose
// bound, computed exactly as printed, the value does not exceed. The guess is
// off by at most one class, so the loops run once or not at all. below[k] is
// the bound under class k and above[k] its own bound, with infinite sentinels
// at both ends (anything above b[K-2] belongs to the last class, even past
// b[K-1] by rounding), so settling needs no index checks.
class ClassTable {
public:
    ClassTable(const SumHaufResult& r, const double* bounds)
        : last_(r.classCount - 1), minimum_(r.minimum), inverse_(1.0 / r.width) {
        const auto K = static_cast<std::size_t>(r.classCount);
        below_.resize(K);
        above_.resize(K);
        for (std::size_t k = 0; k < K; ++k) {
            below_[k] = k == 0 ? -std::numeric_limits<double>::infinity() : bounds[k - 1];
            above_[k] = k + 1 == K ? std::numeric_limits<double>::infinity() : bounds[k];
        }
    }
    // Any value but NaN and -infinity; those at or below the minimum give 0.
    int of(double value) const {
        const double q = std::max(0.0, (value - minimum_) * inverse_);
        int k = q >= last_ ? last_ : static_cast<int>(q);
        while (value <= below_[static_cast<std::size_t>(k)]) --k;
        while (value > above_[static_cast<std::size_t>(k)]) ++k;
        return k;
    }

private:
    int last_;
    double minimum_, inverse_;
    std::vector<double> below_, above_;
};

}  // namespace

int sumHaufClassOf(const SumHaufResult& r, double value) {
    const int last = r.classCount - 1;
    if (!(value > r.minimum) || last <= 0 || r.width <= 0 || r.classes.size() != static_cast<std::size_t>(r.classCount)) return 0;
    std::vector<double> b(r.classes.size());
    for (std::size_t k = 0; k < b.size(); ++k) b[k] = r.classes[k].upperBound;
    return ClassTable(r, b.data()).of(value);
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
        // Counting on a local table keeps the hot loop free of calls; four
        // interleaved tallies keep runs of equal classes from waiting on each
        // other's increments.
        const auto K = static_cast<std::size_t>(r.classCount);
        std::vector<double> b(K);
        for (std::size_t k = 0; k < K; ++k) b[k] = bound(r, static_cast<int>(k));
        const ClassTable table(r, b.data());
        std::vector<int> tally(4 * K, 0);
        const std::size_t n = values.size();
        // Without branches on the value: a value that does not count is
        // classed as the minimum and tallied as nothing.
        const double minimum = r.minimum;
        for (std::size_t i = 0; i < n; ++i) {
            const double v = values[i];
            const bool ok = counts(v);
            tally[(i & 3) * K + static_cast<std::size_t>(table.of(ok ? v : minimum))] += ok ? 1 : 0;
        }
        std::vector<int> count(K, 0);
        for (std::size_t t = 0; t < 4; ++t)
            for (std::size_t k = 0; k < K; ++k) count[k] += tally[t * K + k];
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
