/*
 * Implements the store on PostgreSQL through libpq. Every query goes through run: it reconnects
 * when needed, binds parameters as text or raw bytea, prepares each distinct statement once per
 * connection, and asks for results in binary form, which Result decodes. The connection, its
 * prepared statements, the transaction flag and the last connect failure are state shared by all
 * methods, and ensureConnected resets the first three whenever it reconnects. begin takes a
 * transaction-scoped advisory lock so that writers queue. Scans over days, files and history page
 * through keys so that memory stays flat.
 */
#include "pg_store.h"

#include <libpq-fe.h>
#include <poll.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

#include "core/text.h"

namespace orv::server {

namespace {

// Step i brings the schema from version i to i + 1; the same versions as the
// SQLite store's list.
constexpr std::string_view kMigrations[] = {
    R"sql(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS plants(
  id TEXT PRIMARY KEY, name TEXT NOT NULL,
  first_day BIGINT NOT NULL, last_day BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS files(
  scope TEXT NOT NULL, name TEXT NOT NULL, data BYTEA NOT NULL,
  PRIMARY KEY(scope, name));
CREATE TABLE IF NOT EXISTS days(
  plant TEXT NOT NULL, day BIGINT NOT NULL, data BYTEA NOT NULL,
  PRIMARY KEY(plant, day));
CREATE TABLE IF NOT EXISTS results(
  plant TEXT NOT NULL, kind BIGINT NOT NULL, period BIGINT NOT NULL, data BYTEA NOT NULL,
  PRIMARY KEY(plant, kind, period));
CREATE TABLE IF NOT EXISTS users(
  name TEXT PRIMARY KEY, level BIGINT NOT NULL, hash TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS events(
  id BIGSERIAL PRIMARY KEY, kind TEXT NOT NULL, text TEXT NOT NULL);
)sql",
    R"sql(
CREATE TABLE IF NOT EXISTS history(
  plant TEXT NOT NULL, seq BIGINT NOT NULL, day BIGINT NOT NULL, idx BIGINT NOT NULL,
  old_value TEXT NOT NULL, new_value TEXT NOT NULL, user_name TEXT NOT NULL, address TEXT NOT NULL,
  at BIGINT NOT NULL, request TEXT NOT NULL, prev TEXT NOT NULL, hash TEXT NOT NULL,
  PRIMARY KEY(plant, seq));
CREATE INDEX IF NOT EXISTS history_by_day ON history(plant, day, seq);
CREATE TABLE IF NOT EXISTS history_heads(
  plant TEXT PRIMARY KEY, seq BIGINT NOT NULL, hash TEXT NOT NULL,
  base_seq BIGINT NOT NULL, base_hash TEXT NOT NULL);
)sql",
    R"sql(
CREATE TABLE IF NOT EXISTS online_sources(
  plant TEXT NOT NULL, kind TEXT NOT NULL, directory TEXT NOT NULL, pattern TEXT NOT NULL,
  day_end BIGINT NOT NULL, mapping BYTEA NOT NULL, importer TEXT NOT NULL, importer_until BIGINT NOT NULL,
  PRIMARY KEY(plant, kind));
CREATE TABLE IF NOT EXISTS online_files(
  plant TEXT NOT NULL, kind TEXT NOT NULL, name TEXT NOT NULL, size BIGINT NOT NULL, hash TEXT NOT NULL,
  done BIGINT NOT NULL, owner TEXT NOT NULL, claimed_at BIGINT NOT NULL,
  first_day BIGINT NOT NULL, last_day BIGINT NOT NULL, lines BIGINT NOT NULL, vals BIGINT NOT NULL,
  changed BIGINT NOT NULL, warned BIGINT NOT NULL, kept BIGINT NOT NULL, skipped BIGINT NOT NULL,
  PRIMARY KEY(plant, kind, name));
CREATE TABLE IF NOT EXISTS online_problems(
  plant TEXT NOT NULL, kind TEXT NOT NULL, file TEXT NOT NULL, seq BIGINT NOT NULL,
  line BIGINT NOT NULL, reason TEXT NOT NULL,
  PRIMARY KEY(plant, kind, file, seq));
CREATE TABLE IF NOT EXISTS online_days(
  plant TEXT NOT NULL, kind TEXT NOT NULL, day BIGINT NOT NULL, data BYTEA NOT NULL,
  PRIMARY KEY(plant, kind, day));
)sql",
    // 4: the SQLite store rearranged its history tables; PostgreSQL keeps its own.
    "SELECT 1",
};
// One step per schema version. A new version needs a new string here and a larger kSchemaVersion
// together, or this fails to compile.
static_assert(std::size(kMigrations) == kSchemaVersion);

// The order of these columns is the order historyRow reads by index 0 to 10, so the two must
// change together.
constexpr std::string_view kHistoryColumns =
    "seq, day, idx, old_value, new_value, user_name, address, at, request, prev, hash";

// Rows of a chain fetched at a time when every row is visited.
constexpr int kHistoryBatch = 2000;

// The advisory lock every transaction takes: one writer at a time.
constexpr const char* kBeginWrite = "BEGIN; SELECT pg_advisory_xact_lock(4207452246)";

// Rows of a scan at start fetched at a time.
constexpr int kScanBatch = 500;

