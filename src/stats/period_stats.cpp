#include "stats/period_stats.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/dates.h"
#include "core/log.h"
#include "stats/sum_hauf.h"

namespace orv {

namespace {

// One parameter's running figures over the days taken so far.
struct Acc {
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    double sum = 0;
    double minDate = 0, maxDate = 0;
    int count = 0;

    void take(double v, double day) {
        if (isMissing(v) || !std::isfinite(v)) return;
        // Strict comparisons: of equal extremes the earlier day stays. The
        // figures start at +/-infinity, so the first value sets both.
        if (v < min) {
            min = v;
            minDate = day;
        }
        if (v > max) {
            max = v;
            maxDate = day;
        }
        sum += v;
        ++count;
    }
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

    std::vector<int> chosen;
    for (int p = 1; p <= kMaxJournalIndex; ++p)
        if (selected[static_cast<std::size_t>(p)]) chosen.push_back(p);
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

    // Then the values, one parameter at a time over the days read, in day
    // order: its series, figures and percentiles.
    const auto read = static_cast<std::size_t>(s.daysRead);
    const auto period = records.subspan(first, read);
    // Without the series kept, each parameter's values go to one scratch series.
    std::vector<double> scratch(keep ? 0 : read);
    for (const int p : chosen) {
        double* out = scratch.data();
        if (keep) {
            // Days left unread by an early stop hold the missing value, never zeros.
            auto& kept = s.series[static_cast<std::size_t>(p)];
            kept.assign(days, kMissing);
            out = kept.data();
        }
        Acc acc;
        for (std::size_t k = 0; k < read; ++k) {
            out[k] = period[k][p];
            acc.take(out[k], s.from + static_cast<double>(k));
        }
        auto& ps = s.params[static_cast<std::size_t>(p)];
        finishFigures(acc, p, ps);
        if (percentiles && p >= 2) percentilesOf(ps, std::span<const double>(out, read), *percentiles);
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
