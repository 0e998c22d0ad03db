#include "stats/period_stats.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/dates.h"
#include "core/log.h"
#include "stats/sum_hauf.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ORV_STATS_AVX2 1
#endif

namespace orv {

namespace {

// One parameter's running figures over the days taken so far.
struct Acc {
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    double sum = 0;
    double minDate = 0, maxDate = 0;
    int count = 0;
};

#if defined(ORV_STATS_AVX2)
// Four neighbouring parameters p..p+3 over m days from recs on, for processors
// with AVX2 (chosen at run time): one load per day gives all four, each in its
// own lane with its own figures, so each adds its days in order exactly as the
// one-parameter loop does. Writes each parameter's days to out[0..3].
__attribute__((target("avx2"))) void takeFour(const DayRecord* recs, std::size_t m, int p, double day0, Acc* a,
                                              double* const* out) {
    __m256d lo = _mm256_set_pd(a[3].min, a[2].min, a[1].min, a[0].min);
    __m256d hi = _mm256_set_pd(a[3].max, a[2].max, a[1].max, a[0].max);
    __m256d loDay = _mm256_set_pd(a[3].minDate, a[2].minDate, a[1].minDate, a[0].minDate);
    __m256d hiDay = _mm256_set_pd(a[3].maxDate, a[2].maxDate, a[1].maxDate, a[0].maxDate);
    __m256d sum = _mm256_set_pd(a[3].sum, a[2].sum, a[1].sum, a[0].sum);
    __m256i count = _mm256_set_epi64x(a[3].count, a[2].count, a[1].count, a[0].count);
    const __m256d missing = _mm256_set1_pd(kMissing), zero = _mm256_setzero_pd();
    const __m256d one = _mm256_set1_pd(1.0);
    __m256d day = _mm256_set1_pd(day0);
    __m256i skipped = _mm256_setzero_si256();
    for (std::size_t k = 0; k < m; ++k, day = _mm256_add_pd(day, one)) {
        const __m256d v = _mm256_loadu_pd(recs[k].values().data() + (p - 1));
        alignas(32) double lane[4];
        _mm256_store_pd(lane, v);
        out[0][k] = lane[0];
        out[1][k] = lane[1];
        out[2][k] = lane[2];
        out[3][k] = lane[3];
        // Not counted: the missing value, or not finite (v - v is 0 only for finite v).
        const __m256d no = _mm256_or_pd(_mm256_cmp_pd(v, missing, _CMP_EQ_OQ),
                                        _mm256_cmp_pd(_mm256_sub_pd(v, v), zero, _CMP_NEQ_UQ));
        // A value that does not count takes part as NaN (all bits set), which
        // compares false with everything and which min/max pass over when it
        // comes first; so each extreme is a plain min/max of the day before
        // (strict: of equal values the earlier day stays), and only the days
        // wait for the comparison.
        const __m256d w = _mm256_or_pd(v, no);
        loDay = _mm256_blendv_pd(loDay, day, _mm256_cmp_pd(w, lo, _CMP_LT_OQ));
        hiDay = _mm256_blendv_pd(hiDay, day, _mm256_cmp_pd(w, hi, _CMP_GT_OQ));
        lo = _mm256_min_pd(w, lo);  // w < lo ? w : lo
        hi = _mm256_max_pd(w, hi);  // w > hi ? w : hi
        sum = _mm256_add_pd(sum, _mm256_andnot_pd(no, v));
        skipped = _mm256_sub_epi64(skipped, _mm256_castpd_si256(no));  // a true lane is -1
    }
    count = _mm256_sub_epi64(_mm256_add_epi64(count, _mm256_set1_epi64x(static_cast<long long>(m))), skipped);
    alignas(32) double l[4], h[4], ld[4], hd[4], su[4];
    alignas(32) long long c[4];
    _mm256_store_pd(l, lo);
    _mm256_store_pd(h, hi);
    _mm256_store_pd(ld, loDay);
    _mm256_store_pd(hd, hiDay);
    _mm256_store_pd(su, sum);
    _mm256_store_si256(reinterpret_cast<__m256i*>(c), count);
    for (int t = 0; t < 4; ++t) {
        a[t].min = l[t];
        a[t].max = h[t];
        a[t].minDate = ld[t];
        a[t].maxDate = hd[t];
        a[t].sum = su[t];
        a[t].count = static_cast<int>(c[t]);
    }
}

bool haveAvx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

#if defined(__SSE2__)
// Two neighbouring parameters p, p+1 lie side by side in every record: one
// load gives both, each in its own lane with its own accumulator, so each
// still adds its days in order.
void takeTwo(const DayRecord* recs, std::size_t m, int p, double day0, Acc& a0, Acc& a1, double* block0,
             double* block1) {
    __m128d lo = _mm_set_pd(a1.min, a0.min), hi = _mm_set_pd(a1.max, a0.max);
    __m128d loDay = _mm_set_pd(a1.minDate, a0.minDate), hiDay = _mm_set_pd(a1.maxDate, a0.maxDate);
    __m128d sum = _mm_set_pd(a1.sum, a0.sum);
    __m128i count = _mm_set_epi64x(a1.count, a0.count);
    const __m128d missing = _mm_set1_pd(kMissing), zero = _mm_setzero_pd();
    auto pick = [](__m128d mask, __m128d a, __m128d b) { return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b)); };
    for (std::size_t k = 0; k < m; ++k) {
        const __m128d v = _mm_loadu_pd(recs[k].values().data() + (p - 1));
        _mm_storel_pd(block0 + k, v);
        _mm_storeh_pd(block1 + k, v);
        // Counted: not the missing value and finite (v - v is 0 only then).
        const __m128d ok = _mm_and_pd(_mm_cmpneq_pd(v, missing), _mm_cmpeq_pd(_mm_sub_pd(v, v), zero));
        const __m128d day = _mm_set1_pd(day0 + static_cast<double>(k));
        const __m128d lower = _mm_and_pd(ok, _mm_cmplt_pd(v, lo));
        const __m128d higher = _mm_and_pd(ok, _mm_cmpgt_pd(v, hi));
        lo = pick(lower, v, lo);
        loDay = pick(lower, day, loDay);
        hi = pick(higher, v, hi);
        hiDay = pick(higher, day, hiDay);
        sum = _mm_add_pd(sum, _mm_and_pd(ok, v));
        count = _mm_sub_epi64(count, _mm_castpd_si128(ok));  // a true lane is -1
    }
    _mm_storel_pd(&a0.min, lo);
    _mm_storeh_pd(&a1.min, lo);
    _mm_storel_pd(&a0.max, hi);
    _mm_storeh_pd(&a1.max, hi);
    _mm_storel_pd(&a0.minDate, loDay);
    _mm_storeh_pd(&a1.minDate, loDay);
    _mm_storel_pd(&a0.maxDate, hiDay);
    _mm_storeh_pd(&a1.maxDate, hiDay);
    _mm_storel_pd(&a0.sum, sum);
    _mm_storeh_pd(&a1.sum, sum);
    a0.count = static_cast<int>(_mm_cvtsi128_si64(count));
    a1.count = static_cast<int>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(count, count)));
}
#endif

