#include "stats/period_stats.h"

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
    for (int p = 1; p <= kMaxJournalIndex; ++p)
        if (selected[static_cast<std::size_t>(p)]) s.series[static_cast<std::size_t>(p)].assign(static_cast<std::size_t>(s.days), kMissing);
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
        return s;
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
        const std::size_t day = static_cast<std::size_t>(expected - s.from);
        const CivilDate cd = decodeDate(expected);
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
        for (int p = 1; p <= kMaxJournalIndex; ++p) {
            if (!selected[static_cast<std::size_t>(p)]) continue;
            const double v = r[p];
            s.series[static_cast<std::size_t>(p)][day] = v;
            if (isMissing(v) || !std::isfinite(v)) continue;
            auto& ps = s.params[static_cast<std::size_t>(p)];
            const double oldMin = ps.stat.Min, oldMax = ps.stat.Max;
            const bool first = ps.stat.Count == 0;
            ps.stat.add(v, cd.day, cd.month);
            if (first || ps.stat.Min != oldMin) ps.minDate = expected;
            if (first || ps.stat.Max != oldMax) ps.maxDate = expected;
        }
        ++s.daysRead;
        s.readUntil = expected;
    }

    for (int p = 2; p <= kMaxJournalIndex; ++p) {  // parameter 1 (weather) has no mean
        auto& ps = s.params[static_cast<std::size_t>(p)].stat;
        if (ps.Count > 0) ps.Mean = ps.Sum / ps.Count;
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
        const auto r = SumHauf(stats.series[static_cast<std::size_t>(p)], classCount);
        auto& ps = stats.params[static_cast<std::size_t>(p)];
        ps.p50 = r.percentile(50).value;
        ps.pUpper = r.percentile(upperPercent).value;
    }
}

}  // namespace orv