// A connect that failed slowly (an unreachable host, up to connect_timeout)
// is not tried again within this time: calls fail at once with the same
// reason, so requests are refused without each waiting for a connect of its
// own. One refused at once (a database restarting) is tried at every call.
constexpr auto kSlowConnect = std::chrono::milliseconds(500);
// Used only after a slow failure. Until it runs out, ensureConnected rethrows lastFault_ without
// dialling.
constexpr auto kReconnectPause = std::chrono::seconds(1);

// file and putFile both key rows through this, so names that asciiUpper maps alike share one row.
// forEachFile reports the stored key, not the name first given.
std::string fileKey(std::string_view name) { return asciiUpper(name); }


}  // namespace

// Folds libpq's message onto one line. Each run of newlines, tabs and spaces becomes one space,
// and trailing space is dropped: "could not connect\n\tserver down\n" becomes "could not connect
// server down". A null connection, which PQconnectdbParams returns only when it cannot allocate,
// gets a fixed text instead.
std::string libpqFault(pg_conn* c) {
    std::string why;
    // A leading run of spaces is dropped too, because a space is only added after a non-space
    // character.
    for (const char* p = c ? PQerrorMessage(c) : "kein Speicher"; *p; ++p) {
        const bool space = *p == '\n' || *p == '\t' || *p == ' ';
        if (!space) why += *p;
        else if (!why.empty() && why.back() != ' ') why += ' ';
    }
    while (!why.empty() && why.back() == ' ') why.pop_back();
    return why;
}

// A parameter: text, or bytes sent as they are (bytea). Implicit, so that the
// calls read like the statement's list of values.
struct PostgresStore::Param {
    Param(std::string_view t) : value(t) {}
    Param(const std::string& t) : value(t) {}
    Param(const char* t) : value(t) {}
    // Integers travel as decimal text in text format; the server infers the parameter type from
    // the statement.
    Param(std::int64_t v) : value(std::to_string(v)) {}
    // Binary format with an explicit length, so zero bytes inside the data reach the bytea column
    // intact.
    Param(std::span<const std::uint8_t> b) : value(reinterpret_cast<const char*>(b.data()), b.size()), binary(true) {}
    // run passes pointers into this string, so the Param must live until the call returns. An
    // initializer_list argument lives to the end of the full expression.
    std::string value;
    bool binary = false;
};

// A result in binary form: integers are cast to bigint in the statements.
class PostgresStore::Result {
public:
    // Owns the PGresult and clears it exactly once. A moved-from Result holds null, which PQclear
    // ignores.
    explicit Result(PGresult* r) : r_(r) {}
    ~Result() { PQclear(r_); }
    Result(Result&& o) noexcept : r_(std::exchange(o.r_, nullptr)) {}
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    // Moves are allowed only by construction, so a Result never drops one result to take another.
    Result& operator=(Result&&) = delete;

    PGresult* raw() const { return r_; }
    int rows() const { return PQntuples(r_); }
    // Rows a command changed.
    int changed() const { return std::atoi(PQcmdTuples(r_)); }
    // Decodes a binary int8: eight bytes, most significant first. The column must be bigint, hence
    // the ::bigint casts in the statements; a narrower column would be read past its end. Bytes 00
    // 00 00 00 00 00 01 2C give 300.
    std::int64_t int64(int row, int col) const {
        std::uint64_t v = 0;
        const auto* p = reinterpret_cast<const unsigned char*>(PQgetvalue(r_, row, col));
        for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];  // network order
        return static_cast<std::int64_t>(v);
    }
    // The length comes from PQgetlength rather than a terminating zero, so the string holds
    // exactly the value's bytes.
    std::string text(int row, int col) const {
        return std::string(PQgetvalue(r_, row, col), static_cast<std::size_t>(PQgetlength(r_, row, col)));
    }
    // In binary results a bytea arrives as its raw bytes, with no hex text to decode.
    Bytes bytes(int row, int col) const {
        const auto* p = reinterpret_cast<const std::uint8_t*>(PQgetvalue(r_, row, col));
        return Bytes(p, p + PQgetlength(r_, row, col));
    }

private:
    PGresult* r_;
};

// Connects at once, so an unreachable database or a bad URI throws from the constructor.
PostgresStore::PostgresStore(const std::string& uri) : uri_(uri) { ensureConnected(); }

PostgresStore::~PostgresStore() { PQfinish(conn_); }

// True when the database has closed an idle connection (a restart, an
// administrator's terminate): the goodbye waits to be read on the socket.
bool PostgresStore::closedWhileIdle() {
    // Inside a transaction it never probes. Reconnecting there would drop the open transaction and
    // run the following statements outside it; a lost connection instead shows up as a failing
    // statement in run, which clears the flag.
    if (inTransaction_) return false;
    // Its last words come before the end: read until nothing is left.
    while (true) {
        // A zero timeout makes poll return at once. Nothing to read, or a poll error, counts as
        // alive.
        pollfd p{PQsocket(conn_), POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) return false;
        // Any pending input is read, notifications included. A read failure or a bad status after
        // reading means the server has closed the connection; otherwise the loop checks for more.
        if (PQconsumeInput(conn_) == 0 || PQstatus(conn_) != CONNECTION_OK) return true;
    }
}

