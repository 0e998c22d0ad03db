/*
 * Runs orventix-server binaries for tests. The TestServer constructor makes a temp root holding a
 * password file and a "daten" data directory and initialises it with "init" or "demo-last". A demo
 * server instead copies a template built once per process and key. start() spawns "serve", reads
 * stdout until the ready line reports the port, and keeps the pid; stop, kill and restart signal
 * and reap it. admin and addUser run other commands on the same directory and database through
 * runServerBinary, which collects a command's combined output. With sameStoreAs, a server shares
 * another's directory and database and owns only its log directory.
 */
#include "support/test_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>

// Passed to posix_spawn so each child inherits the test's current environment, including variables
// set by ScopedEnv.
extern char** environ;

namespace orv::testing {

namespace fs = std::filesystem;

namespace {

std::string makeTempDir(const char* prefix) {
    std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

// Starts the binary with stdin from /dev/null, stdout into a pipe and stderr
// into `errPath` (or the same pipe when empty). Returns the pid and the pipe.
std::pair<pid_t, int> spawnServer(const std::vector<std::string>& args, const std::string& errPath,
                                  const std::string& program) {
    int fds[2];
    // O_CLOEXEC keeps other children spawned at the same time from inheriting the write end, which
    // would hold off EOF on the read end. dup2 onto descriptors 1 and 2 clears the flag only on
    // those copies.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // With stdin on /dev/null, the server never waits on the test's terminal.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    if (errPath.empty())
        posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    else
        posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const std::string bin = TestServer::binary(program);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(bin.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, bin.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        throw std::runtime_error("cannot start " + bin);
    }
    return {pid, fds[0]};
}

int waitExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Follows the shell's convention of 128 plus the signal number, so a child killed by SIGKILL
    // reports 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Demo data take a while to generate: one initialised copy per process and admin.
std::mutex templateMutex;
struct DemoTemplate {
    std::string dir;
    std::string database;  // PostgreSQL: the database new ones are copied from
};
// Key example: program|admin|password, then "|pg" for PostgreSQL and "|ohne" without demo reports.
std::map<std::string, DemoTemplate> demoTemplates;  // program|admin|password|store -> template

void copyDir(const std::string& from, const std::string& to) {
    fs::create_directories(to);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// A static object whose destructor runs at process exit and removes every template built during
// the run.
struct TemplateCleanup {
    ~TemplateCleanup() {
        std::error_code ec;
        for (auto& [k, t] : demoTemplates) {
            // The parent of "daten" is the whole orv-demo-template-XXXXXX directory.
            fs::remove_all(fs::path(t.dir).parent_path(), ec);
            try {
                if (!t.database.empty()) dropTestDatabase(t.database);
            } catch (const std::exception&) {
                // The cluster may be gone already; it goes with its directory.
            }
        }
    }
} templateCleanup;

// Without unattended, init gets --admin and --passwort-datei. loadPlants > 0 replaces the whole
// list with demo-last and so drops --unbeaufsichtigt. --ohne-berichte is still added when demo is
// set without reports, and --db is added last in every case.
void initDir(const TestServerOptions& o, const std::string& dir, const std::string& database, const std::string& pwFile) {
    std::vector<std::string> args{"init", dir};
    if (o.unattended)
        args.push_back("--unbeaufsichtigt");
    else
        args.insert(args.end(), {"--admin", o.adminName, "--passwort-datei", pwFile});
    if (o.loadPlants > 0)
        args = {"demo-last", dir, "--anlagen", std::to_string(o.loadPlants), "--jahre", std::to_string(o.loadYears),
                "--admin", o.adminName, "--passwort-datei", pwFile};
    else if (o.demo)
        args.push_back("--demo");
    if (o.demo && !o.demoReports) args.push_back("--ohne-berichte");
    if (!database.empty()) args.insert(args.end(), {"--db", database});
    std::string out;
    if (runServerBinary(args, &out, o.program) != 0) throw std::runtime_error("orventix-server init failed:\n" + out);
}

}  // namespace

std::string TestServer::binary(const std::string& program) {
    if (const char* dir = std::getenv("ORV_BIN_DIR"); dir && *dir)
        return (fs::path(dir) / program).string();
    // Outside CTest (benchmarks): every program lands in the same bin directory.
    std::error_code ec;
    // Without ORV_BIN_DIR, the program is looked up beside the running executable, and in the
    // current directory when /proc/self/exe cannot be read.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ((ec ? fs::path(".") : self.parent_path()) / program).string();
}

int runServerBinary(const std::vector<std::string>& args, std::string* output, const std::string& program) {
    auto [pid, fd] = spawnServer(args, {}, program);
    std::string text;
    char buf[4096];
    ssize_t n;
    // Reads until EOF or an error other than EINTR, then reaps the child, so the exit status
    // always matches a finished process.
    while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) text.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    const int rc = waitExit(pid);
    if (output) *output = text;
    return rc;
}

TestServer::TestServer(TestServerOptions options) : options_(std::move(options)) {
    // The data directory and database belong to the other server, whose destructor removes them;
    // this one creates and later removes only its own log directory.
    if (const TestServer* other = options_.sameStoreAs) {
        dir_ = other->dir_;
        database_ = other->database_;
        shared_ = true;
        log_ = (fs::path(makeTempDir("orv-test-server-")) / "server.log").string();
        if (options_.start) start();
        return;
    }
    const std::string root = makeTempDir("orv-test-server-");
    log_ = (fs::path(root) / "server.log").string();
    dir_ = (fs::path(root) / "daten").string();
    const std::string pwFile = (fs::path(root) / "kennwort").string();
    writeFile(pwFile, options_.adminPassword + "\n");
    if (options_.demo) {
        // Holding the mutex across the initialisation means each template is built once, even when
        // servers are constructed in parallel.
        std::lock_guard lock(templateMutex);
        const std::string key = options_.program + "|" + options_.adminName + "|" + options_.adminPassword +
                                (options_.postgres ? "|pg" : "") + (options_.demoReports ? "" : "|ohne");
        auto it = demoTemplates.find(key);
        if (it == demoTemplates.end()) {
            // A PostgreSQL template database starts empty and is filled by init --db; later
            // servers get copies through CREATE DATABASE ... TEMPLATE.
            DemoTemplate t{(fs::path(makeTempDir("orv-demo-template-")) / "daten").string(),
                           options_.postgres ? createTestDatabase() : std::string()};
            initDir(options_, t.dir, t.database, pwFile);
            it = demoTemplates.emplace(key, t).first;
        }
        copyDir(it->second.dir, dir_);
        // Each demo server on PostgreSQL gets its own copy of the template database, so tests
        // cannot see each other's writes.
        if (options_.postgres) database_ = createTestDatabase(it->second.database);
    } else {
        // A database given in options is used as it is, and the destructor's check below leaves it
        // in place.
        if (options_.postgres) database_ = options_.database.empty() ? createTestDatabase() : options_.database;
        initDir(options_, dir_, database_, pwFile);
    }
    if (options_.start) start();
}

TestServer::~TestServer() {
    try {
        stop();
    } catch (...) {
    }
    std::error_code ec;
    if (shared_) {
        fs::remove_all(fs::path(log_).parent_path(), ec);
        return;
    }
    fs::remove_all(fs::path(dir_).parent_path(), ec);
    try {
        // Only a database this object created is dropped.
        if (!database_.empty() && options_.database.empty()) dropTestDatabase(database_);
    } catch (const std::exception&) {
        // Left for the cluster's removal at the end of the run.
    }
}

void TestServer::start() {
    // start() does nothing while a server is running.
    if (pid_ > 0) return;
    const std::string& errPath = log_;
    // port_ is sent as given and then replaced by the port the ready line reports, so a restart
    // asks for the same port again.
    std::vector<std::string> args{"serve", dir_, "--port", std::to_string(port_), "--bind", host_};
    if (!database_.empty()) args.insert(args.end(), {"--db", database_});
    args.insert(args.end(), options_.serveArgs.begin(), options_.serveArgs.end());
    auto [pid, fd] = spawnServer(args, errPath, options_.program);
    // The server prints one line once it listens: "... bereit auf ADDR:PORT".
    std::string line;
    // poll waits at most one second, so the 120-second deadline is checked even while the server
    // prints nothing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool ready = false;
    while (!ready && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) continue;
        char c;
        const ssize_t n = ::read(fd, &c, 1);
        if (n <= 0) break;  // the server ended
        if (c == '\n') {
            const auto pos = line.rfind(':');
            if (line.find("bereit") != std::string::npos && pos != std::string::npos) {
                port_ = static_cast<std::uint16_t>(std::stoi(line.substr(pos + 1)));
                ready = true;
            }
            line.clear();
        } else {
            line += c;
        }
    }
    ::close(fd);  // the server writes nothing more to stdout
    // A server that never reported ready is killed and reaped, and the log it wrote goes into the
    // exception.
    if (!ready) {
        ::kill(pid, SIGKILL);
        waitExit(pid);
        throw std::runtime_error("orventix-server did not start:\n" + readFile(errPath));
    }
    pid_ = pid;
}

// SIGKILL gives the server no chance to shut down, unlike stop()'s SIGTERM.
void TestServer::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitExit(pid_);
    pid_ = -1;
}

void TestServer::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    waitExit(pid_);
    pid_ = -1;
}

void TestServer::restart() {
    // kill() runs before start() because start() returns early while pid_ is set.
    kill();
    start();
}

int TestServer::admin(const std::string& command, const std::vector<std::string>& args,
                      std::string* output) const {
    std::vector<std::string> all{command, dir_};
    // Right after the directory: a test's last option left without its value
    // ("--ab") must not take "--db" for it.
    if (!database_.empty()) all.insert(all.end(), {"--db", database_});
    all.insert(all.end(), args.begin(), args.end());
    return runServerBinary(all, output, options_.program);
}

void TestServer::addUser(const std::string& name, int level, const std::string& password) const {
    // The password file goes in the root beside "daten"; for a shared server, that is the other
    // server's root.
    const std::string pwFile = (fs::path(dir_).parent_path() / ("kennwort-" + name)).string();
    writeFile(pwFile, password + "\n");
    std::string out;
    // Level is passed as its decimal text; a non-zero exit throws with the command's output.
    if (admin("benutzer", {"anlegen", name, std::to_string(level), "--passwort-datei", pwFile}, &out) != 0)
        throw std::runtime_error("benutzer anlegen failed:\n" + out);
}

}  // namespace orv::testing
