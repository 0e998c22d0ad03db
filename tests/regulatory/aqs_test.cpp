// AQS files: the old 648-byte table record, the TAB table, the 1792-byte entry
// records and the parameter list; orventix-cli aqs against a real server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/bytes.h"
#include "core/dates.h"
#include "core/ini.h"
#include "core/numtext.h"
#include "core/recording_canvas.h"
#include "core/text.h"
#include "regulatory/aqs.h"
#include "regulatory/aqs_print.h"
#include "regulatory/aqs_store.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// A Pascal short string of capacity n at p (length byte + characters).
void putShort(std::vector<std::uint8_t>& b, std::size_t at, const std::string& s) {
    // The length byte goes at `at` and the characters follow from `at + 1`. Nothing past the
    // characters is written, so the rest of the field keeps the zeros the buffer was made with.
    b[at] = static_cast<std::uint8_t>(s.size());
    std::memcpy(b.data() + at + 1, s.data(), s.size());
}

// Builds a 648-byte old table record: date strings at bytes 0 and 55, then one 8-byte double per
// slot from byte 72. Slots not listed stay zero.
std::vector<std::uint8_t> oldRecord(const std::vector<std::pair<int, double>>& slots) {
    std::vector<std::uint8_t> b(648, 0);
    putShort(b, 0, "12.03.2012");
    // Each date field takes 11 bytes (length byte plus 10 characters), so 11 * 5 = 55 is the sixth
    // date, which the tests read back as `dates[5]`.
    putShort(b, 11 * 5, "01.12.2012");
    // Slots are counted from 1. Slot 1 lands at byte 72 and slot 72 at 72 + 8 * 71 = 640, filling
    // bytes 640..647.
    for (auto [s, v] : slots) storeF64(b.data() + 72 + 8 * (s - 1), v);
    return b;
}

// Values up to 0.01, negatives included, show as empty text. Anything above shows with a decimal
// comma and one decimal place.
TEST(AqsOld, ValuesShowRoundedAndEmptyUpToOneHundredth) {
    const struct { double v; const char* shown; } cases[] = {
        {0.0, ""}, {0.01, ""}, {-3, ""}, {0.02, "0,0"}, {0.03, "0,0"}, {7.25, "7,3"}, {123.45, "123,5"}, {1234.5, "1235,0"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatAqsValue(c.v), c.shown) << c.v;
    // 12345 shows as text that parses back to 12350, so the shown text is rounded as well as the
    // decimal place being fixed.
    EXPECT_EQ(parseNumber(formatAqsValue(12345)), 12350.0);  // four significant digits
}

// Each column holds 2 * parameters rows, so with 6 parameters slot = (column - 1) * 12 + row. For
// example, row 1 of column 2 is slot 13.
TEST(AqsOld, SlotsOfSixParametersEndAtTheRecordsEnd) {
    // Row 1 of column 1 is slot 1, row 12 of column 6 is slot 72 (the last 8 bytes).
    const auto t = decodeAqsOld(oldRecord({{1, 25}, {2, 24.5}, {13, 0.02}, {72, 3.5}}), 6);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->dates[0], "12.03.2012");
    EXPECT_EQ(t->dates[5], "01.12.2012");
    EXPECT_EQ(t->cell(1, 1), "25,0");
    EXPECT_EQ(t->cell(2, 1), "24,5");
    EXPECT_EQ(t->cell(1, 2), "0,0");
    EXPECT_EQ(t->cell(12, 6), "3,5");
    EXPECT_EQ(aqsOldSlot(6, 12, 6), 72);
    // A buffer one byte short of 648 decodes to no table at all.
    EXPECT_FALSE(decodeAqsOld(std::vector<std::uint8_t>(647, 0), 6));
}

// Encoding writes back the original double for every cell whose text was not changed. Only edited
// cells are parsed again.
TEST(AqsOld, SavingKeepsUnchangedValuesAndNamesText) {
    auto t = *decodeAqsOld(oldRecord({{1, 0.03}, {2, 12345}, {3, 8}}), 6);
    t.cell(3, 1) = "9,5";     // edited
    t.cell(4, 1) = "trüb";    // no number: stored as 0, named
    const std::vector<std::string> names{"BSB", "CSB"};
    // The names label cells that hold no number. The expected text reads row 4 as "LM" of the
    // second name, CSB.
    const AqsOldEncoding enc = encodeAqsOld(t, names);
    ASSERT_TRUE(enc.error.empty());
    ASSERT_EQ(enc.bytes.size(), 648u);
    // Slot 1 was 0.03 and shows "0,0". Re-parsing the shown text would have stored 0.
    EXPECT_EQ(loadF64(enc.bytes.data() + 72), 0.03);        // shown "0,0", not turned into 0
    EXPECT_EQ(loadF64(enc.bytes.data() + 72 + 8), 12345.0);  // not 12350
    EXPECT_EQ(loadF64(enc.bytes.data() + 72 + 16), 9.5);
    // Slot 4 held "trüb", which is not a number, so it is stored as 0 and listed in `notNumbers`.
    EXPECT_EQ(loadF64(enc.bytes.data() + 72 + 24), 0.0);
    ASSERT_EQ(enc.notNumbers.size(), 1u);
    EXPECT_EQ(enc.notNumbers[0], "12.03.2012, LM CSB: trüb");
    // The date fields survive encoding: the sixth date is read back from byte 55 with capacity 10.
    EXPECT_EQ(decodeShortString(enc.bytes.data() + 55, 10), "01.12.2012");
}

