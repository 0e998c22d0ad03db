#include "stats/sum_hauf.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "net/dayrecord.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ORV_SUMHAUF_AVX2 1
#endif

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

// The class guess of the counting loops and when it may stand without the
// table. The quotient t = (value - minimum) * (1 / width) rounded down gives
// the class k; its fraction t - k (exact in floating point) says how far the value
// lies from the bounds on either side, in classes. The guess can only be wrong
// when the fraction comes within the rounding of the two sides of a bound
// comparison (value <= bound): the quotient carries three roundings (at most
// 3.1 u K classes for a value between the extremes, u = half the machine
// epsilon) and a bound minimum + (k + 1) * width two (at most
// u (2K + |minimum| / width) classes). The margin is
// 8 u (K + |minimum| / width), over one and a half times both, so that its own
// rounding and that of 1 - margin are covered. Inside the margin the value is
// settled on the table (rare: values on or next to a bound); a margin that is
// not small (bounds that rounding has made nearly equal) sends every value to
// the table.
struct ClassGuess {
    double minimum, inverse, last, margin;
    // The missing value's quotient is negative: it lies under the counted
    // values (the usual case, readings are not negative), so the guess alone
    // keeps it out of the classes.
    bool missingBelow;
    // The quotient is finite for every counted value (a width so small that
    // its inverse overflows leaves every value to the table).
    bool usable;
    explicit ClassGuess(const SumHaufResult& r)
        : minimum(r.minimum), inverse(1.0 / r.width), last(r.classCount - 1) {
        usable = std::isfinite(r.width) && std::isfinite(inverse);
        const double u = std::numeric_limits<double>::epsilon() / 2;
        margin = 8 * u * (r.classCount + std::abs(r.minimum) / r.width);
        if (!(margin < 0.25)) margin = std::numeric_limits<double>::infinity();
        missingBelow = (kMissing - minimum) * inverse < 0;
    }
};

#if defined(ORV_SUMHAUF_AVX2)
// The counting loop of SumHauf four lanes wide, for processors with AVX2
// (chosen at run time; the build does not assume it); the same steps as the
// two-value loop below. Counts whole groups of four values into
// slot[0..3] and returns how many values it took.
//
// The guess is the quotient clamped to -1..K-1 and rounded down: values below
// the minimum (-infinity, NaN, and with missingBelow the missing value) land in
// the tally before class 0, +infinity in the last class, which is not read from
// the tallies. Without missingBelow the missing value may lie among the
// classes, so each value is checked and one that does not count is sent to -1
// as well.
template <bool missingBelow>
__attribute__((target("avx2"))) std::size_t countFourAtATime(const double* values, std::size_t n,
                                                            const ClassGuess& g, const ClassTable& table,
                                                            int* const* slot) {
    const __m256d vMin = _mm256_set1_pd(g.minimum), vInv = _mm256_set1_pd(g.inverse);
    const __m256d vLast = _mm256_set1_pd(g.last), vOut = _mm256_set1_pd(-1);
    const __m256d vNear = _mm256_set1_pd(g.margin), vFar = _mm256_set1_pd(1 - g.margin);
    const __m256d vZero = _mm256_setzero_pd(), vMissing = _mm256_set1_pd(kMissing);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d v = _mm256_loadu_pd(values + i);
        const __m256d t = _mm256_mul_pd(_mm256_sub_pd(v, vMin), vInv);
        // max/min in this order turn a NaN quotient into -1.
        __m256d q = _mm256_min_pd(vLast, _mm256_max_pd(t, vOut));
        __m256d ok;
        if constexpr (!missingBelow) {
            // Counted: not the missing value and finite (v - v is 0 only then).
            ok = _mm256_and_pd(_mm256_cmp_pd(v, vMissing, _CMP_NEQ_UQ),
                               _mm256_cmp_pd(_mm256_sub_pd(v, v), vZero, _CMP_EQ_OQ));
            q = _mm256_blendv_pd(vOut, q, ok);
        }
        const __m256d k = _mm256_floor_pd(q);
        const __m128i ki = _mm256_cvttpd_epi32(k);
        const __m256d f = _mm256_sub_pd(t, k);
        // Near the bound below (none under class 0) or the one above (none
        // above the last class). Out of range values are never near: their
        // fraction is at or below 0, infinite or NaN.
        __m256d off =
            _mm256_or_pd(_mm256_and_pd(_mm256_cmp_pd(k, vZero, _CMP_GT_OQ), _mm256_cmp_pd(f, vNear, _CMP_LT_OQ)),
                         _mm256_and_pd(_mm256_cmp_pd(k, vLast, _CMP_LT_OQ), _mm256_cmp_pd(f, vFar, _CMP_GT_OQ)));
        if constexpr (!missingBelow) off = _mm256_and_pd(ok, off);
        alignas(16) int c[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(c), ki);
        if (_mm256_movemask_pd(off) != 0) [[unlikely]] {
            for (std::size_t l = 0; l < 4; ++l) c[l] = counts(values[i + l]) ? table.of(values[i + l]) : -1;
        }
        ++slot[0][c[0]];
        ++slot[1][c[1]];
        ++slot[2][c[2]];
        ++slot[3][c[3]];
    }
    return i;
}

