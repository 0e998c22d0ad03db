/*
 * Wraps the SQLite C interface in two owning classes: Database opens one connection and runs plain
 * SQL, and Statement holds one prepared statement of that connection, binds its parameters, steps
 * its rows and reads its columns. Every failing call becomes a DbError that carries SQLite's
 * message. A Statement keeps the raw connection handle to read those messages, so the Database has
 * to outlive every Statement it prepared.
 */
#include "sqlite_db.h"

#include <sqlite3.h>

#include <utility>

namespace orv::server {

namespace {
// db may be null, and then the message says so instead of asking SQLite.
[[noreturn]] void fail(sqlite3* db, std::string_view what) {
    throw DbError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "keine Datenbank"));
}
}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &st_, nullptr) != SQLITE_OK)
        fail(db, "prepare");
}

Statement::~Statement() { sqlite3_finalize(st_); }

// The moved-from object is left with null handles, so its destructor finalizes nothing.
Statement::Statement(Statement&& o) noexcept
    : db_(std::exchange(o.db_, nullptr)), st_(std::exchange(o.st_, nullptr)) {}

Statement& Statement::operator=(Statement&& o) noexcept {
    if (this != &o) {
        sqlite3_finalize(st_);
        db_ = std::exchange(o.db_, nullptr);
        st_ = std::exchange(o.st_, nullptr);
    }
    return *this;
}

Statement& Statement::bind(int i, std::int64_t v) {
    if (sqlite3_bind_int64(st_, i, v) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

Statement& Statement::bind(int i, double v) {
    if (sqlite3_bind_double(st_, i, v) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive the call.
Statement& Statement::bind(int i, std::string_view v) {
    if (sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

Statement& Statement::bindBlob(int i, std::span<const std::uint8_t> v) {
    // A zero-length blob must not bind as NULL.
    static const std::uint8_t empty = 0;
    const void* p = v.empty() ? &empty : v.data();
    if (sqlite3_bind_blob(st_, i, p, static_cast<int>(v.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

// Any code other than a row or done is an error. The message is read before the reset, and the
// reset leaves the statement usable again after the throw.
bool Statement::step() {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    const std::string msg = sqlite3_errmsg(db_);
    sqlite3_reset(st_);
    throw DbError("step: " + msg);
}

// Steps past any rows, then resets and clears the bindings, so a cached statement is ready for its
// next use.
void Statement::run() {
    while (step()) {
    }
    reset();
}

// Clearing the bindings makes an unbound parameter NULL on the next run instead of keeping the
// last value.
void Statement::reset() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
}

std::int64_t Statement::int64(int col) const { return sqlite3_column_int64(st_, col); }
double Statement::real(int col) const { return sqlite3_column_double(st_, col); }
bool Statement::isNull(int col) const { return sqlite3_column_type(st_, col) == SQLITE_NULL; }

// A NULL column reads as an empty string, the same as an empty text.
std::string Statement::text(int col) const {
    const auto* p = sqlite3_column_text(st_, col);
    const int n = sqlite3_column_bytes(st_, col);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}

std::vector<std::uint8_t> Statement::blob(int col) const {
    const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(st_, col));
    const int n = sqlite3_column_bytes(st_, col);
    return p ? std::vector<std::uint8_t>(p, p + n) : std::vector<std::uint8_t>();
}

Database::Database(const std::string& path, bool create) {
    // With NOMUTEX the connection has no lock of its own, so only one thread at a time may use it.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // SQLite may allocate a handle even when the open fails, so it is closed here before the
        // throw.
        const std::string msg = db_ ? sqlite3_errmsg(db_) : "open";
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbError("open " + path + ": " + msg);
    }
    sqlite3_extended_result_codes(db_, 1);
    // Admin commands and the server share the file; wait rather than fail.
    sqlite3_busy_timeout(db_, 10000);
}

Database::~Database() { sqlite3_close(db_); }

int Database::changes() const { return sqlite3_changes(db_); }

void Database::exec(std::string_view sql) {
    const std::string s(sql);
    char* err = nullptr;
    if (sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string msg = err ? err : "exec";
        sqlite3_free(err);
        throw DbError(msg);
    }
}

}  // namespace orv::server