// With 7 parameters a column has 14 rows, so rows no longer map onto the 72 slots of a 648-byte
// record.
TEST(AqsOld, SevenParametersLoadPartlyAndCannotBeSaved) {
    const auto t = decodeAqsOld(oldRecord({{72, 4}}), 7);
    ASSERT_TRUE(t);
    // Column 6 starts at slot 5*14+1 = 71: rows 1 and 2 fit, row 3 on does not.
    EXPECT_EQ(t->cell(2, 6), "4,0");
    // Row 3 of column 6 would be slot 73, past the last slot, so it loads empty.
    EXPECT_EQ(t->cell(3, 6), "");
    // A table that does not fit the record is refused as a whole: the error text is set and no
    // bytes are returned.
    const AqsOldEncoding enc = encodeAqsOld(*t, {});
    EXPECT_EQ(enc.error, "Kann AQS-Datei nicht speichern !");
    EXPECT_TRUE(enc.bytes.empty());
}

// In the grid, the parameter names appear in column 0 on every second row, starting at index 1.
// `aqsOldFromGrid` reads back as many parameters as it finds names there.
TEST(AqsOld, TextTableWithNGesInRowThirteenHasEightParameters) {
    AqsOldTable six(6);
    six.cell(1, 1) = "Text erlaubt";
    std::vector<std::string> names;
    for (int i = 1; i <= 8; ++i) names.push_back(aqsDefaultParameterName(i));
    TextTable grid = aqsOldGrid(six, names);
    // Six parameters give 14 rows: one header row, 12 value rows and the "Bemerkungen" row at
    // index 13.
    EXPECT_EQ(grid.size(), 14u);
    EXPECT_EQ(grid[13][0], "Bemerkungen");
    grid.resize(18, std::vector<std::string>(8));
    // Putting a name at index 13, and another at 15 in a grid grown to 18 rows, makes room for
    // parameters 7 and 8. The remarks row is no longer the last row.
    grid[13][0] = "N-Ges";
    grid[15][0] = "TIN";
    std::vector<std::string> read;
    const AqsOldTable eight = aqsOldFromGrid(grid, 6, &read);
    EXPECT_EQ(eight.parameters, 8);
    EXPECT_EQ(read.back(), "TIN");
    // Text cells survive the trip through the grid unchanged.
    EXPECT_EQ(eight.cell(1, 1), "Text erlaubt");
    EXPECT_EQ(aqsOldFromGrid(aqsOldGrid(six, names), 6).parameters, 6);
    // The parameter count is clamped into the range 1..20, so 0 becomes 1 and 25 becomes 20.
    EXPECT_EQ(clampAqsParameterCount(0), 1);
    EXPECT_EQ(clampAqsParameterCount(25), 20);
}

// With no [AQS] section there are 6 default names, BSB to P-Ges. Names past those defaults that
// are not set read as "---". `nPar` is clamped as above.
TEST(AqsOld, SettingsSectionIsWrittenBack) {
    const struct { const char* text; bool textFile; std::size_t n; const char* first; const char* last; } cases[] = {
        {"", false, 6, "BSB", "P-Ges"},
        {"[AQS]\nTextdatei=1\nnPar=9\nPar_1=CSB\n", true, 9, "CSB", "---"},
        {"[AQS]\nnPar=40\n", false, 20, "BSB", "---"},
        {"[AQS]\nnPar=0\n", false, 1, "BSB", "BSB"},
    };
    // After reading, the INI holds the clamped `nPar` and a `Par_n` for the last name. So reading
    // also writes the settings back into the section.
    for (const auto& c : cases) {
        IniFile ini = IniFile::fromText(c.text);
        const AqsOldSettings s = readAqsOldSettings(ini);
        EXPECT_EQ(s.textFile, c.textFile) << c.text;
        ASSERT_EQ(s.names.size(), c.n) << c.text;
        EXPECT_EQ(s.names.front(), c.first);
        EXPECT_EQ(s.names.back(), c.last);
        EXPECT_EQ(ini.readInteger("AQS", "nPar", -1), static_cast<int>(c.n));
        EXPECT_EQ(ini.readString("AQS", "Par_" + std::to_string(c.n), ""), c.last);
    }
}

