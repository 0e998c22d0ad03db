#pragma once
// The period and start-date choices: results and the clamping of every date
// control into the plant's data range. The dialogs (shell/fo_datum.h) only
// show what these functions decide.
#include <cstdint>

#include "core/dates.h"

namespace orv {

// Result of "Zeitraum auswählen". `cancelled` is true until the user confirms.
struct PeriodResult {
    std::uint16_t startYear = 0, startMonth = 0, startDay = 0;
    std::uint16_t endYear = 0, endMonth = 0, endDay = 0;
    bool cancelled = true;

    double startDate() const { return encodeDate(startYear, startMonth, startDay); }
    double endDate() const { return encodeDate(endYear, endMonth, endDay); }
};

// Result of "Startdatum eingeben". End year and month are the start's; the end
// day is start day + counter - 1 and may run past the month's end (callers
// stop at the month end themselves).
struct StartDateResult {
    std::uint16_t startYear = 0, startMonth = 0, startDay = 0;
    std::uint16_t endYear = 0, endMonth = 0, endDay = 0;
    bool cancelled = true;
    int counter = 1;  // "Drucke für" … "Tag(e)", 0 … 31; 0 after "Abbruch"

    double startDate() const { return encodeDate(startYear, startMonth, startDay); }
};

// The data range of the current plant (FirstDate … LastDate of Data_Info).
struct DateRange {
    double firstDate = 0;
    double lastDate = 0;

    // The date limited to the range: before FirstDate gives FirstDate, after
    // LastDate gives LastDate. An empty range (no data yet, FirstDate after
    // LastDate or both 0) leaves every date as it is.
    CivilDate clamp(CivilDate date) const;
    // What a control change shows: a year change starts at 1 January of that
    // year, a month change at the 1st of that month, a day change keeps the day
    // (a day past the month's end becomes its last day).
    CivilDate afterYearChange(int year) const { return clamp({year, 1, 1}); }
    CivilDate afterMonthChange(int year, int month) const { return clamp({year, month, 1}); }
    CivilDate afterDayChange(int year, int month, int day) const;
    bool empty() const { return firstDate <= 0 || lastDate < firstDate; }
};

constexpr int kPeriodYearMin = 1990;
constexpr int kPeriodYearMax = 2050;
constexpr int kCounterMax = 31;

// True when the period may be used: the start strictly before the end.
bool periodOrderValid(const CivilDate& start, const CivilDate& end);
// The six numbers of a confirmed period.
PeriodResult confirmedPeriod(const CivilDate& start, const CivilDate& end);
// The confirmed start date with its counter (0 … 31, clamped).
StartDateResult confirmedStartDate(const CivilDate& start, int counter);
// "Abbruch": cancelled, counter 0.
StartDateResult cancelledStartDate();

}  // namespace orv
