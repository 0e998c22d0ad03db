#include "sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "core/text.h"

namespace orv::server {

namespace {

// Step i brings the schema from version i to i + 1.
constexpr std::string_view kMigrations[] = {
    R"sql(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS plants(
  id TEXT PRIMARY KEY, name TEXT NOT NULL,
  first_day INTEGER NOT NULL, last_day INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS files(
  scope TEXT NOT NULL, name TEXT NOT NULL, data BLOB NOT NULL,
  PRIMARY KEY(scope, name));
CREATE TABLE IF NOT EXISTS days(
  plant TEXT NOT NULL, day INTEGER NOT NULL, data BLOB NOT NULL,
  PRIMARY KEY(plant, day));
CREATE TABLE IF NOT EXISTS results(
  plant TEXT NOT NULL, kind INTEGER NOT NULL, period INTEGER NOT NULL, data BLOB NOT NULL,
  PRIMARY KEY(plant, kind, period));
CREATE TABLE IF NOT EXISTS users(
  name TEXT PRIMARY KEY, level INTEGER NOT NULL, hash TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS events(
  id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, text TEXT NOT NULL);
)sql",
    // 2: the change history of the days, a hash chain per plant (day_history.h).
    R"sql(
CREATE TABLE IF NOT EXISTS history(
  plant TEXT NOT NULL, seq INTEGER NOT NULL, day INTEGER NOT NULL, idx INTEGER NOT NULL,
  old_value TEXT NOT NULL, new_value TEXT NOT NULL, user_name TEXT NOT NULL, address TEXT NOT NULL,
  at INTEGER NOT NULL, request TEXT NOT NULL, prev TEXT NOT NULL, hash TEXT NOT NULL,
  PRIMARY KEY(plant, seq));
CREATE INDEX IF NOT EXISTS history_by_day ON history(plant, day, seq);
CREATE TABLE IF NOT EXISTS history_heads(
  plant TEXT PRIMARY KEY, seq INTEGER NOT NULL, hash TEXT NOT NULL,
  base_seq INTEGER NOT NULL, base_hash TEXT NOT NULL);
)sql",
    // 3: the online data's sources, their files, report rows and imported values.
    R"sql(
CREATE TABLE IF NOT EXISTS online_sources(
  plant TEXT NOT NULL, kind TEXT NOT NULL, directory TEXT NOT NULL, pattern TEXT NOT NULL,
  day_end INTEGER NOT NULL, mapping BLOB NOT NULL, importer TEXT NOT NULL, importer_until INTEGER NOT NULL,
  PRIMARY KEY(plant, kind));
CREATE TABLE IF NOT EXISTS online_files(
  plant TEXT NOT NULL, kind TEXT NOT NULL, name TEXT NOT NULL, size INTEGER NOT NULL, hash TEXT NOT NULL,
  done INTEGER NOT NULL, owner TEXT NOT NULL, claimed_at INTEGER NOT NULL,
  first_day INTEGER NOT NULL, last_day INTEGER NOT NULL, lines INTEGER NOT NULL, vals INTEGER NOT NULL,
  changed INTEGER NOT NULL, warned INTEGER NOT NULL, kept INTEGER NOT NULL, skipped INTEGER NOT NULL,
  PRIMARY KEY(plant, kind, name));
CREATE TABLE IF NOT EXISTS online_problems(
  plant TEXT NOT NULL, kind TEXT NOT NULL, file TEXT NOT NULL, seq INTEGER NOT NULL,
  line INTEGER NOT NULL, reason TEXT NOT NULL,
  PRIMARY KEY(plant, kind, file, seq));
CREATE TABLE IF NOT EXISTS online_days(
  plant TEXT NOT NULL, kind TEXT NOT NULL, day INTEGER NOT NULL, data BLOB NOT NULL,
  PRIMARY KEY(plant, kind, day));
)sql",
    // 4: the history and its heads stored in their keys' order (WITHOUT ROWID),
    // one B-tree each instead of a table and its key index: a save that
    // records its changes writes fewer pages.
    R"sql(
CREATE TABLE history_by_key(
  plant TEXT NOT NULL, seq INTEGER NOT NULL, day INTEGER NOT NULL, idx INTEGER NOT NULL,
  old_value TEXT NOT NULL, new_value TEXT NOT NULL, user_name TEXT NOT NULL, address TEXT NOT NULL,
  at INTEGER NOT NULL, request TEXT NOT NULL, prev TEXT NOT NULL, hash TEXT NOT NULL,
  PRIMARY KEY(plant, seq)) WITHOUT ROWID;
INSERT INTO history_by_key
  SELECT plant, seq, day, idx, old_value, new_value, user_name, address, at, request, prev, hash FROM history;
DROP TABLE history;
ALTER TABLE history_by_key RENAME TO history;
CREATE INDEX history_by_day ON history(plant, day, seq);
CREATE TABLE history_heads_by_key(
  plant TEXT PRIMARY KEY, seq INTEGER NOT NULL, hash TEXT NOT NULL,
  base_seq INTEGER NOT NULL, base_hash TEXT NOT NULL) WITHOUT ROWID;
INSERT INTO history_heads_by_key SELECT plant, seq, hash, base_seq, base_hash FROM history_heads;
DROP TABLE history_heads;
ALTER TABLE history_heads_by_key RENAME TO history_heads;
)sql",
};
// The number of steps has to equal kSchemaVersion, so adding a step without raising the version,
// or the reverse, stops the build.
static_assert(std::size(kMigrations) == kSchemaVersion);

