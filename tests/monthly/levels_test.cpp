/*
 * Checks the level helpers. levelOf places a mean in the BSB table that InitStufen fills from its
 * default text. SBNB_Stufen derives the SB and NB levels for one worked example. roundHalfEven
 * rounds halves to the even neighbour. InitStufen parses pipe-separated text and reports errors
 * through a callback.
 */
#include <gtest/gtest.h>

#include "monthly/levels.h"

namespace orv {
namespace {

// Shared message collector. Only the parsing test clears it and compares it, so messages from the
// other tests simply pile up here.
std::vector<std::string> sink;
const auto collect = [](const std::string& m) { sink.push_back(m); };

TEST(Levels, LevelOfAMeanAgainstTheDefaultBsbTable) {
    LevelTable t{};
    InitStufen(LevelTableTexts{}.bsb, t, collect);
    // The bounds are inclusive: a mean of exactly 5.0 stays at level 1, and 5.01 already moves to
    // level 2.
    for (auto [mean, level] : {std::pair{0.0, 1}, {5.0, 1}, {5.01, 2}, {10.0, 2}, {20.5, 4}, {30.0, 4}, {31.0, 5}})
        EXPECT_EQ(levelOf(mean, t), level) << mean;
}

TEST(Levels, AnnualExampleAndRounding) {
    const Levels l = SBNB_Stufen({12, 60, 0.8, 0.6, 20}, LevelTableTexts{}, collect);
    EXPECT_EQ(l.sb, (std::array<double, 4>{3, 3, 1, 2}));
    EXPECT_EQ(l.nb, (std::array<double, 3>{4, 2, 3}));
    // 2.5 goes to 2 and 3.5 goes to 4, so a half always rounds to the even neighbour. 8/3 (about
    // 2.67) rounds normally to 3.
    for (auto [v, r] : {std::pair{8.0 / 3, 3.0}, {2.5, 2.0}, {3.5, 4.0}, {7.0 / 3, 2.0}})
        EXPECT_EQ(roundHalfEven(v), r) << v;
}

TEST(Levels, InitStufenParsesAndReports) {
    struct Case {
        const char* text;
        LevelTable expected;
        std::vector<std::string> messages;
    };
    // The 9s show which entries parsing left alone. Entry 0 is 0 in every expected table.
    const LevelTable untouched{0, 9, 9, 9, 9, 9};
    // Comma decimals parse cleanly. Each dot decimal stores 0 and logs one "Fehler 2", so two dots
    // give two messages. An empty first field logs "Fehler 1" and changes nothing. Empty text is
    // silent. A short list fills only the leading entries.
    const Case cases[] = {
        {"0,5|1,0|2,0|5,0|5,1", {0, 0.5, 1.0, 2.0, 5.0, 5.1}, {}},
        {"0.5|1|2.0|5|5,1", {0, 0, 1, 0, 5, 5.1}, {"Fehler 2 in <InitStufen> !", "Fehler 2 in <InitStufen> !"}},
        {"|1|2|3|4", untouched, {"Fehler 1 in <InitStufen> !"}},
        {"", untouched, {}},
        {"1|2", {0, 1, 2, 9, 9, 9}, {}},
    };
    for (const Case& c : cases) {
        sink.clear();
        LevelTable t = untouched;
        InitStufen(c.text, t, collect);
        EXPECT_EQ(t, c.expected) << c.text;
        EXPECT_EQ(sink, c.messages) << c.text;
    }
}

}  // namespace
}  // namespace orv