void PostgresStore::ensureConnected() {
    // Fast path: a live, open connection with nothing pending is kept as it is.
    if (conn_ && PQstatus(conn_) == CONNECTION_OK && !closedWhileIdle()) return;
    // A transaction the connection carried is gone with it, and so are its statements.
    inTransaction_ = false;
    // Prepared statement names belong to the old connection; the new one must prepare them again.
    statements_.clear();
    PQfinish(conn_);
    conn_ = nullptr;
    const auto started = std::chrono::steady_clock::now();
    // Within the pause after a slow failure, the call fails at once with the stored reason.
    // retryAfter_ counts only while lastFault_ is set.
    if (!lastFault_.empty() && started < retryAfter_) throw StoreUnavailable(lastFault_);
    // A bound on the wait for an unreachable host; the URI's own value wins.
    const char* const keys[] = {"connect_timeout", "dbname", nullptr};
    const char* const values[] = {"5", uri_.c_str(), nullptr};
    // Passing 1 for expand_dbname lets uri_ be a full URI or conninfo string. Its keys are applied
    // after connect_timeout, so a timeout given there replaces the 5 seconds.
    conn_ = PQconnectdbParams(keys, values, 1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        lastFault_ = "Keine Verbindung zur Datenbank: " + libpqFault(conn_);
        const auto failed = std::chrono::steady_clock::now();
        // A refusal after 20 ms sets retryAfter_ to the failure time, so the next call tries
        // again. A five-second timeout sets it one second later, and calls inside that second fail
        // without trying.
        retryAfter_ = failed - started > kSlowConnect ? failed + kReconnectPause : failed;
        PQfinish(conn_);
        conn_ = nullptr;
        throw StoreUnavailable(lastFault_);
    }
    // Cleared on success, so a later failure is timed afresh.
    lastFault_.clear();
    // "relation already exists, skipping" and the like are no news.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    // Durable on "OK", whatever the database's default says.
    PGresult* r = PQexec(conn_, "SET synchronous_commit = on; SET client_min_messages = warning");
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    // This is a DbError rather than StoreUnavailable: the connection itself was made.
    if (!ok) throw DbError("Datenbank: " + libpqFault(conn_));
}

// Forwards to the span overload with that overload's default for prepare.
PostgresStore::Result PostgresStore::run(std::string_view sql, std::initializer_list<Param> params) {
    return run(sql, std::span<const Param>(params.begin(), params.size()));
}

// Builds the three parallel arrays libpq expects: value pointers, lengths and formats, one entry
// per parameter.
PostgresStore::Result PostgresStore::run(std::string_view sql, std::span<const Param> params, bool prepare) {
    ensureConnected();
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const Param& p : params) {
        values.push_back(p.value.data());
        lengths.push_back(static_cast<int>(p.value.size()));
        formats.push_back(p.binary ? 1 : 0);
    }
    const int n = static_cast<int>(values.size());
    // The final 1 asks for every result column in binary format, which is what Result's decoders
    // assume. Null types let the server infer each parameter's type.
    Result r(prepare ? PQexecPrepared(conn_, prepared(sql, n).c_str(), n, values.data(), lengths.data(),
                                      formats.data(), 1)
                     : PQexecParams(conn_, std::string(sql).c_str(), n, nullptr, values.data(), lengths.data(),
                                    formats.data(), 1));
    const ExecStatusType status = PQresultStatus(r.raw());
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return r;
    // A lost connection is StoreUnavailable and clears the transaction flag, since the transaction
    // is gone. Any other error is a DbError on a live connection, which inside a transaction
    // leaves it aborted for commit to detect.
    if (PQstatus(conn_) != CONNECTION_OK) {
        inTransaction_ = false;
        throw StoreUnavailable("Die Verbindung zur Datenbank ist unterbrochen: " + libpqFault(conn_));
    }
    throw DbError("Datenbank: " + libpqFault(conn_));
}

// Every statement is parsed and planned once per connection, then only
// executed: a day read costs the database one lookup, not a parse each time.
const std::string& PostgresStore::prepared(std::string_view sql, int params) {
    // The key is the exact SQL text, so text built the same way each time, such as the fixed LIMIT
    // of the scans, reuses one statement. A text that differs even by a space is prepared again
    // under a new name.
    const std::string query(sql);
    if (auto it = statements_.find(query); it != statements_.end()) return it->second;
    // Names run orv1, orv2 and so on from the map's size. Because the map is cleared on reconnect,
    // numbering starts again on each new connection.
    std::string name = "orv" + std::to_string(statements_.size() + 1);
    Result r(PQprepare(conn_, name.c_str(), query.c_str(), params, nullptr));
    if (PQresultStatus(r.raw()) != PGRES_COMMAND_OK) {
        if (PQstatus(conn_) != CONNECTION_OK) {
            inTransaction_ = false;
            throw StoreUnavailable("Die Verbindung zur Datenbank ist unterbrochen: " + libpqFault(conn_));
        }
        throw DbError("Datenbank: " + libpqFault(conn_));
    }
    return statements_.emplace(query, std::move(name)).first->second;
}

// Uses PQexec without parameters. Unlike PQexecParams it accepts several statements separated by
// semicolons, which kBeginWrite and the migrations need. The status checked is that of the last
// statement.
void PostgresStore::execute(std::string_view sql) {
    ensureConnected();
    const std::string s(sql);
    PGresult* r = PQexec(conn_, s.c_str());
    const ExecStatusType status = PQresultStatus(r);
    PQclear(r);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
    if (PQstatus(conn_) != CONNECTION_OK) {
        inTransaction_ = false;
        throw StoreUnavailable("Die Verbindung zur Datenbank ist unterbrochen: " + libpqFault(conn_));
    }
    throw DbError("Datenbank: " + libpqFault(conn_));
}