bool haveAvx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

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
        // Counting on a local table keeps the hot loop free of calls; four
        // interleaved tallies keep runs of equal classes from waiting on each
        // other's increments. Each tally has a place before class 0 for the
        // values that do not count, so no increment depends on whether its
        // value counts. The last class is the count of the values less those
        // of the other classes: the counting loops need not tell +infinity
        // from a value in the last class.
        const auto K = static_cast<std::size_t>(r.classCount);
        const std::size_t stride = K + 1;
        std::vector<double> b(K);
        for (std::size_t k = 0; k < K; ++k) b[k] = bound(r, static_cast<int>(k));
        const ClassTable table(r, b.data());
        const ClassGuess guess(r);
        std::vector<int> tally(4 * stride, 0);
        int* const slot[4] = {tally.data() + 1, tally.data() + 1 + stride, tally.data() + 1 + 2 * stride,
                              tally.data() + 1 + 3 * stride};
        const std::size_t n = guess.usable ? values.size() : 0;  // values the vector loops take
        std::size_t i = 0;
#if defined(ORV_SUMHAUF_AVX2)
        if (haveAvx2())
            i = guess.missingBelow ? countFourAtATime<true>(values.data(), n, guess, table, slot)
                                   : countFourAtATime<false>(values.data(), n, guess, table, slot);
#endif
#if defined(__SSE2__)
        // Two values at a time: the guess of ClassGuess, settled on the table
        // only inside the margin; a value that does not count goes to -1.
        {
            const __m128d vMin = _mm_set1_pd(guess.minimum), vInv = _mm_set1_pd(guess.inverse);
            const __m128d vLast = _mm_set1_pd(guess.last), vOut = _mm_set1_pd(-1);
            const __m128d vNear = _mm_set1_pd(guess.margin), vFar = _mm_set1_pd(1 - guess.margin);
            const __m128d vZero = _mm_setzero_pd(), vMissing = _mm_set1_pd(kMissing);
            auto pair = [&](std::size_t at, int* t0, int* t1) __attribute__((always_inline)) {
                const __m128d v = _mm_loadu_pd(values.data() + at);
                // Counted: not the missing value and finite (v - v is 0 only then).
                const __m128d ok = _mm_and_pd(_mm_cmpneq_pd(v, vMissing), _mm_cmpeq_pd(_mm_sub_pd(v, v), vZero));
                const __m128d t = _mm_mul_pd(_mm_sub_pd(v, vMin), vInv);
                const __m128d q = _mm_min_pd(vLast, _mm_max_pd(t, vZero));
                const __m128i ki = _mm_cvttpd_epi32(_mm_or_pd(_mm_and_pd(ok, q), _mm_andnot_pd(ok, vOut)));
                const __m128d k = _mm_cvtepi32_pd(ki);
                const __m128d f = _mm_sub_pd(t, k);
                const __m128d off =
                    _mm_and_pd(ok, _mm_or_pd(_mm_and_pd(_mm_cmpgt_pd(k, vZero), _mm_cmplt_pd(f, vNear)),
                                             _mm_and_pd(_mm_cmplt_pd(k, vLast), _mm_cmpgt_pd(f, vFar))));
                int k0 = _mm_cvtsi128_si32(ki), k1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(ki, 1));
                if (_mm_movemask_pd(off) != 0) [[unlikely]] {
                    k0 = counts(values[at]) ? table.of(values[at]) : -1;
                    k1 = counts(values[at + 1]) ? table.of(values[at + 1]) : -1;
                }
                ++t0[k0];
                ++t1[k1];
            };
            for (; i + 4 <= n; i += 4) {
                pair(i, slot[0], slot[1]);
                pair(i + 2, slot[2], slot[3]);
            }
        }
#endif
        for (; i < values.size(); ++i) {
            const double v = values[i];
            ++slot[i & 3][counts(v) ? table.of(v) : -1];
        }
        int rest = r.n;
        for (std::size_t k = 0; k + 1 < K; ++k) {
            r.classes[k].count = slot[0][k] + slot[1][k] + slot[2][k] + slot[3][k];
            rest -= r.classes[k].count;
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