// One entry record as another program would write it, field by field.
std::vector<std::uint8_t> handMadeEntry(int number, double date) {
    std::vector<std::uint8_t> b(1792, 0);
    ByteWriter w;
    // Header: int32 entry number, 4 zero bytes, then the date as a double, 16 bytes in all.
    w.i32(number);
    w.zeros(4);
    w.f64(date);
    std::memcpy(b.data(), w.data().data(), w.size());
    auto row = [&](std::size_t k, int index, const char* name, const char* unit, const char* em, const char* lm,
                   const char* zem, const char* zlm) {
        // Row k starts at 16 + 84k. Fifteen rows end exactly at 16 + 84 * 15 = 1276, where the
        // remarks begin.
        const std::size_t at = 16 + 84 * k;
        ByteWriter i;
        i.i32(index);
        std::memcpy(b.data() + at, i.data().data(), 4);
        // Field offsets within a row: name at +4, unit at +35, EM value at +44, LM value at +55,
        // and the two qualifiers at +66 and +72. Field widths follow from the gaps, for example 35
        // - 4 - 1 = 30 name characters.
        putShort(b, at + 4, name);
        putShort(b, at + 35, unit);
        putShort(b, at + 44, em);
        putShort(b, at + 55, lm);
        putShort(b, at + 66, zem);
        putShort(b, at + 72, zlm);
    };
    row(0, 11, "CSB", "mg/l", "31", "28", "", "");
    // The LM qualifier is stored as the short form "nicht". Decoding expands it to "nicht
    // nachweisbar".
    row(1, 14, "NH4-N", "mg/l", "0,5", "", "", "nicht");
    putShort(b, 1276, "Probe nach Starkregen");
    // 1276 + 51 * 2 is the third remark line. The second stays empty, and `remarkLines()` leaves
    // it out.
    putShort(b, 1276 + 51 * 2, "Labor: Kl. Muster");
    return b;
}

// Two records of 1792 bytes each, concatenated, make a two-entry file.
TEST(AqsNew, HandMadeRecordsReadAndWriteBack) {
    std::vector<std::uint8_t> file = handMadeEntry(0, encodeDate(2024, 3, 5));
    const auto second = handMadeEntry(1, encodeDate(2024, 9, 17));
    file.insert(file.end(), second.begin(), second.end());
    const AqsEntries read = decodeAqsEntries(file);
    EXPECT_FALSE(read.truncated);
    ASSERT_EQ(read.entries.size(), 2u);
    const AqsEntry& e = read.entries[1];
    EXPECT_EQ(e.number, 1);
    EXPECT_EQ(formatDate(e.date), "17.09.2024");
    ASSERT_EQ(e.rows.size(), 2u);  // rows the editor never wrote are not rows
    EXPECT_EQ(e.rows[0].index, 11);
    EXPECT_EQ(e.rows[0].lmValue, "28");
    EXPECT_EQ(e.rows[1].lmQualifier, "nicht nachweisbar");
    EXPECT_EQ(e.remarkLines(), (std::vector<std::string>{"Probe nach Starkregen", "Labor: Kl. Muster"}));
    // Re-encoding the decoded entries reproduces every byte, including the zero padding and the
    // short qualifier form.
    EXPECT_EQ(encodeAqsEntries(read.entries), file);  // byte for byte

    // A partial record at the end is no entry.
    file.resize(file.size() + 100);
    const AqsEntries cut = decodeAqsEntries(file);
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.entries.size(), 2u);
}

// Each text field is cut to its width when stored. The name keeps 30 characters, the unit 8 and
// the EM value 10 (so "123456789012" becomes "1234567890").
TEST(AqsNew, FieldsAreCutToTheirWidths) {
    AqsEntry e;
    e.date = encodeDate(2025, 1, 2);
    e.rows.push_back({3, "Abfiltrierbare Stoffe (Trockenmasse) gesamt", "mg/l je Liter", "123456789012", "1,5",
                      "nicht nachweisbar", "<"});
    const AqsEntry back = decodeAqsEntries(encodeAqsEntries({e})).entries.at(0);
    EXPECT_EQ(back.rows[0].emValue, "1234567890");
    EXPECT_EQ(back.rows[0].name, "Abfiltrierbare Stoffe (Trocken");
    EXPECT_EQ(back.rows[0].unit, "mg/l je ");
    // "nicht nachweisbar" is stored as "nicht" and comes back in its long form. Other qualifiers
    // such as "<" are kept as they are.
    EXPECT_EQ(back.rows[0].emQualifier, "nicht nachweisbar");
    EXPECT_EQ(back.rows[0].lmQualifier, "<");
    EXPECT_EQ(storedQualifier("nicht nachweisbar"), "nicht");
    // Nine entries at most.
    EXPECT_EQ(encodeAqsEntries(std::vector<AqsEntry>(10, e)).size(), 9u * 1792u);
}

