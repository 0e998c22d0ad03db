#pragma once
// The server's storage: one SQLite database in the data directory holding the
// plants with their journal range, the files of every plant and of the server
// scope, the day records (exact 2024 bytes), stored monthly and annual results,
// users and the event queue through which admin commands reach a running server.
//
// Durability: WAL with synchronous=FULL, so a committed change survives a kill
// of the process right after the commit returns.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sqlite_db.h"

namespace orv::server {

using Bytes = std::vector<std::uint8_t>;

// The scope of server-wide files ("SERVER.INI", "RECHTE.BDV", ...).
inline constexpr std::string_view kServerScope = "@_ANL0";
inline constexpr const char* kDatabaseFile = "orventix.db";

struct PlantInfo {
    std::string id;       // "@_ANL1"
    std::string name;     // display name (UTF-8)
    std::int64_t firstDay = 0;  // whole-day serials of the journal range
    std::int64_t lastDay = 0;
};

struct UserInfo {
    std::string name;  // upper-cased
    int level = 4;     // 1 = most rights .. 4 = fewest
    std::string hash;  // Argon2id string
};

struct ServerEvent {
    std::int64_t id = 0;
    std::string kind;  // "USER", "MELDUNG", "DATE"
    std::string text;  // UTF-8
};

// Result kinds stored with "WM" / "WJ".
enum class ResultKind { Month, Year };

class Store {
public:
    // The path of the database inside a data directory.
    static std::string databasePath(const std::string& dir);
    // True when `init` has set the directory up.
    static bool isInitialised(const std::string& dir);

    // Opens an initialised directory (DbError when it is not one).
    explicit Store(const std::string& dir) : Store(dir, false) {}
    // Creates the schema in a new database (init).
    static Store create(const std::string& dir);

    Store(Store&&) = default;

    Database& db() { return *db_; }

    // ---- plants
    std::optional<PlantInfo> plant(std::string_view id);
    std::vector<PlantInfo> plants();
    void putPlant(const PlantInfo& p);
    // The plant with its files, days and results.
    void removePlant(std::string_view id);
    void setRange(std::string_view id, std::int64_t firstDay, std::int64_t lastDay);
    // Lets the range reach `day` without shrinking it, whatever another process
    // stored meanwhile. True when it grew.
    bool extendRangeTo(std::string_view id, std::int64_t day);

    // ---- files, names compared without case
    std::optional<Bytes> file(std::string_view scope, std::string_view name);
    void putFile(std::string_view scope, std::string_view name, std::span<const std::uint8_t> data);
    // Files of a scope and their bytes together.
    struct FileUsage {
        std::int64_t count = 0;
        std::int64_t bytes = 0;
    };
    FileUsage fileUsage(std::string_view scope);

    // ---- day records
    std::optional<Bytes> day(std::string_view plant, std::int64_t day);
    void putDay(std::string_view plant, std::int64_t day, std::span<const std::uint8_t> data);
    // Stored days from..to (inclusive), ascending; days without a record are absent.
    std::vector<std::pair<std::int64_t, Bytes>> days(std::string_view plant, std::int64_t from,
                                                     std::int64_t to);

    // ---- monthly and annual results; period = year*100+month or year
    std::optional<Bytes> result(std::string_view plant, ResultKind kind, std::int64_t period);
    void putResult(std::string_view plant, ResultKind kind, std::int64_t period,
                   std::span<const std::uint8_t> data);

    // ---- users
    std::optional<UserInfo> user(std::string_view name);
    std::vector<UserInfo> users();
    void putUser(const UserInfo& u);
    bool removeUser(std::string_view name);

    // ---- events for a running server
    std::int64_t addEvent(std::string_view kind, std::string_view text);
    std::vector<ServerEvent> eventsAfter(std::int64_t id);
    std::int64_t lastEventId();
    // Changes whenever another connection committed (cheap polling).
    std::int64_t dataVersion();

    // ---- meta values
    std::optional<std::string> meta(std::string_view key);
    void putMeta(std::string_view key, std::string_view value);

private:
    Store(const std::string& dir, bool create);
    void prepareStatements();

    std::unique_ptr<Database> db_;
    // Statements of the hot paths, prepared once.
    Statement getDay_, putDay_, getFile_, getPlant_;
};

}  // namespace orv::server
