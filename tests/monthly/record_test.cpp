/*
 * Checks the fixed byte layout of MonthOverviewRecord as encodeMonthOverviewRecord writes it and
 * decodeMonthOverviewRecord reads it back. distinctRecord gives every field a value of its own.
 * The round-trip test reads selected fields at their absolute offsets in the 11881-byte buffer,
 * checks that the gaps between fields are zero, then decodes and re-encodes. A second test shows
 * that decoding accepts only that exact size and ignores the gap bytes, and a third pins the two
 * file-name helpers.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/bytes.h"
#include "monthly/overview_record.h"

namespace orv {
namespace {

// Every field gets a different value so that a shifted field shows up.
MonthOverviewRecord distinctRecord() {
    // Doubles rise by 1.0 from 2.25 and integers by 3 from 10, so dryDays is 10, dryDailyMean 2.25
    // and dryMaxInflowLs 3.25; the .25 steps are exact in binary, which lets the offset checks and
    // the round trip compare with plain equality.
    MonthOverviewRecord r;
    double d = 1.25;
    std::int32_t i = 7;
    auto nd = [&] { return d += 1.0; };
    auto ni = [&] { return i += 3; };
    r.dryDays = ni();
    r.dryDailyMean = nd();
    r.dryMaxInflowLs = nd();
    r.dryMaxDaily = nd();
    r.workWeekMin = nd();
    r.totalInflow = nd();
    // A negative constant breaks the rising sequence; the offset table expects -1.0 at byte 44.
    r.dryMonthVolume = -1.0;
    r.foreignPercent = nd();
    r.nightInflow = nd();
    r.populationEq = nd();
    r.utilisation = nd();
    r.dryInflowCount = ni();
    r.bsbInflowLoadCount = ni();
    // These three day fields are stored as single bytes, checked at offsets 92 to 94.
    r.dryMaxInflowDay = 12;
    r.dryMaxDailyDay = 13;
    r.overallMinDay = 14;
    r.bsbInflowLoad = nd();
    r.bsbBioLoad = nd();
    r.bsbInflowLoadCount2 = ni();
    r.bsbBioLoadCount = ni();
    for (auto& v : r.perfMeans) v = nd();
    for (auto& v : r.perfCounts) v = ni();
    for (auto& v : r.effCount) v = ni();
    for (auto& v : r.effMax) v = nd();
    for (auto& v : r.effMean) v = nd();
    for (auto& v : r.effExceed) v = ni();
    r.effBsbLoad = nd();
    r.effPLoad = nd();
    r.effNLoad = nd();
    r.effBsbLoadCount = ni();
    r.effPLoadCount = ni();
    r.effNLoadCount = ni();
    for (auto& v : r.removal) v = nd();
    for (auto& v : r.removalCount) v = ni();
    r.foreignPerDay = nd();
    r.workWeekInflow = nd();
    r.dryInflowSum = nd();
    for (auto& v : r.effMaxDayInflow) v = nd();
    r.effCsbLoad = nd();
    r.daysEvaluated = ni();
    r.workWeekMinDay = ni();
    r.effCsbLoadCount = ni();
    // Positions start at 1, and stats[1] sits at offset 693. MinDay stays in 1..31 and MaxDay in
    // 1..28 so both fit a uint8, Min is negative, and Exceed cycles through 0..3.
    for (int p = 1; p <= kStatPositions; ++p) {
        ParamStat& s = r.stats[p];
        s.Min = -p;
        s.MinDay = static_cast<std::uint8_t>(p % 31 + 1);
        s.MinMonth = 5;
        s.Max = p * 10.0;
        s.MaxDay = static_cast<std::uint8_t>(p % 28 + 1);
        s.MaxMonth = 5;
        s.Sum = p * 100.0;
        s.Mean = p * 0.5;
        s.Count = p;
        s.Exceed = p % 4;
    }
    r.sb = {2, 3, 1, 2};
    r.nb = {4, 2, 3};
    return r;
}

TEST(MonthOverviewRecordCodec, RoundTripWithOffsets) {
    const MonthOverviewRecord r = distinctRecord();
    const std::vector<std::uint8_t> bytes = encodeMonthOverviewRecord(r);
    // Stats entries are 44 bytes from 693, so stats[1] to stats[253] end at 11825, where sb's four
    // doubles begin; nb's three doubles then end at 11881.
    ASSERT_EQ(bytes.size(), 11881u);
    auto f64At = [&](std::size_t off) { return loadF64(bytes.data() + off); };
    // Bounds the reader to the four bytes of one int32 field.
    auto i32At = [&](std::size_t off) {
        ByteReader rd(bytes.data() + off, 4);
        return rd.i32();
    };
    struct Field {
        std::size_t offset;
        double expected;
        bool isInt;
    };
    // Each ParamStat takes 44 bytes, with Sum at +20, Mean at +28, Count at +36 and Exceed at +40,
    // so stats[182] starts at 693 + 44 * 181.
    const ParamStat& s182 = r.stats[182];
    const Field fields[] = {
        {0, double(r.dryDays), true},           {4, r.dryDailyMean, false},
        {12, r.dryMaxInflowLs, false},          {20, r.dryMaxDaily, false},
        {28, r.workWeekMin, false},             {36, r.totalInflow, false},
        {44, -1.0, false},                      {52, r.foreignPercent, false},
        {60, r.nightInflow, false},             {68, r.populationEq, false},
        {76, r.utilisation, false},             {84, double(r.dryInflowCount), true},
        {88, double(r.bsbInflowLoadCount), true}, {95, r.bsbInflowLoad, false},
        {103, r.bsbBioLoad, false},             {111, double(r.bsbInflowLoadCount2), true},
        {115, double(r.bsbBioLoadCount), true}, {119, r.perfMeans[0], false},
        {159, r.perfMeans[5], false},           {167, double(r.perfCounts[0]), true},
        {187, double(r.perfCounts[5]), true},   {198, double(r.effCount[0]), true},
        {222, double(r.effCount[6]), true},     {226, r.effMax[0], false},
        {282, r.effMean[0], false},             {330, r.effMean[6], false},
        {394, double(r.effExceed[0]), true},    {418, double(r.effExceed[6]), true},
        {429, r.effBsbLoad, false},             {437, r.effPLoad, false},
        {445, r.effNLoad, false},               {453, double(r.effBsbLoadCount), true},
        {457, double(r.effPLoadCount), true},   {461, double(r.effNLoadCount), true},
        {465, r.removal[0], false},             {489, r.removal[3], false},
        {497, double(r.removalCount[0]), true}, {509, double(r.removalCount[3]), true},
        {513, r.foreignPerDay, false},          {521, r.workWeekInflow, false},
        {529, r.dryInflowSum, false},           {537, r.effMaxDayInflow[0], false},
        {585, r.effMaxDayInflow[6], false},     {625, r.effCsbLoad, false},
        {633, double(r.daysEvaluated), true},   {637, double(r.workWeekMinDay), true},
        {689, double(r.effCsbLoadCount), true}, {693, r.stats[1].Min, false},
        {693 + 44 * 181 + 20, s182.Sum, false}, {693 + 44 * 181 + 28, s182.Mean, false},
        {693 + 44 * 181 + 36, double(s182.Count), true},
        {693 + 44 * 252 + 40, double(r.stats[253].Exceed), true},
        {11825, r.sb[0], false},                {11849, r.sb[3], false},
        {11857, r.nb[0], false},                {11873, r.nb[2], false},
    };
    // Integer fields are widened to double so one table covers both kinds; the counts here are
    // small enough to convert exactly.
    for (const Field& f : fields)
        EXPECT_EQ(f.isInt ? double(i32At(f.offset)) : f64At(f.offset), f.expected) << "offset " << f.offset;
    EXPECT_EQ(bytes[92], 12);
    EXPECT_EQ(bytes[93], 13);
    EXPECT_EQ(bytes[94], 14);
    // Within a stats entry, MinDay is the byte at +8 and MaxMonth the byte at +19.
    EXPECT_EQ(bytes[693 + 44 * 181 + 8], s182.MinDay);
    EXPECT_EQ(bytes[693 + 44 * 181 + 19], s182.MaxMonth);

    // The ranges that carry no field are zero.
    for (auto [from, to] : {std::pair{191, 198}, {338, 394}, {422, 429}, {593, 625}, {641, 689}})
        for (int off = from; off < to; ++off) EXPECT_EQ(bytes[off], 0) << "offset " << off;

    auto back = decodeMonthOverviewRecord(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, r);
    // Re-encoding the decoded record must reproduce the buffer byte for byte, so the encoder
    // writes the gap ranges as zero each time.
    EXPECT_EQ(encodeMonthOverviewRecord(*back), bytes);
}

TEST(MonthOverviewRecordCodec, OnlyExactSizeDecodes) {
    const auto bytes = encodeMonthOverviewRecord(MonthOverviewRecord{});
    // 0 is empty, 11880 is one byte short and 11882 one byte long; each must fail rather than
    // decode partly or ignore the tail.
    for (std::size_t size : {std::size_t{0}, std::size_t{11880}, std::size_t{11882}}) {
        std::vector<std::uint8_t> b(bytes);
        b.resize(size);
        EXPECT_FALSE(decodeMonthOverviewRecord(b)) << size;
    }
    // A record from another writer with data in the unused ranges reads the same.
    std::vector<std::uint8_t> noisy(bytes);
    // Each offset lies in one of the zero ranges checked above (191..198, 338..394, 593..625,
    // 641..689), so the decoder must not read those bytes.
    noisy[191] = noisy[340] = noisy[600] = noisy[650] = 0xAB;
    EXPECT_EQ(decodeMonthOverviewRecord(noisy), decodeMonthOverviewRecord(bytes));
}

TEST(MonthOverviewRecordCodec, FileNamesHaveNoLeadingZeros) {
    // Month and year go into the name as plain integers, so March is 3 and not 03.
    EXPECT_EQ(leistFileName(3, 2011), "LEIST_3_2011.zzz");
    EXPECT_EQ(motxtFileName(12, 2014), "MOTXT_12_2014.txt");
}

}  // namespace
}  // namespace orv