// Each remark line is cut to 50 characters and only the first 10 lines are kept.
TEST(AqsNew, ElevenRemarkLinesKeepTen) {
    AqsEntry e;
    std::vector<std::string> lines;
    for (int i = 1; i <= 11; ++i) lines.push_back("Zeile " + std::to_string(i));
    lines[0] = std::string(60, 'x');
    // The false result reports the eleventh line that was dropped.
    EXPECT_FALSE(storeAqsRemarks(e, lines));
    EXPECT_EQ(e.remarks[0], std::string(50, 'x'));
    EXPECT_EQ(e.remarks[9], "Zeile 10");
    lines.resize(10);
    // Ten lines return true even though the first is still 60 characters long. The result reflects
    // only the line count, not the width cut.
    EXPECT_TRUE(storeAqsRemarks(e, lines));
}

// Lines are "index;unit;name" and may end in CRLF or LF.
TEST(AqsNew, ParameterListKeepsFifteenLines) {
    std::string text = "11;mg/l;CSB\r\nx;µS/cm;Leitfähigkeit\n14;mg/l je Liter;" + std::string(40, 'N') + "\n";
    for (int i = 0; i < 14; ++i) text += "1;mg/l;P" + std::to_string(i) + "\n";
    // The text has 17 parameter lines. Fifteen are kept and the two beyond them are counted in
    // `ignoredLines`.
    const AqsParameterList list = parseAqsParameterList(text);
    ASSERT_EQ(list.parameters.size(), 15u);
    EXPECT_EQ(list.ignoredLines, 2);
    EXPECT_EQ(list.parameters[0].name, "CSB");
    // A non-numeric index such as "x" becomes 0, but the line is still kept as a parameter.
    EXPECT_EQ(list.parameters[1].index, 0);
    EXPECT_EQ(list.parameters[1].unit, "µS/cm");
    // The unit is cut to 8 characters and the name to 30, the same widths as the entry record.
    EXPECT_EQ(list.parameters[2].unit, "mg/l je ");
    EXPECT_EQ(list.parameters[2].name, std::string(30, 'N'));
    EXPECT_EQ(parseAqsParameterList(defaultAqsParameterList()).parameters.size(), 9u);
}

TEST(AqsNew, EntryListEditingStates) {
    const std::vector<AqsParameter> params{{11, "mg/l", "CSB"}, {14, "mg/l", "NH4-N"}};
    AqsEntryList list;
    // With no entries there is nothing to edit: `startEditing` fails and `storeRemarks` returns a
    // message instead of storing.
    EXPECT_FALSE(list.startEditing());                     // "Werte ändern" needs an entry
    EXPECT_EQ(list.storeRemarks({"x"}), "Erst Eintrag anlegen !");
    // `newEntry` returns an empty string on success and leaves the list in editing mode, marked as
    // changed. Saving waits until the entry is committed.
    EXPECT_EQ(list.newEntry(encodeDate(2024, 2, 1), params), "");
    EXPECT_TRUE(list.editing());
    EXPECT_TRUE(list.changed());
    EXPECT_FALSE(list.canSave());                          // "Alles speichern" waits for "Eintrag sichern"
    // `commitEntry` cuts the EM value to its 10-character width like the encoder does, but keeps
    // the long qualifier text in memory.
    list.commitEntry({{11, "CSB", "mg/l", "123456789012", "28", "", "nicht nachweisbar"}, {14, "NH4-N", "mg/l", "", "", "", ""}},
                     encodeDate(2024, 2, 1));
    EXPECT_FALSE(list.editing());
    EXPECT_EQ(list.entries()[0].rows[0].emValue, "1234567890");
    EXPECT_EQ(list.entries()[0].rows[0].lmQualifier, "nicht nachweisbar");
    // Entries 2 to 9 are added one at a time. Each is committed before the next `newEntry`, and
    // `select` is refused while one is open.
    for (int i = 2; i <= 9; ++i) {
        ASSERT_EQ(list.newEntry(encodeDate(2024, i, 1), params), "");
        EXPECT_FALSE(list.select(0));                      // tabs are locked while editing
        list.commitEntry(list.entries().back().rows, encodeDate(2024, i, 1));
    }
    // A tenth `newEntry` is refused with the message, and the count stays at 9.
    EXPECT_EQ(list.newEntry(encodeDate(2024, 10, 1), params), "Höchstens 9 Einträge pro Jahr !");
    EXPECT_EQ(list.entries().size(), 9u);
    ASSERT_TRUE(list.select(1));
    // Eleven lines return the message, yet the first 10 are still stored.
    EXPECT_EQ(list.storeRemarks(std::vector<std::string>(11, "Zeile")),
              "Es werden maximal 10 Zeilen à 50 Zeichen gespeichert !");
    EXPECT_EQ(list.entries()[1].remarkLines().size(), 10u);
    // Removing index 0 shifts the later entries down. The selection is then at index 7, the last
    // of the eight.
    list.remove(0);
    EXPECT_EQ(list.entries().size(), 8u);
    EXPECT_EQ(formatDate(list.entries()[0].date), "01.02.2024");  // the later ones moved down
    EXPECT_EQ(list.selected(), 7);
}