// This order fixes the column numbers that historyRow reads: seq is column 0 and hash is column
// 10.
constexpr std::string_view kHistoryColumns =
    "seq, day, idx, old_value, new_value, user_name, address, at, request, prev, hash";

// Reads a row selected with kHistoryColumns in that order, narrowing idx to int.
HistoryRow historyRow(const Statement& st) {
    return {st.int64(0), st.int64(1), static_cast<int>(st.int64(2)), st.text(3), st.text(4), st.text(5),
            st.text(6), st.int64(7), st.text(8), st.text(9), st.text(10)};
}

// Names are stored upper-cased, so equality is without case.
std::string fileKey(std::string_view name) { return asciiUpper(name); }

// Prepares the member statement on its first use and keeps it there. Callers reset it after
// stepping, so the next call finds it without a row or bindings. A member emptied by runMigration
// is prepared again here.
Statement& prepared(Database& db, Statement& st, std::string_view sql) {
    if (!st.prepared()) st = db.prepare(sql);
    return st;
}

// Copies the whole database `from` into a new file `to` with SQLite's online
// backup: one read transaction, so a running server keeps storing meanwhile and
// the copy is the state of one moment. On disk before it takes its name.
void copyDatabase(sqlite3* from, const std::string& to) {
    // A temporary left by an earlier failed copy is removed first, so the backup starts from an
    // empty file.
    const std::string tmp = to + ".tmp~";
    std::filesystem::remove(tmp);
    sqlite3* dst = nullptr;
    // The handle is closed even when the open fails, because SQLite may have allocated one.
    if (sqlite3_open_v2(tmp.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(dst);
        throw DbError("Die Datei " + to + " kann nicht angelegt werden.");
    }
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", from, "main");
    int rc = SQLITE_ERROR;
    if (b) {
        // Step -1 copies every page in one go. While the source is busy or locked, the step is
        // tried again every 100 ms, up to 600 times, which is about a minute.
        for (int tries = 0; tries < 600; ++tries) {
            rc = sqlite3_backup_step(b, -1);
            if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
            ::usleep(100000);
        }
        sqlite3_backup_finish(b);
    }
    // The message is read here, before the journal change and the close, so it is the backup's own
    // error.
    const std::string why = sqlite3_errmsg(dst);
    // Switching the copy to the rollback journal lets it stand alone as one file, without a
    // write-ahead log beside it.
    const bool ok = rc == SQLITE_DONE && sqlite3_errcode(dst) == SQLITE_OK &&
                    sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(dst);
    if (ok) {
        // The temporary is synced before the rename, so the final name never points to data that
        // is not yet on disk. A failed sync or rename falls through to the cleanup below.
        const int fd = ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        std::error_code ec;
        if (synced) std::filesystem::rename(tmp, to, ec);
        if (synced && !ec) return;
    }
    std::filesystem::remove(tmp);
    throw DbError("Die Sicherung nach " + to + " ist fehlgeschlagen: " + why);
}

}  // namespace

