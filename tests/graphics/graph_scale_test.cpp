// Scales of the graphs: the annual graph's steps and ticks (also below 1, for
// negatives, zeros and huge values) and the multi-graph's band scales.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "graphics/graph_scale.h"
#include "graphics/jgraf_draw.h"

namespace orv {
namespace {

std::string ticksText(const std::vector<double>& ticks, int decimals) {
    std::string s;
    for (double t : ticks) s += (s.empty() ? "" : " ") + tickLabel(t, decimals);
    return s;
}

TEST(AnnualScale, StepsAndTicks) {
    struct Case {
        double min, max;
        int steps;
        double step;
        std::string first, last;
        std::size_t count;
    };
    const Case cases[] = {
        {0, 1000, 10, 100, "0", "1000", 11},
        {0, 55, 10, 6, "0", "54", 10},
        {0.02, 0.5, 10, 0.05, "0,00", "0,50", 11},       // NO2-N: no more single "0"
        {-5, -1, 10, 0.5, "-5,0", "0,0", 11},
        {-12, 30, 10, 5, "-10", "30", 9},
        {1200000, 1300000, 10, 156000, "0", "1248000", 9},
        {0, 0, 10, 0.1, "0,0", "1,0", 11},                // a dry month of zero overflow
        {1, 7, 7, 1, "0", "7", 8},                        // the weather key
        {3e10, 4e10, 10, 4.8e9, "0", "38400000000", 9},   // beyond 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + " .. " + std::to_string(c.max));
        const AnnualScale s = annualScale(c.min, c.max, c.steps);
        ASSERT_TRUE(s.ok) << s.message;
        EXPECT_DOUBLE_EQ(s.step, c.step);
        ASSERT_EQ(s.ticks.size(), c.count) << ticksText(s.ticks, s.decimals);
        EXPECT_EQ(tickLabel(s.ticks.front(), s.decimals), c.first);
        EXPECT_EQ(tickLabel(s.ticks.back(), s.decimals), c.last);
    }
    // Negative values: the zero sits above the axis by the room for the minimum.
    const AnnualScale neg = annualScale(-5, -1);
    EXPECT_DOUBLE_EQ(neg.maximum, 0);
    EXPECT_NEAR(neg.y(-5), 100, 1e-9);
    EXPECT_GT(neg.offset, 100);
    EXPECT_FALSE(annualScale(std::numeric_limits<double>::quiet_NaN(), 1).ok);
}

TEST(RoundSteps, LargestRoundStepNotAbove) {
    const std::pair<double, double> cases[] = {{0.06, 0.05}, {0.733, 0.5}, {0.367, 0.2}, {1, 1},
                                               {19.9, 10}, {2500, 2000}, {7e12, 5e12}};
    for (auto [limit, step] : cases) EXPECT_DOUBLE_EQ(roundStepBelow(limit), step) << limit;
    EXPECT_EQ(stepDecimals(0.05), 2);
    EXPECT_EQ(stepDecimals(2.5), 1);
    EXPECT_EQ(stepDecimals(1000), 0);
}

// [Jahresgrafik] Skalierung only counts on a scaled screen; the canvas font is
// 6 divided by it, and a setting that is no number or not above 0 keeps 1,0.
TEST(AnnualScreenScale, SettingAndFontSize) {
    struct Case {
        const char* setting;
        double screen;
        double scale;
        int font;
    };
    for (const Case c : {Case{"1,5", 1.0, 1.0, 6}, Case{"1,5", 0.78, 1.5, 4}, Case{"0,5", 0.78, 0.5, 12},
                         Case{"2", 0.625, 2.0, 3}, Case{"abc", 0.78, 1.0, 6}, Case{"0", 0.78, 1.0, 6},
                         Case{"-2", 0.78, 1.0, 6}, Case{"", 0.78, 1.0, 6}, Case{"100", 0.78, 100.0, 1}}) {
        SCOPED_TRACE(std::string(c.setting) + " @ " + std::to_string(c.screen));
        const double s = orv::jgrafScreenScale(c.setting, c.screen);
        EXPECT_DOUBLE_EQ(s, c.scale);
        EXPECT_EQ(orv::jgrafScreenFontSize(s), c.font);
    }
    EXPECT_EQ(orv::jgrafScreenFontSize(0), 6);
    EXPECT_EQ(orv::jgrafScreenFontSize(std::numeric_limits<double>::quiet_NaN()), 6);
}

TEST(BandScale, ModesAndGuards) {
    struct Case {
        const char* what;
        BandSettings settings;
        double min, max;
        double lower, upper, step;
        bool automatic;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"mode 0 from zero", {0, 0, 0, 0}, 1, 2, 0, 2.5, 0.5, true},
        {"mode 1 min/max", {1, 0, 0, 0}, 1, 2, 1.0, 2.2, 0.2, true},
        {"mode 2 inside", {2, 0, 50, 10}, 3, 40, 0, 50, 10, false},
        {"mode 2 outside", {2, 0, 10, 2}, 3, 40, 0, 50, 10, true},
        {"mode 2 step 0", {2, 0, 50, 0}, 3, 40, 0, 50, 10, false},
        {"mode 2 step NaN", {2, 0, 50, nan}, 3, 40, 0, 50, 10, false},
        {"mode 2 step too fine", {2, 0, 50, 0.01}, 3, 40, 0, 50, 10, false},
        {"all zero", {0, 0, 0, 0}, 0, 0, 0, 1.2, 0.2, true},
        {"negative constant", {0, 0, 0, 0}, -4, -4, -4, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BandScale b = bandScale(c.settings, c.min, c.max);
        EXPECT_NEAR(b.lower, c.lower, 1e-9);
        EXPECT_NEAR(b.upper, c.upper, 1e-9);
        EXPECT_NEAR(b.step, c.step, 1e-12);
        EXPECT_EQ(b.automatic, c.automatic);
        ASSERT_FALSE(b.ticks.empty());
        EXPECT_NEAR(b.ticks.front(), c.lower, 1e-9);
        EXPECT_LE(b.ticks.size(), 101u);
    }
    // "Skala ändern": the user's lower limit and step for every band; a bad step
    // falls back to the automatic one.
    const BandScale user = bandScale({0, 0, 0, 0}, 1, 2, 0.5, 0.25);
    EXPECT_DOUBLE_EQ(user.lower, 0.5);
    EXPECT_DOUBLE_EQ(user.step, 0.25);
    EXPECT_EQ(ticksText(user.ticks, user.decimals), "0,50 0,75 1,00 1,25 1,50 1,75 2,00 2,25 2,50");
    EXPECT_DOUBLE_EQ(bandScale({0, 0, 0, 0}, 1, 2, std::nullopt, -1).step, 0.5);
    EXPECT_DOUBLE_EQ(bandScale({0, 0, 0, 0}, 1, 2, std::nullopt, 1e-9).step, 0.5);
}

}  // namespace
}  // namespace orv