// A year whose load state is `FetchFailed` is refused before anything is written. The message
// names the file, and no local file appears.
TEST(AqsStore, AYearThatDidNotLoadIsNeverSaved) {
    const testing::TempDir tmp;
    ModelEnv env;  // no server: nothing may be sent, nothing written
    env.programDir = tmp.path();
    const AqsStored r = storeAqsFile(env, "@_ANL1", "AQS_2031.BDS", AqsLoadState::FetchFailed, {1, 2, 3});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "AQS-Datei AQS_2031.BDS wurde nicht geladen und wird nicht überschrieben !");
    EXPECT_FALSE(fs::exists(env.path("AQS_2031.BDS")));
}

// When the list file is missing, the default list with 9 parameters is written into the directory
// and read. The returned message is empty.
TEST(AqsStore, ParameterListIsShippedWhenMissing) {
    const testing::TempDir tmp;
    const fs::path& dir = tmp.root();
    const AqsParameterFile first = readAqsParameterFile(dir.string());
    EXPECT_EQ(first.message, "");
    EXPECT_EQ(first.list.parameters.size(), 9u);
    EXPECT_TRUE(fs::exists(dir / "Parameterliste_AQS.txt"));
    // The user's own list is read, never replaced.
    std::ofstream(dir / "Parameterliste_AQS.txt", std::ios::binary) << "11;mg/l;CSB\r\n14;mg/l;NH4-N\r\n";
    // An existing file is read as it is: the two CRLF lines give 2 parameters, not the defaults.
    EXPECT_EQ(readAqsParameterFile(dir.string()).list.parameters.size(), 2u);
    // Unreadable (a directory in its place): the message, no list.
    fs::remove(dir / "Parameterliste_AQS.txt");
    // A directory under the file's name cannot be read as the list. The result is the message and
    // an empty list; no defaults are used.
    fs::create_directories(dir / "Parameterliste_AQS.txt");
    const AqsParameterFile broken = readAqsParameterFile(dir.string());
    EXPECT_EQ(broken.message, "Parameterliste_AQS.txt fehlt oder ist nicht lesbar !");
    EXPECT_TRUE(broken.list.parameters.empty());
    fs::remove_all(dir);
}

// ---- the printout ---------------------------------------------------------------

constexpr SizeF kA4Portrait{1900, 2770};

