/*
 * Tests the spreadsheet and CSV export: the exact bytes of each XLS record builder, the text
 * length limit, how the XLS writer fails, how grid text is classified under German number format,
 * and what a spreadsheet program reads back from the XLS and XLSX files. It also checks CSV
 * encoding and quoting, and the atomic write shared by these writers and the server list. The
 * crash test installs a hook that runs between writing the new file and renaming it over the old
 * one. The hook records the target's contents and stops the write; it is removed before the same
 * writer runs again unhindered.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/prompter.h"
#include "support/temp_dir.h"
#include "export/grid_export.h"
#include "export/xls_writer.h"
#include "export/xlsx_writer.h"
#include "core/files.h"
#include "net/server_list.h"
#include "sheet_reader.h"

namespace orv::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Narrows each int to a byte, so tables can mix characters and numbers.
Bytes hex(std::initializer_list<int> b) {
    Bytes out;
    for (int x : b) out.push_back(static_cast<std::uint8_t>(x));
    return out;
}

// value() throws bad_optional_access if the record is refused, so use it only for text within the
// limit.
Bytes textRecordOf(const std::string& utf8, int row, int col) { return xlsTextRecord(row, col, utf8).value(); }

TEST(XlsRecords, BytesOfEveryRecord) {
    struct Case {
        const char* what;
        std::optional<Bytes> got;
        Bytes want;
    };
    const Case cases[] = {
        {"beginning of file", xlsBeginRecord(), hex({0x09, 0x08, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00})},
        {"code page 1252", xlsCodepageRecord(), hex({0x42, 0x00, 0x02, 0x00, 0xE4, 0x04})},
        {"text abc at row 1, column 2", xlsTextRecord(1, 2, "abc"),
         hex({0x04, 0x02, 0x0B, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 'a', 'b', 'c'})},
        {"number 12,5", xlsNumberRecord(0, 1, 12.5),
         hex({0x03, 0x02, 0x0E, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0x29, 0x40})},
        {"integer 15 (62)", xlsIntegerRecord(3, 0, 15),
         hex({0x7E, 0x02, 0x0A, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 62, 0, 0, 0})},
        {"integer -7", xlsIntegerRecord(0, 0, -7),
         hex({0x7E, 0x02, 0x0A, 0x00, 0, 0, 0, 0, 0, 0, 0xE6, 0xFF, 0xFF, 0xFF})},
        {"integer 536870911", xlsIntegerRecord(0, 0, 536870911),
         hex({0x7E, 0x02, 0x0A, 0x00, 0, 0, 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0x7F})},
        {"integer -536870912", xlsIntegerRecord(0, 0, -536870912),
         hex({0x7E, 0x02, 0x0A, 0x00, 0, 0, 0, 0, 0, 0, 0x02, 0x00, 0x00, 0x80})},
        {"536870912 is no integer cell", xlsIntegerRecord(0, 0, 536870912), {}},
        {"empty text", xlsTextRecord(0, 0, ""), hex({0x04, 0x02, 0x08, 0x00, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"Füllstand m³ in Windows-1252", xlsTextRecord(0, 0, "F\xC3\xBCllstand m\xC2\xB3"),
         hex({0x04, 0x02, 0x14, 0x00, 0, 0, 0, 0, 0, 0, 12, 0, 'F', 0xFC, 'l', 'l', 's', 't', 'a', 'n', 'd', ' ', 'm',
              0xB3})},
        {"end of file", xlsEndRecord(), hex({0x0A, 0x00, 0x00, 0x00})},
    };
    for (const Case& c : cases) {
        // An empty expected table marks a record the builder must refuse.
        if (c.want.empty())
            EXPECT_FALSE(c.got.has_value()) << c.what;
        else
            EXPECT_EQ(c.got, std::optional<Bytes>(c.want)) << c.what;
    }
}

TEST(XlsRecords, TextLimitIs65527Bytes) {
    // For 65527 bytes of text the record is 4 + 8 + 65527 = 65539 bytes long. One byte more is
    // refused.
    EXPECT_EQ(textRecordOf(std::string(65527, 'x'), 0, 0).size(), 4u + 8u + 65527u);
    EXPECT_FALSE(xlsTextRecord(0, 0, std::string(65528, 'x')).has_value());
    // The limit counts Windows-1252 bytes, not UTF-8 bytes: 65527 umlauts fit.
    std::string umlauts;
    // Each pair is two UTF-8 bytes but one Windows-1252 byte, so 131054 UTF-8 bytes still fit.
    for (int i = 0; i < 65527; ++i) umlauts += "\xC3\xA4";
    EXPECT_TRUE(xlsTextRecord(0, 0, umlauts).has_value());
}

// Once a text is refused the writer stays failed: later cells and end() return false. end() still
// writes the closing record, as the last four bytes show.
TEST(XlsWriter, RefusedTextFailsTheWriterButTheFileStillEnds) {
    TempDir dir;
    XlsWriter w;
    ASSERT_TRUE(w.begin(dir.file("a.xls")));
    EXPECT_TRUE(w.text(0, 0, "ok"));
    EXPECT_FALSE(w.text(1, 0, std::string(65528, 'x')));
    EXPECT_FALSE(w.number(2, 0, 1.0));
    EXPECT_FALSE(w.end());
    const std::string bytes = dir.read("a.xls");
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\x0A\x00\x00\x00", 4));
    EXPECT_FALSE(XlsWriter().begin(dir.file("missing/dir/a.xls")));
}

TEST(GridCells, ConvertedUnderTheGermanNumberFormat) {
    using K = GridCell::Kind;
    struct Case {
        const char* text;
        K kind;
        double value;
    };
    // A comma is the decimal mark, while a dot is neither a decimal mark nor a thousands mark, so
    // "12.5" and "1.000" stay text. Whole numbers from -536870912 to 536870911 are Integer, and
    // those outside are Number. Empty text is Empty, but blanks only are Text.
    const Case cases[] = {
        {"15", K::Integer, 15},        {" 365", K::Integer, 365},       {"-7", K::Integer, -7},
        {"15,5", K::Number, 15.5},     {"12.5", K::Text, 0},            {"abc", K::Text, 0},
        {"", K::Empty, 0},             {"536870912", K::Number, 536870912}, {"536870911", K::Integer, 536870911},
        {"-536870913", K::Number, -536870913}, {"10000 (Mit.)", K::Text, 0}, {"1.000", K::Text, 0},
        {"15,", K::Number, 15},        {",5", K::Number, 0.5},          {"-", K::Text, 0},
        {"1,5E3", K::Number, 1500},    {"nan", K::Text, 0},             {"  ", K::Text, 0},
    };
    for (const Case& c : cases) {
        const GridCell g = classifyGridCell(c.text);
        EXPECT_EQ(g.kind, c.kind) << '"' << c.text << '"';
        // Values are compared only for the numeric kinds.
        if (c.kind == K::Integer) {
            EXPECT_EQ(g.integer, static_cast<std::int64_t>(c.value)) << c.text;
        }
        if (c.kind == K::Number) {
            EXPECT_DOUBLE_EQ(g.number, c.value) << c.text;
        }
    }
}

const TextTable kGrid = {
    {"Name", "Wert", "Einheit"},
    {"15", "15,5", "12.5"},
    {" 365", "abc", ""},
    {"536870912", "10000 (Mit.)", "F\xC3\xBCllstand m\xC2\xB3"},
};

// The upper-case ".XLS" still selects the XLS writer. The message puts two spaces before the path.
TEST(GridSpreadsheet, XlsReadsBackAsASpreadsheetProgramSeesIt) {
    TempDir dir;
    ScriptedPrompter prompter;
    const std::string path = dir.file("TAB.XLS");
    ASSERT_TRUE(writeGridSpreadsheet(kGrid, path, &prompter));
    ASSERT_EQ(prompter.messages(), std::vector<std::string>{"Datei  > " + path + " < wurde geschrieben."});
    const Sheet s = readSheet(path, dir.path());
    ASSERT_TRUE(s.ok) << s.error;
    // A missing cell or a cell of the wrong kind gives -1 or "?", so a mismatch shows the value
    // that was found.
    auto num = [&](int r, int c) { return s.at(r, c) && s.at(r, c)->kind == "number" ? s.at(r, c)->number : -1; };
    auto text = [&](int r, int c) { return s.at(r, c) && s.at(r, c)->kind == "text" ? s.at(r, c)->text : "?"; };
    EXPECT_EQ(text(0, 1), "Wert");
    EXPECT_EQ(num(1, 0), 15);
    EXPECT_EQ(num(1, 1), 15.5);
    EXPECT_EQ(text(1, 2), "12.5");
    EXPECT_EQ(num(2, 0), 365);
    EXPECT_EQ(text(2, 1), "abc");
    // XLS keeps an empty text cell, while the XLSX file has no cell there, as the next test
    // checks.
    ASSERT_NE(s.at(2, 2), nullptr);
    EXPECT_EQ(text(2, 2), "") << "an empty text cell";
    EXPECT_EQ(num(3, 0), 536870912);
    EXPECT_EQ(text(3, 1), "10000 (Mit.)");
    EXPECT_EQ(text(3, 2), "F\xC3\xBCllstand m\xC2\xB3");
}

// No prompter is passed here. The heading row is bold and frozen below row 1, so the freeze is at
// "A2".
TEST(GridSpreadsheet, XlsxByExtensionWithBoldFrozenHeading) {
    TempDir dir;
    const std::string path = dir.file("tab.xlsx");
    ASSERT_TRUE(writeGridSpreadsheet(kGrid, path));
    const Sheet s = readSheet(path, dir.path());
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.at(1, 0)->kind, "number");
    EXPECT_EQ(s.at(1, 0)->number, 15);
    EXPECT_EQ(s.at(1, 1)->number, 15.5);
    EXPECT_EQ(s.at(1, 2)->text, "12.5");
    EXPECT_EQ(s.at(2, 0)->number, 365);
    EXPECT_EQ(s.at(2, 2), nullptr);
    EXPECT_EQ(s.at(3, 0)->number, 536870912);
    EXPECT_EQ(s.at(3, 2)->text, "F\xC3\xBCllstand m\xC2\xB3");
    EXPECT_EQ(s.bold, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}}));
    EXPECT_EQ(s.freeze, "A2");
}

TEST(GridSpreadsheet, FailureShowsTheMessage) {
    TempDir dir;
    ScriptedPrompter prompter;
    EXPECT_FALSE(writeGridSpreadsheet(kGrid, dir.file("nope/TAB.XLS"), &prompter));
    // A 70000-byte text exceeds the 65527-byte text limit. Together with the two missing folders,
    // this gives three identical messages.
    EXPECT_FALSE(writeGridSpreadsheet({{std::string(70000, 'x')}}, dir.file("TAB.XLS"), &prompter));
    EXPECT_FALSE(writeGridSpreadsheet(kGrid, dir.file("nope/TAB.xlsx"), &prompter));
    EXPECT_EQ(prompter.messages(), std::vector<std::string>(3, "Fehler beim Schreiben der MS-Excel Datei !"));
}

TEST(GridCsv, SemicolonsWindows1252CrLfAndQuoting) {
    TempDir dir;
    const TextTable t = {
        {"Name", "Wert"},
        {"a;b", "F\xC3\xBCllstand m\xC2\xB3"},
        {"sagt \"ja\"", "zwei\r\nZeilen"},
        {"", "12,5"},
    };
    ASSERT_TRUE(writeGridCsv(t, dir.file("t.csv")));
    // Fields containing ";", a quote or a line break are quoted, and inner quotes are doubled.
    // Rows end in CRLF, text is Windows-1252, and an empty field stays bare.
    EXPECT_EQ(dir.read("t.csv"),
              "Name;Wert\r\n\"a;b\";F\xFCllstand m\xB3\r\n\"sagt \"\"ja\"\"\";\"zwei\r\nZeilen\"\r\n;12,5\r\n");
    EXPECT_FALSE(writeGridCsv(t, dir.file("nope/t.csv")));
}


// A writer stopped between writing its new file and putting it in place, as a
// crash there would stop it: the old file is whole, the writer says it failed,
// and nothing of the new file is left beside it.
std::string seenAtStop;
// Returning false stops the write before the rename. The target's contents at that moment are
// recorded.
bool stopBeforeRename(const std::string& path) {
    seenAtStop = readWholeFile(path).bytes;
    return false;
}

TEST(CrashSafeWrites, AWriterStoppedBeforeTheRenameLeavesTheOldFile) {
    const TextTable grid{{"Datum", "Zulauf"}, {"1.3.2024", "12,5"}};
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> write;
        unsigned mode;  // of the new file; the old one is 0644
    };
    const Case cases[] = {
        {"grid.csv", [&](const std::string& p) { return writeGridCsv(grid, p); }, 0644},
        {"grid.xls", [&](const std::string& p) { return writeGridSpreadsheet(grid, p, nullptr); }, 0644},
        {"grid.xlsx", [&](const std::string& p) { return writeGridSpreadsheet(grid, p, nullptr); }, 0644},
        {"SERVERS.BDV", [](const std::string& p) {
             ServerList list;
             list.setRow(0, {"Klärwerk", "extern", "", "10.0.0.5", "28160", "ADMIN", "geheim", ""});
             return list.save(p);
         },
         0600},  // it holds a password
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write(c.name, "alter Inhalt");
        ::chmod(dir.file(c.name).c_str(), 0644);
        seenAtStop.clear();
        setAtomicWriteHookForTests(stopBeforeRename);
        const bool ok = c.write(dir.file(c.name));
        // The hook is removed right away, so the unstopped write below runs without it.
        setAtomicWriteHookForTests(nullptr);
        EXPECT_FALSE(ok);
        EXPECT_EQ(seenAtStop, "alter Inhalt");  // the new file was complete, the old still in place
        EXPECT_EQ(dir.read(c.name), "alter Inhalt");
        // Exactly one entry means no temporary file was left beside the target.
        int entries = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.root())) ++entries;
        EXPECT_EQ(entries, 1);
        // Unstopped, the same writer replaces the file.
        EXPECT_TRUE(c.write(dir.file(c.name)));
        EXPECT_NE(dir.read(c.name), "alter Inhalt");
        struct stat st {};
        ASSERT_EQ(::stat(dir.file(c.name).c_str(), &st), 0);
        // The mask keeps only the permission bits and drops the file type.
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
}

}  // namespace
}  // namespace orv::testing
