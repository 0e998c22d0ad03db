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
// truncated quotient, clamped to the classes, no libm call and no branch), then
// settled on the first class whose bound, computed exactly as printed, the
// value does not exceed. below[k] is the bound under class k and above[k] its
// own bound, with infinite sentinels at both ends (anything above b[K-2]
// belongs to the last class, even past b[K-1] by rounding), so settling needs
// no index checks. The guess is off by at most one class unless rounding has
// made neighbouring bounds equal (a width far below the values' precision):
// one step either way without branches, and the loops only for that rare case.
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
        const double* below = below_.data();
        const double* above = above_.data();
        // max/min in this order turn a NaN quotient (infinite inverse) into 0.
        const double q = std::min(static_cast<double>(last_), std::max(0.0, (value - minimum_) * inverse_));
        int k = static_cast<int>(q);
        k -= value <= below[k] ? 1 : 0;
        k += value > above[k] ? 1 : 0;
        if (value <= below[k] || value > above[k]) [[unlikely]] {
            while (value <= below[k]) --k;
            while (value > above[k]) ++k;
        }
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
    // Extremes come from the values themselves; fixed start values would clip
    // readings in the millions or large negative values. Without branches:
    // the infinite start values give way to the first counted value, and a
    // value that does not count adds nothing.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo, sum = 0;
    int n = 0;
    for (double v : values) {
        const bool ok = counts(v);
        lo = ok && v < lo ? v : lo;
        hi = ok && v > hi ? v : hi;
        sum += ok ? v : 0.0;
        n += ok ? 1 : 0;
    }
    SumHaufExtremes e;
    e.n = n;
    e.sum = sum;
    if (n > 0) {
        e.minimum = lo;
        e.maximum = hi;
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
        // The last class is the count of the values less those of the other
        // classes: the loop need not tell +infinity from a value in the last
        // class. Values that do not count go to the place before class 0.
        const auto K = static_cast<std::size_t>(r.classCount);
        std::vector<double> b(K);
        for (std::size_t k = 0; k < K; ++k) b[k] = bound(r, static_cast<int>(k));
        const ClassTable table(r, b.data());
        std::vector<int> tally(K + 1, 0);
        int* const count = tally.data() + 1;
        for (const double v : values) ++count[counts(v) ? table.of(v) : -1];
        int rest = r.n;
        for (std::size_t k = 0; k + 1 < K; ++k) {
            r.classes[k].count = count[k];
            rest -= count[k];
        }
        r.classes[K - 1].count = rest;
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
