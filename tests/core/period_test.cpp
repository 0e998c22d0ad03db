// Clamping and results of the period and start-date choices.
#include <gtest/gtest.h>

#include "core/period.h"

namespace orv {
namespace {

// The data range runs from 15 March 2019 to 20 October 2024, and every case below is clamped
// against these two days.
const DateRange kRange{encodeDate(2019, 3, 15), encodeDate(2024, 10, 20)};

// A year change lands on 1 January and a month change on the first of the month. Either is pulled
// to the range's first or last day when it falls outside, so March 2019 starts on the 15th. An
// impossible day such as 31 February 2020 shrinks to the month's last day, and an empty DateRange
// does no clamping.
TEST(PeriodClamp, EveryControlChangeStaysInsideTheDataRange) {
    struct Case {
        const char* what;
        CivilDate got;
        CivilDate want;
    } cases[] = {
        {"year before the first data year", kRange.afterYearChange(2017), {2019, 3, 15}},
        {"year inside", kRange.afterYearChange(2021), {2021, 1, 1}},
        {"year after the last", kRange.afterYearChange(2030), {2024, 10, 20}},
        {"month before FirstDate", kRange.afterMonthChange(2019, 2), {2019, 3, 15}},
        {"month of FirstDate starts at FirstDate", kRange.afterMonthChange(2019, 3), {2019, 3, 15}},
        {"month after LastDate", kRange.afterMonthChange(2024, 11), {2024, 10, 20}},
        {"day inside", kRange.afterDayChange(2024, 10, 20), {2024, 10, 20}},
        {"day after LastDate", kRange.afterDayChange(2024, 10, 21), {2024, 10, 20}},
        {"day past the month's end", kRange.afterDayChange(2020, 2, 31), {2020, 2, 29}},
        {"no data range leaves the year's start", DateRange{}.afterYearChange(2030), {2030, 1, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(PeriodClamp, TheTimeOfDayOfTheRangeDoesNotShiftTheDay) {
    // Both ends carry a fraction of a day, but clamping compares only the day, so the range's own
    // first and last days come back unchanged.
    const DateRange r{encodeDate(2019, 3, 15) + 0.75, encodeDate(2024, 10, 20) + 0.5};
    EXPECT_EQ(r.clamp({2019, 3, 15}), (CivilDate{2019, 3, 15}));
    EXPECT_EQ(r.clamp({2024, 10, 20}), (CivilDate{2024, 10, 20}));
}

TEST(PeriodResults, OrderCheckAndStartDateCounter) {
    // A period needs its start strictly before its end; the dates rebuilt from the confirmed parts
    // differ by whole days, here one day across the year boundary.
    EXPECT_FALSE(periodOrderValid({2023, 5, 1}, {2023, 5, 1})) << "start = end is refused";
    EXPECT_FALSE(periodOrderValid({2023, 5, 2}, {2023, 5, 1}));
    EXPECT_TRUE(periodOrderValid({2022, 12, 31}, {2023, 1, 1}));
    const PeriodResult p = confirmedPeriod({2022, 12, 31}, {2023, 1, 1});
    EXPECT_FALSE(p.cancelled);
    EXPECT_EQ(p.startYear, 2022);
    EXPECT_EQ(p.endDay, 1);
    EXPECT_EQ(p.endDate() - p.startDate(), 1.0);

    struct Case {
        int day, counter, endDay;
    } cases[] = {{25, 10, 34}, {25, 1, 25}, {25, 0, 25}, {1, 31, 31}, {3, 99, 33}};
    for (const auto& c : cases) {
        const StartDateResult r = confirmedStartDate({2023, 6, c.day}, c.counter);
        EXPECT_FALSE(r.cancelled);
        EXPECT_EQ(r.endDay, c.endDay) << c.day << " + " << c.counter;
        EXPECT_EQ(r.endYear, 2023);
        EXPECT_EQ(r.endMonth, 6);
    }
    // A cancelled start-date result also resets the counter to 0.
    EXPECT_TRUE(cancelledStartDate().cancelled);
    EXPECT_EQ(cancelledStartDate().counter, 0);
}

}  // namespace
}  // namespace orv
