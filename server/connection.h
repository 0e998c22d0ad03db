#pragma once
// One client connection of `serve`: the TLS handshake, then frames read and
// written on the one network thread, each answered by a storage thread in
// turn (one request of a connection at a time, so the replies keep their order).
#include <asio/ip/tcp.hpp>
#include <asio/ssl/context.hpp>
#include <asio/ssl/stream.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "protocol.h"

namespace orv::server {

class Server;
using SteadyClock = std::chrono::steady_clock;

#ifdef ORV_BENCH_PLAIN_TCP
// bench/net only: the same server without TLS, to tell the cost of encryption
// from the rest. Never built into orventix-server.
using ClientStream = asio::ip::tcp::socket;
#else
using ClientStream = asio::ssl::stream<asio::ip::tcp::socket>;
#endif

class Connection : public std::enable_shared_from_this<Connection> {
public:
    // `fromBalancer`: the connection begins with a PROXY header naming the client.
    Connection(Server& server, asio::ip::tcp::socket socket, asio::ssl::context& tls, bool fromBalancer = false);
    // Waits for the client's first bytes, then shakes hands and serves.
    void start();
    void send(std::vector<std::uint8_t> frame);
    void close();

    // Checked by the server's sweep: a handshake or a frame begun and not
    // finished within the limit.
    bool handshakeOverdue(SteadyClock::time_point now, SteadyClock::duration limit) const {
        return !handshaken_ && now - accepted_ > limit;
    }
    bool frameOverdue(SteadyClock::time_point now, SteadyClock::duration limit) const {
        return assembler_.inFrame() && now - frameStarted_ > limit;
    }
    // Nothing begun, nothing owed, nobody logged in: may be closed without loss.
    bool idleAnonymous() const {
        return !session_.loggedIn && !assembler_.inFrame() && pending_.empty() && queue_.empty() && !busy_;
    }
    SteadyClock::time_point lastReceived() const { return lastReceived_; }
    // Never sent a whole request: a port scanner, a socket left open, a
    // handshake flood. The client asks "CA" as soon as it connects, so it is
    // never one of these for long; a silent operator who has read is not either.
    bool neverSpoke() const { return !spoke_; }
    bool loggedIn() const { return session_.loggedIn; }
    // The client has asked for the plant since it connected.
    bool askedFor(const std::string& plant) const { return session_.plants.count(plant) > 0; }
    // The client's address; empty while a balancer's PROXY header is awaited.
    const std::string& address() const { return session_.address; }
    std::string peer;

private:
    void readProxyHeader();
    void awaitHello();
    void handshake();
    void read();
    void received(std::size_t n);
    void process();
    void resume();
    void login(std::shared_ptr<const Frame> request);
    // The login answered: the session as the storage thread left it, the reply sent.
    void answered(const Frame& request, Session session, HandleResult res);
    // A reply sent with what follows from it (a push, the end of the input).
    void deliver(const Frame& request, HandleResult res);
    void write();
    asio::ip::tcp::socket& socket();

    Server& server_;
    ClientStream stream_;
    FrameAssembler assembler_{kMaxRequestPayload};
    Session session_;
    std::array<std::uint8_t, 16384> buf_{};
    std::string balancer_;               // the balancer's address, for a connection through one
    std::vector<std::uint8_t> proxyBytes_;  // its PROXY header as far as read
    std::deque<Frame> pending_;  // complete requests not yet handled
    std::deque<std::vector<std::uint8_t>> queue_;
    std::size_t queued_ = 0;
    bool handshaken_ = false;
    bool writing_ = false;
    bool reading_ = false;     // a read is outstanding
    bool busy_ = false;        // a request is being answered
    bool inputEnded_ = false;  // no more requests: answer what is pending, then close
    bool closed_ = false;
    bool spoke_ = false;  // a whole request has arrived
    SteadyClock::time_point accepted_ = SteadyClock::now();
    SteadyClock::time_point lastReceived_ = accepted_;
    SteadyClock::time_point frameStarted_ = accepted_;
    std::vector<Frame> frames_;
};

}  // namespace orv::server
