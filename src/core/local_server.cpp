#include "core/local_server.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/config.h"
#include "core/log.h"
#include "core/prompter.h"

namespace orv {

std::string localServerLockPath(int port) { return "/tmp/orventix-server-" + std::to_string(port) + ".lock"; }

bool localServerRunning(int port) {
    // Read-only and without O_CREAT: a probe leaves no file behind. No file, no server.
    int fd = ::open(localServerLockPath(port).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool held = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        held = errno == EWOULDBLOCK;
    else
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return held;
}

bool serverDataInitialised(const std::string& dataDir) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(dataDir) / "orventix.db", ec);
}

std::vector<std::string> localServerArguments(const ProgramSettings& s) {
    std::string dir = s.serverdaten;
    // The server takes the directory without the trailing slash in its messages.
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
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
