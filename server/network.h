#pragma once
// `orventix-server serve`: the network side. One thread, Asio; every connection
// is TLS 1.3 and has its own reassembly and login state; the protocol answers
// whole frames.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "protocol.h"

namespace orv::server {

struct ServeOptions {
    std::string dir;
    // A libpq URI: the journals in PostgreSQL, the directory holds the key pair only.
    std::string database;
    std::uint16_t port = 28160;  // 0: any free port (printed when ready)
    std::string bind = "0.0.0.0";
    // Connections: all together, and from one address (terminal servers put
    // many users behind one).
    std::size_t maxConnections = 256;
    std::size_t maxPerAddress = 64;
    // TCP balancers in front of the server (`--proxy-von`): their connections
    // begin with a PROXY header (version 2), and the client address it carries
    // counts for the limits, failed logins and the log.
    std::vector<std::string> proxyFrom;
    // A TLS handshake or a frame begun must be complete within this time; a
    // connection that never logged in and sends nothing is closed after the idle time.
    double frameTimeoutSeconds = 30;
    double idleTimeoutSeconds = 300;
    StorageLimits storage;
    // A certificate (chain) and key issued by the municipality's own CA; empty:
    // the data directory's own pair ("zertifikat.pem", "schluessel.pem").
    std::string certificateFile;
    std::string keyFile;
};

// Runs until SIGTERM/SIGINT. Returns the process exit code; messages go to `err`.
// When listening it prints one line "ORVENTIX-Server bereit auf ADDR:PORT" to `out`;
// the key's fingerprint goes to the log (`err`) at start.
int serve(const ServeOptions& options, std::ostream& out, std::ostream& err);

}  // namespace orv::server
