#include "stats/period_stats.h"

#include <algorithm>
#include <cmath>

#include "core/dates.h"
#include "core/log.h"
#include "stats/sum_hauf.h"

namespace orv {

PeriodStatistics Statistik_berechnen(const std::vector<DayRecord>& records, double from, double to,
                                     const ParameterSelection& selected, MessageLog& log) {
    PeriodStatistics s;
    s.from = dateOnly(from);
    s.to = dateOnly(to);
    s.days = s.to >= s.from ? static_cast<int>(s.to - s.from) + 1 : 0;
    const auto days = static_cast<std::size_t>(s.days);

    // The selected parameters once, and compact accumulators for them: the
    // inner loop runs days × parameters times and stays free of calls.
    std::vector<int> chosen;
    for (int p = 1; p <= kMaxJournalIndex; ++p)
        if (selected[static_cast<std::size_t>(p)]) chosen.push_back(p);
    struct Acc {
        double min = 0, max = 0, sum = 0;
        double minDate = 0, maxDate = 0;
        int count = 0;
    };
    std::vector<Acc> acc(chosen.size());
    auto allMissing = [&] {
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

    // Day by day through the records (they are read in file order); each
    // selected parameter's value goes to its series and its accumulator.
    std::vector<double*> out(chosen.size());
    for (std::size_t j = 0; j < chosen.size(); ++j) {
        auto& series = s.series[static_cast<std::size_t>(chosen[j])];
        series.resize(days);
        out[j] = series.data();
    }
    double expected = s.from;
    for (; expected <= s.to; ++i, expected += 1) {
        if (i >= records.size()) {
            s.stopMessage = "Monatsdaten sind nicht vollständig !";
            break;
        }
        const DayRecord& r = records[i];
        const auto d = r.dateValue();
        if (!d || *d != expected) {
            s.stopMessage = "Falsches Datum in Statistikdatei !";
            break;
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
        const auto day = static_cast<std::size_t>(s.daysRead);
        for (std::size_t j = 0; j < chosen.size(); ++j) {
            const double v = r[chosen[j]];
            out[j][day] = v;
            if (isMissing(v) || !std::isfinite(v)) continue;
            Acc& a = acc[j];
            // Strict comparisons: of equal extremes the earlier day stays.
            if (a.count == 0 || v < a.min) {
                a.min = v;
                a.minDate = expected;
            }
            if (a.count == 0 || v > a.max) {
                a.max = v;
                a.maxDate = expected;
            }
            a.sum += v;
            ++a.count;
        }
        ++s.daysRead;
        s.readUntil = expected;
    }
    // Days left unread by an early stop hold the missing value, never zeros.
    for (int p : chosen) {
        auto& series = s.series[static_cast<std::size_t>(p)];
        std::fill(series.begin() + s.daysRead, series.end(), kMissing);
    }

    for (std::size_t j = 0; j < chosen.size(); ++j) {
        const Acc& a = acc[j];
        if (a.count == 0) continue;
        auto& ps = s.params[static_cast<std::size_t>(chosen[j])];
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
        if (chosen[j] >= 2) ps.stat.Mean = a.sum / a.count;
        ps.minDate = a.minDate;
        ps.maxDate = a.maxDate;
    }
    if (s.dryDays + s.wetDays != s.daysRead)
        log.info("Statistik über " + std::to_string(s.daysRead) + " Tage. " + std::to_string(s.dryDays) +
                 " TW-Tage.");
    return s;
}

void computePercentiles(PeriodStatistics& stats, const ParameterSelection& selected, int classCount,
                        double upperPercent) {
    for (int p = 2; p <= kMaxJournalIndex; ++p) {
        if (!selected[static_cast<std::size_t>(p)]) continue;
        auto& ps = stats.params[static_cast<std::size_t>(p)];
        // The extremes, count and sum are those of the same series in the same
        // order, so the classes need only their own pass.
        const SumHaufExtremes known{ps.stat.Count, ps.stat.Min, ps.stat.Max, ps.stat.Sum};
        const auto r = SumHauf(stats.series[static_cast<std::size_t>(p)], classCount, known);
        ps.p50 = r.percentile(50).value;
        ps.pUpper = r.percentile(upperPercent).value;
    }
}

}  // namespace orv