// Seven entry columns fit on a page, so nine entries need two pages. The ninth entry has no
// remarks.
TEST(AqsPrint, NewFormatNineEntriesOnTwoPages) {
    const std::vector<AqsParameter> params{{11, "mg/l", "CSB"}, {14, "mg/l", "NH4-N"}};
    std::vector<AqsEntry> entries;
    for (int e = 0; e < 9; ++e) {
        AqsEntry en = decodeAqsEntries(handMadeEntry(e, encodeDate(2024, 1 + e, 10))).entries.at(0);
        if (e == 8) en.remarks = {};
        entries.push_back(en);
    }
    // `RecordingCanvas` records each draw call, so text, position, font and alignment can be
    // checked per page.
    RecordingCanvas c(kA4Portrait);
    EXPECT_EQ(drawAqsNew(c, 2024, aqsPlantLine("KA Musterstadt", "----", "Kassel"), entries, params), 2);
    ASSERT_EQ(c.pageCount(), 2u);
    const CanvasOp* title = c.findText("AQS-Werte für 2024");
    ASSERT_TRUE(title);
    // Top of the cell at 150, 0.1 mm below the printable area's top edge.
    EXPECT_EQ(title->x, 600);
    // The y coordinates are negative here, so positions further down the page have smaller y.
    EXPECT_EQ(title->y, -(150 + 50));
    EXPECT_TRUE(title->font.underline);
    EXPECT_EQ(title->font.weight, kWeightBold);
    EXPECT_TRUE(c.findText("KA Musterstadt / Landkreis Kassel"));
    // Page 1: seven entry columns; LM bold, EM plain, values right-aligned to 600 + 200 (e-1).
    const CanvasOp* lm = c.findText("LM");
    const CanvasOp* em = c.findText("EM");
    ASSERT_TRUE(lm && em);
    EXPECT_EQ(lm->font.weight, kWeightBold);
    EXPECT_EQ(em->font.weight, kWeightNormal);
    EXPECT_EQ(lm->x, 330);
    const CanvasOp* seventh = c.findText("10.07.2024");
    ASSERT_TRUE(seventh);
    // Entry dates start at x = 500 and step by 200 per column, so the seventh is at 500 + 6 * 200
    // = 1700.
    EXPECT_EQ(seventh->x, 500 + 6 * 200);
    EXPECT_FALSE(c.findText("10.08.2024", 0));
    int csbValues = 0;
    // The CSB LM value "28" appears once per entry column on page 0, each drawn right-aligned.
    for (const CanvasOp* t : c.texts(0))
        if (t->text == "28") {
            EXPECT_EQ(t->align, Align::BottomRight);
            ++csbValues;
        }
    EXPECT_EQ(csbValues, 7);
    // "nicht nachweisbar" does not fit an entry column: short, explained on the last table page.
    EXPECT_TRUE(c.findText("n.n.", 0));
    EXPECT_TRUE(c.findText("(n.n. = nicht nachweisbar)", 1));
    // Page 2: the eighth and ninth entry from the first column on, then the remarks of all.
    const CanvasOp* eighth = c.findText("10.08.2024", 1);
    ASSERT_TRUE(eighth);
    EXPECT_EQ(eighth->x, 500);
    EXPECT_TRUE(c.findText("(EM=Eigenmessung, LM=Labormessung nach DIN)", 1));
    const auto texts = c.textStrings(1);
    // Searching backwards finds the last "10.09.2024" on page 2. That is the ninth entry's remark
    // heading, after the table.
    const auto last = std::find(texts.rbegin(), texts.rend(), "10.09.2024");
    ASSERT_NE(last, texts.rend());
    // `last` must not be `rbegin()`, so that `last - 1`, the text drawn right after it, exists.
    ASSERT_NE(last, texts.rbegin());
    // The ninth entry's remarks were cleared, so its heading is followed by "Keine Bemerkung".
    EXPECT_EQ(*(last - 1), "Keine Bemerkung");
}

TEST(AqsPrint, OldFormatLabelsAndRemarkColumns) {
    // Slot 2 holds 24.5, which is row 2 of column 1, the LM row of the first parameter.
    auto t = *decodeAqsOld(oldRecord({{1, 25}, {2, 24.5}}), 6);
    std::vector<std::string> names;
    for (int i = 1; i <= 6; ++i) names.push_back(aqsDefaultParameterName(i));
    RecordingCanvas c(kA4Portrait);
    // With a sub-plant name and no district, the plant line joins the two with " -- Teilanlage ".
    // The remarks argument pairs each column's date with its lines.
    EXPECT_EQ(drawAqsOld(c, 2012, aqsPlantLine("KA Musterstadt", "Ost", ""), t, names,
                         {{"12.03.2012", {"Zulauf trüb"}}, {"01.12.2012", {}}, {"Datum ?", {"nachgereicht"}}}),
              1);
    EXPECT_TRUE(c.findText("KA Musterstadt -- Teilanlage Ost"));
    const CanvasOp* em = c.findText("EM");
    const CanvasOp* lm = c.findText("LM");
    ASSERT_TRUE(em && lm);
    // In the old format EM labels are italic and LM labels are not.
    EXPECT_TRUE(em->font.italic);
    EXPECT_FALSE(lm->font.italic);
    const CanvasOp* v = c.findText("24,5");
    ASSERT_TRUE(v);
    // The value sits right-aligned at x = 400 on the same baseline as its LM label.
    EXPECT_EQ(v->x, 400);
    EXPECT_EQ(v->align, Align::BottomRight);
    EXPECT_EQ(v->y, lm->y);
    // Remarks: left, right, then left again below the longer of the two.
    const CanvasOp* a = c.findText("12.03.2012", 0);
    const CanvasOp* heading = c.findText("Bemerkungen :");
    ASSERT_TRUE(a && heading);
    const auto items = c.texts(0);
    const CanvasOp* firstItem = nullptr;
    const CanvasOp* secondItem = nullptr;
    const CanvasOp* thirdItem = nullptr;
    for (const CanvasOp* op : items) {
        // Only texts below the "Bemerkungen :" heading (smaller y) count, so the dates in the
        // table header are skipped.
        if (op->y >= heading->y) continue;
        if (op->text == "12.03.2012") firstItem = op;
        if (op->text == "01.12.2012") secondItem = op;
        if (op->text == "Datum ?") thirdItem = op;
    }
    ASSERT_TRUE(firstItem && secondItem && thirdItem);
    EXPECT_EQ(firstItem->x, 100);
    // The second remark goes in the right column at x = 1000, on the same line as the first.
    EXPECT_EQ(secondItem->x, 1000);
    EXPECT_EQ(secondItem->y, firstItem->y);
    EXPECT_EQ(thirdItem->x, 100);
    EXPECT_EQ(thirdItem->y, firstItem->y - 4 * 40);  // title + one line, then 2h
    // The item for "01.12.2012" has no lines, so "Keine Bemerkung" is printed for it.
    EXPECT_TRUE(c.findText("Keine Bemerkung"));
    EXPECT_TRUE(c.findText("Zulauf trüb")->font.italic);
}

