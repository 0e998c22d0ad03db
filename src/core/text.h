#pragma once
// Text at the boundary: inside the program text is UTF-8 std::string; files and
// records hold Windows-1252. Convert once, here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

class ByteReader;
class ByteWriter;

// Every byte 0..255 maps to one code point (the five unassigned bytes 81 8D 8F 90 9D
// map to the C1 code points U+0081 ...), so bytes survive the round trip.
std::string cp1252ToUtf8(std::string_view cp1252);

// A character Windows-1252 cannot hold becomes '?'; *lossy (if given) tells whether
// that happened. Invalid UTF-8 bytes also become '?'.
std::string utf8ToCp1252(std::string_view utf8, bool* lossy = nullptr);

// True when every character of the UTF-8 text has a Windows-1252 byte.
bool fitsCp1252(std::string_view utf8);

// The Windows-1252 byte of one Unicode code point, or -1.
int cp1252FromCodePoint(char32_t cp);
char32_t cp1252ToCodePoint(std::uint8_t b);

// ShortString[n]: one length byte, then n bytes of Windows-1252 text.
// Reading: a length byte above n is clamped to n; returns UTF-8.
std::string readShortString(ByteReader& r, std::size_t n);
// Decode from raw memory (n+1 bytes at p).
std::string decodeShortString(const std::uint8_t* p, std::size_t n);
// Writing: the text is cut to n bytes; unused bytes are zero. Writes n+1 bytes.
void writeShortString(ByteWriter& w, std::string_view utf8, std::size_t n);
void encodeShortString(std::uint8_t* p, std::string_view utf8, std::size_t n);

// Upper case for user names and passwords: ASCII a..z only (the server applies the same).
std::string asciiUpper(std::string_view s);
// Case-insensitive compare of ASCII letters and German umlauts (INI sections and keys).
bool equalsIgnoreCase(std::string_view a, std::string_view b);
std::string trim(std::string_view s);
// The form equalsIgnoreCase compares: ASCII and Latin-1 letters in upper case.
std::string foldCase(std::string_view utf8);

bool isValidUtf8(std::string_view s);
// UTF-8 <-> code points (for counting characters); malformed bytes become U+FFFD.
std::u32string toCodePoints(std::string_view utf8);
// Appends one code point as UTF-8.
void appendUtf8(std::string& out, char32_t cp);
std::string fromCodePoints(std::u32string_view cps);
// Contents of a text file as UTF-8: Windows-1252, unless the bytes carry a UTF-8
// byte order mark or are valid UTF-8 with at least one multi-byte character (a
// file saved by a Linux editor).
std::string textFileToUtf8(std::string_view bytes);

// Windows line ends for text files.
inline constexpr std::string_view kCrLf = "\r\n";

}  // namespace orv
