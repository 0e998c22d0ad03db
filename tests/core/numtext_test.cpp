/*
 * Checks the number-to-text and text-to-number helpers. formatFixed and appendFixed write a value
 * with p significant digits and d decimals, using a comma as the decimal separator and switching
 * to mantissa-and-exponent form for large values such as 12345678 at p=4. formatShortest drops
 * trailing zeros. parseNumber accepts a point or a comma. parseNumberOr falls back to a default
 * and can report the bad text through a prompter.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/numtext.h"
#include "core/prompter.h"

namespace orv {
namespace {

// Each value is first rounded to p significant digits and then padded or cut to d decimals. For
// example, 1234.5678 at p=6 becomes 1234.57, shown as 1234,5700, and 123.456789 at p=4 becomes
// 123.5, shown as 123,50.
TEST(FormatFixed, RoundsHalfAwayFromZeroOnTheDecimalForm) {
    struct Case {
        double value;
        int p, d;
        const char* text;
    };
    // Rounding can carry into a new digit, as 99.996 at d=2 gives 100,00. In exponent form the p
    // digits are kept and d no longer applies, so 10000000 at p=4 d=2 gives 1,000E+07.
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
    // The streamed value, p and d identify the failing case; without them only the two strings
    // would show.
    for (const auto& c : cases)
        EXPECT_EQ(formatFixed(c.value, c.p, c.d), c.text) << c.value << " " << c.p << " " << c.d;
}

// Short decimals take a shortcut to their digits, the rest goes through the full
// conversion; both must give the digits of the correctly rounded 15-digit form:
// values just off a short decimal, 16 and more digits, the edge of 15 integer
// digits, ties of the decimal form that the binary value misses (1.15 is stored as
// 1.1499999...), tiny values past the shortcut's powers of ten.
TEST(FormatFixed, ShortAndLongDecimalsGiveTheFifteenDigitForm) {
    // fixed is the formatFixed text for p and d; shortest is what formatShortest gives for the
    // same value, which takes no p or d.
    struct Case {
        double value;
        int p, d;
        const char* fixed;
        const char* shortest;
    };
    // 1.0/3 at d=16 shows the cut to 15 significant digits, since the sixteenth decimal comes out
    // 0. With p=1, 0.95 becomes 1 and is then padded to 1,00, and 9.5 becomes 10, which stays in
    // plain form.
    const Case cases[] = {
        {0.1 + 0.2, 15, 15, "0,300000000000000", "0,3"},
        {0.1 + 0.7, 15, 16, "0,8000000000000000", "0,8"},
        {1.0000000000000002, 15, 15, "1,000000000000000", "1"},
        {1.0 / 3, 15, 16, "0,3333333333333330", "0,333333333333333"},
        {999999999999999.4, 15, 0, "999999999999999", "999999999999999"},
        {999999999999999.5, 15, 1, "1,00000000000000E+15", "1E15"},
        {99999999999999.95, 15, 1, "100000000000000,0", "100000000000000"},
        {123456789012345.0, 15, 0, "123456789012345", "123456789012345"},
        {1234567890123456.0, 15, 0, "1,23456789012346E+15", "1,23456789012346E15"},
        {0.000123456789012345, 15, 20, "0,00012345678901234500", "0,000123456789012345"},
        {1e-22, 15, 30, "0,000000000000000000000100000000", "1E-22"},
        {3e-23, 15, 30, "0,000000000000000000000030000000", "3E-23"},
        {1.15, 15, 1, "1,2", "1,15"},
        {-1.15, 15, 1, "-1,2", "-1,15"},
        {1.25, 2, 5, "1,30000", "1,25"},
        {0.95, 1, 2, "1,00", "0,95"},
        {9.5, 1, 0, "10", "9,5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatFixed(c.value, c.p, c.d), c.fixed) << c.value << " " << c.p << " " << c.d;
        // appendFixed must keep what the string already holds, here "x", and add exactly the
        // formatFixed text.
        std::string appended = "x";
        appendFixed(appended, c.value, c.p, c.d);
        EXPECT_EQ(appended, std::string("x") + c.fixed) << c.value;
        // formatShortest writes a bare E with no plus sign or zero padding, such as 1E15 where
        // formatFixed gives 1,00000000000000E+15.
        EXPECT_EQ(formatShortest(c.value), c.shortest) << c.value;
    }
}

// Whole numbers lose the comma along with the zeros, so 7 gives 7 and 0 gives 0; 1e15 already
// takes exponent form, while 123456.789 stays plain.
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

// Both separators read the same, surrounding blanks are ignored and exponents are allowed. Two
// separators, trailing letters, inner blanks, hex, nan and infinity spellings, a bare sign or
// separator, and 1e400 all fail; 1e400 is beyond the range of a double.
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

// On text that is no number, parseNumberOr returns the default -1. With a prompter it shows one
// message made of the title (or a fixed heading when the title is empty) followed by the text
// between > and <. A null prompter shows nothing, and valid text never shows a message.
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
