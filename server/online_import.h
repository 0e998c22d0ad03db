#pragma once
// Taking one export file of an online source into the plant's days: each value
// passes the parameter's hard limits, never goes into a locked day, replaces a
// stored value only where the mapping allows it, and the day's computed
// parameters follow. One transaction per day, so a running server's saves
// wait for one day at most. And the claims that let exactly one process
// import a source and each file version once.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store.h"

namespace orv::server {

inline constexpr std::string_view kOnlinePlantValues = "qualidat";
inline constexpr std::string_view kOnlineSewerValues = "kanal";
// "QUALIDAT-Daten" / "Kanal-Daten".
std::string onlineKindName(std::string_view kind);

// The kind of event that tells every server process an import changed a
// plant's values (text: the plant); pushed as "AKTU" only to the workplaces
// that asked for that plant.
inline constexpr std::string_view kOnlineDataEvent = "AKTU";
// A source was added, changed or removed (never pushed to workplaces).
inline constexpr std::string_view kOnlineSourceEvent = "ONLINE";

// The user the change history names for imported values.
inline constexpr const char* kOnlineUser = "ONLINE";

// Seconds since 1970, the clock of leases and claims.
std::int64_t onlineNow();
// How long a lease or a file claim holds without being renewed.
inline constexpr std::int64_t kOnlineLeaseSeconds = 120;

// Lowercase hex SHA-256.
std::string contentHash(std::span<const std::uint8_t> bytes);

// "FILE, Zeile N: REASON", or "FILE: REASON" for a whole day or the file.
std::string problemText(const OnlineProblem& p);

struct OnlineValueChange {
    std::int64_t day = 0;
    int index = 0;
    std::string tag;
    double before = 0, after = 0;
};

struct OnlineFileImport {
    OnlineFileState file;                  // counts, days; name, size, hash set by the caller
    std::vector<OnlineProblem> problems;   // lines and days skipped
    std::vector<OnlineValueChange> changes;  // stored values that changed (computed ones not listed)
    std::vector<std::int64_t> changedDays;
    bool rangeChanged = false;
};

// Applies the days from `fromDay` on (earlier days of the file stay untouched)
// up to `today`; later days are skipped with a reason. With `dryRun` every
// transaction is rolled back: what the file would change, storing nothing.
// A day before the journal's first day extends the journal, as a day import does.
OnlineFileImport applyOnlineFile(Store& s, const OnlineSource& src, const std::string& fileName,
                                 std::span<const std::uint8_t> bytes, std::int64_t fromDay, std::int64_t today,
                                 bool dryRun = false);

// One importer per source: true when `owner` holds the source now (taken, or
// renewed). Each in its own transaction.
bool leaseOnlineSource(Store& s, std::string_view plant, std::string_view kind, const std::string& owner);
void releaseOnlineSource(Store& s, std::string_view plant, std::string_view kind, const std::string& owner);

// Claims the file version for `owner` before it is read; nullopt when it is
// not to be imported: this version was imported already (unless `again`), or
// another importer's claim on it still holds.
std::optional<OnlineFileState> claimOnlineFile(Store& s, std::string_view plant, std::string_view kind,
                                               const std::string& name, std::int64_t size, const std::string& hash,
                                               const std::string& owner, bool again);
// Records the import of a claimed file: its counts, its report rows, and the
// event that makes every server process send "AKTU" when a value changed.
void finishOnlineFile(Store& s, std::string_view plant, std::string_view kind, const OnlineFileImport& done);

}  // namespace orv::server