// One parameter p over m days from recs on, the accumulator in registers.
void takeOne(const DayRecord* recs, std::size_t m, int p, double day0, Acc& acc, double* block) {
    Acc a = acc;
    for (std::size_t k = 0; k < m; ++k) {
        const double v = recs[k][p];
        block[k] = v;
        const bool ok = !isMissing(v) && std::isfinite(v);
        // Strict comparisons: of equal extremes the earlier day stays. The
        // accumulator starts at +/-infinity, so the first value sets both
        // extremes.
        const bool lower = ok && v < a.min;
        const bool higher = ok && v > a.max;
        const double day = day0 + static_cast<double>(k);
        a.min = lower ? v : a.min;
        a.minDate = lower ? day : a.minDate;
        a.max = higher ? v : a.max;
        a.maxDate = higher ? day : a.maxDate;
        a.sum += ok ? v : 0.0;
        a.count += ok ? 1 : 0;
    }
    acc = a;
}

// The band's bytes of the records of the next block of days, fetched a few
// lines at a time between the parameters of the current block: the band walks
// the records down a column, which the hardware prefetcher does not follow.
// Record and line are counted on rather than divided out of one running
// number: a division per line cost more than the fetch saved.
class FetchAhead {
public:
    FetchAhead(const DayRecord* next, std::size_t records, std::size_t firstByte, std::size_t endByte)
        : at_(reinterpret_cast<const char*>(next) + firstByte),
          end_(at_ + records * sizeof(DayRecord)),
          lines_((endByte - firstByte + kLine - 1) / kLine + 1),
          span_(endByte - firstByte - 1) {}
    void step(std::size_t lines) {
        for (; lines > 0 && at_ < end_; --lines) {
            // Lines from the band's first byte on, the last one on its last
            // byte: every line the band touches whatever the alignment.
            __builtin_prefetch(at_ + std::min(line_ * kLine, span_));
            if (++line_ == lines_) {
                line_ = 0;
                at_ += sizeof(DayRecord);
            }
        }
    }
    std::size_t total() const { return static_cast<std::size_t>(end_ - at_) / sizeof(DayRecord) * lines_; }

private:
    static constexpr std::size_t kLine = 64;
    const char* at_;
    const char* end_;
    std::size_t lines_, span_, line_ = 0;
};

