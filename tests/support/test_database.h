#pragma once
// PostgreSQL for the tests: a throwaway cluster (tests/support/pg_cluster.sh)
// and a fresh database per test store.
//
// The cluster is the CTest fixture's (ORV_PG_TEST_DIR, started before the
// suites and stopped after them); a test program run by hand starts its own
// and stops it at exit. When no cluster can start, the test fails: the
// PostgreSQL cases never skip.
#include <string>

namespace orv::testing {

// True when the TestServers and test stores of this run use PostgreSQL
// (ORV_TEST_STORE=postgresql); the store contract uses both stores always.
bool postgresByDefault();

// A new, empty database; its libpq URI (no password: the cluster trusts its
// socket). With `templ`, a copy of that database (CREATE DATABASE ... TEMPLATE).
std::string createTestDatabase(const std::string& templ = {});
// Drops the database of a URI made by createTestDatabase.
void dropTestDatabase(const std::string& uri);
// Runs SQL on the database of a URI (what a test sets up or checks behind the store's back).
void execOnDatabase(const std::string& uri, const std::string& sql);

// A cluster of a test's own, for cases that stop and start the database
// under running servers while the shared one serves every other case.
class OwnPostgres {
public:
    OwnPostgres();   // started; throws when it cannot start
    ~OwnPostgres();  // stopped and removed
    OwnPostgres(const OwnPostgres&) = delete;
    OwnPostgres& operator=(const OwnPostgres&) = delete;

    // The URI of a new, empty database in it.
    std::string createDatabase();
    // The database server stops, its data kept; start() brings it back on
    // the same socket and port.
    void halt();
    void resume();

private:
    void script(const std::string& action);
    std::string dir_, uri_;
    int databases_ = 0;
};

}  // namespace orv::testing
