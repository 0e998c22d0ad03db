/*
 * Provides the entry points that are the same for both engines. A set database URI picks
 * PostgreSQL, otherwise SQLite. The schema version lives in meta "schema". openStore refuses a
 * store that is not set up and upgrades an older one. connectStore only opens another connection.
 * createStore runs every migration and leaves "schema" to its caller. storeInitialised probes
 * without throwing when a SQLite file is missing or unreadable.
 */
#include "store.h"

#include <filesystem>

#include "pg_store.h"
#include "sqlite_store.h"

namespace orv::server {

std::string StoreLocation::describe() const {
    return postgres() ? "Die Datenbank " + database : "Das Datenverzeichnis " + dir;
}

std::string StoreLocation::dbOption() const { return postgres() ? " --db " + database : ""; }

std::string StoreLocation::notSetUp() const {
    // The directory is named even for PostgreSQL: with dir "/data" and a URI U the text suggests
    // "orventix-server init /data --db U".
    return describe() + " ist nicht eingerichtet. Bitte zuerst \"orventix-server init " + dir + dbOption() +
           "\" ausführen.";
}

int schemaVersion(Store& s) {
    const auto v = s.meta("schema");
    if (!v) return 0;
    try {
        // stoi takes leading digits ("4x" gives 4); no digits or an out-of-range value becomes
        // DbError.
        return std::stoi(*v);
    } catch (const std::exception&) {
        throw DbError("Die gespeicherte Schemaversion \"" + *v + "\" ist keine Zahl.");
    }
}

int upgradeSchema(Store& s, std::span<const std::string_view> steps) {
    // The version equals the number of steps: four steps mean version 4.
    const int target = static_cast<int>(steps.size());
    const auto refuseNewer = [&](int found) {
        if (found > target)
            throw DbError("Die Daten haben die Schemaversion " + std::to_string(found) +
                          ", dieses Programm kennt nur bis " + std::to_string(target) +
                          ". Bitte eine neuere Version von orventix-server verwenden.");
    };
    // The usual case without the write lock.
    const int seen = schemaVersion(s);
    refuseNewer(seen);
    if (seen == target) return seen;
    // Under the transaction's write lock: two processes starting at once upgrade once.
    Transaction tx(s);
    const int before = schemaVersion(s);
    refuseNewer(before);
    if (before == target) return before;
    // With before = 2 and target = 4, steps[2] and steps[3] run.
    for (int v = before; v < target; ++v) s.runMigration(steps[static_cast<std::size_t>(v)]);
    // The version is written in the same transaction, so a throwing step rolls both back through
    // tx's destructor.
    s.putMeta("schema", std::to_string(target));
    tx.commit();
    return before;
}

namespace {

std::unique_ptr<Store> connect(const StoreLocation& where, bool create) {
    if (where.postgres()) return std::make_unique<PostgresStore>(where.database);
    return std::make_unique<SqliteStore>(where.dir, create);
}

}  // namespace

std::unique_ptr<Store> connectStore(const StoreLocation& where) { return connect(where, false); }

// A database that cannot be reached is an error, not a store to set up; a
// SQLite file that cannot be opened or read is no store.
bool storeInitialised(const StoreLocation& where) {
    std::unique_ptr<Store> s;
    if (where.postgres()) {
        // An unreachable PostgreSQL server throws instead of reporting false.
        s = connect(where, false);
    } else {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(SqliteStore::databasePath(where.dir), ec)) return false;
        try {
            s = connect(where, false);
        } catch (const DbError&) {
            return false;
        }
    }
    try {
        // A file that is not a database, or has no meta table, counts as not set up.
        return s->meta("schema").has_value();
    } catch (const DbError&) {
        return false;
    }
}

std::unique_ptr<Store> openStore(const StoreLocation& where) {
    auto s = connect(where, false);
    if (schemaVersion(*s) == 0) throw DbError(where.describe() + " ist nicht eingerichtet.");
    upgradeSchema(*s, s->migrations());
    return s;
}

std::unique_ptr<Store> createStore(const StoreLocation& where) {
    auto s = connect(where, true);
    // Runs without a transaction, from step 0 on.
    for (const auto step : s->migrations()) s->runMigration(step);
    return s;
}

}  // namespace orv::server