// Counts tables in every schema except the system ones, so a fresh database gives 0.
std::int64_t PostgresStore::tableCount() {
    return run("SELECT count(*)::bigint FROM pg_tables WHERE schemaname NOT IN ('pg_catalog', 'information_schema')", {})
        .int64(0, 0);
}

// Nesting is refused. The flag is set only after BEGIN and the lock have succeeded, and the lock
// is held until COMMIT or ROLLBACK.
void PostgresStore::begin() {
    if (inTransaction_) throw DbError("Datenbank: Transaktion in einer Transaktion");
    execute(kBeginWrite);
    inTransaction_ = true;
}

void PostgresStore::commit() {
    // A failed statement leaves the transaction aborted: COMMIT then rolls
    // back, which must not count as stored.
    const bool aborted = PQtransactionStatus(conn_) == PQTRANS_INERROR;
    // Cleared first, so a COMMIT that throws leaves no stale flag behind.
    inTransaction_ = false;
    execute("COMMIT");
    if (aborted) throw DbError("Datenbank: die Transaktion wurde abgebrochen");
}

void PostgresStore::rollback() {
    inTransaction_ = false;
    // Without a live connection the transaction is already gone. Skipping the call also keeps
    // execute from opening a new connection just to roll back nothing.
    if (conn_ && PQstatus(conn_) == CONNECTION_OK) execute("ROLLBACK");
}

std::optional<PlantInfo> PostgresStore::plant(std::string_view id) {
    const auto r = run("SELECT id, name, first_day, last_day FROM plants WHERE id=$1", {id});
    if (r.rows() == 0) return std::nullopt;
    return PlantInfo{r.text(0, 0), r.text(0, 1), r.int64(0, 2), r.int64(0, 3)};
}

std::vector<PlantInfo> PostgresStore::plants() {
    // Ordered by length, then bytewise, so "P2" comes before "P10".
    const auto r = run("SELECT id, name, first_day, last_day FROM plants ORDER BY length(id), id COLLATE \"C\"", {});
    std::vector<PlantInfo> out;
    for (int i = 0; i < r.rows(); ++i) out.push_back({r.text(i, 0), r.text(i, 1), r.int64(i, 2), r.int64(i, 3)});
    return out;
}

void PostgresStore::putPlant(const PlantInfo& p) {
    // Insert or replace by id; every field is overwritten.
    run("INSERT INTO plants(id, name, first_day, last_day) VALUES($1, $2, $3, $4) "
        "ON CONFLICT (id) DO UPDATE SET name=EXCLUDED.name, first_day=EXCLUDED.first_day, last_day=EXCLUDED.last_day",
        {p.id, p.name, p.firstDay, p.lastDay});
}

void PostgresStore::removePlant(std::string_view id) {
    // One statement with data-modifying CTEs: the plant's rows leave all ten tables together, or
    // none do. PostgreSQL runs every such CTE even though none is referenced. Files are removed by
    // scope equal to the plant id.
    run("WITH a AS (DELETE FROM plants WHERE id=$1), b AS (DELETE FROM files WHERE scope=$1), "
        "c AS (DELETE FROM days WHERE plant=$1), d AS (DELETE FROM results WHERE plant=$1), "
        "e AS (DELETE FROM history WHERE plant=$1), f AS (DELETE FROM history_heads WHERE plant=$1), "
        "g AS (DELETE FROM online_sources WHERE plant=$1), h AS (DELETE FROM online_files WHERE plant=$1), "
        "i AS (DELETE FROM online_problems WHERE plant=$1) DELETE FROM online_days WHERE plant=$1",
        {id});
}

// Sets both ends unconditionally; an unknown id changes nothing and raises no error.
void PostgresStore::setRange(std::string_view id, std::int64_t firstDay, std::int64_t lastDay) {
    run("UPDATE plants SET first_day=$2, last_day=$3 WHERE id=$1", {id, firstDay, lastDay});
}

// Only moves last_day forward, lowering first_day if day lies before it. With last_day 100, day
// 105 gives true and last_day 105; day 100 gives false, as does an unknown plant.
bool PostgresStore::extendRangeTo(std::string_view id, std::int64_t day) {
    // One statement: a concurrent writer's row is re-read before the condition is decided.
    return run("UPDATE plants SET first_day=LEAST(first_day, $2::bigint), last_day=$2 WHERE id=$1 AND last_day<$2",
               {id, day})
               .changed() > 0;
}

std::optional<Bytes> PostgresStore::file(std::string_view scope, std::string_view name) {
    const auto r = run("SELECT data FROM files WHERE scope=$1 AND name=$2", {scope, fileKey(name)});
    if (r.rows() == 0) return std::nullopt;
    return r.bytes(0, 0);
}

void PostgresStore::putFile(std::string_view scope, std::string_view name, std::span<const std::uint8_t> data) {
    run("INSERT INTO files(scope, name, data) VALUES($1, $2, $3) ON CONFLICT (scope, name) DO UPDATE SET data=EXCLUDED.data",
        {scope, fileKey(name), data});
}

// File count and total bytes of one scope. coalesce turns the sum over no rows into 0.
Store::FileUsage PostgresStore::fileUsage(std::string_view scope) {
    const auto r = run("SELECT count(*)::bigint, coalesce(sum(length(data)), 0)::bigint FROM files WHERE scope=$1", {scope});
    return {r.int64(0, 0), r.int64(0, 1)};
}

