/*
 * Checks DayRecord, a fixed-size buffer of double elements. A fresh record reads as missing
 * everywhere, and indices 1 to 253 map to 8-byte slots at (index−1)*8. Encode and decode
 * round-trip. The lock and date helpers accept only valid element values. The thresholds of
 * isMissing and isNearMissing are pinned as well.
 */
#include "net/dayrecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cmath>
#include <limits>

namespace orv {
namespace {

TEST(DayRecord, NewBufferIsMissingAndEncodesTheMissingBitPattern) {
    DayRecord r;
    const auto bytes = r.encode();
    ASSERT_EQ(bytes.size(), kDayRecordSize);
    // -999.0 is 0xC08F380000000000, little-endian on disk.
    const std::uint8_t expected[8] = {0, 0, 0, 0, 0, 0x38, 0x8F, 0xC0};
    // Samples the slot for index 1, the one for index 250 (249*8 = 1992) and the last one for
    // index 253.
    for (std::size_t off : {std::size_t{0}, std::size_t{1992}, std::size_t{2016}})
        EXPECT_EQ(0, std::memcmp(bytes.data() + off, expected, 8)) << off;
    EXPECT_FALSE(r.locked());
    EXPECT_FALSE(r.date());
}

TEST(DayRecord, ElementsSitAtTheirByteOffsetsAndRoundTrip) {
    DayRecord r;
    r[1] = 2;        // weather key
    r[249] = 12.5;
    r.setDate(2015, 3, 7);
    const auto bytes = r.encode();
    // Each case pairs an element index with its byte offset (index−1)*8, e.g. 249 → 1984. Indices
    // 251, 252 and 253 hold the day, month and year written by setDate(2015, 3, 7).
    const struct { int index; std::size_t offset; double value; } cases[] = {
        {1, 0, 2}, {249, 1984, 12.5}, {251, 2000, 7}, {252, 2008, 3}, {253, 2016, 2015}};
    for (const auto& c : cases) {
        double v;
        std::memcpy(&v, bytes.data() + c.offset, 8);
        EXPECT_EQ(v, c.value) << c.index;
        EXPECT_EQ(r.at(c.index), c.value);
    }
    EXPECT_EQ(DayRecord::decode(bytes), r);
    EXPECT_EQ(r.date(), (CivilDate{2015, 3, 7}));
    EXPECT_EQ(r.dateValue(), encodeDate(2015, 3, 7));
}

TEST(DayRecord, RefusesWrongSizesAndIndices) {
    std::vector<std::uint8_t> shortRec(kDayRecordSize - 1);
    EXPECT_THROW(DayRecord::decode(shortRec), DayRecordSizeError);
    DayRecord r;
    // Indices are 1-based, so 0 and 254 both lie outside the valid range and at() throws.
    EXPECT_THROW(r.at(0), std::out_of_range);
    EXPECT_THROW(r.at(254), std::out_of_range);
}

TEST(DayRecord, LockMarkerIsTheIntegerPart999999) {
    // Only the integer part is compared: 999999.99 still locks, while neighbouring integers, the
    // negated value, missing and NaN do not.
    const struct { double v; bool locked; } cases[] = {
        {999999.0, true}, {999999.4, true}, {999999.99, true}, {999998.0, false},
        {1000000.0, false}, {-999999.0, false}, {kMissing, false},
        {std::numeric_limits<double>::quiet_NaN(), false}};
    for (const auto& c : cases) {
        DayRecord r;
        r[kLockIndex] = c.v;
        EXPECT_EQ(r.locked(), c.locked) << c.v;
    }
}

TEST(DayRecord, DateOnlyFromValidElements) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The date comes from the integer parts of day, month and year; impossible calendar days,
    // out-of-range numbers, NaN and missing all give no date.
    const struct { double d, m, y; bool valid; } cases[] = {
        {29.9, 2.0, 2016.0, true},  // integer parts count
        {29, 2, 2015, false},        // no 29 February
        {31, 4, 2015, false},
        {0, 1, 2015, false},
        {1, 13, 2015, false},
        {1e300, 1, 2015, false},     // must not overflow the int conversion
        {1, 1, nan, false},
        {kMissing, kMissing, kMissing, false},
    };
    for (const auto& c : cases) {
        DayRecord r;
        r[kDayIndex] = c.d;
        r[kMonthIndex] = c.m;
        r[kYearIndex] = c.y;
        EXPECT_EQ(r.date().has_value(), c.valid) << c.d << "." << c.m << "." << c.y;
    }
}

TEST(DayRecord, MissingTests) {
    // isMissing matches -999.0 exactly, while isNearMissing allows a tolerance that -999.005 lies
    // within and -999.01 and -998.99 lie outside.
    EXPECT_TRUE(isMissing(-999.0));
    EXPECT_FALSE(isMissing(-999.005));
    EXPECT_TRUE(isNearMissing(-999.005));
    EXPECT_FALSE(isNearMissing(-999.01));
    EXPECT_FALSE(isNearMissing(-998.99));
}

}  // namespace
}  // namespace orv
