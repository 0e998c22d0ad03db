#pragma once
// `orventix-server serve`: the TCP side. One thread, Asio; every connection has
// its own reassembly and login state; the protocol answers whole frames.
#include <cstdint>
#include <iosfwd>
#include <string>

namespace orv::server {

struct ServeOptions {
    std::string dir;
    std::uint16_t port = 28160;  // 0: any free port (printed when ready)
    std::string bind = "0.0.0.0";
};

// Runs until SIGTERM/SIGINT. Returns the process exit code; messages go to `err`.
// When listening it prints one line "ORVENTIX-Server bereit auf ADDR:PORT" to `out`.
int serve(const ServeOptions& options, std::ostream& out, std::ostream& err);

// The advisory lock file through which a client learns that a local server runs.
std::string serverLockPath(std::uint16_t port);

}  // namespace orv::server
