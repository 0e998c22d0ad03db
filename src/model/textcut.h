#pragma once
// Character-wise cutting and padding of UTF-8 texts (names, units, group names
// are limited in characters, not bytes).
#include <cstddef>
#include <string>
#include <string_view>

namespace orv {

// Number of characters (code points) of a UTF-8 text.
std::size_t utf8Length(std::string_view s);
// The first n characters.
std::string utf8Left(std::string_view s, std::size_t n);
// Cut to n characters, then pad with blanks to n.
std::string cutAndPad(std::string_view s, std::size_t n);
// Pad with blanks to n characters (longer texts stay as they are).
std::string padRight(std::string_view s, std::size_t n);

}  // namespace orv
