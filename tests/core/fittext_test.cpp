/*
 * Checks fitText, which pads or cuts text to a width by mode. Mode 0 aligns left, 1 and 8 align
 * right (8 keeps the text's end when cutting), 4 and 16 centre with the odd space right or left,
 * and 32 only trims. Blank text becomes "-", and width 0 in mode 0 or an unknown mode returns the
 * text unchanged.
 */
#include <gtest/gtest.h>

#include "core/fittext.h"

namespace orv {
namespace {

TEST(FitText, AllModes) {
    struct Case {
        const char* text;
        int width, mode;
        const char* result;
    };
    const Case cases[] = {
        {"", 5, 0, ""},
        {"abc", 5, 0, "abc  "},
        {"  abcdef  ", 4, 0, "abcd"},
        {" ab     ", 5, 0, "ab   "},      // trimmed because too long, keeps the column width
        {"       ", 3, 0, "-  "},
        {"abc", 0, 0, "abc"},
        {"Größe", 7, 0, "Größe  "},       // umlauts are one character
        {"ab  ", 5, 1, "   ab"},
        {"    ", 5, 1, "    -"},
        {"  ab", 5, 2, "ab   "},
        {" ab ", 5, 4, " ab  "},
        {"ab", 6, 4, "  ab  "},
        {" ab ", 5, 16, "  ab "},
        {"abcdefg", 5, 4, "abcde"},
        {"abcdefg", 4, 8, "defg"},
        {"ab", 5, 8, "   ab"},
        {"Maß", 4, 8, " Maß"},
        {"ab  ", 9, 32, "ab"},
        {"   ", 9, 32, "-"},
        {"ab", 5, 3, "ab"},               // unknown mode
    };
    for (const auto& c : cases)
        EXPECT_EQ(fitText(c.text, c.width, c.mode), c.result)
            << '"' << c.text << "\" w=" << c.width << " mode=" << c.mode;
}

}  // namespace
}  // namespace orv
