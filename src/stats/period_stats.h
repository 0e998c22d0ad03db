#pragma once
// Period statistics over a file of consecutive day records (the statistics
// file): count, sum, mean and extremes with their full date per selected
// parameter, dry- and wet-weather days, the daily value series, and median and
// upper percentile by SumHauf.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/dayrecord.h"
#include "monthly/paramstat.h"

namespace orv {

class MessageLog;

// Per journal parameter 1..249 (element 0 unused): selected for reports.
using ParameterSelection = std::array<bool, kMaxJournalIndex + 1>;

struct PeriodParamStat {
    ParamStat stat;          // count, sum, extremes (day and month), mean
    double minDate = 0;      // full dates of the extremes: periods span years
    double maxDate = 0;
    std::optional<double> p50;     // nullopt: no values
    std::optional<double> pUpper;
};

// The classes and the upper percentage of the percentiles (the median is the
// other one, always 50 %).
struct PercentileRequest {
    int classCount = 0;       // K
    double upperPercent = 0;  // g
    bool operator==(const PercentileRequest&) const = default;
};

struct PeriodStatistics {
    double from = 0, to = 0;   // date Doubles, whole days
    int days = 0;              // to - from + 1
    int daysRead = 0;          // records processed from `from` on
    std::optional<double> readUntil;  // date of the last record processed
    // The German message of an early stop ("" when every day was read).
    std::string stopMessage;
    int dryDays = 0;           // weather key 1..2
    int wetDays = 0;           // weather key 3..7
    std::array<PeriodParamStat, kMaxJournalIndex + 1> params{};
    // Per selected parameter one value per day of the period; days left unread
    // keep the missing value, so they never count as zeros. Unselected, or not
    // asked for (DaySeries::drop): empty.
    std::array<std::vector<double>, kMaxJournalIndex + 1> series{};
    // What p50/pUpper were computed with; nullopt: not computed.
    std::optional<PercentileRequest> percentiles;

    bool complete() const { return stopMessage.empty(); }
};

// Whether the result keeps the daily value series. The statistics page shows
// figures and percentiles only: without the series nothing is allocated for
// them, and the percentiles are counted from one scratch band reused for all.
enum class DaySeries { keep, drop };

// Reads `records` (the statistics file in file order) from `from` to `to`.
// Records dated before `from` are skipped; from then on each record must carry
// the next day. The day-count line goes to `log` when dry and wet days do not
// add up to the days read. With `percentiles` the median and upper percentile
// of every selected parameter come with the figures, the same as
// computePercentiles gives afterwards, only counted while each series is still
// in the cache (the statistics page wants them for every parameter).
PeriodStatistics Statistik_berechnen(std::span<const DayRecord> records, double from, double to,
                                     const ParameterSelection& selected, MessageLog& log,
                                     std::optional<PercentileRequest> percentiles = std::nullopt,
                                     DaySeries series = DaySeries::keep);

// Median and upper percentile (g percent) of every selected parameter with K classes.
void computePercentiles(PeriodStatistics& stats, const ParameterSelection& selected, int classCount,
                        double upperPercent);

}  // namespace orv
