/*
 * Checks the date helpers: day serials counted from 30 December 1899 as day 0, German text forms,
 * a strict day.month.year parser, and month-length and name lookups.
 */
#include <gtest/gtest.h>

#include "core/dates.h"

namespace orv {
namespace {

TEST(Dates, DaysSince1899) {
    struct Case {
        int y, m, d;
        double serial;
        int weekday;
    };
    // Day 0 is a Saturday, which is 6 when Monday is 1. Decoding the serial plus 0.75 checks that
    // the time fraction is dropped. For serial -1 that gives -0.25, which must still decode to 29
    // December, so the day is rounded down rather than truncated.
    const Case cases[] = {
        {1899, 12, 30, 0, 6}, {1900, 1, 1, 2, 1}, {2000, 1, 1, 36526, 6},
        {2000, 2, 29, 36585, 2}, {2024, 12, 31, 45657, 2}, {1899, 12, 29, -1, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeDate(c.y, c.m, c.d), c.serial);
        EXPECT_EQ(decodeDate(c.serial + 0.75), (CivilDate{c.y, c.m, c.d}));
        EXPECT_EQ(dayOfWeekMonday1(c.serial), c.weekday) << c.serial;
    }
}

TEST(Dates, TextForms) {
    const double t = encodeDateTime(2012, 7, 3, 13, 4, 5);
    EXPECT_EQ(formatDate(t), "03.07.2012");
    EXPECT_EQ(formatDateLong(t), "03. Juli 2012");
    EXPECT_EQ(formatDateTime(t), "03.07.2012, 13:04:05");
    // A hair below midnight is midnight of the next day, not 23:59:59 of this one.
    EXPECT_EQ(formatDateTime(encodeDate(2012, 7, 4) - 1e-10), "04.07.2012, 00:00:00");
    // Short and long years keep every digit, padded to four.
    EXPECT_EQ(formatDate(encodeDate(5, 1, 9)), "09.01.0005");
    EXPECT_EQ(formatDate(encodeDate(999, 12, 31)), "31.12.0999");
    EXPECT_EQ(formatDate(encodeDate(9999, 12, 31)), "31.12.9999");
    EXPECT_EQ(formatDate(encodeDate(10000, 1, 1)), "01.01.10000");

    struct Case {
        const char* text;
        std::optional<double> date;
    };
    // The parser accepts one-digit days and months and surrounding spaces. It refuses impossible
    // dates such as 29.02.2100 and 31.04, two-digit years, other separators, trailing text, empty
    // input and missing fields.
    const Case cases[] = {
        {"03.07.2012", encodeDate(2012, 7, 3)}, {"3.7.2012", encodeDate(2012, 7, 3)},
        {" 29.02.2000 ", encodeDate(2000, 2, 29)},
        {"29.02.2100", {}}, {"31.04.2015", {}}, {"1.13.2015", {}}, {"03.07.12", {}},
        {"03/07/2012", {}}, {"03.07.2012x", {}}, {"", {}}, {"..2012", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseDate(c.text), c.date) << c.text;
}

TEST(Dates, MonthRules) {
    struct Case {
        int month, year, days;
    };
    // Months outside 1 to 12 give 30 days. February follows the century rule: 29 days in 2000 and
    // 2040, 28 in 2100.
    const Case cases[] = {
        {2, 2000, 29}, {2, 2040, 29}, {2, 2100, 28}, {2, 2015, 28}, {1, 2015, 31},
        {4, 2015, 30}, {12, 2015, 31}, {13, 2015, 30}, {0, 2015, 30}, {-1, 2015, 30},
    };
    for (const auto& c : cases) EXPECT_EQ(Tage_im_Monat(c.month, c.year), c.days) << c.month << "/" << c.year;

    EXPECT_EQ(Monatsname(3), "März");
    EXPECT_EQ(Monatsname(12), "Dezember");
    EXPECT_EQ(Monatsname(0), "??????");
    EXPECT_EQ(Monatsname(13), "??????");
    EXPECT_EQ(weekdayName(7), "Sonntag");
    EXPECT_EQ(weekdayNameShort(3), "Mi");
}

}  // namespace
}  // namespace orv
