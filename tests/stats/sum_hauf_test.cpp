// SumHauf against hand-worked figures: classes, cumulative percentages and the
// interpolated percentiles of grouped data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "net/dayrecord.h"
#include "stats/sum_hauf.h"

namespace orv {
namespace {

std::vector<double> oneToN(int n) {
    std::vector<double> v;
    for (int i = 1; i <= n; ++i) v.push_back(i);
    return v;
}

struct Case {
    const char* name;
    std::vector<double> values;
    int k;
    double g;
    double expected;
    double tolerance;
};

TEST(SumHauf, PercentilesAgreeWithHandCalculation) {
    std::vector<double> skewed;
    for (int i = 0; i < 28; ++i) skewed.push_back(0.50 + 0.02 * i);
    skewed.push_back(25);
    skewed.push_back(25);
    std::vector<double> readings;
    for (int i = 0; i <= 30; ++i) readings.push_back(1200000 + 1000.0 * i);

    const std::vector<Case> cases = {
        {"1..100 median", oneToN(100), 30, 50, 50.5, 1e-9},
        {"1..100 P90", oneToN(100), 30, 90, 90.1, 1e-9},
        {"1..20 P85", oneToN(20), 30, 85, 17.4667, 1e-4},
        // c[26] = c[27] = 90 %: the flat segment is skipped, the later one wins.
        {"1..20 P90 flat run", oneToN(20), 30, 90, 18.7333, 1e-4},
        {"1..20 P85 K16", oneToN(20), 16, 85, 17.625, 1e-9},
        // 28 of 30 values in the first class: interpolated from (minimum, 0 %).
        {"skewed median", skewed, 30, 50, 0.9375, 1e-9},
        {"skewed P90", skewed, 30, 90, 1.2875, 1e-9},
        // Meter readings far above any fixed start value of a minimum search.
        {"readings median", readings, 16, 50, 1214531.25, 1e-6},
        {"constant", std::vector<double>(30, 7.0), 30, 50, 7.0, 0},
        {"constant P90", std::vector<double>(30, 7.0), 30, 90, 7.0, 0},
        {"one value", {3.25}, 30, 90, 3.25, 0},
        // Negative values: classes at -3 and -1, c = 66.67 %, 100 %.
        {"negative median", {-5, -3, -1}, 2, 50, -3.5, 1e-9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = SumHauf(c.values, c.k).percentile(c.g);
        ASSERT_TRUE(p.value.has_value());
        EXPECT_NEAR(*p.value, c.expected, c.tolerance);
    }
}

// 2, 4, 4, 5, 10 with K = 4: width 2, bounds 4, 6, 8, 10; counts 3, 1, 0, 1;
// cumulative 60, 80, 80, 100 %.
TEST(SumHauf, SmallFixtureClassTable) {
    const std::vector<double> v = {2, kMissing, 4, 4, 5, kMissing, 10};
    const auto r = SumHauf(v, 4);
    EXPECT_EQ(r.n, 5);
    EXPECT_DOUBLE_EQ(r.minimum, 2);
    EXPECT_DOUBLE_EQ(r.maximum, 10);
    EXPECT_DOUBLE_EQ(r.mean(), 5);
    ASSERT_EQ(r.classes.size(), 4u);
    const double bounds[] = {4, 6, 8, 10};
    const int counts[] = {3, 1, 0, 1};
    const int cumulative[] = {3, 4, 4, 5};
    const double percent[] = {60, 80, 80, 100};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_DOUBLE_EQ(r.classes[k].upperBound, bounds[k]);
        EXPECT_EQ(r.classes[k].count, counts[k]);
        EXPECT_EQ(r.classes[k].cumulative, cumulative[k]);
        EXPECT_DOUBLE_EQ(r.classes[k].percent, percent[k]);
    }
    // Median inside the first class: 2 + 50/60 * 2, flagged.
    const auto p50 = r.percentile(50);
    ASSERT_TRUE(p50.value);
    EXPECT_NEAR(*p50.value, 2 + 50.0 / 60 * 2, 1e-12);
    EXPECT_TRUE(p50.firstClass);
    // 80 % is enclosed by (4,60)-(6,80) and (8,80)-(10,100): the last one wins.
    const auto p80 = r.percentile(80);
    EXPECT_DOUBLE_EQ(p80.value.value(), 8);
    EXPECT_FALSE(p80.firstClass);
    EXPECT_DOUBLE_EQ(r.percentile(90).value.value(), 9);
    EXPECT_DOUBLE_EQ(r.percentile(0).value.value(), 2);
    EXPECT_DOUBLE_EQ(r.percentile(100).value.value(), 10);
}

TEST(SumHauf, NoValuesOrBadArgumentsGiveNoPercentile) {
    EXPECT_FALSE(SumHauf(std::vector<double>{}, 30).percentile(50).value);
    const auto none = SumHauf(std::vector<double>{kMissing, kMissing}, 30);
    EXPECT_EQ(none.n, 0);
    EXPECT_TRUE(none.classes.empty());
    EXPECT_FALSE(none.percentile(50).value);

    const auto noClasses = SumHauf(oneToN(10), 0);
    EXPECT_EQ(noClasses.n, 10);
    EXPECT_TRUE(noClasses.classes.empty());
    EXPECT_FALSE(noClasses.percentile(50).value);

    const auto r = SumHauf(oneToN(10), 16);
    EXPECT_FALSE(r.percentile(-1).value);
    EXPECT_FALSE(r.percentile(100.5).value);
}

TEST(SumHauf, MissingValuesDoNotChangeTheFigures) {
    auto withGaps = oneToN(20);
    withGaps.insert(withGaps.begin() + 5, kMissing);
    withGaps.push_back(kMissing);
    const auto a = SumHauf(oneToN(20), 30), b = SumHauf(withGaps, 30);
    EXPECT_EQ(b.n, 20);
    EXPECT_DOUBLE_EQ(b.minimum, 1);
    EXPECT_DOUBLE_EQ(*a.percentile(85).value, *b.percentile(85).value);
    EXPECT_DOUBLE_EQ(*a.percentile(50).value, *b.percentile(50).value);
}

TEST(SumHauf, ValueOnABoundLandsInThatClass) {
    // Readings 1 200 000 + 1000 i, K = 16: width 1875, b[7] = 1 215 000 (i = 15).
    std::vector<double> readings;
    for (int i = 0; i <= 30; ++i) readings.push_back(1200000 + 1000.0 * i);
    const auto r = SumHauf(readings, 16);
    EXPECT_DOUBLE_EQ(r.classes[7].upperBound, 1215000);
    EXPECT_EQ(sumHaufClassOf(r, 1215000), 7);
    EXPECT_EQ(sumHaufClassOf(r, 1215000.5), 8);
    EXPECT_EQ(sumHaufClassOf(r, 1200000), 0);
    EXPECT_EQ(r.classes[6].cumulative, 14);
    EXPECT_EQ(r.classes[7].cumulative, 16);
    EXPECT_EQ(r.classes.back().cumulative, 31);
}

// The arithmetic class index must be the first class k with value <= b[k] (the
// last class for anything above b[K-2]), on awkward widths and on the bounds.
TEST(SumHauf, ClassIndexEqualsFirstBoundRule) {
    std::mt19937 gen(18);
    std::uniform_real_distribution<double> spread(-50, 5000);
    for (int round = 0; round < 40; ++round) {
        std::vector<double> v;
        for (int i = 0; i < 60; ++i) v.push_back(spread(gen) / (round % 7 + 1));
        const int k = 5 + round % 26;
        const auto r = SumHauf(v, k);
        for (auto& c : r.classes) v.push_back(c.upperBound);  // probe every bound too
        for (double x : v) {
            int expected = k - 1;
            for (int j = 0; j < k - 1; ++j)
                if (x <= r.classes[j].upperBound) {
                    expected = j;
                    break;
                }
            ASSERT_EQ(sumHaufClassOf(r, x), expected) << "value " << x << " K " << k;
        }
    }
}


// The tallies of the classes follow the same rule as sumHaufClassOf, also for
// values lying on bounds or a unit or two in the last place either side of
// them (where the counting settles its arithmetic guess on the bounds), for
// bounds that rounding has made equal, and with values that do not count mixed
// in (odd lengths leave a remainder too).
TEST(SumHauf, ClassCountsFollowFirstBoundRule) {
    const double inf = std::numeric_limits<double>::infinity();
    std::mt19937 gen(7);
    std::lognormal_distribution<double> skewed(2.0, 0.8);
    struct Set {
        std::vector<double> values;
        std::vector<int> classCounts;
    };
    std::vector<Set> sets;
    sets.push_back({{}, {2, 3, 16, 30}});
    for (int i = 0; i < 301; ++i) sets.back().values.push_back(skewed(gen) * 10);
    sets.push_back({{}, {2, 3, 16, 30}});  // whole numbers: many values exactly on a bound
    for (int i = 0; i < 257; ++i) sets.back().values.push_back(i % 61);
    sets.push_back({{}, {2, 3, 16, 30}});  // a spread of a few units in the last place: equal bounds
    for (int i = 0; i < 97; ++i) sets.back().values.push_back(1e6 + (i % 5) * 1.2e-10);
    // Widths at the ends of the range of doubles: subnormal (its inverse
    // overflows) and overflowing.
    sets.push_back({{}, {2, 16}});
    for (int i = 0; i < 41; ++i) sets.back().values.push_back((1 + i % 9) * 1e-310);
    sets.push_back({{}, {2, 16}});
    for (int i = 0; i < 41; ++i) sets.back().values.push_back((i % 9 - 4) * 4e307);
    // Far from zero against the width, and negative around the missing value:
    // on every bound of its class count and up to two units in the last place
    // either side.
    for (const auto& [lo, hi] : {std::pair{123456.7, 123456.7 + 0.3}, std::pair{-1000.0, -998.5}})
        for (int k : {3, 16, 30}) {
            Set s{{lo, hi}, {k}};
            for (const auto& c : SumHauf(s.values, k).classes) {
                double x = std::nextafter(std::nextafter(c.upperBound, -inf), -inf);
                for (int step = 0; step < 5; ++step, x = std::nextafter(x, inf))
                    if (x >= lo && x <= hi) s.values.push_back(x);
            }
            sets.push_back(s);
        }
    for (auto& [v, classCounts] : sets) {
        auto at = [&v](std::size_t i) { return v.begin() + static_cast<std::ptrdiff_t>(std::min(i, v.size())); };
        v.insert(at(3), kMissing);
        v.insert(at(10), inf);
        v.insert(at(20), -inf);
        v.push_back(std::numeric_limits<double>::quiet_NaN());
        for (int k : classCounts) {
            const auto r = SumHauf(v, k);
            ASSERT_EQ(r.classes.size(), static_cast<std::size_t>(k));
            std::vector<int> expected(static_cast<std::size_t>(k), 0);
            for (double x : v) {
                if (isMissing(x) || !std::isfinite(x)) continue;
                int c = k - 1;
                for (int j = 0; j < k - 1; ++j)
                    if (x <= r.classes[static_cast<std::size_t>(j)].upperBound) {
                        c = j;
                        break;
                    }
                ++expected[static_cast<std::size_t>(c)];
            }
            for (int j = 0; j < k; ++j)
                EXPECT_EQ(r.classes[static_cast<std::size_t>(j)].count, expected[static_cast<std::size_t>(j)])
                    << "class " << j << " of " << k << ", first value " << v[0];
        }
    }
}

}  // namespace
}  // namespace orv
