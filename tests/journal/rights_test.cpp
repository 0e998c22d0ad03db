/*
 * Checks the password byte encoding and the fixed-size records of the rights file. encodePassword
 * turns UTF-8 text into Windows-1252 bytes and shifts each of the first thirty by its 1-based
 * position minus 18. encodeRightsRecord and decodeRightsRecord convert one record. loadRightsFile
 * fills a RightsTable from a whole file and logs its named entries. The rightsFile helper builds
 * file images from records, so the loading tests control exactly what the loader sees.
 */
#include "journal/rights.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/log.h"

namespace orv {
namespace {

TEST(PasswordEncoding, ShiftsTheFirstThirtyCharacters) {
    struct Case {
        const char* text;
        std::optional<std::vector<std::uint8_t>> bytes;
    };
    std::vector<std::uint8_t> long31(31, 0);
    // Position i (0-based) shifts by i + 1 - 18, so the first 'A' becomes 65 - 17 = 48; in the
    // "ABC" case 'B' gives 66 - 16 = 50 and 'C' 67 - 15 = 52.
    for (int i = 0; i < 30; ++i) long31[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>('A' + i + 1 - 18);
    long31[30] = 'A';  // the 31st character stays as it is
    // The refused cases trace as follows. In "\x01A" the first byte gives 1 + 1 - 18 = -16, which
    // is below a byte. In the last case "ÿ" (0xFF) is the 18th character, whose shift is 0, so it
    // would stay 255, the separator.
    const Case cases[] = {
        {"ABC", std::vector<std::uint8_t>{48, 50, 52}},
        {"", std::vector<std::uint8_t>{}},
        {"\xc3\x9c" "1", std::vector<std::uint8_t>{0xDC + 1 - 18, '1' + 2 - 18}},  // "Ü1"
        {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", long31},
        {"\xce\xa9", std::nullopt},               // "Ω" has no Windows-1252 byte
        {"\x01" "A", std::nullopt},               // shifted below 0
        {"AAAAAAAAAAAAAAAAA\xc3\xbf", std::nullopt},  // "ÿ" at 18 would become the separator 255
    };
    for (const Case& c : cases) EXPECT_EQ(encodePassword(c.text), c.bytes) << c.text;
}

// Records are appended back to back, so n records give n * kRightsRecordSize bytes.
std::vector<std::uint8_t> rightsFile(const std::vector<RightsRecord>& records) {
    std::vector<std::uint8_t> out;
    for (const auto& r : records) encodeRightsRecord(r, out);
    return out;
}

TEST(RightsFile, RecordLayoutAndClampedLength) {
    std::vector<std::uint8_t> bytes = rightsFile({{"Grenzwerte ändern", 3}});
    // The name length is in byte 0 and the name starts at byte 1. The "ä" at name index 11
    // therefore lands in byte 12, and the level is in byte 31.
    ASSERT_EQ(bytes.size(), kRightsRecordSize);
    EXPECT_EQ(bytes[0], 17);       // "ä" is one byte in the file
    EXPECT_EQ(bytes[12], 0xE4);
    EXPECT_EQ(bytes[31], 3);
    bytes[0] = 200;                // a length beyond the field reads 30 characters
    // Bytes 18 to 30 follow the 17-character name. Filling them with 13 'x' makes the 30-character
    // read visible as the name plus 13 'x'.
    std::fill(bytes.begin() + 18, bytes.begin() + 31, 'x');
    RightsRecord r = decodeRightsRecord(std::span<const std::uint8_t, kRightsRecordSize>(bytes.data(), kRightsRecordSize));
    EXPECT_EQ(r.name, "Grenzwerte ändernxxxxxxxxxxxxx");
    EXPECT_EQ(r.level, 3);
}

TEST(RightsFile, LoadsEntriesInOrder) {
    RightsTable defaults = RightsTable::defaults();
    std::vector<RightsRecord> all;
    // Levels n % 4 + 1 run 2, 3, 4, 1, 2, …, so each position shows in the expected vectors. The
    // default names let the first-name check pass.
    for (int n = 1; n <= kRightsEntries; ++n) all.push_back({defaults.entry(n).name, static_cast<std::uint8_t>(n % 4 + 1)});

    struct Case {
        const char* name;
        std::vector<RightsRecord> records;
        std::size_t extraBytes;
        bool valid;
        std::vector<int> levels;  // required levels of entries 1..7 afterwards
    };
    std::vector<RightsRecord> renamed = all;
    renamed[0].name = "Monatsbericht speichern";
    std::vector<RightsRecord> onlyFive(all.begin(), all.begin() + 5);
    std::vector<RightsRecord> moreThanTwenty = all;
    moreThanTwenty.push_back({"Zusatz", 2});
    const Case cases[] = {
        {"Complete", all, 0, true, {2, 3, 4, 1, 2, 3, 4}},
        {"FiveRecordsLeaveTheRestClosed", onlyFive, 0, true, {2, 3, 4, 1, 2, 0, 0}},
        {"PartialTailIgnored", onlyFive, 7, true, {2, 3, 4, 1, 2, 0, 0}},
        {"FirstNameWrongGivesAdministratorOnly", renamed, 0, false, {1, 1, 1, 1, 1, 1, 1}},
        {"EmptyFileGivesAdministratorOnly", {}, 0, false, {1, 1, 1, 1, 1, 1, 1}},
        {"MoreThanTwentyRecords", moreThanTwenty, 0, true, {2, 3, 4, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        // A fresh table for each case. Invalid files expect level 1 everywhere, and short files
        // expect 0 for entries past the records read.
        RightsTable table;
        std::vector<std::uint8_t> bytes = rightsFile(c.records);
        // Seven 'A' bytes are less than one record, and the PartialTailIgnored case expects them
        // to change nothing.
        bytes.insert(bytes.end(), c.extraBytes, 0x41);
        MessageLog log;
        EXPECT_EQ(loadRightsFile(table, bytes, log), c.valid) << c.name;
        std::vector<int> levels;
        for (int n = 1; n <= 7; ++n) levels.push_back(table.requiredLevel(n));
        EXPECT_EQ(levels, c.levels) << c.name;
    }
}

TEST(RightsFile, LogsEveryNamedEntry) {
    RightsTable table;
    MessageLog log;
    // The empty-named second record gets no log line, yet the third keeps its position number 3.
    loadRightsFile(table, rightsFile({{"Monatsprotokoll speichern", 2}, {"", 1}, {"Grenzwerte ändern", 3}}), log);
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_NE(log.lines()[0].find("1 : Monatsprotokoll speichern = 2"), std::string::npos);
    EXPECT_NE(log.lines()[1].find("3 : Grenzwerte ändern = 3"), std::string::npos);
}

}  // namespace
}  // namespace orv
