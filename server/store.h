#pragma once
// The server's storage, one interface for its two engines: the SQLite database
// inside the data directory (the embedded default) and a PostgreSQL database
// (`--db postgresql://...`, several server processes may share it). Either holds
// the plants with their journal range, the files of every plant and of the
// server scope, the day records (exact 2024 bytes), stored monthly and annual
// results, users and the events through which admin commands reach running servers.
//
// Durability: a change is on disk when the call (or the transaction's commit)
// returns, so "OK" is only sent for what survives a kill of the process.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orv::server {

using Bytes = std::vector<std::uint8_t>;

// A failure of the storage engine (the text is the engine's own, prefixed).
struct DbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The database server cannot be reached (restarting, failing over): nothing
// was done; a later call may succeed.
struct StoreUnavailable : DbError {
    using DbError::DbError;
};

// The scope of server-wide files ("SERVER.INI", "RECHTE.BDV", ...).
inline constexpr std::string_view kServerScope = "@_ANL0";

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

// One row of a plant's change history: a value of a day that changed (or, with
// index 0, the day or the history as a whole: a lock, a cut, an import). The
// chain and its hash are day_history.h's business; the store keeps the rows.
struct HistoryRow {
    std::int64_t seq = 0;   // position in the plant's chain, from 1
    std::int64_t day = 0;   // whole-day serial of the day concerned
    int index = 0;          // 1..249, 0 for the whole day or the chain
    std::string oldValue;   // shortest exact text with '.', "-999" for missing
    std::string newValue;
    std::string user;       // "MAYER", "ONLINE", "IMPORT", "sperren", ...
    std::string address;    // the client's, empty for admin commands
    std::int64_t time = 0;  // UTC seconds
    std::string request;    // "DW", "DZ", "import DATEI", ...
    std::string prev;       // SHA-256 (hex) of the row before
    std::string hash;       // SHA-256 (hex) of this row's canonical text
};

// Where a plant's chain stands: its last row (seq 0 before the first), and
// the row before the oldest one kept (seq 0 and 64 zeros until a cut).
struct ChainHead {
    std::int64_t seq = 0;
    std::string hash;
    std::int64_t baseSeq = 0;
    std::string baseHash;
};

// A directory the plant's process-control system exports its values into.
struct OnlineSource {
    std::string plant;              // "@_ANL1"
    std::string kind;               // "qualidat" (plant values, "DE") or "kanal" (sewer network, "DK")
    std::string directory;          // absolute
    std::string pattern = "*.csv";  // file names taken, without case
    int dayEndsAtHour = 0;          // the plant day ends at this hour (0..23)
    Bytes mapping;                  // the tag mapping CSV; empty: nothing is imported yet
    // The process importing the source now, and until when it may (seconds
    // since 1970): exactly one imports a source at a time.
    std::string importer;
    std::int64_t importerUntil = 0;
};

// One export file of a source as last claimed or imported.
struct OnlineFileState {
    std::string name;
    std::int64_t size = 0;
    std::string hash;       // SHA-256, hex
    bool done = false;      // false: claimed by `owner` at `at`, being imported
    std::string owner;
    std::int64_t at = 0;    // claimed or imported, seconds since 1970
    std::int64_t firstDay = 0, lastDay = 0;  // the days the file holds (0 when none)
    std::int64_t lines = 0;
    std::int64_t values = 0;   // values taken into days
    std::int64_t changed = 0;  // of them, values that differed from the stored ones
    std::int64_t warned = 0;   // values outside the warning limits (taken)
    std::int64_t kept = 0;     // stored values kept (mapping "Ueberschreiben" Nein)
    std::int64_t skipped = 0;  // problems of the report
};

// A line of a file that was skipped, with the reason (line 0: a whole day or the file).
struct OnlineProblem {
    std::string file;
    std::int64_t line = 0;
    std::string reason;
};

// Result kinds stored with "WM" / "WJ".
enum class ResultKind { Month, Year };

// Where a server's data lives: the data directory always (key pair,
// configuration); the journals in its SQLite database, or with `database` set
// (a libpq connection URI) in PostgreSQL.
struct StoreLocation {
    std::string dir;
    std::string database;
    bool postgres() const { return !database.empty(); }
    // "Das Datenverzeichnis DIR" / "Die Datenbank HOST/NAME", for messages.
    std::string describe() const;
    // " --db URI" for a command that reaches the same store, empty for SQLite:
    // the commands the messages suggest are then typed as they stand.
    std::string dbOption() const;
    // "... ist nicht eingerichtet. Bitte zuerst "orventix-server init DIR [--db URI]" ausführen."
    std::string notSetUp() const;
};