std::optional<Bytes> PostgresStore::day(std::string_view plant, std::int64_t day) {
    const auto r = run("SELECT data FROM days WHERE plant=$1 AND day=$2", {plant, day});
    if (r.rows() == 0) return std::nullopt;
    return r.bytes(0, 0);
}

void PostgresStore::putDay(std::string_view plant, std::int64_t day, std::span<const std::uint8_t> data) {
    run("INSERT INTO days(plant, day, data) VALUES($1, $2, $3) ON CONFLICT (plant, day) DO UPDATE SET data=EXCLUDED.data",
        {plant, day, data});
}

// Both ends are included. from greater than to gives an empty list.
std::vector<std::pair<std::int64_t, Bytes>> PostgresStore::days(std::string_view plant, std::int64_t from,
                                                                std::int64_t to) {
    const auto r = run("SELECT day, data FROM days WHERE plant=$1 AND day BETWEEN $2 AND $3 ORDER BY day",
                       {plant, from, to});
    std::vector<std::pair<std::int64_t, Bytes>> out;
    out.reserve(static_cast<std::size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i) out.emplace_back(r.int64(i, 0), r.bytes(i, 1));
    return out;
}

void PostgresStore::forEachDay(const DayVisitor& visit) {
    // In batches after the last key seen: memory stays flat for any number of days.
    std::string plant;
    // ("", minimum) sorts before every stored key, so the first batch starts at the beginning.
    std::int64_t day = std::numeric_limits<std::int64_t>::min();
    while (true) {
        // Keyset paging: each batch starts after the last key seen, so rows are neither skipped
        // nor repeated while the key order holds.
        const auto r = run("SELECT plant, day, data FROM days WHERE (plant, day) > ($1, $2) ORDER BY plant, day LIMIT " +
                               std::to_string(kScanBatch),
                           {plant, day});
        for (int i = 0; i < r.rows(); ++i) {
            plant = r.text(i, 0);
            day = r.int64(i, 1);
            visit(plant, day, r.bytes(i, 2));
        }
        // A short batch is the last. When the total is an exact multiple of 500, one more query
        // returns no rows and ends the loop.
        if (r.rows() < kScanBatch) return;
    }
}

void PostgresStore::forEachFile(const FileVisitor& visit) {
    // Files are few but may be large: one at a time after the last key seen.
    std::string scope, name;
    while (true) {
        // One row per query, so at most one file's data is in memory at a time. The loop ends when
        // no key follows the last one seen.
        const auto r = run("SELECT scope, name, data FROM files WHERE (scope, name) > ($1, $2) "
                           "ORDER BY scope COLLATE \"C\", name COLLATE \"C\" LIMIT 1",
                           {scope, name});
        if (r.rows() == 0) return;
        scope = r.text(0, 0);
        name = r.text(0, 1);
        visit(scope, name, r.bytes(0, 2));
    }
}

void PostgresStore::forEachResult(const ResultVisitor& visit) {
    // Reads all results in one query; unlike the day and file scans this one does not page.
    const auto r = run("SELECT plant, kind, period, data FROM results ORDER BY plant, kind, period", {});
    for (int i = 0; i < r.rows(); ++i)
        visit(r.text(i, 0), static_cast<ResultKind>(r.int64(i, 1)), r.int64(i, 2), r.bytes(i, 3));
}

std::vector<std::pair<std::string, std::string>> PostgresStore::allMeta() {
    const auto r = run("SELECT key, value FROM meta ORDER BY key", {});
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; i < r.rows(); ++i) out.emplace_back(r.text(i, 0), r.text(i, 1));
    return out;
}

void PostgresStore::putEvent(const ServerEvent& e) {
    // Keeps the given id instead of drawing one from the sequence.
    run("INSERT INTO events(id, kind, text) VALUES($1, $2, $3)", {e.id, e.kind, e.text});
    // The sequence continues after it, as SQLite's AUTOINCREMENT does.
    run("SELECT setval(pg_get_serial_sequence('events', 'id'), greatest(max(id), 1))::bigint FROM events", {});
}

namespace {
// Column indexes follow kHistoryColumns; idx is narrowed to int.
HistoryRow historyRow(const auto& r, int i) {
    return {r.int64(i, 0), r.int64(i, 1), static_cast<int>(r.int64(i, 2)), r.text(i, 3), r.text(i, 4), r.text(i, 5),
            r.text(i, 6), r.int64(i, 7), r.text(i, 8), r.text(i, 9), r.text(i, 10)};
}
}  // namespace

// The plant's head row locked for the transaction: a writer of another process
// appending to the same chain waits here until this one commits. Made on
// first use; an upsert that "updates" nothing still locks the row it found.
ChainHead PostgresStore::lockChain(std::string_view plant) {
    // A new chain starts with seq 0 and 64 '0' characters as both its head and base hash.
    const std::string zeros(64, '0');
    // DO NOTHING would return no row for an existing head. The no-op update makes RETURNING yield
    // the stored values and locks the row. The lock outlasts this statement only inside a
    // transaction.
    const auto r = run("INSERT INTO history_heads(plant, seq, hash, base_seq, base_hash) VALUES($1, 0, $2, 0, $2) "
                       "ON CONFLICT (plant) DO UPDATE SET seq = history_heads.seq "
                       "RETURNING seq, hash, base_seq, base_hash",
                       {plant, zeros});
    return {r.int64(0, 0), r.text(0, 1), r.int64(0, 2), r.text(0, 3)};
}

