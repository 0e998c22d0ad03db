#pragma once
// Start of the local data server when the client works against "localhost".
// A serving orventix-server holds an flock on orventix-server-<port>.lock in a
// runtime directory: the service's /run/orventix (its RuntimeDirectory=, outside
// the service's private /tmp), otherwise the user's $XDG_RUNTIME_DIR (/tmp when
// unset). The probe tries the lock in both. The server is started detached with an argument
// list (never through a shell); the process start and the event-serving wait
// come from the platform (LocalServerPlatform).
#include <functional>
#include <string>
#include <vector>

namespace orv {

class Prompter;
struct ProgramSettings;

// The runtime directory of the system service (RuntimeDirectory=orventix).
inline constexpr const char* kServiceRuntimeDir = "/run/orventix/";
// The user's runtime directory: $XDG_RUNTIME_DIR when absolute, else /tmp; ends with '/'.
std::string userRuntimeDir();
// The lock file this process takes when it serves the port: in $RUNTIME_DIRECTORY
// (set by systemd for the service), else in userRuntimeDir().
std::string localServerLockPath(int port);
// Where a probe looks: the service's lock, then localServerLockPath() (the user's).
std::vector<std::string> localServerLockPaths(int port);
// True while some process holds a lock of the port (a server serves it).
// Never creates a lock file.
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