// The mean, extremes and their dates of a parameter from its accumulator.
void finishFigures(const Acc& a, int p, PeriodParamStat& ps) {
    if (a.count == 0) return;
    const CivilDate lo = decodeDate(a.minDate), hi = decodeDate(a.maxDate);
    ps.stat.Min = a.min;
    ps.stat.MinDay = static_cast<std::uint8_t>(lo.day);
    ps.stat.MinMonth = static_cast<std::uint8_t>(lo.month);
    ps.stat.Max = a.max;
    ps.stat.MaxDay = static_cast<std::uint8_t>(hi.day);
    ps.stat.MaxMonth = static_cast<std::uint8_t>(hi.month);
    ps.stat.Sum = a.sum;
    ps.stat.Count = a.count;
    // Parameter 1 (weather) has no mean.
    if (p >= 2) ps.stat.Mean = a.sum / a.count;
    ps.minDate = a.minDate;
    ps.maxDate = a.maxDate;
}

// Median and upper percentile of one parameter from its finished figures and series.
void percentilesOf(PeriodParamStat& ps, std::span<const double> series, const PercentileRequest& request) {
    // The extremes, count and sum are those of the same series in the same
    // order, so the classes need only their own pass.
    const SumHaufExtremes known{ps.stat.Count, ps.stat.Min, ps.stat.Max, ps.stat.Sum};
    const auto r = SumHauf(series, request.classCount, known);
    ps.p50 = r.percentile(50).value;
    ps.pUpper = r.percentile(request.upperPercent).value;
}

}  // namespace


