/*
 * Decides whether a local data server serves a port by probing its lock files, and starts one when
 * the client targets "localhost". The probe tries the service's fixed runtime directory first and
 * then the directory this process's environment selects. Startserver checks the address and
 * whether a server is already running, then hands off to StartDirect. StartDirect checks the
 * program and the data directory, starts the server through platform.startDetached and waits
 * through platform.waitUntil until the same probe sees a lock. Both run their work inside guarded,
 * so an exception is logged and the result stays Failed.
 */
#include "core/local_server.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "core/config.h"
#include "core/log.h"
#include "core/prompter.h"

namespace orv {

namespace {
std::string lockFileName(int port) { return "orventix-server-" + std::to_string(port) + ".lock"; }

std::string withSlash(std::string dir) {
    // "/run/x" becomes "/run/x/"; a path that already ends in '/' is unchanged.
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

// An environment variable that names an absolute directory, else nothing.
std::string absoluteDirFromEnv(const char* name) {
    const char* v = std::getenv(name);
    // Empty or relative values such as "run" give an empty string, so the caller uses its
    // fallback.
    return v && v[0] == '/' ? withSlash(v) : std::string();
}

bool lockHeld(const std::string& path) {
    // Read-only and without O_CREAT: a probe leaves no file behind. No file, no server.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool held = false;
    // A non-blocking exclusive lock fails with EWOULDBLOCK only when another process holds it, and
    // other errors count as not held. When the lock is granted nobody held it, so it is released
    // at once.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        held = errno == EWOULDBLOCK;
    else
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return held;
}
}  // namespace

std::string userRuntimeDir() {
    const std::string xdg = absoluteDirFromEnv("XDG_RUNTIME_DIR");
    return xdg.empty() ? "/tmp/" : xdg;
}

std::string localServerLockPath(int port) {
    // systemd hands the service its RuntimeDirectory= in RUNTIME_DIRECTORY.
    const std::string service = absoluteDirFromEnv("RUNTIME_DIRECTORY");
    return (service.empty() ? userRuntimeDir() : service) + lockFileName(port);
}

std::vector<std::string> localServerLockPaths(int port) {
    std::vector<std::string> paths{std::string(kServiceRuntimeDir) + lockFileName(port)};
    // Where a server started by this process would lock: same environment, same place.
    const std::string own = localServerLockPath(port);
    // With RUNTIME_DIRECTORY=/run/orventix, withSlash makes both paths equal, so the list has one
    // entry.
    if (own != paths.front()) paths.push_back(own);
    return paths;
}

bool localServerRunning(int port) {
    for (const auto& path : localServerLockPaths(port))
        if (lockHeld(path)) return true;
    return false;
}

bool serverDataInitialised(const std::string& dataDir) {
    std::error_code ec;
    // The error_code overload turns any filesystem error into "not initialised" instead of an
    // exception.
    return std::filesystem::is_regular_file(std::filesystem::path(dataDir) / "orventix.db", ec);
}

std::vector<std::string> localServerArguments(const ProgramSettings& s) {
    std::string dir = s.serverdaten;
    // The server takes the directory without the trailing slash in its messages.
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // StartDirect relies on args[1] being this trimmed data directory.
    return {"serve", dir, "--port", std::to_string(s.port), "--bind", "127.0.0.1"};
}

LocalServerStart Startserver(int mode, const ProgramSettings& s, Prompter& prompter,
                             const LocalServerPlatform& platform) {
    LocalServerStart result = LocalServerStart::Failed;
    guarded("Startserver", [&] {
        if (s.server != "localhost") {
            result = LocalServerStart::NotLocal;
            return;
        }
        if (localServerRunning(s.port)) {
            if (mode == 2) messageLog().info("Lokaler Server auf Port " + std::to_string(s.port) + " läuft bereits.");
            result = LocalServerStart::AlreadyRunning;
            return;
        }
        result = StartDirect(s, prompter, platform);
    });
    return result;
}

LocalServerStart StartDirect(const ProgramSettings& s, Prompter& prompter, const LocalServerPlatform& platform) {
    LocalServerStart result = LocalServerStart::Failed;
    guarded("StartDirect", [&] {
        const std::string& path = s.serverpfad;
        std::error_code ec;
        // An empty setting, a missing file or a directory all give NotFound.
        if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
            messageLog().info("Programm " + path + " wurde nicht gefunden !");
            result = LocalServerStart::NotFound;
            return;
        }
        const auto args = localServerArguments(s);
        if (!serverDataInitialised(args[1])) {
            prompter.message("Das Datenverzeichnis " + args[1] +
                                 " des lokalen Servers ist nicht eingerichtet.\r\n"
                                 "Bitte zuerst \"orventix-server init " + args[1] + "\" ausführen.",
                             MessageKind::Error);
            result = LocalServerStart::NotInitialised;
            return;
        }
        std::string error;
        if (!platform.startDetached(path, args, error)) {
            prompter.message("Fehler beim Start von " + path + " !" + (error.empty() ? "" : "\r\n" + error),
                             MessageKind::Error);
            result = LocalServerStart::Failed;
            return;
        }
        messageLog().timestamped("Lokaler Server gestartet : " + path + " (Port " + std::to_string(s.port) + ")");
        const int port = s.port;
        // Polls with the same probe as Startserver, so Started means a lock was seen in one of the
        // probed paths within kLocalServerWaitMs.
        if (platform.waitUntil(kLocalServerWaitMs, [port] { return localServerRunning(port); })) {
            result = LocalServerStart::Started;
        } else {
            messageLog().info("Der lokale Server hat Port " + std::to_string(port) + " nicht rechtzeitig übernommen.");
            result = LocalServerStart::NotReady;
        }
    });
    return result;
}

}  // namespace orv