std::string SqliteStore::databasePath(const std::string& dir) {
    return (std::filesystem::path(dir) / kDatabaseFile).string();
}

SqliteStore::SqliteStore(const std::string& dir, bool create)
    : db_(std::make_unique<Database>(databasePath(dir), create)) {
    // WAL lets readers go on while one writer commits, so admin commands and the server can read
    // the file at the same time.
    db_->exec("PRAGMA journal_mode=WAL");
    // Every commit reaches the disk before the caller answers "OK".
    db_->exec("PRAGMA synchronous=FULL");
    db_->exec("PRAGMA foreign_keys=ON");
    // Keep the page cache small: memory stays flat however long the journals are.
    db_->exec("PRAGMA cache_size=-4000");
}

// IMMEDIATE takes the write lock at the start. A second writer therefore waits, up to the busy
// timeout, at begin instead of failing halfway through its writes.
void SqliteStore::begin() { db_->exec("BEGIN IMMEDIATE"); }
void SqliteStore::commit() { db_->exec("COMMIT"); }
void SqliteStore::rollback() { db_->exec("ROLLBACK"); }

// The cached statement is reset after at most one row, so no read stays open between calls.
std::optional<PlantInfo> SqliteStore::plant(std::string_view id) {
    auto& st = prepared(*db_, getPlant_, "SELECT id, name, first_day, last_day FROM plants WHERE id=?1");
    st.bind(1, id);
    std::optional<PlantInfo> p;
    if (st.step()) p = PlantInfo{st.text(0), st.text(1), st.int64(2), st.int64(3)};
    st.reset();
    return p;
}

// Sorting by length first puts shorter ids ahead, so "9" comes before "10", which plain text order
// would reverse.
std::vector<PlantInfo> SqliteStore::plants() {
    auto st = db_->prepare("SELECT id, name, first_day, last_day FROM plants ORDER BY length(id), id");
    std::vector<PlantInfo> out;
    while (st.step()) out.push_back({st.text(0), st.text(1), st.int64(2), st.int64(3)});
    return out;
}

// Deletes the plant's rows from all ten tables. Each statement commits on its own unless the call
// runs between begin and commit.
void SqliteStore::removePlant(std::string_view id) {
    for (const char* sql : {"DELETE FROM plants WHERE id = ?1", "DELETE FROM files WHERE scope = ?1",
                            "DELETE FROM days WHERE plant = ?1", "DELETE FROM results WHERE plant = ?1",
                            "DELETE FROM history WHERE plant = ?1", "DELETE FROM history_heads WHERE plant = ?1",
                            "DELETE FROM online_sources WHERE plant = ?1", "DELETE FROM online_files WHERE plant = ?1",
                            "DELETE FROM online_problems WHERE plant = ?1", "DELETE FROM online_days WHERE plant = ?1"})
        db_->prepare(sql).bind(1, id).run();
}

void SqliteStore::putPlant(const PlantInfo& p) {
    db_->prepare("INSERT OR REPLACE INTO plants(id, name, first_day, last_day) VALUES(?1,?2,?3,?4)")
        .bind(1, p.id).bind(2, p.name).bind(3, p.firstDay).bind(4, p.lastDay).run();
}

// An unknown id matches no row and changes nothing, and nothing reports it.
void SqliteStore::setRange(std::string_view id, std::int64_t firstDay, std::int64_t lastDay) {
    db_->prepare("UPDATE plants SET first_day=?2, last_day=?3 WHERE id=?1")
        .bind(1, id).bind(2, firstDay).bind(3, lastDay).run();
}

// Only moves the range forward. With last_day 200, day 250 sets last_day to 250 and returns true,
// while day 150 matches no row and returns false. first_day is lowered only if it lay beyond day.
bool SqliteStore::extendRangeTo(std::string_view id, std::int64_t day) {
    db_->prepare("UPDATE plants SET first_day=min(first_day, ?2), last_day=?2 WHERE id=?1 AND last_day<?2")
        .bind(1, id).bind(2, day).run();
    return db_->changes() > 0;
}