std::optional<ChainHead> PostgresStore::chainHead(std::string_view plant) {
    // Reads without creating or locking the head.
    const auto r = run("SELECT seq, hash, base_seq, base_hash FROM history_heads WHERE plant=$1", {plant});
    if (r.rows() == 0) return std::nullopt;
    return ChainHead{r.int64(0, 0), r.text(0, 1), r.int64(0, 2), r.text(0, 3)};
}

std::vector<std::pair<std::string, ChainHead>> PostgresStore::chainHeads() {
    const auto r = run("SELECT plant, seq, hash, base_seq, base_hash FROM history_heads "
                       "ORDER BY length(plant), plant COLLATE \"C\"",
                       {});
    std::vector<std::pair<std::string, ChainHead>> out;
    for (int i = 0; i < r.rows(); ++i)
        out.emplace_back(r.text(i, 0), ChainHead{r.int64(i, 1), r.text(i, 2), r.int64(i, 3), r.text(i, 4)});
    return out;
}

// All rows of one save in one statement: a single trip to the database.
void PostgresStore::putHistory(std::string_view plant, std::span<const HistoryRow> rows) {
    // 12 columns times 500 rows is 6000 parameters per statement, well below the protocol's limit
    // of 65535.
    constexpr std::size_t kColumns = 12, kRowsPerStatement = 500;
    for (std::size_t start = 0; start < rows.size(); start += kRowsPerStatement) {
        // 1200 rows go as 500, 500 and 200. An empty span sends no statement.
        const auto part = rows.subspan(start, std::min(kRowsPerStatement, rows.size() - start));
        std::string sql = "INSERT INTO history(plant, seq, day, idx, old_value, new_value, user_name, address, at, "
                          "request, prev, hash) VALUES";
        std::vector<Param> params;
        params.reserve(part.size() * kColumns);
        for (const HistoryRow& r : part) {
            // params.size() counts the earlier rows' values, so row k gets $(12k+1) to $(12k+12);
            // the second row gets $13 to $24.
            sql += params.empty() ? "(" : ",(";
            for (std::size_t c = 1; c <= kColumns; ++c)
                sql += "$" + std::to_string(params.size() + c) + (c < kColumns ? "," : ")");
            // The values must follow the column list above; the index is widened to a 64-bit
            // integer.
            for (Param p : {Param(plant), Param(r.seq), Param(r.day), Param(std::int64_t{r.index}), Param(r.oldValue),
                            Param(r.newValue), Param(r.user), Param(r.address), Param(r.time), Param(r.request),
                            Param(r.prev), Param(r.hash)})
                params.push_back(std::move(p));
        }
        // A statement of its own length each time: not worth keeping prepared.
        run(sql, std::span<const Param>(params), false);
    }
}

void PostgresStore::putChainHead(std::string_view plant, const ChainHead& h) {
    // Overwrites the head in full; nothing here checks it against the history rows.
    run("INSERT INTO history_heads(plant, seq, hash, base_seq, base_hash) VALUES($1, $2, $3, $4, $5) "
        "ON CONFLICT (plant) DO UPDATE SET seq=EXCLUDED.seq, hash=EXCLUDED.hash, base_seq=EXCLUDED.base_seq, "
        "base_hash=EXCLUDED.base_hash",
        {plant, h.seq, h.hash, h.baseSeq, h.baseHash});
}

std::vector<HistoryRow> PostgresStore::history(std::string_view plant, std::int64_t fromDay, std::int64_t toDay,
                                               std::optional<int> index) {
    const auto r = run("SELECT " + std::string(kHistoryColumns) +
                           " FROM history WHERE plant=$1 AND day BETWEEN $2 AND $3 AND ($4 < 0 OR idx = $4) ORDER BY seq",
                       {plant, fromDay, toDay, std::int64_t{index.value_or(-1)}});
    std::vector<HistoryRow> out;
    out.reserve(static_cast<std::size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i) out.push_back(historyRow(r, i));
    return out;
}

void PostgresStore::forEachHistory(std::string_view plant, const HistoryVisitor& visit) {
    // In batches after the last position seen: memory stays flat for any length.
    std::int64_t after = std::numeric_limits<std::int64_t>::min();
    while (true) {
        const auto r = run("SELECT " + std::string(kHistoryColumns) + " FROM history WHERE plant=$1 AND seq>$2 "
                           "ORDER BY seq LIMIT " + std::to_string(kHistoryBatch),
                           {plant, after});
        for (int i = 0; i < r.rows(); ++i) {
            const HistoryRow row = historyRow(r, i);
            after = row.seq;
            visit(row);
        }
        if (r.rows() < kHistoryBatch) return;
    }
}

// Returns the number of rows deleted. The row at seq itself stays, and the chain head is not
// touched.
std::int64_t PostgresStore::removeHistoryBefore(std::string_view plant, std::int64_t seq) {
    return run("DELETE FROM history WHERE plant=$1 AND seq<$2", {plant, seq}).changed();
}