PeriodStatistics Statistik_berechnen(std::span<const DayRecord> records, double from, double to,
                                     const ParameterSelection& selected, MessageLog& log,
                                     std::optional<PercentileRequest> percentiles, DaySeries series) {
    PeriodStatistics s;
    const bool keep = series == DaySeries::keep;
    // Without values a percentile is none, so an early return has them all.
    s.percentiles = percentiles;
    s.from = dateOnly(from);
    s.to = dateOnly(to);
    s.days = s.to >= s.from ? static_cast<int>(s.to - s.from) + 1 : 0;
    const auto days = static_cast<std::size_t>(s.days);

    // The selected parameters once, and compact accumulators for them: the
    // inner loop runs days × parameters times and stays free of calls.
    std::vector<int> chosen;
    for (int p = 1; p <= kMaxJournalIndex; ++p)
        if (selected[static_cast<std::size_t>(p)]) chosen.push_back(p);
    std::vector<Acc> acc(chosen.size());
    auto allMissing = [&] {
        if (keep)
            for (int p : chosen) s.series[static_cast<std::size_t>(p)].assign(days, kMissing);
    };
    if (s.days == 0) return s;

    // Position on the start date. A file may begin on the start date itself, so
    // earlier records are skipped rather than the day before being required.
    std::size_t i = 0;
    while (i < records.size()) {
        const auto d = records[i].dateValue();
        if (d && *d >= s.from) break;
        ++i;
    }
    if (i == records.size()) {
        s.stopMessage = "Statistik_berechnen : Startdatum wurde nicht gefunden !";
        allMissing();
        return s;
    }

    // First the run of consecutive days: dates and weather only, so an early
    // stop is known before any value is taken.
    const std::size_t first = i;
    double expected = s.from;
    CivilDate want = decodeDate(s.from);
    for (; expected <= s.to; ++i, expected += 1) {
        if (i >= records.size()) {
            s.stopMessage = "Monatsdaten sind nicht vollständig !";
            break;
        }
        const DayRecord& r = records[i];
        // Usually the record carries exactly the expected day: its whole
        // parts compared with the day counted on, without decoding the date.
        const bool plainlyExpected = std::trunc(r[kDayIndex]) == want.day &&
                                     std::trunc(r[kMonthIndex]) == want.month &&
                                     std::trunc(r[kYearIndex]) == want.year && want.year >= 1 && want.year <= 9999;
        if (!plainlyExpected) {
            const auto d = r.dateValue();
            if (!d || *d != expected) {
                s.stopMessage = "Falsches Datum in Statistikdatei !";
                break;
            }
        }
        if (++want.day > Tage_im_Monat(want.month, want.year)) {
            want.day = 1;
            if (++want.month > 12) {
                want.month = 1;
                ++want.year;
            }
        }
        // Weather is counted whether or not parameter 1 is selected, so the
        // day-count line tells the truth.
        const double w = r[1];
        if (!isMissing(w) && std::isfinite(w)) {
            const double key = std::trunc(w);
            if (key == 1 || key == 2)
                ++s.dryDays;
            else if (key >= 3 && key <= 7)
                ++s.wetDays;
        }
        ++s.daysRead;
        s.readUntil = expected;
    }

    // Then the values, a band of neighbouring parameters at a time over the
    // whole period, in blocks of days: the band's series (a few hundred KB)
    // are written once and still sit in the second-level cache when their
    // classes are counted right after, instead of 7 MB of series being read
    // back from memory. Within a block one load takes up to four neighbouring
    // parameters, each in its own lane; every parameter still sees its days in
    // order, so sums and the days of the extremes are those of a plain
    // day-by-day pass.
    const auto read = static_cast<std::size_t>(s.daysRead);
    constexpr std::size_t kBand = 16;
    constexpr std::size_t kBlock = 16;
    std::vector<double*> out(chosen.size());
    // Without the series kept, each band's values go to one scratch band
    // (left uninitialised: the value pass writes every day it counts).
    std::unique_ptr<double[]> scratch(keep ? nullptr : new double[kBand * read]);
    for (std::size_t j0 = 0, j1 = 0; j0 < chosen.size(); j0 = j1) {
        // Up to kBand parameters lying within 2 × kBand neighbours, so the
        // lines fetched ahead are mostly the band's own.
        while (j1 < chosen.size() && j1 - j0 < kBand && chosen[j1] - chosen[j0] < static_cast<int>(2 * kBand)) ++j1;
        for (std::size_t j = j0; j < j1; ++j) {
            if (keep) {
                auto& kept = s.series[static_cast<std::size_t>(chosen[j])];
                kept.resize(days);
                out[j] = kept.data();
            } else {
                out[j] = scratch.get() + (j - j0) * read;
            }
        }
        const std::size_t firstByte = static_cast<std::size_t>(chosen[j0] - 1) * sizeof(double);
        const std::size_t endByte = static_cast<std::size_t>(chosen[j1 - 1]) * sizeof(double);
        for (std::size_t d0 = 0; d0 < read; d0 += kBlock) {
            const std::size_t m = std::min(kBlock, read - d0);
            const DayRecord* recs = records.data() + first + d0;
            const double day0 = s.from + static_cast<double>(d0);
            FetchAhead ahead(recs + m, d0 + m < read ? std::min(kBlock, read - d0 - m) : 0, firstByte, endByte);
            const std::size_t perStep = ahead.total() / ((j1 - j0 + 3) / 4) + 1;
            for (std::size_t j = j0; j < j1;) {
                ahead.step(perStep);
                const int p = chosen[j];
#if defined(ORV_STATS_AVX2)
                if (j + 3 < j1 && chosen[j + 3] == p + 3 && haveAvx2()) {
                    double* const blocks[4] = {out[j] + d0, out[j + 1] + d0, out[j + 2] + d0, out[j + 3] + d0};
                    takeFour(recs, m, p, day0, acc.data() + j, blocks);
                    j += 4;
                    continue;
                }
#endif
#if defined(__SSE2__)
                if (j + 1 < j1 && chosen[j + 1] == p + 1) {
                    takeTwo(recs, m, p, day0, acc[j], acc[j + 1], out[j] + d0, out[j + 1] + d0);
                    j += 2;
                    continue;
                }
#endif
                takeOne(recs, m, p, day0, acc[j], out[j] + d0);
                ++j;
            }
        }
        for (std::size_t j = j0; j < j1; ++j) {
            const int p = chosen[j];
            if (keep) {
                // Days left unread by an early stop hold the missing value, never zeros.
                auto& kept = s.series[static_cast<std::size_t>(p)];
                std::fill(kept.begin() + s.daysRead, kept.end(), kMissing);
            }
            auto& ps = s.params[static_cast<std::size_t>(p)];
            finishFigures(acc[j], p, ps);
            // The days read are all the values that can count.
            if (percentiles && p >= 2) percentilesOf(ps, std::span<const double>(out[j], read), *percentiles);
        }
    }
    if (s.dryDays + s.wetDays != s.daysRead)
        log.info("Statistik über " + std::to_string(s.daysRead) + " Tage. " + std::to_string(s.dryDays) +
                 " TW-Tage.");
    return s;
}

void computePercentiles(PeriodStatistics& stats, const ParameterSelection& selected, int classCount,
                        double upperPercent) {
    const PercentileRequest request{classCount, upperPercent};
    for (int p = 2; p <= kMaxJournalIndex; ++p)
        if (selected[static_cast<std::size_t>(p)])
            percentilesOf(stats.params[static_cast<std::size_t>(p)], stats.series[static_cast<std::size_t>(p)], request);
    stats.percentiles = request;
}

}  // namespace orv