// Only the name is upper-cased, so the scope has to match exactly.
std::optional<Bytes> SqliteStore::file(std::string_view scope, std::string_view name) {
    auto& st = prepared(*db_, getFile_, "SELECT data FROM files WHERE scope=?1 AND name=?2");
    st.bind(1, scope).bind(2, fileKey(name));
    std::optional<Bytes> out;
    if (st.step()) out = st.blob(0);
    st.reset();
    return out;
}

void SqliteStore::putFile(std::string_view scope, std::string_view name, std::span<const std::uint8_t> data) {
    db_->prepare("INSERT OR REPLACE INTO files(scope, name, data) VALUES(?1, ?2, ?3)")
        .bind(1, scope).bind(2, fileKey(name)).bindBlob(3, data).run();
}

// Counts the scope's files and their bytes. For an empty scope sum is NULL, and coalesce turns it
// into 0.
Store::FileUsage SqliteStore::fileUsage(std::string_view scope) {
    auto st = db_->prepare("SELECT count(*), coalesce(sum(length(data)), 0) FROM files WHERE scope=?1");
    st.bind(1, scope);
    FileUsage u;
    if (st.step()) u = {st.int64(0), st.int64(1)};
    return u;
}

std::optional<Bytes> SqliteStore::day(std::string_view plant, std::int64_t day) {
    auto& st = prepared(*db_, getDay_, "SELECT data FROM days WHERE plant=?1 AND day=?2");
    st.bind(1, plant).bind(2, day);
    std::optional<Bytes> out;
    if (st.step()) out = st.blob(0);
    st.reset();
    return out;
}

// Replaces a stored day of the same plant and day, through the cached statement.
void SqliteStore::putDay(std::string_view plant, std::int64_t day, std::span<const std::uint8_t> data) {
    prepared(*db_, putDay_, "INSERT OR REPLACE INTO days(plant, day, data) VALUES(?1, ?2, ?3)")
        .bind(1, plant).bind(2, day).bindBlob(3, data).run();
}

// Both ends are inclusive, and the days come back in ascending order.
std::vector<std::pair<std::int64_t, Bytes>> SqliteStore::days(std::string_view plant, std::int64_t from,
                                                              std::int64_t to) {
    auto st = db_->prepare("SELECT day, data FROM days WHERE plant=?1 AND day BETWEEN ?2 AND ?3 ORDER BY day");
    st.bind(1, plant).bind(2, from).bind(3, to);
    std::vector<std::pair<std::int64_t, Bytes>> out;
    while (st.step()) out.emplace_back(st.int64(0), st.blob(1));
    return out;
}

// Calls visit once for each row while the statement is still open, plant by plant and day by day.
void SqliteStore::forEachDay(const DayVisitor& visit) {
    auto st = db_->prepare("SELECT plant, day, data FROM days ORDER BY plant, day");
    while (st.step()) visit(st.text(0), st.int64(1), st.blob(2));
}

void SqliteStore::forEachFile(const FileVisitor& visit) {
    auto st = db_->prepare("SELECT scope, name, data FROM files ORDER BY scope, name");
    while (st.step()) visit(st.text(0), st.text(1), st.blob(2));
}

void SqliteStore::forEachResult(const ResultVisitor& visit) {
    auto st = db_->prepare("SELECT plant, kind, period, data FROM results ORDER BY plant, kind, period");
    while (st.step()) visit(st.text(0), static_cast<ResultKind>(st.int64(1)), st.int64(2), st.blob(3));
}

std::vector<std::pair<std::string, std::string>> SqliteStore::allMeta() {
    auto st = db_->prepare("SELECT key, value FROM meta ORDER BY key");
    std::vector<std::pair<std::string, std::string>> out;
    while (st.step()) out.emplace_back(st.text(0), st.text(1));
    return out;
}

