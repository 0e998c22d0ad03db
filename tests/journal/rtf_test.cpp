// RTF of the remarks files: what the editor writes reads back unchanged, and
// files of other word processors give their text.
#include "journal/rtf.h"

#include <gtest/gtest.h>

#include "core/log.h"
#include "core/text.h"

namespace orv {
namespace {

// Builds a document covering what the writer emits. It has a centred heading with colour, bold,
// underline and 28 half-points, an empty paragraph, and two bullets with a hanging indent. A
// right-aligned paragraph has three runs, a tab, a font change and a character outside the Basic
// Multilingual Plane. The braces and backslash in the items must be escaped to survive.
RtfDocument formatted() {
    RtfDocument d;
    RtfParagraph h;
    h.align = RtfAlign::Center;
    RtfCharFormat hf;
    hf.colour = 0x0000FF;
    hf.bold = hf.underline = true;
    hf.halfPoints = 28;
    h.runs.push_back({hf, "Bemerkungen für März 2012"});
    d.paragraphs.push_back(h);
    d.paragraphs.push_back({});
    for (const char* item : {"Pumpe 2 getauscht {Rechnung folgt}", "Gebläse: äöüß€ \\ ≤ 5 mg/l"}) {
        RtfParagraph b;
        b.bullet = true;
        b.leftIndent = 720;
        b.firstIndent = -360;
        b.runs.push_back({RtfCharFormat{}, item});
        d.paragraphs.push_back(b);
    }
    RtfParagraph mixed;
    mixed.align = RtfAlign::Right;
    mixed.rightIndent = 240;
    RtfCharFormat red;
    red.colour = 0xC00000;
    red.italic = true;
    RtfCharFormat mono;
    mono.font = "Courier New";
    mono.halfPoints = 18;
    mixed.runs = {{RtfCharFormat{}, "Normal\tmit Tab, "}, {red, "rot kursiv"}, {mono, " und Courier 😀"}};
    d.paragraphs.push_back(mixed);
    return d;
}

TEST(Rtf, WhatTheEditorWritesReadsBackByteForByte) {
    const RtfDocument doc = formatted();
    const std::string first = writeRtf(doc);
    ASSERT_TRUE(isRtf(first));
    // Every byte must be 7-bit, so anything beyond ASCII has to come out as an escape.
    for (unsigned char c : first) ASSERT_LT(c, 0x80) << "7-bit file";
    EXPECT_NE(first.find("\\'e4\\'f6\\'fc\\'df\\'80"), std::string::npos);  // äöüß€ in Windows-1252
    EXPECT_NE(first.find("\\u8804?"), std::string::npos);                  // ≤ beyond it
    const RtfDocument back = readRtf(first);
    EXPECT_EQ(back, doc);
    // Comparing the rewrite with the first output shows that a read-back document gives the same
    // bytes, not only an equal document.
    EXPECT_EQ(writeRtf(back), first);
}

TEST(Rtf, OtherWordProcessorsFilesGiveTheirText) {
    const std::string wordpad =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}"
        "{\\f1\\fnil\\fcharset2 Symbol;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
        "{\\*\\generator Riched20 10.0.19041}{\\stylesheet{\\s0 Normal;}}\\viewkind4\\uc1 \r\n"
        "\\pard\\sa200\\sl276\\slmult1\\qc\\cf1\\b\\f0\\fs22\\lang7 Stra\\'dfe\\b0\\par\r\n"
        "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li720 "
        "Punkt \\u8364?\\par\r\n"
        "{\\pict{\\*\\picprop}\\wmetafile8\\picw100\\pich100 0100090000036e00000000}\\par\r\n"
        "{\\*\\unknowndest hidden}Ende\\par\r\n}\r\n";
    // The reader has to drop several groups: the generator and stylesheet, the \pntext bullet
    // symbol, the picture data and the unknown \* destination. Only "Straße", "Punkt €", an empty
    // paragraph for the picture line and "Ende" remain.
    const RtfDocument d = readRtf(wordpad, &messageLog());
    EXPECT_EQ(d.plainText(), "Straße\nPunkt €\n\nEnde");
    ASSERT_GE(d.paragraphs.size(), 2u);
    EXPECT_EQ(d.paragraphs[0].align, RtfAlign::Center);
    // The colour table starts with an empty entry, so \cf1 is red 255, green 0, blue 0, packed as
    // 0xFF0000.
    EXPECT_EQ(d.paragraphs[0].runs[0].format.colour, 0xFF0000u);
    EXPECT_TRUE(d.paragraphs[0].runs[0].format.bold);
    EXPECT_EQ(d.paragraphs[0].runs[0].format.font, "Calibri");
    EXPECT_TRUE(d.paragraphs[1].bullet);
    EXPECT_EQ(d.paragraphs[1].leftIndent, 720);
    EXPECT_EQ(d.paragraphs[1].firstIndent, -360);
    EXPECT_FALSE(d.paragraphs[3].bullet);
}

TEST(Rtf, AFileWithoutTheRtfMarkIsPlainText) {
    // Without the RTF mark, the Windows-1252 bytes are read as lines: CRLF becomes \n, the final
    // break is not kept and braces stay literal. writePlainText restores every CRLF, including the
    // last one, and the encoding.
    const RtfDocument d = readRtf(utf8ToCp1252("Zeile eins\r\nGrüße {x}\r\n"));
    EXPECT_EQ(d.plainText(), "Zeile eins\nGrüße {x}");
    EXPECT_EQ(writePlainText(d), utf8ToCp1252("Zeile eins\r\nGrüße {x}\r\n"));
}


// Damaged or hostile files: a bad escape stays text, nesting and font names are
// bounded, and the text before a stop is kept.
TEST(Rtf, DamagedFilesGiveTheirTextWithinBounds) {
    MessageLog log;
    // Traced: "\'zz" keeps "zz" and "\'4 " keeps "4 ", since neither is two hex digits, while
    // "\'e4" becomes "ä".
    EXPECT_EQ(readRtf("{\\rtf1 Ma\\'zz\\'4 und \\'e4\\par}", &log).plainText(), "Mazz4 und ä");

    std::string deep = "{\\rtf1 vorher\\par";
    // These are 100000 unclosed groups. Reading stops past 200 levels, keeps "vorher" but not
    // "nachher", and logs the reason as its last line.
    for (int i = 0; i < 100000; ++i) deep += '{';
    deep += "nachher";
    const RtfDocument d = readRtf(deep, &log);
    EXPECT_EQ(d.plainText(), "vorher");
    ASSERT_FALSE(log.lines().empty());
    EXPECT_NE(log.lines().back().find("mehr als 200 Gruppen geschachtelt"), std::string::npos);

    const std::string longFont = "{\\rtf1{\\fonttbl{\\f0 " + std::string(5000, 'A') + ";}}\\f0 Text\\par}";
    const RtfDocument f = readRtf(longFont, &log);
    ASSERT_FALSE(f.paragraphs.empty());
    ASSERT_FALSE(f.paragraphs[0].runs.empty());
    // The 5000-character font name is cut to 31 characters.
    EXPECT_EQ(f.paragraphs[0].runs[0].format.font, std::string(31, 'A'));
}

}  // namespace
}  // namespace orv
