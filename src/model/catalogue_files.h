#pragma once
// Codecs of the three catalogue files of a plant:
//   XNAM32.BDV   one 178-byte record per parameter
//   XGRUP.BDV    text, "number,name" per line (Windows-1252, CR LF)
//   JPARM32.BDV  one 53-byte row per line of the annual report
// Readers refuse what they cannot represent (a length byte beyond its field);
// range checks of indices and groups belong to the catalogue load.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// A record that does not fit its layout (length byte beyond its field, short input).
struct RecordFormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---- XNAM32.BDV -----------------------------------------------------------

inline constexpr std::size_t kXnamRecordSize = 178;
inline constexpr int kMaxGroup = 50;            // group numbers 0..50
inline constexpr int kMaxGroupMembers = 50;

struct XnamRecord {
    std::uint16_t index = 0;         // parameter index; 0 = empty entry
    std::uint16_t group = 0;         // 0..50, 0 = in no group
    std::string name;                // ShortString[30]
    std::string unit;                // ShortString[8]
    std::array<std::string, 3> titles;  // column titles, ShortString[10] each
    std::array<std::uint8_t, 11> reserved1{};  // offset 77, kept as read
    double hardLow = 0, hardHigh = 0;          // value entry refuses outside
    double warnLow = 0, warnHigh = 0;          // plausibility limits of evaluations
    std::uint8_t missingAsZero = 0;  // 1 = formula treats missing operands as 0
    std::uint8_t precision = 0;      // significant digits
    std::uint8_t decimals = 0;
    std::uint8_t evalFlags = 0;      // report evaluation bit set
    std::array<std::uint8_t, 2> reserved2{};   // offset 124
    std::string formula;             // ShortString[50], length 0 or 1 = no formula
    std::uint8_t reserved3 = 0;      // offset 177
};

// Reads one record from exactly 178 bytes. Texts come back as UTF-8.
XnamRecord decodeXnamRecord(std::span<const std::uint8_t> bytes);
// Appends 178 bytes. Texts longer than their field are cut.
void encodeXnamRecord(const XnamRecord& r, std::vector<std::uint8_t>& out);

// Whole files. decode refuses a size that is not a multiple of 178.
std::vector<XnamRecord> decodeXnamFile(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encodeXnamFile(const std::vector<XnamRecord>& records);

// ---- JPARM32.BDV ----------------------------------------------------------

inline constexpr std::size_t kJparmRowSize = 53;
inline constexpr std::size_t kMaxJparmRows = 200;

struct JparmRow {
    std::array<std::string, 3> titles;  // ShortString[10] each, "Bezeichnung :"
    std::string unit;                   // ShortString[8], "Einheiten :"
    std::uint16_t index = 0;            // 1..253
    std::string statistic;              // ShortString[8]: "Ueb", "Sum", "Mit", "Max", "Min", "Anz"
};

JparmRow decodeJparmRow(std::span<const std::uint8_t> bytes);
void encodeJparmRow(const JparmRow& r, std::vector<std::uint8_t>& out);
std::vector<std::uint8_t> encodeJparmFile(const std::vector<JparmRow>& rows);

// The caption of a row statistic in the annual report ("Ueb" -> "Überschr.", ...);
// empty for an unknown code.
std::string jparmStatisticCaption(std::string_view code);

// ---- XGRUP.BDV ------------------------------------------------------------

inline constexpr std::size_t kMaxGroupNameChars = 40;
// The line with this name is not a display group.
inline constexpr std::string_view kAnnualReportGroupName = "Jahresbericht";

struct GroupLine {
    int number = 0;
    std::string name;  // UTF-8, at most 40 characters kept
};

struct XgrupParse {
    std::vector<GroupLine> lines;        // in file order, "Jahresbericht" dropped
    std::vector<std::string> skipped;    // lines refused (not a number, group outside 1..50)
};

// Parses the file's bytes (Windows-1252, CR LF or LF).
XgrupParse parseXgrup(std::string_view cp1252);
// Writes "number,name" lines, Windows-1252, CR LF.
std::string encodeXgrup(const std::vector<GroupLine>& lines);

}  // namespace orv
