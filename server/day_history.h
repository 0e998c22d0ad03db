#pragma once
// The change history of the journal: every change of a stored day, whatever
// carried it, leaves one row per changed value in the same transaction as the
// day, so neither is ever stored without the other.
//
// Each plant's rows form a hash chain. A row's hash is the SHA-256 (lower-case
// hex) of this UTF-8 text, one line, fields separated by one TAB, ending in LF:
//
//   seq TAB day TAB index TAB old TAB new TAB user TAB address TAB time TAB request TAB prev LF
//
//   seq      position in the plant's chain, decimal from 1
//   day      the day concerned, "yyyy-mm-dd"
//   index    1..249, or 0 for the whole day (lock, unlock) or the chain (cut, import)
//   old/new  the shortest decimal text that reads back to the same double, '.'
//            as decimal point, "-999" for a missing value
//   user     "MAYER", or the admin command ("sperren", "katalog", ...), "ONLINE", "IMPORT"
//   address  the client's address, empty for admin commands
//   time     UTC, "yyyy-mm-ddThh:mm:ssZ"
//   request  "DW", "DZ", "import DATEI", "katalog import", "sperren", ...
//   prev     the hash of the row before (seq - 1); 64 zeros before the first row
//
// Text fields hold no TAB, CR or LF (each becomes a blank when stored). After a
// cut (`verlauf kuerzen`) the oldest kept row still names the hash of the last
// removed one: the store keeps it with the head, so the rest verifies from there.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store.h"

namespace orv::server {

struct ChangeOrigin {
    std::string user;     // "MAYER", "ONLINE", "IMPORT", "sperren", ...
    std::string address;  // client address, empty for admin commands
    std::string request;  // "DW", "DZ", "ONLINE datei.csv", "import DATEI", ...
};

// Inside an open transaction: reads the stored day, appends one history row per changed
// value (nothing when unchanged), writes `record` (exactly kDayRecordSize bytes). Throws
// DbError; the caller's transaction then rolls back both.
void writeDayRecorded(Store& s, std::string_view plant, std::int64_t day,
                      std::span<const std::uint8_t> record, const ChangeOrigin& origin);
// The same, for a caller that has read the stored day in this transaction
// already (nullopt: none stored).
void writeDayRecorded(Store& s, std::string_view plant, std::int64_t day, std::span<const std::uint8_t> record,
                      const ChangeOrigin& origin, const std::optional<Bytes>& stored);

// One row of the whole day or the chain (index 0): a cut, an import's re-anchor.
// Inside an open transaction.
void recordChainEvent(Store& s, std::string_view plant, std::int64_t day, std::string_view oldValue,
                      std::string_view newValue, const ChangeOrigin& origin);

// Appends rows brought from elsewhere (an import of another store's history) to
// the plant's chain: their content kept, position and hashes new. Inside an
// open transaction.
void appendForeignHistory(Store& s, std::string_view plant, std::span<const HistoryRow> rows);

// Whether the days' writes leave history rows: on, except in a benchmark that
// measures what the history costs. Process-wide.
void setHistoryRecording(bool on);

// ---- the chain
std::string rowHash(const HistoryRow& row);
inline const std::string kNoHash(64, '0');

// The value as a history row holds it ("12.5", "-999").
std::string historyValue(double v);
// UTC seconds as "2026-03-14T09:12:03Z", and as the local time "14.03.2026 10:12:03".
std::string isoTime(std::int64_t utcSeconds);
std::string localTime(std::int64_t utcSeconds);

// The result of checking one plant's chain.
struct ChainCheck {
    std::int64_t rows = 0;                 // rows checked
    ChainHead head;                        // as stored
    std::optional<HistoryRow> firstBad;    // the first row that does not match
    std::string fault;                     // German, empty when the chain is sound
    std::optional<HistoryRow> anchorRow;   // the row whose hash is the anchor asked for
    std::optional<HistoryRow> last;        // the newest row checked
};
ChainCheck checkChain(Store& s, std::string_view plant, std::string_view anchor = {});

// ---- the history file beside a journal CSV (export, import, removal of a plant)
// "journal.csv" -> "journal_verlauf.txt"
std::string historyFileBeside(const std::string& journalCsv);
// Every row of the plant, tab-separated UTF-8 with a header line.
std::string historyFileText(Store& s, std::string_view plant);
// Reads such a file back and checks its chain: rows in their order, or a
// German text naming the faulty line.
struct ParsedHistory {
    std::vector<HistoryRow> rows;
    std::string fault;
};
ParsedHistory parseHistoryFile(std::string_view text);

}  // namespace orv::server
