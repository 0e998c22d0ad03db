#pragma once
// The process-control system's export files: the tag mapping that says which tag
// feeds which parameter, and the reader that turns one export file into day values.
//
// Plant day: with dayEndsAtHour = H, the plant day D runs from D H:00 (exclusive)
// to D+1 H:00 (inclusive). A value is stamped at the end of its measuring
// interval, so the interval that ends at the day's end belongs to that day:
// with H = 6, 06:00 on D+1 belongs to D and 06:00:01 on D+1 to D+1; with H = 0,
// 00:00 on D+1 belongs to D. A field that holds a date without a time of day
// names the day itself and is never shifted (the day rows of a daily export).
#include <cstdint>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace orv::server {

enum class Aggregation { Sum, Mean, Minimum, Maximum, Last };  // "Summe|Mittel|Minimum|Maximum|Letzter"

struct TagMapping {
    std::string tag;    // the exporting system's column or tag name, compared exactly (trimmed)
    int index = 0;      // parameter index 1..249
    double factor = 1.0;  // value = raw * factor + offset
    double offset = 0.0;
    Aggregation aggregation = Aggregation::Mean;  // for time-stamped rows
    bool overwrite = false;                       // "Ja": may replace a stored value of that parameter
    friend bool operator==(const TagMapping&, const TagMapping&) = default;
};

struct OnlineMapping {
    std::vector<TagMapping> tags;
    friend bool operator==(const OnlineMapping&, const OnlineMapping&) = default;
};

// A readable German reason with the line (1-based) it concerns.
struct MappingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The mapping CSV (Windows-1252 or UTF-8, ';', header row
// "Kennung;Index;Faktor;Versatz;Verdichtung;Ueberschreiben"). Empty Faktor,
// Versatz, Verdichtung and Ueberschreiben fields take 1, 0, Mittel and Nein.
// A tag or an index named twice is refused. Throws MappingError.
OnlineMapping parseMapping(std::span<const std::uint8_t> csv);
// The same CSV back (UTF-8 with a byte order mark, CR LF, the decimal comma);
// parseMapping reads it back equal.
std::string writeMapping(const OnlineMapping& m);

// The German name of an aggregation ("Summe", ...).
const char* aggregationName(Aggregation a);

struct FileProblem {
    int line = 0;        // 1-based line of the file, 0 for the whole file
    std::string reason;  // German, e.g. "Unbekannte Kennung \"FT101\"", "Ungültiges Datum \"31.02.2026\""
};

struct OnlineDay {
    std::int64_t day = 0;                 // whole-day serial (days since 30.12.1899, as the store keys days)
    std::map<int, double> values;         // index -> value after factor/offset and aggregation
    std::map<int, std::string> tags;      // index -> the tag it came from (for reports)
};

struct OnlineFileResult {
    std::vector<OnlineDay> days;          // ascending by day
    std::vector<FileProblem> problems;    // lines skipped, with reason, in file order (a day's
                                          // aggregate out of range last, with line 0)
    std::int64_t linesRead = 0;           // lines of the file, the header included
};

// Reads one export file. Shapes: header "Datum;TAG1;TAG2;..." (one row per day, one
// column per tag) or a header holding "Kennung", "Zeitpunkt" and "Wert" (one row per
// tag and time stamp; further columns are ignored). Every value of a tag that falls
// into one plant day is combined by the tag's aggregation ("Letzter": the latest
// time stamp, the later line on a tie). Dates German (dd.mm.yyyy[ hh:mm[:ss]]) or
// ISO (yyyy-mm-dd[Thh:mm[:ss]] or with a space); "24:00" is the next day's 00:00;
// decimal comma or point; ';' separator (',' or TAB when the header shows it);
// Windows-1252 or UTF-8 (BOM allowed). An empty field is no value and no problem.
// Unknown tags, unreadable lines and unreadable values become problems; the rest
// is read. Never throws on file content (only std::bad_alloc).
OnlineFileResult readOnlineFile(std::span<const std::uint8_t> bytes, const OnlineMapping& mapping,
                                int dayEndsAtHour = 0);

}  // namespace orv::server
