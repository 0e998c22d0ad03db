#pragma once
// A real orventix-server for tests: `init` (optionally `--demo`) in a fresh
// temporary data directory, then `serve DIR --port P --bind 127.0.0.1` on a free
// loopback port. The constructor returns once the server accepts connections;
// the destructor stops it and removes the directory.
//
// The binary is found through the environment variable ORV_BIN_DIR (set by
// CTest for every suite), else next to the running program.
#include <cstdint>
#include <string>
#include <vector>

#include "support/test_database.h"

namespace orv::testing {

class TestServer;

struct TestServerOptions {
    bool demo = false;                       // init --demo: the two demo plants
    // With the demo: the monthly reports and annual results of the finished
    // periods, as init --demo stores them; false for a demo without any (--ohne-berichte).
    bool demoReports = true;
    // A generated load instead (`demo-last`): this many treatment plants with
    // `loadYears` years of journal each; 0 for none.
    int loadPlants = 0;
    int loadYears = 0;
    std::string adminName = "ADMIN";         // the first administrator, level 1
    std::string adminPassword = "GEHEIM12";   // A..Z, 0..9
    // init --unbeaufsichtigt (as the service's first start): no account at all.
    bool unattended = false;
    bool start = true;                       // false: only init, call start() yourself
    std::vector<std::string> serveArgs = {};  // more options for `serve` (limits, time-outs)
    // The program in ORV_BIN_DIR: bench/net's "orventix-server-plain" is the
    // same server without TLS, for its plain-TCP figure.
    std::string program = "orventix-server";
    // The journals in a fresh PostgreSQL database (`--db`) instead of the
    // directory's SQLite; the run's choice unless a test needs one store.
    bool postgres = postgresByDefault();
    // With `postgres`: this empty database (of an OwnPostgres) instead of a
    // fresh one of the shared cluster; the test drops it with its cluster.
    std::string database = {};
    // Another serve process on that server's database and data directory
    // (PostgreSQL: several processes share one database); nothing is set up,
    // and both stay until that server goes.
    const TestServer* sameStoreAs = nullptr;
};

class TestServer {
public:
    explicit TestServer(TestServerOptions options = {});
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    const std::string& host() const { return host_; }  // "127.0.0.1"
    std::uint16_t port() const { return port_; }
    const std::string& dataDir() const { return dir_; }
    // The `--db` URI; empty for the directory's SQLite.
    const std::string& database() const { return database_; }
    const TestServerOptions& options() const { return options_; }
    bool running() const { return pid_ > 0; }
    int pid() const { return pid_; }  // of the serving process, -1 when stopped

    // Starts the server (on the same port as before, once it had one) and waits
    // until it accepts. Throws std::runtime_error with the server's output when
    // it does not come up.
    void start();
    // SIGKILL: no chance to flush or clean up.
    void kill();
    // SIGTERM and wait.
    void stop();
    // kill() then start() on the same port and data directory.
    void restart();

    // Runs `orventix-server COMMAND DATADIR ARGS...` and returns its exit code;
    // stdout and stderr together in *output when given.
    int admin(const std::string& command, const std::vector<std::string>& args = {},
              std::string* output = nullptr) const;
    // benutzer anlegen NAME LEVEL with the password written to a temporary file.
    void addUser(const std::string& name, int level, const std::string& password) const;

    // Path of a program in ORV_BIN_DIR (or beside the running one).
    static std::string binary(const std::string& program = "orventix-server");

private:
    TestServerOptions options_;
    std::string host_ = "127.0.0.1";
    std::string dir_;
    std::string database_;
    std::string log_;
    bool shared_ = false;
    std::uint16_t port_ = 0;
    int pid_ = -1;
};

// Runs the binary with the arguments; exit code, output collected.
int runServerBinary(const std::vector<std::string>& args, std::string* output = nullptr,
                    const std::string& program = "orventix-server");

}  // namespace orv::testing
