#include "store.h"

#include <filesystem>

#include "core/text.h"

namespace orv::server {

namespace {

constexpr std::string_view kSchema = R"sql(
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
)sql";

std::string fileKey(std::string_view name) { return asciiUpper(name); }

}  // namespace

std::string Store::databasePath(const std::string& dir) {
    return (std::filesystem::path(dir) / kDatabaseFile).string();
}

bool Store::isInitialised(const std::string& dir) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(databasePath(dir), ec)) return false;
    try {
        Store s(dir, false);
        return s.meta("schema").has_value();
    } catch (const DbError&) {
        return false;
    }
}

Store Store::create(const std::string& dir) {
    Store s(dir, true);
    s.db().exec(kSchema);
    s.prepareStatements();
    return s;
}

Store::Store(const std::string& dir, bool create)
    : db_(std::make_unique<Database>(databasePath(dir), create)) {
    db_->exec("PRAGMA journal_mode=WAL");
    // Every commit reaches the disk before the caller answers "OK".
    db_->exec("PRAGMA synchronous=FULL");
    db_->exec("PRAGMA foreign_keys=ON");
    // Keep the page cache small: memory stays flat however long the journals are.
    db_->exec("PRAGMA cache_size=-4000");
    if (!create) prepareStatements();
}

void Store::prepareStatements() {
    getDay_ = db_->prepare("SELECT data FROM days WHERE plant=?1 AND day=?2");
    putDay_ = db_->prepare("INSERT OR REPLACE INTO days(plant, day, data) VALUES(?1, ?2, ?3)");
    getFile_ = db_->prepare("SELECT data FROM files WHERE scope=?1 AND name=?2");
    getPlant_ = db_->prepare("SELECT id, name, first_day, last_day FROM plants WHERE id=?1");
}

std::optional<PlantInfo> Store::plant(std::string_view id) {
    getPlant_.bind(1, id);
    std::optional<PlantInfo> p;
    if (getPlant_.step())
        p = PlantInfo{getPlant_.text(0), getPlant_.text(1), getPlant_.int64(2), getPlant_.int64(3)};
    getPlant_.reset();
    return p;
}

std::vector<PlantInfo> Store::plants() {
    auto st = db_->prepare(
        "SELECT id, name, first_day, last_day FROM plants ORDER BY length(id), id");
    std::vector<PlantInfo> out;
    while (st.step()) out.push_back({st.text(0), st.text(1), st.int64(2), st.int64(3)});
    return out;
}

void Store::removePlant(std::string_view id) {
    for (const char* sql : {"DELETE FROM plants WHERE id = ?1", "DELETE FROM files WHERE scope = ?1",
                            "DELETE FROM days WHERE plant = ?1", "DELETE FROM results WHERE plant = ?1"})
        db_->prepare(sql).bind(1, id).run();
}

void Store::putPlant(const PlantInfo& p) {
    db_->prepare("INSERT OR REPLACE INTO plants(id, name, first_day, last_day) VALUES(?1,?2,?3,?4)")
        .bind(1, p.id).bind(2, p.name).bind(3, p.firstDay).bind(4, p.lastDay).run();
}

void Store::setRange(std::string_view id, std::int64_t firstDay, std::int64_t lastDay) {
    db_->prepare("UPDATE plants SET first_day=?2, last_day=?3 WHERE id=?1")
        .bind(1, id).bind(2, firstDay).bind(3, lastDay).run();
}

bool Store::extendRangeTo(std::string_view id, std::int64_t day) {
    db_->prepare("UPDATE plants SET first_day=min(first_day, ?2), last_day=?2 WHERE id=?1 AND last_day<?2")
        .bind(1, id).bind(2, day).run();
    return db_->changes() > 0;
}

std::optional<Bytes> Store::file(std::string_view scope, std::string_view name) {
    getFile_.bind(1, scope).bind(2, fileKey(name));
    std::optional<Bytes> out;
    if (getFile_.step()) out = getFile_.blob(0);
    getFile_.reset();
    return out;
}

void Store::putFile(std::string_view scope, std::string_view name, std::span<const std::uint8_t> data) {
    db_->prepare("INSERT OR REPLACE INTO files(scope, name, data) VALUES(?1, ?2, ?3)")
        .bind(1, scope).bind(2, fileKey(name)).bindBlob(3, data).run();
}

