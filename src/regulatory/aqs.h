#pragma once
// AQS values: the comparison measurements of the effluent (own measurement "EM",
// laboratory measurement "LM"), one file per year on the data server.
//
// Old table ("bis 2013"): six date columns, n parameters with an EM and an LM row
// each, stored as a 648-byte binary record "AQS32_<year>.BDV" or as a TAB table
// "AQS32_<year>.TXT"; remarks per date column in "AQS<year>_<k>.TXT".
// New entry list ("Ab 2014"): up to nine dated entries in "AQS_<year>.BDS"
// (1792-byte records), the parameters from "Parameterliste_AQS.txt".
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/tablefile.h"

namespace orv {

class IniFile;

// ---- file names --------------------------------------------------------------
std::string aqsOldFileName(int year, bool textFile);  // "AQS32_<year>.BDV" / ".TXT"
std::string aqsOldRemarkFileName(int year, int column);  // "AQS<year>_<k>.TXT", k = 1..6
std::string aqsNewFileName(int year);                 // "AQS_<year>.BDS"
inline constexpr const char* kAqsParameterListFile = "Parameterliste_AQS.txt";

// ---- values of the old table ---------------------------------------------------
inline constexpr int kAqsOldColumns = 6;
inline constexpr int kAqsOldSlots = 72;
inline constexpr std::size_t kAqsOldRecordSize = 648;
inline constexpr int kAqsMaxOldParameters = 20;

// How a stored value is shown: empty up to 0.01, else one decimal and at most
// four significant digits ("0,0" for 0.02, "12350" for 12345).
std::string formatAqsValue(double value);

// The old table of one year: dates of the six columns and, per table row
// j = 1..2n, the cell texts; `stored` keeps the value each cell was loaded from,
// so a save of an unchanged cell writes the stored value again, not the rounded
// text (0.03 shows as "0,0" but must not turn into 0).
struct AqsOldTable {
    int parameters = 6;                                     // n
    std::array<std::string, kAqsOldColumns> dates{};
    std::vector<std::array<std::string, kAqsOldColumns>> cells;  // [j-1][k-1]
    std::vector<std::array<std::optional<double>, kAqsOldColumns>> stored;

    explicit AqsOldTable(int n = 6);
    std::string& cell(int row, int column) { return cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)]; }
    const std::string& cell(int row, int column) const { return cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)]; }
};

// Slot s (1-based) of row j (1..2n) in column k (1..6): (k-1)*2n + j.
int aqsOldSlot(int parameters, int row, int column);

// Reads the 648-byte record; cells whose slot lies beyond 72 stay empty.
// nullopt when the data is not one record.
std::optional<AqsOldTable> decodeAqsOld(const std::vector<std::uint8_t>& bytes, int parameters);

struct AqsOldEncoding {
    std::vector<std::uint8_t> bytes;   // empty on failure
    std::string error;                 // "Kann AQS-Datei nicht speichern !"
    std::vector<std::string> notNumbers;  // cell texts that are stored as 0 ("Datum, EM BSB: abc")
};
// Unchanged cells keep their stored value; a cell whose text is not a number is
// stored as 0 and named in notNumbers. Fails when a non-empty cell has no slot.
AqsOldEncoding encodeAqsOld(const AqsOldTable& table, const std::vector<std::string>& names);

// The whole old table as the text file holds it: row 0 heading and dates, rows
// 2i-1/2i the parameter i with "EM"/"LM", row 2n+1 "Bemerkungen".
TextTable aqsOldGrid(const AqsOldTable& table, const std::vector<std::string>& names);
// The table back from the text file; n = 8 when row 13 names "N-Ges".
AqsOldTable aqsOldFromGrid(const TextTable& grid, int parameters, std::vector<std::string>* names = nullptr);

// Remarks of a date column ("AQS<year>_<k>.TXT"): the file's lines (UTF-8 from
// Windows-1252, CR LF or LF) without the trailing empty ones, and back.
std::vector<std::string> aqsRemarkLines(std::string_view fileBytes);
std::string aqsRemarkFileText(const std::vector<std::string>& lines);

// Parameter names of the settings (`Par_`i), defaults for missing keys.
std::string aqsDefaultParameterName(int i);
int clampAqsParameterCount(int n);  // 1..20

// Section `AQS` of the program settings (old format): `Textdatei`, `nPar`
// (clamped to 1..20) and `Par_1`..`Par_n`; `nPar` and every name are written
// back on each read, as the settings file documents what is in use.
struct AqsOldSettings {
    bool textFile = false;
    std::vector<std::string> names;  // n names
};
AqsOldSettings readAqsOldSettings(IniFile& settings);

// ---- the new entry list --------------------------------------------------------
inline constexpr std::size_t kAqsEntrySize = 1792;
inline constexpr int kAqsMaxEntries = 9;
inline constexpr int kAqsMaxRows = 15;
inline constexpr int kAqsRemarkLines = 10;
inline constexpr std::size_t kAqsRemarkWidth = 50;

struct AqsParameter {
    int index = 0;
    std::string unit;  // at most 8 characters
    std::string name;  // at most 30 characters
};

struct AqsParameterList {
    std::vector<AqsParameter> parameters;  // at most 15
    int ignoredLines = 0;                  // lines after the 15th
};
// "index;unit;name" per line (UTF-8 text).
AqsParameterList parseAqsParameterList(std::string_view text);
// The list the program ships (written to the program directory when missing).
std::string defaultAqsParameterList();

struct AqsRow {
    int index = 0;
    std::string name, unit;
    std::string emValue, lmValue;        // as typed, at most 10 characters stored
    std::string emQualifier, lmQualifier;  // shown texts ("nicht nachweisbar")
};

struct AqsEntry {
    int number = 0;
    double date = 0;  // days since 30.12.1899
    std::vector<AqsRow> rows;  // at most 15
    std::array<std::string, kAqsRemarkLines> remarks{};
    std::vector<std::string> remarkLines() const;  // the non-empty ones
};

// The qualifier as shown ("nicht" -> "nicht nachweisbar") and as stored (5 characters).
std::string shownQualifier(std::string_view stored);
std::string storedQualifier(std::string_view shown);

struct AqsEntries {
    std::vector<AqsEntry> entries;
    bool truncated = false;  // a trailing partial record or more than nine records
};
AqsEntries decodeAqsEntries(const std::vector<std::uint8_t>& bytes);
// Fields cut to their widths; at most nine entries.
std::vector<std::uint8_t> encodeAqsEntries(const std::vector<AqsEntry>& entries);

// Remark field text into the ten lines: false when lines were dropped (more than ten).
bool storeAqsRemarks(AqsEntry& entry, const std::vector<std::string>& lines);

// The entry list as a table: heading row, then per entry and parameter one row
// (date, parameter, unit, Zusatz LM, LM-Wert, Zusatz EM, EM-Wert).
TextTable aqsEntryTable(const std::vector<AqsEntry>& entries);

}  // namespace orv
