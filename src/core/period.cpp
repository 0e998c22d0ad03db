/*
 * Turns the choices of the period and start-date dialogs into results. DateRange::clamp compares
 * whole-day numbers from encodeDate against the range limits and hands back decodeDate of the
 * limit it crosses. afterDayChange first fits month and day into valid values before clamping. The
 * confirmed and cancelled builders pack civil dates into 16-bit fields through u16 and set
 * `cancelled`.
 */
#include "core/period.h"

#include <algorithm>
#include <cmath>

namespace orv {
namespace {

// Clamps before narrowing, so out-of-range ints saturate instead of wrapping: -1 becomes 0, 70000
// becomes 65535.
std::uint16_t u16(int v) { return static_cast<std::uint16_t>(std::clamp(v, 0, 65535)); }

// Compares year, then month, then day; equal dates give false, so a period starting and ending on
// the same day is not valid.
bool before(const CivilDate& a, const CivilDate& b) {
    if (a.year != b.year) return a.year < b.year;
    if (a.month != b.month) return a.month < b.month;
    return a.day < b.day;
}

}  // namespace

CivilDate DateRange::clamp(CivilDate date) const {
    if (empty()) return date;
    const double d = encodeDate(date.year, date.month, date.day);
    // floor compares whole days, so any fractional part of a limit cannot push a date on the first
    // or last day out of range.
    if (d < std::floor(firstDate)) return decodeDate(firstDate);
    if (d > std::floor(lastDate)) return decodeDate(lastDate);
    return date;
}

CivilDate DateRange::afterDayChange(int year, int month, int day) const {
    // A month of 13 becomes 12 and 0 becomes 1 before the day is fitted to that month.
    month = std::clamp(month, 1, 12);
    day = std::clamp(day, 1, Tage_im_Monat(month, year));
    return clamp({year, month, day});
}

bool periodOrderValid(const CivilDate& start, const CivilDate& end) { return before(start, end); }

PeriodResult confirmedPeriod(const CivilDate& start, const CivilDate& end) {
    PeriodResult r;
    r.startYear = u16(start.year);
    r.startMonth = u16(start.month);
    r.startDay = u16(start.day);
    r.endYear = u16(end.year);
    r.endMonth = u16(end.month);
    r.endDay = u16(end.day);
    r.cancelled = false;
    return r;
}

StartDateResult confirmedStartDate(const CivilDate& start, int counter) {
    StartDateResult r;
    r.counter = std::clamp(counter, 0, kCounterMax);
    r.startYear = r.endYear = u16(start.year);
    r.startMonth = r.endMonth = u16(start.month);
    r.startDay = u16(start.day);
    // Start day 30 with counter 3 gives end day 32; counter 0 keeps the end day equal to the start
    // day.
    r.endDay = u16(r.counter >= 1 ? start.day + r.counter - 1 : start.day);
    r.cancelled = false;
    return r;
}

StartDateResult cancelledStartDate() {
    // All dates stay 0.
    StartDateResult r;
    r.cancelled = true;
    r.counter = 0;
    return r;
}

}  // namespace orv
