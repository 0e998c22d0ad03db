/*
 * Checks that Pumpe_Auswerten computes plain per-parameter statistics. It uses no weather classes
 * and gives no special meaning to overview positions. Each value is counted against the catalogue
 * limits, and the first day of a tie is kept. A month with too few records stops with a message,
 * and the means stay 0.
 */
#include <gtest/gtest.h>

#include "core/log.h"
#include "monthly/pump.h"
#include "month_fixture.h"

namespace orv::testing {
namespace {

TEST(PumpingStation, PlainStatisticsOfEveryPosition) {
    FixturePlant plant;
    // Position 182, an overview slot in the month evaluation, is a plain parameter here with
    // limits 0..10, so 11 is an exceedance and 7 is not.
    plant.catalogue[182] = ParamInfo{true, "Slot", "-", 0, 0, 10};
    // Temperature limits 5..25: 5 and 25 are no exceedance, 4 and 26 are.
    auto records = buildMonth(2015, 6, 30,
                              {{1, {{kTemp, 5}, {kKey, 1}, {182, 7}}},
                               {2, {{kTemp, 26}, {182, 11}}},
                               {3, {{kTemp, 25}}},
                               {4, {{kTemp, 4}}},
                               {5, {{kTemp, 26}}},
                               {9, {{kTemp, -999.0}}}});
    // The span covers all 30 records, so the month is complete.
    PumpEvalInput in{2015, 6, 0, &plant.catalogue, std::span<const DayRecord>(records), false, "m.zzz"};
    ScriptedPrompter prompter;
    EvalIO io(EvalMode::Report, &prompter, nullptr, &messageLog());
    const PumpEvalOutput out = Pumpe_Auswerten(in, io);
    ASSERT_FALSE(out.errorFlag);
    const ParamStat& t = out.stats[kTemp];
    // The -999 on day 9 is not counted. The five remaining values 5, 26, 25, 4 and 26 sum to 86;
    // 26, 4 and 26 exceed the limits, and the maximum 26 first occurs on day 2.
    EXPECT_EQ(t.Count, 5);
    EXPECT_EQ(t.Exceed, 3);
    EXPECT_EQ(t.MaxDay, 2) << "the first day of the maximum stays";
    EXPECT_EQ(t.MinDay, 4);
    EXPECT_DOUBLE_EQ(t.Mean, 86.0 / 5);
    EXPECT_EQ(out.stats[182].Count, 2) << "overview positions are plain parameters here";
    EXPECT_EQ(out.stats[182].Exceed, 1);
    // Day 1 carries key 1, but it is not marked dry.
    EXPECT_FALSE(out.days.dryDay[1]) << "no weather classes";
    EXPECT_EQ(out.stats[kBsbOut].Max, -99999.0);
    EXPECT_EQ(out.stats[kBsbOut].Mean, 0);
}

TEST(PumpingStation, ShortMonthEndsWithoutMeans) {
    FixturePlant plant;
    // Only 28 records for the 30 days of June make the data incomplete.
    auto records = buildMonth(2015, 6, 28, {{1, {{kTemp, 10}}}});
    PumpEvalInput in{2015, 6, 0, &plant.catalogue, std::span<const DayRecord>(records), false, "m.zzz"};
    ScriptedPrompter prompter;
    EvalIO io(EvalMode::Report, &prompter, nullptr, &messageLog());
    const PumpEvalOutput out = Pumpe_Auswerten(in, io);
    EXPECT_TRUE(out.errorFlag);
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Pumpe_Auswerten : Monatsdaten sind nicht vollständig !"});
    // Day 1's value was already counted before the stop, but no mean was computed.
    EXPECT_EQ(out.stats[kTemp].Count, 1);
    EXPECT_EQ(out.stats[kTemp].Mean, 0);
}

}  // namespace
}  // namespace orv::testing