class Store {
public:
    virtual ~Store() = default;

    // ---- transactions: one writer at a time, reads inside see the latest commit
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // Rolls back when destroyed without commit().
    class Transaction {
    public:
        explicit Transaction(Store& s) : s_(s) { s_.begin(); }
        ~Transaction() {
            if (open_) try {
                    s_.rollback();
                } catch (...) {
                }
        }
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit() {
            s_.commit();
            open_ = false;
        }

    private:
        Store& s_;
        bool open_ = true;
    };

    // ---- plants
    virtual std::optional<PlantInfo> plant(std::string_view id) = 0;
    // Ordered by number ("@_ANL2" before "@_ANL10").
    virtual std::vector<PlantInfo> plants() = 0;
    virtual void putPlant(const PlantInfo& p) = 0;
    // The plant with its files, days, results, history and online sources.
    virtual void removePlant(std::string_view id) = 0;
    virtual void setRange(std::string_view id, std::int64_t firstDay, std::int64_t lastDay) = 0;
    // Lets the range reach `day` without shrinking it, whatever another process
    // stored meanwhile (one statement). True when it grew.
    virtual bool extendRangeTo(std::string_view id, std::int64_t day) = 0;

    // ---- files, names compared without case
    virtual std::optional<Bytes> file(std::string_view scope, std::string_view name) = 0;
    virtual void putFile(std::string_view scope, std::string_view name, std::span<const std::uint8_t> data) = 0;
    // Files of a scope and their bytes together.
    struct FileUsage {
        std::int64_t count = 0;
        std::int64_t bytes = 0;
    };
    virtual FileUsage fileUsage(std::string_view scope) = 0;

    // ---- day records
    virtual std::optional<Bytes> day(std::string_view plant, std::int64_t day) = 0;
    virtual void putDay(std::string_view plant, std::int64_t day, std::span<const std::uint8_t> data) = 0;
    // Stored days from..to (inclusive), ascending; days without a record are absent.
    virtual std::vector<std::pair<std::int64_t, Bytes>> days(std::string_view plant, std::int64_t from,
                                                             std::int64_t to) = 0;
    // Every stored day of every plant, one at a time (a scan at start).
    using DayVisitor = std::function<void(std::string_view plant, std::int64_t day, std::span<const std::uint8_t>)>;
    virtual void forEachDay(const DayVisitor& visit) = 0;

    // ---- change history of the days, a hash chain per plant
    // Inside a write transaction: the plant's head, held until the transaction
    // ends so that no other writer appends to the same chain meanwhile. A plant
    // without history has seq 0 and 64 zeros.
    virtual ChainHead lockChain(std::string_view plant) = 0;
    // The head as it is, nullopt for a plant without history (no lock).
    virtual std::optional<ChainHead> chainHead(std::string_view plant) = 0;
    // Every plant with a chain, ordered by plant.
    virtual std::vector<std::pair<std::string, ChainHead>> chainHeads() = 0;
    // Stores rows as they are (the caller has chained them) ...
    virtual void putHistory(std::string_view plant, std::span<const HistoryRow> rows) = 0;
    // ... and where the chain now stands.
    virtual void putChainHead(std::string_view plant, const ChainHead& head) = 0;
    // Rows of days from..to (inclusive) in chain order; with `index` only those of that index.
    virtual std::vector<HistoryRow> history(std::string_view plant, std::int64_t fromDay, std::int64_t toDay,
                                            std::optional<int> index = std::nullopt) = 0;
    // Every row of a plant in chain order, one at a time.
    using HistoryVisitor = std::function<void(const HistoryRow&)>;
    virtual void forEachHistory(std::string_view plant, const HistoryVisitor& visit) = 0;
    // Removes the plant's rows before position `seq`; the number removed.
    virtual std::int64_t removeHistoryBefore(std::string_view plant, std::int64_t seq) = 0;