// ---- orventix-cli aqs against a real server ---------------------------------

class AqsCli : public ::testing::Test {
protected:
    void SetUp() override {
        // The working directory sits next to the server's data directory and is named after the
        // server port. Servers on different ports get separate directories.
        dir = fs::path(server.dataDir()).parent_path() / ("aqs-cli-" + std::to_string(server.port()));
        // "seed" holds files handed to the server, and "prog" is the client's program directory.
        fs::create_directories(dir / "seed");
        fs::create_directories(dir / "prog");
    }
    void TearDown() override { fs::remove_all(dir); }
    // A file on the server for plant 1, as the administrator stores it.
    void seed(const std::string& name, const std::string& bytes) {
        // The file is written locally first, then the server program's `datei` command stores it
        // for plant 1 in the server's data directory.
        const fs::path p = dir / "seed" / name;
        std::ofstream(p, std::ios::binary) << bytes;
        // `ORV_BIN_DIR` points at the built programs. Without it the current directory is used.
        const char* bin = std::getenv("ORV_BIN_DIR");
        const testing::CliRun r = testing::runProgram(std::string(bin ? bin : ".") + "/orventix-server",
                                                      {"datei", server.dataDir(), "1", p.string()}, dir.string());
        ASSERT_EQ(r.status, 0) << r.err << r.out;
    }
    // Every client run uses the "prog" directory, so the files it writes can be checked there.
    testing::CliRun cli(std::vector<std::string> args) {
        return testing::runCliOn(server, (dir / "prog").string(), std::move(args));
    }
    testing::TestServer server;
    fs::path dir;
};

