#pragma once
// `orventix-server serve`: the TCP side. One thread, Asio; every connection has
// its own reassembly and login state; the protocol answers whole frames.
#include <cstdint>
#include <iosfwd>
#include <string>

#include "protocol.h"

namespace orv::server {

struct ServeOptions {
    std::string dir;
    std::uint16_t port = 28160;  // 0: any free port (printed when ready)
    std::string bind = "0.0.0.0";
    // Connections: all together, and from one address (terminal servers put
    // many users behind one).
    std::size_t maxConnections = 256;
    std::size_t maxPerAddress = 64;
    // A frame begun must be complete within this time; a connection that never
    // logged in and sends nothing is closed after the idle time.
    double frameTimeoutSeconds = 30;
    double idleTimeoutSeconds = 300;
    StorageLimits storage;
};

// Runs until SIGTERM/SIGINT. Returns the process exit code; messages go to `err`.
// When listening it prints one line "ORVENTIX-Server bereit auf ADDR:PORT" to `out`.
int serve(const ServeOptions& options, std::ostream& out, std::ostream& err);

// The advisory lock file through which a client learns that a local server runs.
std::string serverLockPath(std::uint16_t port);

}  // namespace orv::server
