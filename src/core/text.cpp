/*
 * Converts text between the program's UTF-8 strings and Windows-1252 bytes. nextCodePoint is the
 * one UTF-8 decoder behind the conversion, the case-insensitive comparison, the validation and the
 * code point functions. Windows-1252 bytes equal their code points except 0x80..0x9F, which go
 * through kHigh in both directions. The ShortString functions store Windows-1252 text behind a
 * length byte in fixed-size record fields.
 */
#include "core/text.h"

#include <algorithm>

#include "core/bytes.h"

namespace orv {
namespace {

// Code points of the bytes 0x80..0x9F; the unassigned ones keep their C1 value.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};


// This value lies above 0x10FFFF, so it can never equal a decoded code point.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one UTF-8 sequence at s[i]; advances i. Malformed input yields kInvalid
// and consumes one byte.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    // Each failure advances i by one byte only, so callers resume at the next byte and handle
    // every bad byte once.
    auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        ++i;
        return kInvalid;
    }
    // A sequence cut off by the end of the input fails here, before any byte past the end is read.
    if (i + static_cast<std::size_t>(len) > s.size()) {
        ++i;
        return kInvalid;
    }
    for (int k = 1; k < len; ++k) {
        auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kInvalid;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms and surrogates: C0 80 decodes to 0, below the 0x80 that a two-byte
    // form needs.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kInvalid;
    }
    i += static_cast<std::size_t>(len);
    return cp;
}

// Case folding for names: ASCII letters and the Latin-1 letters (umlauts among them).
char32_t foldCodePoint(char32_t cp) {
    if (cp >= 'a' && cp <= 'z') return cp - 0x20;
    // Latin-1 lower-case letters sit 0x20 above their capitals (U+00E4 to U+00C4). 0xF7 is skipped
    // because it is the division sign, and 0xD7 below it is no capital.
    if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 0x20;
    return cp;
}

}  // namespace

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // Two-byte form, for example U+00E4: 0xC0 | 0x03 gives C3 and 0x80 | 0x24 gives A4.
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

char32_t cp1252ToCodePoint(std::uint8_t b) {
    if (b >= 0x80 && b < 0xA0) return kHigh[b - 0x80];
    return b;
}

int cp1252FromCodePoint(char32_t cp) {
    // Code points below 0x80 and in 0xA0..0xFF equal their byte. All others are searched among the
    // 32 table entries, so a C1 value kept in the table maps back too.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp) return 0x80 + i;
    return -1;
}

std::string cp1252ToUtf8(std::string_view in) {
    std::string out;
    out.reserve(in.size() + in.size() / 8);
    for (char c : in) appendUtf8(out, cp1252ToCodePoint(static_cast<std::uint8_t>(c)));
    return out;
}

std::string utf8ToCp1252(std::string_view in, bool* lossy) {
    std::string out;
    out.reserve(in.size());
    bool lost = false;
    for (std::size_t i = 0; i < in.size();) {
        char32_t cp = nextCodePoint(in, i);
        // Invalid UTF-8 and characters without a Windows-1252 byte both become '?', one for each
        // byte that fails to decode.
        int b = cp == kInvalid ? -1 : cp1252FromCodePoint(cp);
        if (b < 0) {
            lost = true;
            out += '?';
        } else {
            out += static_cast<char>(b);
        }
    }
    if (lossy) *lossy = lost;
    return out;
}

bool fitsCp1252(std::string_view utf8) {
    bool lossy = false;
    utf8ToCp1252(utf8, &lossy);
    return !lossy;
}

std::string decodeShortString(const std::uint8_t* p, std::size_t n) {
    // p must point to n + 1 readable bytes. Only len bytes after the length byte are decoded; the
    // rest of the field is ignored.
    std::size_t len = std::min<std::size_t>(p[0], n);
    return cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(p + 1), len));
}

std::string readShortString(ByteReader& r, std::size_t n) {
    if (r.remaining() < n + 1)
        throw ByteUnderflow("ShortString[" + std::to_string(n) + "] past the end of the record");
    std::string s = decodeShortString(r.current(), n);
    // Skips the whole field, whatever its length byte says.
    r.skip(n + 1);
    return s;
}

void encodeShortString(std::uint8_t* p, std::string_view utf8, std::size_t n) {
    std::string raw = utf8ToCp1252(utf8);
    // The length is capped at 255 because it must fit in one byte. Cutting raw bytes never splits
    // a character, since Windows-1252 uses one byte each: "Müller" with n = 4 stores 4, then M,
    // 0xFC, l, l.
    std::size_t len = std::min({raw.size(), n, std::size_t{255}});
    std::fill(p, p + n + 1, std::uint8_t{0});
    p[0] = static_cast<std::uint8_t>(len);
    std::copy_n(raw.begin(), len, p + 1);
}

void writeShortString(ByteWriter& w, std::string_view utf8, std::size_t n) {
    std::vector<std::uint8_t> buf(n + 1);
    encodeShortString(buf.data(), utf8, n);
    w.bytes(buf.data(), buf.size());
}

std::string asciiUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
    return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        std::size_t i0 = i, j0 = j;
        char32_t ca = nextCodePoint(a, i);
        char32_t cb = nextCodePoint(b, j);
        if (ca == kInvalid || cb == kInvalid) {
            // Compare raw bytes of malformed sequences.
            if (a.substr(i0, i - i0) != b.substr(j0, j - j0)) return false;
            continue;
        }
        if (foldCodePoint(ca) != foldCodePoint(cb)) return false;
    }
    // Both strings must be used up, so a prefix such as "Tag" against "TAGES" gives false.
    return i == a.size() && j == b.size();
}

std::string foldCase(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t i0 = i;
        char32_t cp = nextCodePoint(utf8, i);
        // Malformed bytes pass through unchanged.
        if (cp == kInvalid)
            out.append(utf8.substr(i0, i - i0));
        else
            appendUtf8(out, foldCodePoint(cp));
    }
    return out;
}

std::u32string toCodePoints(std::string_view utf8) {
    std::u32string out;
    // Each code point takes at least one byte, so the byte count bounds the result.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = nextCodePoint(utf8, i);
        out += cp == kInvalid ? U'\uFFFD' : cp;
    }
    return out;
}

std::string fromCodePoints(std::u32string_view cps) {
    std::string out;
    out.reserve(cps.size());
    for (char32_t cp : cps) appendUtf8(out, cp);
    return out;
}

bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();)
        if (nextCodePoint(s, i) == kInvalid) return false;
    return true;
}

std::string textFileToUtf8(std::string_view bytes) {
    // With a byte order mark, the rest is taken as UTF-8 without validation.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
    bool multiByte = false;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            multiByte = true;
            break;
        }
    // Pure ASCII takes the Windows-1252 path, which leaves it unchanged. High bytes that are not
    // valid UTF-8 are read as Windows-1252.
    if (multiByte && isValidUtf8(bytes)) return std::string(bytes);
    return cp1252ToUtf8(bytes);
}

std::string trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t b = 0, e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

}  // namespace orv