Store::FileUsage Store::fileUsage(std::string_view scope) {
    auto st = db_->prepare("SELECT count(*), coalesce(sum(length(data)), 0) FROM files WHERE scope=?1");
    st.bind(1, scope);
    FileUsage u;
    if (st.step()) u = {st.int64(0), st.int64(1)};
    return u;
}

std::optional<Bytes> Store::day(std::string_view plant, std::int64_t day) {
    getDay_.bind(1, plant).bind(2, day);
    std::optional<Bytes> out;
    if (getDay_.step()) out = getDay_.blob(0);
    getDay_.reset();
    return out;
}

void Store::putDay(std::string_view plant, std::int64_t day, std::span<const std::uint8_t> data) {
    putDay_.bind(1, plant).bind(2, day).bindBlob(3, data);
    putDay_.run();
}

std::vector<std::pair<std::int64_t, Bytes>> Store::days(std::string_view plant, std::int64_t from,
                                                        std::int64_t to) {
    auto st = db_->prepare(
        "SELECT day, data FROM days WHERE plant=?1 AND day BETWEEN ?2 AND ?3 ORDER BY day");
    st.bind(1, plant).bind(2, from).bind(3, to);
    std::vector<std::pair<std::int64_t, Bytes>> out;
    while (st.step()) out.emplace_back(st.int64(0), st.blob(1));
    return out;
}

std::optional<Bytes> Store::result(std::string_view plant, ResultKind kind, std::int64_t period) {
    auto st = db_->prepare("SELECT data FROM results WHERE plant=?1 AND kind=?2 AND period=?3");
    st.bind(1, plant).bind(2, static_cast<std::int64_t>(kind)).bind(3, period);
    if (st.step()) return st.blob(0);
    return std::nullopt;
}

void Store::putResult(std::string_view plant, ResultKind kind, std::int64_t period,
                      std::span<const std::uint8_t> data) {
    db_->prepare("INSERT OR REPLACE INTO results(plant, kind, period, data) VALUES(?1,?2,?3,?4)")
        .bind(1, plant).bind(2, static_cast<std::int64_t>(kind)).bind(3, period).bindBlob(4, data).run();
}

std::optional<UserInfo> Store::user(std::string_view name) {
    auto st = db_->prepare("SELECT name, level, hash FROM users WHERE name=?1");
    st.bind(1, name);
    if (st.step()) return UserInfo{st.text(0), static_cast<int>(st.int64(1)), st.text(2)};
    return std::nullopt;
}

std::vector<UserInfo> Store::users() {
    auto st = db_->prepare("SELECT name, level, hash FROM users ORDER BY name");
    std::vector<UserInfo> out;
    while (st.step()) out.push_back({st.text(0), static_cast<int>(st.int64(1)), st.text(2)});
    return out;
}

void Store::putUser(const UserInfo& u) {
    db_->prepare("INSERT OR REPLACE INTO users(name, level, hash) VALUES(?1, ?2, ?3)")
        .bind(1, u.name).bind(2, static_cast<std::int64_t>(u.level)).bind(3, u.hash).run();
}

bool Store::removeUser(std::string_view name) {
    db_->prepare("DELETE FROM users WHERE name=?1").bind(1, name).run();
    return db_->changes() > 0;
}

std::int64_t Store::addEvent(std::string_view kind, std::string_view text) {
    db_->prepare("INSERT INTO events(kind, text) VALUES(?1, ?2)").bind(1, kind).bind(2, text).run();
    return lastEventId();
}

std::vector<ServerEvent> Store::eventsAfter(std::int64_t id) {
    auto st = db_->prepare("SELECT id, kind, text FROM events WHERE id > ?1 ORDER BY id");
    st.bind(1, id);
    std::vector<ServerEvent> out;
    while (st.step()) out.push_back({st.int64(0), st.text(1), st.text(2)});
    return out;
}

std::int64_t Store::lastEventId() {
    auto st = db_->prepare("SELECT coalesce(max(id), 0) FROM events");
    return st.step() ? st.int64(0) : 0;
}

std::int64_t Store::dataVersion() {
    auto st = db_->prepare("PRAGMA data_version");
    return st.step() ? st.int64(0) : 0;
}

std::optional<std::string> Store::meta(std::string_view key) {
    auto st = db_->prepare("SELECT value FROM meta WHERE key=?1");
    st.bind(1, key);
    if (st.step()) return st.text(0);
    return std::nullopt;
}

void Store::putMeta(std::string_view key, std::string_view value) {
    db_->prepare("INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2)").bind(1, key).bind(2, value).run();
}

}  // namespace orv::server
