#pragma once
// A scripted data server for link tests: a TLS 1.3 listener on a loopback port
// (a free one unless given) that runs one script per accepted connection on its
// own thread, answering with crafted frames. Gates let the test release the
// next step from the client's side, so split replies really arrive as separate
// reads. Each peer has a key pair of its own unless one is given.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <semaphore>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "net/assembler.h"
#include "net/frame.h"
#include "test_certificate.h"

struct ssl_st;
struct ssl_ctx_st;

namespace orv::testing {

class ScriptedPeer;

class PeerConn {
public:
    PeerConn(ScriptedPeer& peer, int fd, ssl_st* tls) : peer_(peer), fd_(fd), tls_(tls) {}
    // The next request frame; nullopt when the client closed the connection.
    std::optional<Frame> readFrame();
    void send(std::span<const std::uint8_t> bytes);
    // Sends `bytes` in pieces cut at `cuts`, waiting for a gate before each later piece.
    void sendInPieces(std::span<const std::uint8_t> bytes, std::vector<std::size_t> cuts);
    void close();
    // Waits until the test opens the gate (ScriptedPeer::openGate).
    void waitGate();
    // True when the client has closed its side (a read sees the end).
    bool clientClosed();

private:
    ScriptedPeer& peer_;
    int fd_;
    ssl_st* tls_;  // null when the handshake failed
    FrameAssembler assembler_{kMaxRequestPayload};
    std::vector<Frame> pending_;
};

class ScriptedPeer {
public:
    using Script = std::function<void(PeerConn&)>;
    // One script per connection, in the order the client connects.
    explicit ScriptedPeer(std::vector<Script> scripts, TestKeyPair identity = makeTestKeyPair(),
                          std::uint16_t port = 0);
    ~ScriptedPeer();

    std::uint16_t port() const { return port_; }
    // The fingerprint of the key this peer presents.
    const std::string& fingerprint() const { return identity_.fingerprint; }
    void openGate() { gate_.release(); }
    // Every request frame the scripts have read, in order.
    std::vector<Frame> requests();
    int connections() const { return accepted_.load(); }

private:
    friend class PeerConn;
    void run();
    std::vector<Script> scripts_;
    TestKeyPair identity_;
    ssl_ctx_st* tls_ = nullptr;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::mutex mutex_;
    std::vector<Frame> requests_;
    std::vector<int> fds_;
    std::counting_semaphore<1024> gate_{0};
    std::thread thread_;
};

// A reply echoing the request's Command, Plant and Date. The checksum is the
// value sum for "DR"/"HR" and the byte sum otherwise, plus `checksumOffset`.
std::vector<std::uint8_t> replyTo(const FrameHeader& request, std::string status, std::string name,
                                  std::span<const std::uint8_t> payload, double checksumOffset = 0);
// A day record with value v at index 61, the rest missing, and the given date.
std::vector<std::uint8_t> dayRecord(int year, int month, int day, double v61);

// A loopback port on which nobody listens.
std::uint16_t closedPort();

}  // namespace orv::testing
