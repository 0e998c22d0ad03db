/*
 * Supplies PostgreSQL databases to tests. clusterUri finds, once per process and under a mutex,
 * the admin URI of a shared cluster. That is the one in ORV_PG_TEST_DIR when it has a uri file;
 * otherwise the cluster script starts one in a per-process temp directory, and a static OwnCluster
 * stops it at exit. createTestDatabase and dropTestDatabase send CREATE and DROP DATABASE over
 * that URI through execOnDatabase, a one-shot libpq connection that throws on failure. OwnPostgres
 * drives its own cluster per object through the same script.
 */
#include "support/test_database.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>

namespace orv::testing {

namespace fs = std::filesystem;

namespace {

// Returns an empty string when the file is missing or empty, which clusterUri turns into an error.
std::string readFirstLine(const fs::path& p) {
    std::ifstream f(p);
    std::string line;
    std::getline(f, line);
    return line;
}

// A cluster this process started (no fixture), stopped when the process ends.
struct OwnCluster {
    std::string dir;
    ~OwnCluster() {
        // The script's status is tested only so that its result is not discarded; nothing follows
        // from a failure.
        if (!dir.empty() && std::system((std::string(ORV_PG_CLUSTER_SCRIPT) + " stop " + dir + " >/dev/null 2>&1").c_str()) != 0) {
            // Nothing more to do at exit; the directory is in /tmp.
        }
    }
};

// The URI of the cluster's "postgres" database.
const std::string& clusterUri() {
    static std::mutex m;
    static OwnCluster own;
    // Never destroyed: stores dropped by other objects' destructors at exit still need it.
    static std::string& uri = *new std::string;
    std::lock_guard lock(m);
    // The URI is cached only on success. A throw below leaves it empty, so the next call tries
    // again.
    if (!uri.empty()) return uri;
    fs::path dir;
    // The fixture's directory is used only when it already holds a uri file.
    if (const char* d = std::getenv("ORV_PG_TEST_DIR"); d && *d && fs::exists(fs::path(d) / "uri")) {
        dir = d;
    } else {
        dir = fs::temp_directory_path() / ("orv-pg-" + std::to_string(::getpid()));
        const std::string cmd = std::string(ORV_PG_CLUSTER_SCRIPT) + " start " + dir.string();
        if (std::system(cmd.c_str()) != 0)
            throw std::runtime_error("PostgreSQL test cluster did not start (" + cmd + ")");
        own.dir = dir.string();
    }
    uri = readFirstLine(dir / "uri");
    if (uri.empty()) throw std::runtime_error("PostgreSQL test cluster without URI in " + dir.string());
    return uri;
}

// The URI with another database name in its path.
std::string withDatabase(const std::string& uri, const std::string& name) {
    const auto slash = uri.find('/', uri.find("//") + 2);
    const auto query = uri.find('?', slash);
    return uri.substr(0, slash + 1) + name + uri.substr(query);
}

std::string databaseOf(const std::string& uri) {
    const auto slash = uri.find('/', uri.find("//") + 2);
    // Extracts the name between that slash and '?'; without a '?', find returns npos and the name
    // runs to the end.
    return uri.substr(slash + 1, uri.find('?', slash) - slash - 1);
}

}  // namespace

bool postgresByDefault() {
    const char* s = std::getenv("ORV_TEST_STORE");
    return s && std::string(s) == "postgresql";
}

void execOnDatabase(const std::string& uri, const std::string& sql) {
    PGconn* c = PQconnectdb(uri.c_str());
    std::string fault;
    // The error text is copied before PQfinish frees the connection, and PQfinish runs on both
    // paths.
    if (PQstatus(c) != CONNECTION_OK) {
        fault = PQerrorMessage(c);
    } else {
        PGresult* r = PQexec(c, sql.c_str());
        // TUPLES_OK is accepted too, so a SELECT a test runs to check state does not throw.
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) fault = PQerrorMessage(c);
        PQclear(r);
    }
    PQfinish(c);
    if (!fault.empty()) throw std::runtime_error("PostgreSQL: " + sql + ": " + fault);
}

std::string createTestDatabase(const std::string& templ) {
    static std::atomic<int> counter{0};
    // The pid and a process-wide counter keep names unique among test processes sharing one
    // cluster.
    const std::string name = "orv_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    const std::string& admin = clusterUri();
    // Only the database name of templ is used. PostgreSQL refuses to copy a template database that
    // other sessions are connected to.
    execOnDatabase(admin, "CREATE DATABASE " + name + (templ.empty() ? "" : " TEMPLATE " + databaseOf(templ)));
    return withDatabase(admin, name);
}

void dropTestDatabase(const std::string& uri) {
    // WITH (FORCE) ends any sessions still open on the database, such as a server that was not
    // stopped, so the drop does not fail on them.
    execOnDatabase(clusterUri(), "DROP DATABASE IF EXISTS " + databaseOf(uri) + " WITH (FORCE)");
}

OwnPostgres::OwnPostgres() {
    static std::atomic<int> clusters{0};
    // The pid and counter give each cluster its own directory, even with several clusters in one
    // process.
    dir_ = (fs::temp_directory_path() / ("orv-pg-own-" + std::to_string(::getpid()) + "-" + std::to_string(++clusters)))
               .string();
    // script throws on failure, so a cluster that does not start makes the constructor throw, and
    // no destructor runs.
    script("start");
    uri_ = readFirstLine(fs::path(dir_) / "uri");
}

OwnPostgres::~OwnPostgres() {
    try {
        script("stop");
    } catch (const std::exception&) {
        // The directory is in /tmp.
    }
}

void OwnPostgres::script(const std::string& action) {
    // Only stdout is discarded, so the script's error messages still reach the test's stderr.
    const std::string cmd = std::string(ORV_PG_CLUSTER_SCRIPT) + " " + action + " " + dir_ + " >/dev/null";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("PostgreSQL test cluster: " + cmd + " failed");
}

std::string OwnPostgres::createDatabase() {
    // Names are numbered per object, which is enough because each cluster belongs to a single
    // object.
    const std::string name = "orv_own_" + std::to_string(++databases_);
    execOnDatabase(uri_, "CREATE DATABASE " + name);
    return withDatabase(uri_, name);
}

void OwnPostgres::halt() { script("halt"); }
void OwnPostgres::resume() { script("resume"); }

}  // namespace orv::testing
