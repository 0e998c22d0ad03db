/*
 * Tests the fixed-width byte formats of the catalogue files: the parameter record, the
 * annual-report row, the group list text and the internal-variable file. Each test encodes known
 * values, checks single bytes at their offsets, decodes the bytes back and compares the result.
 * The refusal cases change one length byte or cut a byte off, and expect RecordFormatError or an
 * empty result. Texts are checked in Windows-1252, where an umlaut takes one byte.
 */
#include "model/catalogue_files.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/text.h"
#include "model/intvar_record.h"

namespace orv {
namespace {

// A record that fills every field, with an umlaut in the name so the code-page conversion shows in
// the byte count.
XnamRecord sampleRecord() {
    XnamRecord x;
    x.index = 34;
    x.group = 3;
    x.name = "BSB Zulauf Größe";
    x.unit = "mg/l";
    x.titles = {"BSB5", "Zulauf", "mg/l"};
    x.hardLow = 0;
    x.hardHigh = 2000;
    x.warnLow = 10;
    x.warnHigh = 800;
    x.missingAsZero = 1;
    x.precision = 6;
    x.decimals = 1;
    x.evalFlags = 0x05;
    x.formula = "D34";
    return x;
}

TEST(XnamRecord, FieldsAtTheirOffsetsAndRoundTrip) {
    const XnamRecord x = sampleRecord();
    std::vector<std::uint8_t> b;
    encodeXnamRecord(x, b);
    ASSERT_EQ(b.size(), kXnamRecordSize);
    // Index at 0 and group at 2; the name's length byte is at 4 and its text starts at 5, so ö,
    // the 14th character, sits at 4 + 1 + 13.
    EXPECT_EQ(b[0], 34);
    EXPECT_EQ(b[2], 3);
    EXPECT_EQ(b[4], 16);                 // "Größe" is two bytes shorter in Windows-1252
    EXPECT_EQ(b[4 + 1 + 13], 0xF6);      // ö
    // The unit's length is at 35 with its text from 36, and the first title's length is at 44
    // (BSB5 has 4 characters).
    EXPECT_EQ(b[35], 4);
    EXPECT_EQ(0, std::memcmp(&b[36], "mg/l", 4));
    EXPECT_EQ(b[44], 4);
    double v;
    // warnHigh is stored as a raw double at 112.
    std::memcpy(&v, &b[112], 8);
    EXPECT_EQ(v, 800);
    // Then one byte each: missingAsZero, precision, decimals and evalFlags (0x05 reads as 5), then
    // the formula's length at 126 with its text from 127.
    EXPECT_EQ(b[120], 1);
    EXPECT_EQ(b[121], 6);
    EXPECT_EQ(b[122], 1);
    EXPECT_EQ(b[123], 5);
    EXPECT_EQ(b[126], 3);
    EXPECT_EQ(0, std::memcmp(&b[127], "D34", 3));

    const XnamRecord back = decodeXnamRecord(b);
    EXPECT_EQ(back.name, x.name);
    EXPECT_EQ(back.titles, x.titles);
    EXPECT_EQ(back.hardHigh, 2000);
    EXPECT_EQ(back.warnLow, 10);
    EXPECT_EQ(back.formula, "D34");
    // A file is its records back to back, with nothing between or around them.
    EXPECT_EQ(encodeXnamFile({back, back}).size(), 2 * kXnamRecordSize);
}

TEST(XnamRecord, LengthByteBeyondItsFieldIsRefused) {
    std::vector<std::uint8_t> good;
    encodeXnamRecord(sampleRecord(), good);
    // Each case puts a value into one length byte that is beyond what its field can hold: name,
    // unit, the three titles and the formula.
    const struct { std::size_t offset; std::uint8_t len; } cases[] = {
        {4, 31}, {35, 9}, {44, 11}, {55, 200}, {66, 11}, {126, 51}};
    for (const auto& c : cases) {
        auto b = good;
        b[c.offset] = c.len;
        EXPECT_THROW(decodeXnamRecord(b), RecordFormatError) << c.offset;
    }
    // A file that is one byte short of a whole record is refused as a whole.
    good.pop_back();
    EXPECT_THROW(decodeXnamFile(good), RecordFormatError);
}

TEST(JparmRow, LayoutAndRoundTrip) {
    JparmRow j{{"CSB", "Ablauf", "Mittel"}, "mg/l", 39, "Mit"};
    auto file = encodeJparmFile({j, j});
    ASSERT_EQ(file.size(), 2 * kJparmRowSize);
    // Index 39 is at byte 42; byte 44 holds 3 for Mit, and a 9 there must be refused.
    EXPECT_EQ(file[42], 39);
    EXPECT_EQ(file[44], 3);
    const JparmRow back = decodeJparmRow(std::span(file).subspan(kJparmRowSize, kJparmRowSize));
    EXPECT_EQ(back.titles, j.titles);
    EXPECT_EQ(back.unit, "mg/l");
    EXPECT_EQ(back.index, 39);
    EXPECT_EQ(jparmStatisticCaption(back.statistic), "Mittel");
    // Captions are looked up by the stored short code, so Ueb yields a caption with an umlaut.
    EXPECT_EQ(jparmStatisticCaption("Ueb"), "Überschr.");
    file[44] = 9;
    EXPECT_THROW(decodeJparmRow(std::span(file).first(kJparmRowSize)), RecordFormatError);
}

TEST(Xgrup, ParsesNumberedLinesAndSkipsWhatItCannotUse) {
    const std::string text =
        "1,Zulauf\r\n"
        "2,Jahresbericht\r\n"
        "3,Ablauf Nachklärung\r\n"
        "x,kaputt\r\n"
        "51,zu hoch\r\n"
        "\r\n"
        "4,0123456789012345678901234567890123456789ABC\n"
        "5";
    // The text goes through utf8ToCp1252 first because the parser works on the code-page bytes a
    // file holds.
    const XgrupParse p = parseXgrup(utf8ToCp1252(text));
    ASSERT_EQ(p.lines.size(), 4u);
    EXPECT_EQ(p.lines[0].number, 1);
    EXPECT_EQ(p.lines[1].number, 3);
    EXPECT_EQ(p.lines[1].name, "Ablauf Nachklärung");
    // Names are cut to 40 characters, and a line ending in LF alone is read like one ending in
    // CRLF.
    EXPECT_EQ(p.lines[2].name, "0123456789012345678901234567890123456789");
    EXPECT_EQ(p.lines[3].number, 5);
    // A line holding only a number gives an empty name.
    EXPECT_EQ(p.lines[3].name, "");
    EXPECT_EQ(p.skipped, (std::vector<std::string>{"x,kaputt", "51,zu hoch"}));
    // Encoding ends every line with CRLF and writes the name in Windows-1252.
    EXPECT_EQ(encodeXgrup({{1, "Zulauf"}, {3, "Größe"}}), "1,Zulauf\r\n3,Gr\xF6\xDF" "e\r\n");
}

TEST(IntVarRecord, FileIs4600BytesAndRoundTrips) {
    IntVarTable t;
    t[0] = {"Anzahl Messungen", "Stk", 12, 0};
    t[99] = {"Zulauf", "m³", 1234.5, 2};
    const auto bytes = encodeIntVarFile(t);
    ASSERT_EQ(bytes.size(), 4600u);
    // Bytes 0 and 31 are the length bytes of the first entry's name (16 characters) and unit (3).
    EXPECT_EQ(bytes[0], 16);
    EXPECT_EQ(bytes[31], 3);
    EXPECT_EQ(bytes[45], 0);
    EXPECT_EQ(decodeIntVarFile(bytes), t);
    // A file that is one byte short decodes to nothing.
    EXPECT_FALSE(decodeIntVarFile(std::span(bytes).first(4599)));
    // The name is built from the plant, then the two numbers, and ends in .BDS.
    EXPECT_EQ(intVarFileName("@_ANL2", 3, 2015), "IntVarDat_@_ANL2_3_2015.BDS");
}

}  // namespace
}  // namespace orv