std::optional<Bytes> PostgresStore::result(std::string_view plant, ResultKind kind, std::int64_t period) {
    const auto r = run("SELECT data FROM results WHERE plant=$1 AND kind=$2 AND period=$3",
                       {plant, static_cast<std::int64_t>(kind), period});
    if (r.rows() == 0) return std::nullopt;
    return r.bytes(0, 0);
}

void PostgresStore::putResult(std::string_view plant, ResultKind kind, std::int64_t period,
                              std::span<const std::uint8_t> data) {
    run("INSERT INTO results(plant, kind, period, data) VALUES($1, $2, $3, $4) "
        "ON CONFLICT (plant, kind, period) DO UPDATE SET data=EXCLUDED.data",
        {plant, static_cast<std::int64_t>(kind), period, data});
}

std::optional<UserInfo> PostgresStore::user(std::string_view name) {
    const auto r = run("SELECT name, level, hash FROM users WHERE name=$1", {name});
    if (r.rows() == 0) return std::nullopt;
    return UserInfo{r.text(0, 0), static_cast<int>(r.int64(0, 1)), r.text(0, 2)};
}

std::vector<UserInfo> PostgresStore::users() {
    // Bytewise order, independent of the database's collation.
    const auto r = run("SELECT name, level, hash FROM users ORDER BY name COLLATE \"C\"", {});
    std::vector<UserInfo> out;
    for (int i = 0; i < r.rows(); ++i) out.push_back({r.text(i, 0), static_cast<int>(r.int64(i, 1)), r.text(i, 2)});
    return out;
}

void PostgresStore::putUser(const UserInfo& u) {
    run("INSERT INTO users(name, level, hash) VALUES($1, $2, $3) "
        "ON CONFLICT (name) DO UPDATE SET level=EXCLUDED.level, hash=EXCLUDED.hash",
        {u.name, static_cast<std::int64_t>(u.level), u.hash});
}

// True only when a row existed and was deleted.
bool PostgresStore::removeUser(std::string_view name) {
    return run("DELETE FROM users WHERE name=$1", {name}).changed() > 0;
}

std::int64_t PostgresStore::addEvent(std::string_view kind, std::string_view text) {
    // Under the write lock, so events become visible in the order of their ids:
    // a reader that has seen id n never finds a smaller one later.
    const bool own = !inTransaction_;
    std::optional<Transaction> tx;
    if (own) tx.emplace(*this);
    const auto r = run("INSERT INTO events(kind, text) VALUES($1, $2) RETURNING id", {kind, text});
    const std::int64_t id = r.int64(0, 0);
    // Delivered at commit to every listening server process; only the id, as a
    // payload is limited to 8000 bytes and a message may be longer.
    run("SELECT pg_notify($1, $2)", {kEventChannel, id});
    if (tx) tx->commit();
    return id;
}

std::vector<ServerEvent> PostgresStore::eventsAfter(std::int64_t id) {
    // Strictly after id; passing 0 gives every event.
    const auto r = run("SELECT id, kind, text FROM events WHERE id > $1 ORDER BY id", {id});
    std::vector<ServerEvent> out;
    for (int i = 0; i < r.rows(); ++i) out.push_back({r.int64(i, 0), r.text(i, 1), r.text(i, 2)});
    return out;
}

std::int64_t PostgresStore::lastEventId() {
    // 0 when there are no events.
    return run("SELECT coalesce(max(id), 0)::bigint FROM events", {}).int64(0, 0);
}

// The newest event: cheap with the primary key, and it changes with every event.
std::int64_t PostgresStore::dataVersion() { return lastEventId(); }

std::optional<std::string> PostgresStore::meta(std::string_view key) {
    const auto r = run("SELECT value FROM meta WHERE key=$1", {key});
    if (r.rows() == 0) return std::nullopt;
    return r.text(0, 0);
}

void PostgresStore::putMeta(std::string_view key, std::string_view value) {
    run("INSERT INTO meta(key, value) VALUES($1, $2) ON CONFLICT (key) DO UPDATE SET value=EXCLUDED.value",
        {key, value});
}

std::vector<OnlineSource> PostgresStore::onlineSources() {
    const auto r = run("SELECT plant, kind, directory, pattern, day_end, mapping, importer, importer_until "
                       "FROM online_sources ORDER BY plant, kind",
                       {});
    std::vector<OnlineSource> out;
    for (int i = 0; i < r.rows(); ++i)
        out.push_back({r.text(i, 0), r.text(i, 1), r.text(i, 2), r.text(i, 3), static_cast<int>(r.int64(i, 4)),
                       r.bytes(i, 5), r.text(i, 6), r.int64(i, 7)});
    return out;
}

void PostgresStore::putOnlineSource(const OnlineSource& src) {
    // Insert or replace by plant and kind.
    run("INSERT INTO online_sources(plant, kind, directory, pattern, day_end, mapping, importer, importer_until) "
        "VALUES($1,$2,$3,$4,$5,$6,$7,$8) ON CONFLICT (plant, kind) DO UPDATE SET directory=EXCLUDED.directory, "
        "pattern=EXCLUDED.pattern, day_end=EXCLUDED.day_end, mapping=EXCLUDED.mapping, importer=EXCLUDED.importer, "
        "importer_until=EXCLUDED.importer_until",
        {src.plant, src.kind, src.directory, src.pattern, static_cast<std::int64_t>(src.dayEndsAtHour),
         std::span<const std::uint8_t>(src.mapping), src.importer, src.importerUntil});
}

