#include <gtest/gtest.h>

#include <cmath>

#include "core/numtext.h"
#include "core/prompter.h"

namespace orv {
namespace {

TEST(FormatFixed, RoundsHalfAwayFromZeroOnTheDecimalForm) {
    struct Case {
        double value;
        int p, d;
        const char* text;
    };
    const Case cases[] = {
        {1234.5678, 6, 4, "1234,5700"},
        {123.456789, 4, 2, "123,50"},
        {0.125, 15, 2, "0,13"},
        {2.675, 15, 2, "2,68"},       // binary 2.67499999... still rounds up
        {1.005, 15, 2, "1,01"},
        {-2.5, 15, 0, "-3"},
        {-0.001, 15, 2, "0,00"},      // no "-0"
        {-0.0, 15, 1, "0,0"},
        {12345678, 4, 2, "1,235E+07"},
        {-12345678, 4, 0, "-1,235E+07"},
        {10000000, 4, 2, "1,000E+07"},
        {99.996, 15, 2, "100,00"},
        {0.0049, 15, 2, "0,00"},
        {0.005, 15, 2, "0,01"},
        {1e-20, 15, 3, "0,000"},
        {0, 4, 2, "0,00"},
        {7, 15, 0, "7"},
        {123456, 6, 1, "123456,0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatFixed(c.value, c.p, c.d), c.text) << c.value << " " << c.p << " " << c.d;
}

TEST(FormatShortest, DropsTrailingZerosAndComma) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {7, "7"},   {7.5, "7,5"},  {0.1, "0,1"},   {-0.25, "-0,25"},
        {1.0 / 3, "0,333333333333333"}, {123456.789, "123456,789"}, {0, "0"},
        {1e15, "1E15"}, {-2.5e-7, "-2,5E-7"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatShortest(c.value), c.text) << c.value;
}

TEST(ParseNumber, AcceptsPointOrCommaAndNothingElse) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"3.5", 3.5},   {"3,5", 3.5},     {"  -1,5e3 ", -1500}, {"+2", 2},    {".5", 0.5},
        {"5.", 5},      {"1E-2", 0.01},   {"007", 7},
        {"", {}},       {"   ", {}},      {"abc", {}},          {"nan", {}},  {"inf", {}},
        {"-Infinity", {}}, {"0x10", {}},  {"1.000,5", {}},      {"1,2,3", {}}, {"12abc", {}},
        {"1e", {}},     {"1e+", {}},      {"--1", {}},          {"1 000", {}}, {"1e400", {}},
        {",", {}},      {"-", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(ParseNumber, DefaultAndWarningWhenNoNumber) {
    struct Case {
        const char* text;
        const char* title;
        bool warnings;
        double result;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"3,5", "", true, 3.5, {}},
        {"abc", "", true, -1, {"Unerlaubter Eintrag > abc < "}},
        {"1.2.3", "Zulauf", true, -1, {"Zulauf > 1.2.3 < "}},
        {"abc", "", false, -1, {}},
    };
    for (const auto& c : cases) {
        ScriptedPrompter p;
        EXPECT_EQ(parseNumberOr(c.text, c.title, -1, c.warnings ? &p : nullptr), c.result);
        EXPECT_EQ(p.messages(), c.shown) << c.text;
    }
}

}  // namespace
}  // namespace orv
