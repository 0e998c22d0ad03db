/*
 * Counts, cuts and pads UTF-8 text by code points: every byte of the form 10xxxxxx counts as part
 * of the character before it, so a cut never splits a multi-byte sequence, and padding is measured
 * in characters rather than bytes.
 */
#include "model/textcut.h"

namespace orv {

namespace {
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

std::size_t utf8Length(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if (!isContinuation(c)) ++n;
    return n;
}

std::string utf8Left(std::string_view s, std::size_t n) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!isContinuation(static_cast<unsigned char>(s[i]))) {
            // The cut is made at the lead byte of character number n+1, so its continuation bytes
            // go with it; for "Größe" and n = 3 the loop stops at the lead byte of 'ß' and returns
            // "Grö". With n = 0 the result is empty, and a text of n characters or fewer comes
            // back whole.
            if (chars == n) return std::string(s.substr(0, i));
            ++chars;
        }
    }
    return std::string(s);
}

std::string padRight(std::string_view s, std::size_t n) {
    std::string out(s);
    const std::size_t len = utf8Length(s);
    if (len < n) out.append(n - len, ' ');
    return out;
}

std::string cutAndPad(std::string_view s, std::size_t n) { return padRight(utf8Left(s, n), n); }

}  // namespace orv
