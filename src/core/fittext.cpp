/*
 * Fits UTF-8 texts into report columns of a given character width. fitText decodes to code points,
 * applies the blank stripping and the left, right or centred placing that the mode number selects,
 * and encodes the result back. For a positive width, left, right and centre return exactly that
 * many code points, cutting longer texts at the end or at the start.
 */
#include "core/fittext.h"

#include "core/text.h"

namespace orv {
namespace {

// Every code point up to the space counts as blank, control characters included.
bool blank(char32_t c) { return c <= U' '; }

// Removes blanks; a text that becomes empty is "-".
std::u32string strip(std::u32string s, bool leading, bool trailing) {
    if (trailing)
        while (!s.empty() && blank(s.back())) s.pop_back();
    if (leading) {
        std::size_t b = 0;
        while (b < s.size() && blank(s[b])) ++b;
        s.erase(0, b);
    }
    return s.empty() ? U"-" : s;
}

std::u32string left(std::u32string s, int w) {
    const auto width = static_cast<std::size_t>(w > 0 ? w : 0);
    if (w > 0 && s.size() > width) {
        s = strip(std::move(s), true, true);
        if (s.size() > width) s.resize(width);
    }
    // Also after trimming, so that the column keeps its width.
    if (s.size() < width) s.append(width - s.size(), U' ');
    return s;
}

std::u32string right(std::u32string s, int w) {
    const auto width = static_cast<std::size_t>(w > 0 ? w : 0);
    // Keeps the last characters, so "abcdef" at width 4 gives "cdef".
    if (w > 0 && s.size() > width) s.erase(0, s.size() - width);
    if (s.size() < width) s.insert(0, width - s.size(), U' ');
    return s;
}

std::u32string centre(std::u32string s, int w, bool oddLeft) {
    s = strip(std::move(s), true, true);
    const int n = static_cast<int>(s.size());
    // For "ab" at width 5, pad is (5 - 2) / 2 = 1 and left pads to " ab  ". With oddLeft, pad is
    // (5 - 2 + 1) / 2 = 2, giving "  ab ".
    const int pad = (w - n + (oddLeft ? 1 : 0)) / 2;
    if (pad > 0) s.insert(0, static_cast<std::size_t>(pad), U' ');
    return left(std::move(s), w);
}

}  // namespace

std::string fitText(std::string_view text, int width, int mode) {
    if (text.empty()) return {};
    // Widths count characters, so umlauts count once.
    std::u32string s = toCodePoints(text);
    switch (mode) {
        case 0: return fromCodePoints(left(std::move(s), width));
        case 1: return fromCodePoints(right(strip(std::move(s), false, true), width));
        case 2: return fromCodePoints(left(strip(std::move(s), true, false), width));
        case 4: return fromCodePoints(centre(std::move(s), width, false));
        case 8: return fromCodePoints(right(std::move(s), width));
        case 16: return fromCodePoints(centre(std::move(s), width, true));
        case 32: return fromCodePoints(strip(std::move(s), false, true));
        default: return std::string(text);
    }
}

}  // namespace orv
