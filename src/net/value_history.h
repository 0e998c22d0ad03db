#pragma once
// The change history of a day as the server's "VH" request delivers it: the
// request's name field, the reply's rows and the paging through a long day.
//
// Request: command "VH", the plant, the day; name = [INDEX][;START] (INDEX a
// parameter 1..249 or empty for the whole day, START the first row wanted).
// Reply "OK": name "" after the last row, ";NEXT" when rows follow from NEXT.
// Payload: one row per line ("\n"), seven TAB-separated fields:
//   zeit (UTC, 2026-03-14T09:12:03Z), benutzer, index (0 = the whole day),
//   alt, neu (shortest decimal with '.', -999 = missing), quelle, adresse.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/missing.h"

namespace orv {

class ServerAccess;

struct HistoryRow {
    std::int64_t zeitUtc = 0;  // seconds since 1970-01-01 00:00:00 UTC
    std::string benutzer;      // user, admin command, "ONLINE" or "IMPORT"
    int index = 0;             // parameter 1..249; 0: the whole day (lock, unlock, cut, ...)
    double alt = kMissing;
    double neu = kMissing;
    std::string quelle;        // the request that carried the change ("DW", "import DATEI", ...)
    std::string adresse;       // the client's address; empty for admin commands
};

// The rows of one reply, and how many lines did not read as a row (skipped).
struct HistoryPage {
    std::vector<HistoryRow> rows;
    int malformed = 0;
};

// "[INDEX][;START]": index 0 asks for the whole day, start 0 is left out.
std::string historyRequestName(int index, std::size_t start = 0);

// Reads a reply's payload. A line that is not a row is skipped and counted;
// nothing in the payload can make this fail.
HistoryPage parseHistoryPayload(std::string_view payload);

// One line, or nothing when it is not a row.
bool parseHistoryLine(std::string_view line, HistoryRow& row);

// "2026-03-14T09:12:03Z" <-> seconds since the epoch (UTC). False for any other form.
bool parseHistoryTime(std::string_view text, std::int64_t& seconds);
std::string formatHistoryTimeUtc(std::int64_t seconds);
// The same moment in the machine's local time: "14.03.2026 10:12:03".
std::string formatHistoryTimeLocal(std::int64_t seconds);

// What is said when there is no row: "Keine Änderungen an diesem Tag." (index 0)
// or "Keine Änderungen an diesem Wert.".
const char* historyEmptyText(int index);

struct HistoryResult {
    bool ok = false;
    std::string error;  // German, the server's own text when it refused
    std::vector<HistoryRow> rows;
    int malformed = 0;
};

// All rows of the day `date` of `plant` (index 0: every parameter), page after
// page until the server says there are no more.
HistoryResult fetchValueHistory(ServerAccess& server, const std::string& plant, double date, int index);

}  // namespace orv
