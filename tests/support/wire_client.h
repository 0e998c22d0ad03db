#pragma once
// A blocking test client on the frame codec of src/net: sends requests and reads
// whole frames over TLS, as the desktop client would, or raw bytes inside TLS to
// provoke the server. The server's certificate is not verified (a test peer);
// its fingerprint is there to compare. PlainSocket is a bare TCP connection
// that never shakes hands, for the hostile cases.
#include <openssl/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/assembler.h"
#include "net/frame.h"

namespace orv::testing {

class WireClient {
public:
    // `source`: a local address to connect from (127.0.0.x plays another machine);
    // `beforeTls`: bytes sent ahead of the handshake (a balancer's PROXY header).
    WireClient(const std::string& host, std::uint16_t port, const std::string& source = {},
               std::span<const std::uint8_t> beforeTls = {});
    ~WireClient();
    WireClient(const WireClient&) = delete;
    WireClient& operator=(const WireClient&) = delete;

    // The server certificate's key, "SHA256:..." as `orventix-server zertifikat` prints it.
    const std::string& fingerprint() const { return fingerprint_; }

    void sendRaw(std::span<const std::uint8_t> bytes);
    // The next frame; nullopt when the server closed the connection. Gives up
    // (throws) after a generous safety limit so a broken server cannot hang a test.
    std::optional<Frame> readFrame();
    // One request and its reply (throws when the connection closes). Frames the
    // server pushes meanwhile ("XX") are kept in `pushed`.
    Frame request(const std::string& command, const std::string& plant, const std::string& date,
                  const std::string& name = {}, std::span<const std::uint8_t> payload = {});
    // "PP" with the shifted password, optionally changing it (plant "@_ANL0").
    Frame login(const std::string& user, const std::string& password,
                const std::optional<std::string>& newPassword = std::nullopt);
    // True once the server has closed the connection (reads until EOF).
    bool closedByServer();

    std::vector<Frame> pushed;

private:
    int fd_ = -1;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    std::string fingerprint_;
    FrameAssembler assembler_{kMaxReplyPayload};
    std::vector<Frame> pending_;
};

// A plain TCP connection to 127.0.0.1:port from `source`: a port scanner, a
// handshake that never comes, or a client without TLS.
class PlainSocket {
public:
    PlainSocket(const std::string& source, std::uint16_t port);
    ~PlainSocket();
    PlainSocket(const PlainSocket&) = delete;
    PlainSocket& operator=(const PlainSocket&) = delete;

    bool send(std::span<const std::uint8_t> bytes);
    // Waits until the server closes the connection, up to `millis` (a safety
    // net, not a measurement); true when it did. Bytes that arrive meanwhile
    // are collected in `received`.
    bool closedWithin(int millis);
    std::vector<std::uint8_t> received;

private:
    int fd_ = -1;
};

// Opens a TCP connection to 127.0.0.1:port from `source` (empty: any); -1 on failure.
int connectFrom(const std::string& source, const std::string& host, std::uint16_t port);

}  // namespace orv::testing
