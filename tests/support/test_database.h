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

}  // namespace orv::testing