    // ---- monthly and annual results; period = year*100+month or year
    virtual std::optional<Bytes> result(std::string_view plant, ResultKind kind, std::int64_t period) = 0;
    virtual void putResult(std::string_view plant, ResultKind kind, std::int64_t period,
                           std::span<const std::uint8_t> data) = 0;

    // ---- users
    virtual std::optional<UserInfo> user(std::string_view name) = 0;
    virtual std::vector<UserInfo> users() = 0;
    virtual void putUser(const UserInfo& u) = 0;
    virtual bool removeUser(std::string_view name) = 0;

    // ---- events for running servers
    virtual std::int64_t addEvent(std::string_view kind, std::string_view text) = 0;
    virtual std::vector<ServerEvent> eventsAfter(std::int64_t id) = 0;
    virtual std::int64_t lastEventId() = 0;
    // A cheap value that changes whenever another connection may have added an
    // event: the poll reads the events only then.
    virtual std::int64_t dataVersion() = 0;

    // ---- online data sources, their files and the values they stored
    virtual std::vector<OnlineSource> onlineSources() = 0;
    // Adds or replaces the source (plant, kind).
    virtual void putOnlineSource(const OnlineSource& src) = 0;
    // The source with its files, report rows and imported values.
    virtual void removeOnlineSource(std::string_view plant, std::string_view kind) = 0;
    // Ordered by name.
    virtual std::vector<OnlineFileState> onlineFiles(std::string_view plant, std::string_view kind) = 0;
    virtual void putOnlineFile(std::string_view plant, std::string_view kind, const OnlineFileState& f) = 0;
    // Ordered by file and line.
    virtual std::vector<OnlineProblem> onlineProblems(std::string_view plant, std::string_view kind) = 0;
    // Replaces the rows of the file.
    virtual void putOnlineProblems(std::string_view plant, std::string_view kind, std::string_view file,
                                   std::span<const OnlineProblem> rows) = 0;
    // The values the source last stored into a day, as a day record.
    virtual std::optional<Bytes> onlineDay(std::string_view plant, std::string_view kind, std::int64_t day) = 0;
    virtual void putOnlineDay(std::string_view plant, std::string_view kind, std::int64_t day,
                              std::span<const std::uint8_t> data) = 0;

    // ---- meta values
    virtual std::optional<std::string> meta(std::string_view key) = 0;
    virtual void putMeta(std::string_view key, std::string_view value) = 0;

    // ---- every row, for moving a store (`umziehen`); the order is the store's own
    using FileVisitor = std::function<void(std::string_view scope, std::string_view name, std::span<const std::uint8_t>)>;
    virtual void forEachFile(const FileVisitor& visit) = 0;
    using ResultVisitor =
        std::function<void(std::string_view plant, ResultKind kind, std::int64_t period, std::span<const std::uint8_t>)>;
    virtual void forEachResult(const ResultVisitor& visit) = 0;
    virtual std::vector<std::pair<std::string, std::string>> allMeta() = 0;
    // An event with the id it had in the other store; later events get larger ids.
    virtual void putEvent(const ServerEvent& e) = 0;

    // ---- schema: meta "schema" holds the version; step i of migrations()
    // brings the schema from version i to i + 1 (step 0 creates version 1).
    virtual std::span<const std::string_view> migrations() const = 0;
    virtual void runMigration(std::string_view statements) = 0;

    // ---- backup: a consistent copy into a new file, while servers keep writing.
    // PostgreSQL refuses with how its own tools do it.
    virtual void backupTo(const std::string& file) = 0;
};

using Transaction = Store::Transaction;

// The schema version this program writes.
inline constexpr int kSchemaVersion = 4;
// The version a store carries; 0 for none (not set up).
int schemaVersion(Store& s);
// Brings a store of an older version up to the last step of `steps`, all steps
// in one transaction; a newer version is refused (DbError, German text).
// Returns the version before.
int upgradeSchema(Store& s, std::span<const std::string_view> steps);

// True when `init` has set the location up (its schema version is stored).
bool storeInitialised(const StoreLocation& where);
// Opens a set-up store, refuses a newer schema and upgrades an older one.
std::unique_ptr<Store> openStore(const StoreLocation& where);
// One more connection to a store that is open already (no schema check).
std::unique_ptr<Store> connectStore(const StoreLocation& where);
// A new store with the current schema (init); the caller stores "schema" last.
std::unique_ptr<Store> createStore(const StoreLocation& where);

}  // namespace orv::server
