#pragma once
// Start of the local data server when the client works against "localhost".
// A serving orventix-server holds an flock on /tmp/orventix-server-<port>.lock;
// the probe tries that lock. The server is started detached with an argument
// list (never through a shell); the process start and the event-serving wait
// come from the platform (LocalServerPlatform).
#include <functional>
#include <string>
#include <vector>

namespace orv {

class Prompter;
struct ProgramSettings;

// The lock file a serving orventix-server holds for its port.
std::string localServerLockPath(int port);
// True while some process holds the lock of the port (a server serves it).
// Never creates the lock file.
bool localServerRunning(int port);
// The data directory has been set up by "orventix-server init".
bool serverDataInitialised(const std::string& dataDir);

// What the start needs from the platform.
struct LocalServerPlatform {
    // Starts `program` detached with `args`; false (and a reason) when it could not be started.
    std::function<bool(const std::string& program, const std::vector<std::string>& args, std::string& error)>
        startDetached;
    // Serves events until `done` returns true or `timeoutMs` has passed; true when done.
    std::function<bool(int timeoutMs, const std::function<bool()>& done)> waitUntil;
};

enum class LocalServerStart {
    NotLocal,        // the address is not "localhost": nothing to do
    AlreadyRunning,  // a server holds the port's lock
    Started,         // started, and it holds the lock
    NotReady,        // started, but it did not take the lock within the wait
    NotFound,        // Serverpfad does not exist
    NotInitialised,  // the data directory was never set up
    Failed,          // the process could not be started
};

// How long the start waits for the new server to take its lock.
inline constexpr int kLocalServerWaitMs = 5000;

// The arguments the local server is started with.
std::vector<std::string> localServerArguments(const ProgramSettings& s);

// Startserver(mode): mode 1 at start-up, mode 2 after a failed connection attempt.
// Only for the address "localhost"; a running server is never started twice
// (a second server on a held port can only fail).
LocalServerStart Startserver(int mode, const ProgramSettings& s, Prompter& prompter,
                             const LocalServerPlatform& platform);
// Starts Serverpfad and waits until it serves (at most kLocalServerWaitMs).
LocalServerStart StartDirect(const ProgramSettings& s, Prompter& prompter, const LocalServerPlatform& platform);

}  // namespace orv
