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

#if defined(ORV_SUMHAUF_AVX2)
// The two-value counting loop of SumHauf four lanes wide, for processors with
// AVX2 (chosen at run time; the build does not assume it). Same operations in
// the same order, so the same classes. Counts whole groups of four values into
// slot[0..3] and returns how many values it took.
__attribute__((target("avx2"))) std::size_t countFourAtATime(const double* values, std::size_t n, double minimum,
                                                            double width, int last, const ClassTable& table,
                                                            int* const* slot) {
    const __m256d vMin = _mm256_set1_pd(minimum), vWidth = _mm256_set1_pd(width);
    const __m256d vInv = _mm256_set1_pd(1.0 / width), vLast = _mm256_set1_pd(last);
    const __m256d vZero = _mm256_setzero_pd(), vOne = _mm256_set1_pd(1.0);
    const __m256d vMissing = _mm256_set1_pd(kMissing);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d v = _mm256_loadu_pd(values + i);
        const __m256d ok = _mm256_and_pd(_mm256_cmp_pd(v, vMissing, _CMP_NEQ_UQ),
                                         _mm256_cmp_pd(_mm256_sub_pd(v, v), vZero, _CMP_EQ_OQ));
        const __m256d q = _mm256_min_pd(vLast, _mm256_max_pd(_mm256_mul_pd(_mm256_sub_pd(v, vMin), vInv), vZero));
        const __m128i ki = _mm256_cvttpd_epi32(q);
        const __m256d k = _mm256_cvtepi32_pd(ki);
        const __m256d below = _mm256_add_pd(vMin, _mm256_mul_pd(k, vWidth));
        const __m256d above = _mm256_add_pd(vMin, _mm256_mul_pd(_mm256_add_pd(k, vOne), vWidth));
        const __m256d off = _mm256_or_pd(
            _mm256_and_pd(_mm256_cmp_pd(k, vZero, _CMP_GT_OQ), _mm256_cmp_pd(v, below, _CMP_LE_OQ)),
            _mm256_and_pd(_mm256_cmp_pd(k, vLast, _CMP_LT_OQ), _mm256_cmp_pd(v, above, _CMP_GT_OQ)));
        alignas(16) int c[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(c), ki);
        if (_mm256_movemask_pd(off) != 0) [[unlikely]] {
            for (std::size_t t = 0; t < 4; ++t) c[t] = table.of(counts(values[i + t]) ? values[i + t] : minimum);
        }
        const int okBits = _mm256_movemask_pd(ok);
        slot[0][c[0]] += okBits & 1;
        slot[1][c[1]] += (okBits >> 1) & 1;
        slot[2][c[2]] += (okBits >> 2) & 1;
        slot[3][c[3]] += okBits >> 3;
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
        std::size_t i = 0;
#if defined(__SSE2__)
        // Two values at a time, the guess checked against the bounds on both
        // sides, computed exactly as bound() does (minimum + k * width, k a
        // whole number) instead of looked up. A guess that is off (a value on
        // or next to a bound) sends its pair through the table; the usual case
        // has no dependent steps after the guess.
        {
            const __m128d vMin = _mm_set1_pd(minimum), vWidth = _mm_set1_pd(r.width);
            const __m128d vInv = _mm_set1_pd(1.0 / r.width), vLast = _mm_set1_pd(last);
            const __m128d vZero = _mm_setzero_pd(), vOne = _mm_set1_pd(1.0);
            const __m128d vMissing = _mm_set1_pd(kMissing);
            // Values that do not count need no select: the missing value and
            // -infinity guess class 0, +infinity the last class, NaN class 0
            // (max/min in this order turn a NaN quotient into 0), and the
            // checks leave them there; their tally weight is 0.
            int* const slot[4] = {tally.data(), tally.data() + K, tally.data() + 2 * K, tally.data() + 3 * K};
            auto pair = [&](std::size_t at, int* t0, int* t1) __attribute__((always_inline)) {
                const __m128d v = _mm_loadu_pd(values.data() + at);
                // Counted: not the missing value and finite (v - v is 0 only then).
                const __m128d ok = _mm_and_pd(_mm_cmpneq_pd(v, vMissing), _mm_cmpeq_pd(_mm_sub_pd(v, v), vZero));
                const __m128d q = _mm_min_pd(vLast, _mm_max_pd(_mm_mul_pd(_mm_sub_pd(v, vMin), vInv), vZero));
                const __m128i ki = _mm_cvttpd_epi32(q);
                const __m128d k = _mm_cvtepi32_pd(ki);
                const __m128d below = _mm_add_pd(vMin, _mm_mul_pd(k, vWidth));
                const __m128d above = _mm_add_pd(vMin, _mm_mul_pd(_mm_add_pd(k, vOne), vWidth));
                const __m128d off = _mm_or_pd(_mm_and_pd(_mm_cmpgt_pd(k, vZero), _mm_cmple_pd(v, below)),
                                              _mm_and_pd(_mm_cmplt_pd(k, vLast), _mm_cmpgt_pd(v, above)));
                int k0 = _mm_cvtsi128_si32(ki), k1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(ki, 1));
                if (_mm_movemask_pd(off) != 0) [[unlikely]] {
                    k0 = table.of(counts(values[at]) ? values[at] : minimum);
                    k1 = table.of(counts(values[at + 1]) ? values[at + 1] : minimum);
                }
                const int okBits = _mm_movemask_pd(ok);
                t0[k0] += okBits & 1;
                t1[k1] += okBits >> 1;
            };
#if defined(ORV_SUMHAUF_AVX2)
            if (haveAvx2()) i = countFourAtATime(values.data(), n, minimum, r.width, last, table, slot);
#endif
            for (; i + 4 <= n; i += 4) {
                pair(i, slot[0], slot[1]);
                pair(i + 2, slot[2], slot[3]);
            }
        }
#endif
        for (; i < n; ++i) {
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