void PostgresStore::removeOnlineSource(std::string_view plant, std::string_view kind) {
    // One statement: the source, its files, problems and days go together.
    run("WITH a AS (DELETE FROM online_sources WHERE plant=$1 AND kind=$2), "
        "b AS (DELETE FROM online_files WHERE plant=$1 AND kind=$2), "
        "c AS (DELETE FROM online_problems WHERE plant=$1 AND kind=$2) "
        "DELETE FROM online_days WHERE plant=$1 AND kind=$2",
        {plant, kind});
}

std::vector<OnlineFileState> PostgresStore::onlineFiles(std::string_view plant, std::string_view kind) {
    const auto r = run("SELECT name, size, hash, done, owner, claimed_at, first_day, last_day, lines, vals, changed, "
                       "warned, kept, skipped FROM online_files WHERE plant=$1 AND kind=$2 ORDER BY name",
                       {plant, kind});
    std::vector<OnlineFileState> out;
    for (int i = 0; i < r.rows(); ++i)
        out.push_back({r.text(i, 0), r.int64(i, 1), r.text(i, 2), r.int64(i, 3) != 0, r.text(i, 4), r.int64(i, 5),
                       r.int64(i, 6), r.int64(i, 7), r.int64(i, 8), r.int64(i, 9), r.int64(i, 10), r.int64(i, 11),
                       r.int64(i, 12), r.int64(i, 13)});
    return out;
}

void PostgresStore::putOnlineFile(std::string_view plant, std::string_view kind, const OnlineFileState& f) {
    // done is stored as 0 or 1; f.at fills claimed_at and f.values fills vals.
    run("INSERT INTO online_files(plant, kind, name, size, hash, done, owner, claimed_at, first_day, last_day, lines, "
        "vals, changed, warned, kept, skipped) VALUES($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11,$12,$13,$14,$15,$16) "
        "ON CONFLICT (plant, kind, name) DO UPDATE SET size=EXCLUDED.size, hash=EXCLUDED.hash, done=EXCLUDED.done, "
        "owner=EXCLUDED.owner, claimed_at=EXCLUDED.claimed_at, first_day=EXCLUDED.first_day, "
        "last_day=EXCLUDED.last_day, lines=EXCLUDED.lines, vals=EXCLUDED.vals, changed=EXCLUDED.changed, "
        "warned=EXCLUDED.warned, kept=EXCLUDED.kept, skipped=EXCLUDED.skipped",
        {plant, kind, f.name, f.size, f.hash, static_cast<std::int64_t>(f.done), f.owner, f.at, f.firstDay, f.lastDay,
         f.lines, f.values, f.changed, f.warned, f.kept, f.skipped});
}

std::vector<OnlineProblem> PostgresStore::onlineProblems(std::string_view plant, std::string_view kind) {
    // Within one file, seq keeps the order in which the problems were given.
    const auto r = run("SELECT file, line, reason FROM online_problems WHERE plant=$1 AND kind=$2 ORDER BY file, seq",
                       {plant, kind});
    std::vector<OnlineProblem> out;
    for (int i = 0; i < r.rows(); ++i) out.push_back({r.text(i, 0), r.int64(i, 1), r.text(i, 2)});
    return out;
}

void PostgresStore::putOnlineProblems(std::string_view plant, std::string_view kind, std::string_view file,
                                      std::span<const OnlineProblem> rows) {
    // Replaces the file's problems: delete, then one insert per row with seq 0, 1, 2 and so on. An
    // empty span only clears them. Outside a transaction each statement commits on its own.
    run("DELETE FROM online_problems WHERE plant=$1 AND kind=$2 AND file=$3", {plant, kind, file});
    std::int64_t seq = 0;
    for (const OnlineProblem& p : rows)
        run("INSERT INTO online_problems(plant, kind, file, seq, line, reason) VALUES($1,$2,$3,$4,$5,$6)",
            {plant, kind, file, seq++, p.line, p.reason});
}

std::optional<Bytes> PostgresStore::onlineDay(std::string_view plant, std::string_view kind, std::int64_t day) {
    const auto r = run("SELECT data FROM online_days WHERE plant=$1 AND kind=$2 AND day=$3", {plant, kind, day});
    if (r.rows() == 0) return std::nullopt;
    return r.bytes(0, 0);
}

void PostgresStore::putOnlineDay(std::string_view plant, std::string_view kind, std::int64_t day,
                                 std::span<const std::uint8_t> data) {
    run("INSERT INTO online_days(plant, kind, day, data) VALUES($1,$2,$3,$4) "
        "ON CONFLICT (plant, kind, day) DO UPDATE SET data=EXCLUDED.data",
        {plant, kind, day, data});
}

// Index i is the step from version i to i + 1.
std::span<const std::string_view> PostgresStore::migrations() const { return kMigrations; }

// Through execute, so one step may hold several statements.
void PostgresStore::runMigration(std::string_view statements) { execute(statements); }

// Always throws: this store makes no backup of its own, and the message names pg_dump and
// pg_basebackup instead.
void PostgresStore::backupTo(const std::string&) {
    throw DbError(
        "Eine PostgreSQL-Datenbank sichert PostgreSQL selbst: \"pg_dump -Fc -f DATEI DATENBANK\" für eine "
        "Sicherung, \"pg_basebackup\" mit WAL-Archivierung für eine Wiederherstellung auf jeden Zeitpunkt.");
}

}  // namespace orv::server