// Copies the raw bytes into a `std::string` so they can be written with a stream `<<`.
std::string str(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

TEST_F(AqsCli, NewEntriesAsJsonAndTable) {
    std::vector<std::uint8_t> file = handMadeEntry(0, encodeDate(2024, 3, 5));
    seed("AQS_2024.BDS", str(file));
    const std::string csv = (dir / "aqs.csv").string();
    // `--json` prints the year as JSON on stdout. `--csv` also writes a table to the given file.
    const auto r = cli({"--json", "aqs", "2024", "--csv", csv});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(r.out,
              "{\"anlage\": 1, \"jahr\": 2024, \"format\": \"neu\", \"datei\": \"AQS_2024.BDS\", \"vorhanden\": true, "
              "\"eintraege\": [{\"nummer\": 0, \"datum\": \"05.03.2024\", \"werte\": ["
              "{\"index\": 11, \"name\": \"CSB\", \"einheit\": \"mg/l\", \"zusatz_lm\": \"\", \"lm\": \"28\", "
              "\"zusatz_em\": \"\", \"em\": \"31\"}, "
              "{\"index\": 14, \"name\": \"NH4-N\", \"einheit\": \"mg/l\", \"zusatz_lm\": \"nicht nachweisbar\", "
              "\"lm\": \"\", \"zusatz_em\": \"\", \"em\": \"0,5\"}], "
              "\"bemerkungen\": [\"Probe nach Starkregen\", \"Labor: Kl. Muster\"]}]}\n");
    std::ifstream in(csv);
    std::string head, first;
    std::getline(in, head);
    std::getline(in, first);
    // The first CSV line is the header, and the second holds the first entry with its date.
    EXPECT_NE(head.find("Zusatz LM"), std::string::npos) << head;
    EXPECT_NE(first.find("05.03.2024"), std::string::npos) << first;

    // A year the server has no file of: empty, with the message.
    const auto none = cli({"--json", "aqs", "2025"});
    ASSERT_EQ(none.status, 0) << none.err;
    EXPECT_NE(none.out.find("\"vorhanden\": false, \"eintraege\": []"), std::string::npos) << none.out;
    // A missing year is not an error: exit status 0, an empty entry list, and the message on
    // stderr.
    EXPECT_NE(none.err.find("AQS-Datei AQS_2025.BDS von 2025 noch nicht vorhanden !"), std::string::npos) << none.err;
}

TEST_F(AqsCli, OldTableWithRemarks) {
    // In the old format, slot 2 holds 0.01, which shows empty. Slot 12 holds 1.25, which is the LM
    // row of P-Ges in column 1 and shows as "1,3".
    seed("AQS32_2012.BDV", str(oldRecord({{1, 25}, {2, 0.01}, {12, 1.25}})));
    // The "_6" in this file name matches the `"spalte": 6` entry in the JSON, which carries the
    // sixth column's date. The blank lines are dropped.
    seed("AQS2012_6.TXT", "Probenahme verschoben\r\n\r\n");
    const auto r = cli({"--json", "aqs", "2012"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("\"format\": \"alt\", \"datei\": \"AQS32_2012.BDV\", \"vorhanden\": true, \"daten\": "
                         "[\"12.03.2012\", \"\", \"\", \"\", \"\", \"01.12.2012\"]"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("{\"name\": \"BSB\", \"em\": [\"25,0\", \"\", \"\", \"\", \"\", \"\"], "
                         "\"lm\": [\"\", \"\", \"\", \"\", \"\", \"\"]}"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("{\"name\": \"P-Ges\", \"em\": [\"\", \"\", \"\", \"\", \"\", \"\"], \"lm\": [\"1,3\""),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"bemerkungen\": [{\"spalte\": 6, \"datum\": \"01.12.2012\", \"zeilen\": "
                         "[\"Probenahme verschoben\"]}]"),
              std::string::npos) << r.out;
    const std::string pdf = (dir / "aqs2012.pdf").string();
    const auto printed = cli({"aqs", "2012", "--pdf", pdf});
    ASSERT_EQ(printed.status, 0) << printed.err;
    // `pdftotext` turns the PDF into plain text so that the printed strings can be searched for.
    const std::string text = testing::shellOutput("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find("AQS-Werte für 2012"), std::string::npos) << text;
    EXPECT_NE(text.find("Probenahme verschoben"), std::string::npos) << text;
    EXPECT_NE(text.find("Keine Bemerkung"), std::string::npos) << text;  // 12.03. has none

    // Any `--format` other than "alt" or "neu" is rejected with a nonzero status.
    const auto bad = cli({"aqs", "2012", "--format", "mittel"});
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.err.find("--format alt oder neu erwartet."), std::string::npos) << bad.err;
}

TEST_F(AqsCli, ImportNeedsTheRightOfEntryEight) {
    // Entry 8 of the rights table is set to 2, and a user is added with 4. The import below is
    // refused for that user.
    ASSERT_EQ(server.admin("rechte", {"8", "2"}), 0);
    server.addUser("PRAKTIKANT", 4, "LERNEN12");
    const fs::path file = dir / "neu.BDS";
    std::vector<std::uint8_t> bytes = handMadeEntry(0, encodeDate(2025, 6, 3));
    std::ofstream(file, std::ios::binary) << str(bytes);
    const fs::path pwLow = dir / "pw-low", pwAdmin = dir / "pw-admin";
    std::ofstream(pwLow) << "LERNEN12\n";
    std::ofstream(pwAdmin) << "GEHEIM12\n";

    const auto refused = cli({"aqs", "2025", "--import", file.string(), "--benutzer", "PRAKTIKANT",
                              "--passwort-datei", pwLow.string()});
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find("Sie haben keine ausreichenden Rechte !"), std::string::npos) << refused.err;

    // Not an entry file: refused before anything is sent.
    const fs::path broken = dir / "kaputt.BDS";
    // 1000 bytes is less than one 1792-byte record, so the file is refused as not being an AQS
    // file.
    std::ofstream(broken, std::ios::binary) << std::string(1000, 'x');
    const auto bad = cli({"aqs", "2025", "--import", broken.string(), "--benutzer", "ADMIN", "--passwort-datei",
                          pwAdmin.string()});
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.err.find("ist keine AQS-Datei"), std::string::npos) << bad.err;

    const auto stored = cli({"--json", "aqs", "2025", "--import", file.string(), "--benutzer", "ADMIN",
                             "--passwort-datei", pwAdmin.string()});
    ASSERT_EQ(stored.status, 0) << stored.err;
    // The import stores the file on the server under the year's name, `AQS_2025.BDS`, whatever the
    // local file was called.
    EXPECT_NE(stored.err.find("AQS-Datei AQS_2025.BDS gespeichert."), std::string::npos) << stored.err;
    // A fresh program directory reads it back from the server.
    const auto back = testing::runCliOn(server, (dir / "seed").string(), {"--json", "aqs", "2025"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_NE(back.out.find("\"datum\": \"03.06.2025\""), std::string::npos) << back.out;
}

}  // namespace
}  // namespace orv
