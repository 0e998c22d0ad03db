#include "core/fittext.h"

namespace orv {
namespace {

// Works on code points so that umlauts count as one character.
std::u32string decode(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
        if (i + static_cast<std::size_t>(len) > s.size()) len = 1;
        char32_t cp = len == 1 ? b : b & (0x7F >> len);
        for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
        out += cp;
        i += static_cast<std::size_t>(len);
    }
    return out;
}

std::string encode(const std::u32string& s) {
    std::string out;
    for (char32_t cp : s) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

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
    if (w > 0 && s.size() > width) s.erase(0, s.size() - width);
    if (s.size() < width) s.insert(0, width - s.size(), U' ');
    return s;
}

std::u32string centre(std::u32string s, int w, bool oddLeft) {
    s = strip(std::move(s), true, true);
    const int n = static_cast<int>(s.size());
    const int pad = (w - n + (oddLeft ? 1 : 0)) / 2;
    if (pad > 0) s.insert(0, static_cast<std::size_t>(pad), U' ');
    return left(std::move(s), w);
}

}  // namespace

std::string fitText(std::string_view text, int width, int mode) {
    if (text.empty()) return {};
    std::u32string s = decode(text);
    switch (mode) {
        case 0: return encode(left(std::move(s), width));
        case 1: return encode(right(strip(std::move(s), false, true), width));
        case 2: return encode(left(strip(std::move(s), true, false), width));
        case 4: return encode(centre(std::move(s), width, false));
        case 8: return encode(right(std::move(s), width));
        case 16: return encode(centre(std::move(s), width, true));
        case 32: return encode(strip(std::move(s), false, true));
        default: return std::string(text);
    }
}

}  // namespace orv