// Stores the event under the id it carries, so events brought over keep their numbers.
void SqliteStore::putEvent(const ServerEvent& e) {
    // AUTOINCREMENT continues after the largest id ever stored.
    db_->prepare("INSERT INTO events(id, kind, text) VALUES(?1, ?2, ?3)").bind(1, e.id).bind(2, e.kind).bind(3, e.text).run();
}

// The transaction is BEGIN IMMEDIATE: it holds the write lock of the whole
// database, every chain's included.
ChainHead SqliteStore::lockChain(std::string_view plant) {
    // A plant with no head yet starts at sequence 0, with 64 zero characters as both its hash and
    // its base hash.
    if (auto head = chainHead(plant)) return *head;
    return {0, std::string(64, '0'), 0, std::string(64, '0')};
}

std::optional<ChainHead> SqliteStore::chainHead(std::string_view plant) {
    auto& st = prepared(*db_, getHead_, "SELECT seq, hash, base_seq, base_hash FROM history_heads WHERE plant=?1");
    st.bind(1, plant);
    std::optional<ChainHead> out;
    if (st.step()) out = ChainHead{st.int64(0), st.text(1), st.int64(2), st.text(3)};
    st.reset();
    return out;
}

// Orders plants the same way plants() does, shorter names first.
std::vector<std::pair<std::string, ChainHead>> SqliteStore::chainHeads() {
    auto st = db_->prepare("SELECT plant, seq, hash, base_seq, base_hash FROM history_heads ORDER BY length(plant), plant");
    std::vector<std::pair<std::string, ChainHead>> out;
    while (st.step()) out.emplace_back(st.text(0), ChainHead{st.int64(1), st.text(2), st.int64(3), st.text(4)});
    return out;
}

