/*
 * Checks the byte-level codecs. Windows-1252 text is converted to and from UTF-8, and unmappable
 * or broken UTF-8 becomes '?' with a lossy flag set. Length-prefixed short strings are read and
 * written at a fixed size. ByteWriter and ByteReader pack little-endian integers and doubles.
 * Names are compared without regard to the case of ASCII letters and umlauts.
 */
#include <gtest/gtest.h>

#include "core/bytes.h"
#include "core/text.h"

namespace orv {
namespace {

TEST(Cp1252, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    // The lossy flag starts at true, so the test proves the converter clears it rather than
    // leaving it unchanged.
    bool lossy = true;
    EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(all), &lossy), all);
    EXPECT_FALSE(lossy);
}

TEST(Cp1252, MapsTheCharactersUsersType) {
    struct Case {
        std::string cp1252, utf8;
    };
    const Case cases[] = {
        {"\xE4\xF6\xFC\xC4\xD6\xDC\xDF", "äöüÄÖÜß"},
        {"\x80", "€"},
        {"\x96", "–"},
        {"\x84Zitat\x93", "„Zitat“"},
        {"\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"},  // unassigned: C1 code points
        {"m\xB3/d", "m³/d"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp1252ToUtf8(c.cp1252), c.utf8);
        EXPECT_EQ(utf8ToCp1252(c.utf8), c.cp1252);
    }
}

// A valid code point outside Windows-1252 gives one '?', even the four-byte emoji. Malformed input
// gives one '?' per byte: the overlong pair gives two, the surrogate gives three.
TEST(Cp1252, CharactersOutsideBecomeQuestionMarks) {
    struct Case {
        std::string utf8, cp1252;
    };
    const Case cases[] = {
        {"a\u4E2Db", "a?b"},            // CJK
        {"\xF0\x9F\x98\x80", "?"},      // emoji, four bytes
        {"x\xC3", "x?"},                 // cut sequence
        {"\xC0\xAF", "??"},              // overlong
        {"\xED\xA0\x80", "???"},         // surrogate
    };
    for (const auto& c : cases) {
        // The lossy flag starts at false here, so each case proves it gets set.
        bool lossy = false;
        EXPECT_EQ(utf8ToCp1252(c.utf8, &lossy), c.cp1252) << c.utf8;
        EXPECT_TRUE(lossy);
        EXPECT_FALSE(fitsCp1252(c.utf8));
    }
    EXPECT_TRUE(fitsCp1252("Kläranlage € 5"));
}

// A read always consumes n + 1 = 6 bytes. A length byte above 5 is clamped to 5, zero gives an
// empty string, and the bytes C4 FC decode as Äü.
TEST(ShortString, LengthByteIsClampedAndLongTextsAreCut) {
    // Read: raw record bytes of a ShortString[5].
    struct ReadCase {
        std::string raw;
        std::string text;
    };
    const ReadCase reads[] = {
        {std::string("\x03" "abcXY", 6), "abc"},
        {std::string("\xFF" "abcde", 6), "abcde"},  // length byte above 5
        {std::string("\x00" "abcde", 6), ""},
        {std::string("\x02\xC4\xFC" "xyz", 6), "Äü"},
    };
    for (const auto& c : reads) {
        ByteReader r(c.raw.data(), c.raw.size());
        EXPECT_EQ(readShortString(r, 5), c.text);
        EXPECT_EQ(r.pos(), 6u);
    }
    // Write: n + 1 bytes, cut to n, zero padded.
    struct WriteCase {
        std::string text;
        std::string raw;
    };
    const WriteCase writes[] = {
        {"ab", std::string("\x02" "ab\0\0\0", 6)},
        {"abcdefgh", std::string("\x05" "abcde", 6)},
        {"Öl", std::string("\x02\xD6l\0\0\0", 6)},
    };
    for (const auto& c : writes) {
        ByteWriter w;
        writeShortString(w, c.text, 5);
        EXPECT_EQ(std::string(w.data().begin(), w.data().end()), c.raw) << c.text;
    }
    // The length byte claims 5, but only two bytes follow, so the read throws instead of returning
    // a shorter string.
    std::string shortRecord("\x05" "ab", 3);
    ByteReader r(shortRecord.data(), shortRecord.size());
    EXPECT_THROW(readShortString(r, 5), ByteUnderflow);
}

// Worked bytes: 0x1234 is written as 34 12, and -2 as FE FF FF FF. -999.0 takes eight bytes with
// the sign and exponent in the last two. That makes 15 bytes, so reading past them or seeking to
// 16 throws ByteUnderflow.
TEST(ByteCodec, PackedLittleEndianRoundTrip) {
    ByteWriter w;
    w.u8(0xAB);
    w.u16(0x1234);
    w.i32(-2);
    w.f64(-999.0);
    const std::vector<std::uint8_t> expected = {0xAB, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF,
                                                0x00, 0x00, 0x00, 0x00, 0x00, 0x38, 0x8F, 0xC0};
    EXPECT_EQ(w.data(), expected);

    ByteReader r(w.data());
    EXPECT_EQ(r.u8(), 0xAB);
    EXPECT_EQ(r.u16(), 0x1234);
    EXPECT_EQ(r.i32(), -2);
    EXPECT_EQ(r.f64(), -999.0);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_THROW(r.u8(), ByteUnderflow);
    EXPECT_THROW(r.seek(16), ByteUnderflow);
}

// Case is folded for letters and umlauts alike, but Ä never matches A, and a longer name never
// equals its prefix.
TEST(Names, CompareIgnoringCaseOfLettersAndUmlauts) {
    struct Case {
        const char *a, *b;
        bool equal;
    };
    const Case cases[] = {
        {"Ändern_Timeout", "äNDERN_timeout", true},
        {"TCP/IP", "tcp/ip", true},
        {"Grö\u00dfe", "GRÖ\u00dfE", true},
        {"Ändern", "Andern", false},
        {"Port", "Port2", false},
    };
    for (const auto& c : cases) EXPECT_EQ(equalsIgnoreCase(c.a, c.b), c.equal) << c.a << " " << c.b;
}

}  // namespace
}  // namespace orv
