#pragma once
// The floor of a request-reply round trip on this machine, for benchmarks: a
// separate process (as the real server is) that answers every request of a
// fixed size with fixed reply bytes, one thread with blocking calls per
// connection; and the plain blocking calls for a client.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orv::testing {

class PingPongPeer {
public:
    PingPongPeer(std::size_t requestSize, std::vector<std::uint8_t> reply);
    ~PingPongPeer();
    PingPongPeer(const PingPongPeer&) = delete;
    PingPongPeer& operator=(const PingPongPeer&) = delete;

    std::uint16_t port() const { return port_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

// A blocking TCP connection to 127.0.0.1:port with TCP_NODELAY; -1 on failure.
int connectLoopback(std::uint16_t port);
bool sendAll(int fd, const std::uint8_t* p, std::size_t n);
bool recvAll(int fd, std::uint8_t* p, std::size_t n);

}  // namespace orv::testing