// Inserts the rows in the order given. A row whose (plant, seq) already exists breaks the primary
// key, and step throws. run resets and clears the bindings, so each row binds all twelve
// parameters afresh.
void SqliteStore::putHistory(std::string_view plant, std::span<const HistoryRow> rows) {
    auto& st = prepared(*db_, putHistory_,
                        "INSERT INTO history(plant, seq, day, idx, old_value, new_value, user_name, address, at, "
                        "request, prev, hash) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    for (const HistoryRow& r : rows)
        st.bind(1, plant).bind(2, r.seq).bind(3, r.day).bind(4, static_cast<std::int64_t>(r.index))
            .bind(5, r.oldValue).bind(6, r.newValue).bind(7, r.user).bind(8, r.address).bind(9, r.time)
            .bind(10, r.request).bind(11, r.prev).bind(12, r.hash).run();
}

void SqliteStore::putChainHead(std::string_view plant, const ChainHead& h) {
    prepared(*db_, putHead_,
             "INSERT OR REPLACE INTO history_heads(plant, seq, hash, base_seq, base_hash) VALUES(?1, ?2, ?3, ?4, ?5)")
        .bind(1, plant).bind(2, h.seq).bind(3, h.hash).bind(4, h.baseSeq).bind(5, h.baseHash).run();
}

std::vector<HistoryRow> SqliteStore::history(std::string_view plant, std::int64_t fromDay, std::int64_t toDay,
                                             std::optional<int> index) {
    // Through the day index: left alone, the planner walks the plant's whole
    // chain in key order to spare itself sorting a day's few rows.
    auto st = db_->prepare("SELECT " + std::string(kHistoryColumns) +
                           " FROM history INDEXED BY history_by_day"
                           " WHERE plant=?1 AND day BETWEEN ?2 AND ?3 AND (?4 < 0 OR idx = ?4) ORDER BY seq");
    // No index binds -1, and then ?4 < 0 lets every idx through. index 3 binds 3 and keeps only
    // the rows with idx 3.
    st.bind(1, plant).bind(2, fromDay).bind(3, toDay).bind(4, static_cast<std::int64_t>(index.value_or(-1)));
    std::vector<HistoryRow> out;
    while (st.step()) out.push_back(historyRow(st));
    return out;
}

void SqliteStore::forEachHistory(std::string_view plant, const HistoryVisitor& visit) {
    // Calls visit for the plant's whole chain in sequence order, with no index hint.
    auto st = db_->prepare("SELECT " + std::string(kHistoryColumns) + " FROM history WHERE plant=?1 ORDER BY seq");
    st.bind(1, plant);
    while (st.step()) visit(historyRow(st));
}

// Deletes rows whose seq is strictly below seq and returns how many went. history_heads is left as
// it is.
std::int64_t SqliteStore::removeHistoryBefore(std::string_view plant, std::int64_t seq) {
    db_->prepare("DELETE FROM history WHERE plant=?1 AND seq<?2").bind(1, plant).bind(2, seq).run();
    return db_->changes();
}

// This statement is local and is finalized when it goes out of scope, so it needs no reset, unlike
// the cached lookups.
std::optional<Bytes> SqliteStore::result(std::string_view plant, ResultKind kind, std::int64_t period) {
    auto st = db_->prepare("SELECT data FROM results WHERE plant=?1 AND kind=?2 AND period=?3");
    st.bind(1, plant).bind(2, static_cast<std::int64_t>(kind)).bind(3, period);
    if (st.step()) return st.blob(0);
    return std::nullopt;
}

void SqliteStore::putResult(std::string_view plant, ResultKind kind, std::int64_t period,
                            std::span<const std::uint8_t> data) {
    db_->prepare("INSERT OR REPLACE INTO results(plant, kind, period, data) VALUES(?1,?2,?3,?4)")
        .bind(1, plant).bind(2, static_cast<std::int64_t>(kind)).bind(3, period).bindBlob(4, data).run();
}

// The TEXT equality compares bytes, so the name has to be given in the case it was stored in.
std::optional<UserInfo> SqliteStore::user(std::string_view name) {
    auto st = db_->prepare("SELECT name, level, hash FROM users WHERE name=?1");
    st.bind(1, name);
    if (st.step()) return UserInfo{st.text(0), static_cast<int>(st.int64(1)), st.text(2)};
    return std::nullopt;
}

std::vector<UserInfo> SqliteStore::users() {
    auto st = db_->prepare("SELECT name, level, hash FROM users ORDER BY name");
    std::vector<UserInfo> out;
    while (st.step()) out.push_back({st.text(0), static_cast<int>(st.int64(1)), st.text(2)});
    return out;
}

void SqliteStore::putUser(const UserInfo& u) {
    db_->prepare("INSERT OR REPLACE INTO users(name, level, hash) VALUES(?1, ?2, ?3)")
        .bind(1, u.name).bind(2, static_cast<std::int64_t>(u.level)).bind(3, u.hash).run();
}

// Returns true only if a row was actually deleted.
bool SqliteStore::removeUser(std::string_view name) {
    db_->prepare("DELETE FROM users WHERE name=?1").bind(1, name).run();
    return db_->changes() > 0;
}

// RETURNING gives the new id as a row. run then steps to the end and resets, which completes the
// insert. The result is 0 only if no row came back.
std::int64_t SqliteStore::addEvent(std::string_view kind, std::string_view text) {
    auto st = db_->prepare("INSERT INTO events(kind, text) VALUES(?1, ?2) RETURNING id");
    st.bind(1, kind).bind(2, text);
    const std::int64_t id = st.step() ? st.int64(0) : 0;
    st.run();
    return id;
}

// Events come in ascending id order, so the caller can carry the last id forward as its next
// starting point.
std::vector<ServerEvent> SqliteStore::eventsAfter(std::int64_t id) {
    auto st = db_->prepare("SELECT id, kind, text FROM events WHERE id > ?1 ORDER BY id");
    st.bind(1, id);
    std::vector<ServerEvent> out;
    while (st.step()) out.push_back({st.int64(0), st.text(1), st.text(2)});
    return out;
}

// Returns 0 when the table holds no events.
std::int64_t SqliteStore::lastEventId() {
    auto st = db_->prepare("SELECT coalesce(max(id), 0) FROM events");
    return st.step() ? st.int64(0) : 0;
}

// data_version belongs to this connection and changes when another connection commits, so polling
// it shows writes made elsewhere.
std::int64_t SqliteStore::dataVersion() {
    auto st = db_->prepare("PRAGMA data_version");
    return st.step() ? st.int64(0) : 0;
}

std::optional<std::string> SqliteStore::meta(std::string_view key) {
    auto st = db_->prepare("SELECT value FROM meta WHERE key=?1");
    st.bind(1, key);
    if (st.step()) return st.text(0);
    return std::nullopt;
}

// Setting a key that already exists overwrites its value.
void SqliteStore::putMeta(std::string_view key, std::string_view value) {
    db_->prepare("INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2)").bind(1, key).bind(2, value).run();
}

std::vector<OnlineSource> SqliteStore::onlineSources() {
    auto st = db_->prepare(
        "SELECT plant, kind, directory, pattern, day_end, mapping, importer, importer_until FROM online_sources "
        "ORDER BY plant, kind");
    std::vector<OnlineSource> out;
    // day_end is narrowed to int, and the mapping comes back as stored bytes.
    while (st.step())
        out.push_back({st.text(0), st.text(1), st.text(2), st.text(3), static_cast<int>(st.int64(4)), st.blob(5),
                       st.text(6), st.int64(7)});
    return out;
}

void SqliteStore::putOnlineSource(const OnlineSource& src) {
    db_->prepare("INSERT OR REPLACE INTO online_sources(plant, kind, directory, pattern, day_end, mapping, importer, "
                 "importer_until) VALUES(?1,?2,?3,?4,?5,?6,?7,?8)")
        .bind(1, src.plant).bind(2, src.kind).bind(3, src.directory).bind(4, src.pattern)
        .bind(5, static_cast<std::int64_t>(src.dayEndsAtHour)).bindBlob(6, src.mapping).bind(7, src.importer)
        .bind(8, src.importerUntil).run();
}

void SqliteStore::removeOnlineSource(std::string_view plant, std::string_view kind) {
    for (const char* sql : {"DELETE FROM online_sources WHERE plant = ?1 AND kind = ?2",
                            "DELETE FROM online_files WHERE plant = ?1 AND kind = ?2",
                            "DELETE FROM online_problems WHERE plant = ?1 AND kind = ?2",
                            "DELETE FROM online_days WHERE plant = ?1 AND kind = ?2"})
        db_->prepare(sql).bind(1, plant).bind(2, kind).run();
}

std::vector<OnlineFileState> SqliteStore::onlineFiles(std::string_view plant, std::string_view kind) {
    auto st = db_->prepare("SELECT name, size, hash, done, owner, claimed_at, first_day, last_day, lines, vals, "
                           "changed, warned, kept, skipped FROM online_files WHERE plant = ?1 AND kind = ?2 "
                           "ORDER BY name");
    st.bind(1, plant).bind(2, kind);
    std::vector<OnlineFileState> out;
    while (st.step())
        out.push_back({st.text(0), st.int64(1), st.text(2), st.int64(3) != 0, st.text(4), st.int64(5), st.int64(6),
                       st.int64(7), st.int64(8), st.int64(9), st.int64(10), st.int64(11), st.int64(12),
                       st.int64(13)});
    return out;
}

void SqliteStore::putOnlineFile(std::string_view plant, std::string_view kind, const OnlineFileState& f) {
    db_->prepare("INSERT OR REPLACE INTO online_files(plant, kind, name, size, hash, done, owner, claimed_at, "
                 "first_day, last_day, lines, vals, changed, warned, kept, skipped) "
                 "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16)")
        .bind(1, plant).bind(2, kind).bind(3, f.name).bind(4, f.size).bind(5, f.hash)
        .bind(6, static_cast<std::int64_t>(f.done)).bind(7, f.owner).bind(8, f.at).bind(9, f.firstDay)
        .bind(10, f.lastDay).bind(11, f.lines).bind(12, f.values).bind(13, f.changed).bind(14, f.warned)
        .bind(15, f.kept).bind(16, f.skipped).run();
}

std::vector<OnlineProblem> SqliteStore::onlineProblems(std::string_view plant, std::string_view kind) {
    auto st = db_->prepare("SELECT file, line, reason FROM online_problems WHERE plant = ?1 AND kind = ?2 "
                           "ORDER BY file, seq");
    st.bind(1, plant).bind(2, kind);
    std::vector<OnlineProblem> out;
    while (st.step()) out.push_back({st.text(0), st.int64(1), st.text(2)});
    return out;
}

// Replaces the file's problems as a whole: the old rows are deleted, and the new ones get seq 0,
// 1, 2, ... in the order given. onlineProblems reads them back in that same order.
void SqliteStore::putOnlineProblems(std::string_view plant, std::string_view kind, std::string_view file,
                                    std::span<const OnlineProblem> rows) {
    db_->prepare("DELETE FROM online_problems WHERE plant = ?1 AND kind = ?2 AND file = ?3")
        .bind(1, plant).bind(2, kind).bind(3, file).run();
    auto st = db_->prepare("INSERT INTO online_problems(plant, kind, file, seq, line, reason) VALUES(?1,?2,?3,?4,?5,?6)");
    std::int64_t seq = 0;
    for (const OnlineProblem& p : rows) {
        st.bind(1, plant).bind(2, kind).bind(3, file).bind(4, seq++).bind(5, p.line).bind(6, p.reason).run();
    }
}

// Returns nullopt when the plant and kind have no data for that day.
std::optional<Bytes> SqliteStore::onlineDay(std::string_view plant, std::string_view kind, std::int64_t day) {
    auto st = db_->prepare("SELECT data FROM online_days WHERE plant = ?1 AND kind = ?2 AND day = ?3");
    st.bind(1, plant).bind(2, kind).bind(3, day);
    if (st.step()) return st.blob(0);
    return std::nullopt;
}

void SqliteStore::putOnlineDay(std::string_view plant, std::string_view kind, std::int64_t day,
                               std::span<const std::uint8_t> data) {
    db_->prepare("INSERT OR REPLACE INTO online_days(plant, kind, day, data) VALUES(?1,?2,?3,?4)")
        .bind(1, plant).bind(2, kind).bind(3, day).bindBlob(4, data).run();
}

// The steps run in order. Step i brings the schema from version i to version i + 1.
std::span<const std::string_view> SqliteStore::migrations() const { return kMigrations; }

void SqliteStore::runMigration(std::string_view statements) {
    // Prepared statements may name what the step changes.
    getDay_ = {};
    putDay_ = {};
    getFile_ = {};
    getPlant_ = {};
    getHead_ = {};
    putHead_ = {};
    putHistory_ = {};
    // exec runs every statement of the step, one after another.
    db_->exec(statements);
}

// The copy is made through this store's own connection, so it reads the database in its current
// state.
void SqliteStore::backupTo(const std::string& file) { copyDatabase(db_->handle(), file); }

void restoreSqliteBackup(const std::string& file, const std::string& dir) {
    sqlite3* src = nullptr;
    // The backup is opened read-only, so the check below cannot change it.
    if (sqlite3_open_v2(file.c_str(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(src);
        throw DbError("Die Sicherung " + file + " kann nicht geöffnet werden.");
    }
    // Closes the source on every way out of this function, throws included.
    struct Close {
        sqlite3* db;
        ~Close() { sqlite3_close(db); }
    } close{src};
    std::string check;
    // integrity_check returns the single row "ok" only when it finds no problem. Any finding adds
    // other text, so the joined string is no longer "ok".
    sqlite3_exec(
        src, "PRAGMA integrity_check",
        [](void* p, int, char** v, char**) {
            *static_cast<std::string*>(p) += v[0] ? v[0] : "";
            return 0;
        },
        &check, nullptr);
    if (check != "ok") throw DbError("Die Datei " + file + " ist keine unbeschädigte Sicherung.");
    // Copies into the data directory's database path. The rename replaces a file already there.
    copyDatabase(src, SqliteStore::databasePath(dir));
    // If the copied file is not recognised as an initialised store, it is removed again before the
    // error is thrown.
    if (!storeInitialised({dir, {}})) {
        std::filesystem::remove(SqliteStore::databasePath(dir));
        throw DbError("Die Datei " + file + " ist keine Sicherung eines ORVENTIX-Datenverzeichnisses.");
    }
}

}  // namespace orv::server
