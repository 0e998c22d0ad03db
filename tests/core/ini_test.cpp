/*
 * Tests IniFile. It reads Windows-1252 or UTF-8 files with case-insensitive sections and keys, and
 * typed reads fall back to the default on anything unparsable. Writes go to disk at once and keep
 * comments, order and the stored spelling of keys, while the Batch guard defers writes to one
 * merge at its end. A file that exists but cannot be read is kept in memory only and never
 * overwritten.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/ini.h"
#include "core/log.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

using orv::testing::TempDir;

// Builds the path of a test data file inside the ORV_CORE_DATA directory.
std::string fixture(const std::string& name) { return std::string(ORV_CORE_DATA) + "/" + name; }

TEST(IniFile, ReadsAFileWrittenInWindows1252ByAnotherProgram) {
    IniFile ini(fixture("fremd.ini"));
    ASSERT_EQ(ini.loadStatus(), FileStatus::Ok);
    EXPECT_EQ(ini.readInteger("Programm", "Ändern_Timeout", 10), 25);
    EXPECT_EQ(ini.readString("programm", "exportverzeichnis", ""), "D:\\Export\\");  // quotes removed
    EXPECT_EQ(ini.readString("Programm", "Schriftart", "Arial"), "Courier New");
    EXPECT_FALSE(ini.readBool("Farben", "Farbe_wechseln", true));
    EXPECT_EQ(ini.readInteger("Farben", "Block1", 0), 33023);
    EXPECT_EQ(ini.readString("TCP/IP", "Server", "localhost"), "klärwerk.local");
    // The stored value is not a number, so the given default is returned.
    EXPECT_EQ(ini.readInteger("TCP/IP", "Port", 28160), 28160);  // not a number
    EXPECT_EQ(ini.readString("TCP/IP", "TimeOut", "x"), "");     // present but empty
    // The empty value is returned as text but makes readInteger fall back to 20.
    EXPECT_EQ(ini.readInteger("TCP/IP", "TimeOut", 20), 20);
    EXPECT_EQ(ini.readString("Fehlt", "Server", "dflt"), "dflt");
}

TEST(IniFile, TypedReads) {
    IniFile ini = IniFile::fromText(
        "[S]\r\nb1=1\r\nb0=0\r\nbt=True\r\nbf=false\r\nbx=ja\r\ni=-42\r\nhex=0x8000000F\r\n"
        "dollar=$FFFF\r\nbig=2147483648\r\nd1=3,5\r\nd2=3.5\r\nd3=1,5e3\r\nd4=1.000,5\r\n");
    struct BoolCase {
        const char* key;
        bool def, value;
    };
    // "ja" is neither a number nor true or false, so readBool returns whichever default it is
    // given; a missing key does the same.
    for (auto c : {BoolCase{"b1", false, true}, BoolCase{"b0", true, false}, BoolCase{"bt", false, true},
                   BoolCase{"bf", true, false}, BoolCase{"bx", true, true}, BoolCase{"bx", false, false},
                   BoolCase{"none", true, true}})
        EXPECT_EQ(ini.readBool("S", c.key, c.def), c.value) << c.key;
    struct IntCase {
        const char* key;
        int value;
    };
    // 0x8000000F fits 32 bits and wraps to a negative int, and "$" also marks hex. 2147483648
    // overflows int and "3,5" is no integer, so both give the default 7.
    for (auto c : {IntCase{"i", -42}, IntCase{"hex", static_cast<int>(0x8000000FU)},
                   IntCase{"dollar", 0xFFFF}, IntCase{"big", 7}, IntCase{"d1", 7}})
        EXPECT_EQ(ini.readInteger("S", c.key, 7), c.value) << c.key;
    struct DoubleCase {
        const char* key;
        double value;
    };
    // Doubles accept a comma or a dot as decimal mark and an exponent, but a thousands separator
    // as in "1.000,5" makes the read fall back to -1.
    for (auto c : {DoubleCase{"d1", 3.5}, DoubleCase{"d2", 3.5}, DoubleCase{"d3", 1500},
                   DoubleCase{"d4", -1}})
        EXPECT_EQ(ini.readDouble("S", c.key, -1), c.value) << c.key;
}

TEST(IniFile, WritesKeepOrderCommentsAndUmlautKeys) {
    TempDir dir;
    dir.write("a.ini", "; Kopf\r\n[Programm]\r\nMaxName=30\r\n\r\n[Farben]\r\nBlock1=1\r\n");
    {
        IniFile ini(dir.file("a.ini"));
        EXPECT_TRUE(ini.writeInteger("programm", "Ändern_Timeout", 12));  // new key
        EXPECT_TRUE(ini.writeInteger("FARBEN", "block1", 2));             // existing key, its spelling kept
        EXPECT_TRUE(ini.writeBool("Neu", "Schalter", true));             // new section
        EXPECT_TRUE(ini.writeDouble("Neu", "Faktor", 1.25));
    }
    // A new key goes after its section's last key and before the blank line, a new section goes
    // after a blank line at the end, and doubles are written with a decimal comma. The key's
    // umlaut is a single byte on disk.
    EXPECT_EQ(dir.read("a.ini"),
              "; Kopf\r\n[Programm]\r\nMaxName=30\r\n\xC4ndern_Timeout=12\r\n\r\n[Farben]\r\nBlock1=2\r\n"
              "\r\n[Neu]\r\nSchalter=1\r\nFaktor=1,25\r\n");
    IniFile back(dir.file("a.ini"));
    EXPECT_EQ(back.readInteger("PROGRAMM", "ändern_timeout", 0), 12);
    EXPECT_EQ(back.readDouble("neu", "faktor", 0), 1.25);
    EXPECT_EQ(back.keys("Programm"), (std::vector<std::string>{"MaxName", "Ändern_Timeout"}));

    // Erasing the section also drops one blank separator line. text() returns the content decoded,
    // so the umlaut appears here as in source.
    EXPECT_TRUE(back.eraseKey("Programm", "MaxName"));
    EXPECT_TRUE(back.eraseSection("Farben"));
    EXPECT_EQ(IniFile(dir.file("a.ini")).text(),
              "; Kopf\r\n[Programm]\r\nÄndern_Timeout=12\r\n\r\n[Neu]\r\nSchalter=1\r\nFaktor=1,25\r\n");
    // Only the file itself is left behind: no temporary files.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(IniFile, TwoWritersOfOneFileKeepEachOthersValues) {
    TempDir dir;
    IniFile a(dir.file("o.ini"));
    IniFile b(dir.file("o.ini"));
    // Each write reaches the disk at once, so b, a separate object, sees a's value on its next
    // read.
    a.writeInteger("Formen", "Form1_v5_w", 800);
    b.writeString("Programm", "Tips", "Nein");
    EXPECT_EQ(b.readInteger("Formen", "Form1_v5_w", 0), 800);
    {
        // Inside the batch, a's write waits. At the end the batch re-reads the file another
        // program replaced and applies only the write made during the batch, so Tips=Ja survives
        // and the earlier Form1_v5_w=800, lost with the replaced file, does not return.
        IniFile::Batch batch(a);
        a.writeInteger("Formen", "Form1_v5_h", 600);
        dir.write("o.ini", "[Programm]\r\nTips=Ja\r\n");  // another program, meanwhile
    }
    EXPECT_EQ(dir.read("o.ini"), "[Programm]\r\nTips=Ja\r\n\r\n[Formen]\r\nForm1_v5_h=600\r\n");
    EXPECT_EQ(b.readString("Programm", "Tips", ""), "Ja");
}

TEST(IniFile, BatchWritesOnceAtTheEnd) {
    TempDir dir;
    IniFile ini(dir.file("b.ini"));
    // A missing file loads as Missing and is created only when the batch ends, with both keys
    // written at once.
    EXPECT_EQ(ini.loadStatus(), FileStatus::Missing);
    {
        IniFile::Batch batch(ini);
        ini.writeString("A", "x", "1");
        ini.writeString("A", "y", "2");
        EXPECT_FALSE(dir.exists("b.ini"));
    }
    EXPECT_EQ(dir.read("b.ini"), "[A]\r\nx=1\r\ny=2\r\n");
}

TEST(IniFile, AFileThatCannotBeReadIsNeverWritten) {
    TempDir dir;
    // A directory where the file should be: it exists but cannot be read as a file.
    std::filesystem::create_directory(dir.file("c.ini"));
    messageLog().reset();
    IniFile ini(dir.file("c.ini"));
    EXPECT_EQ(ini.loadStatus(), FileStatus::Unreadable);
    EXPECT_TRUE(ini.isProtected());
    // Writes return false and leave the directory untouched, yet the value is kept in memory, and
    // the reason is logged only for the first refused write.
    EXPECT_EQ(ini.readInteger("A", "x", 5), 5);
    EXPECT_FALSE(ini.writeInteger("A", "x", 6));
    EXPECT_FALSE(ini.writeInteger("A", "y", 7));
    EXPECT_EQ(ini.readInteger("A", "x", 5), 6);  // this run still sees its own value
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("c.ini")));
    ASSERT_EQ(messageLog().lines().size(), 1u);  // the reason, once
    EXPECT_NE(messageLog().lines()[0].find("wird nicht geschrieben"), std::string::npos);
    messageLog().reset();
}

TEST(IniFile, ReadsUtf8SavedByALinuxEditor) {
    // Plain LF line ends and UTF-8 text are accepted as well.
    IniFile ini = IniFile::fromText("[Programm]\nÄndern_Timeout=3\nSchriftart=Größe\n");
    EXPECT_EQ(ini.readInteger("programm", "ändern_timeout", 0), 3);
    EXPECT_EQ(ini.readString("Programm", "Schriftart", ""), "Größe");
}

}  // namespace
}  // namespace orv
