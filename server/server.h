#pragma once
// The listening side of `serve`: accepting under the connection limits, the
// registry of connections, pushes (SQLite: polled; PostgreSQL: notified), and
// the timers (new day, sweep). Everything that reaches the store runs on the
// storage threads; this side only hands work over and takes the results.
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ssl/context.hpp>
#include <asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connection.h"
#include "handshake_rate.h"
#include "hash_worker.h"
#include "network.h"
#include "online_watch.h"
#include "pg_listener.h"
#include "protocol.h"
#include "storage_workers.h"
#include "store.h"

namespace orv::server {

void logLine(std::ostream& err, const std::string& text);

// Events counted and logged at most once a minute, with their number.
class MinuteLog {
public:
    // True when the caller should log now (and the count starts again).
    bool due(SteadyClock::time_point now) const {
        return count > 0 && (!logged_ || now - *logged_ >= std::chrono::seconds(60));
    }
    void logged(SteadyClock::time_point now) {
        logged_ = now;
        count = 0;
    }
    bool loggedBefore() const { return logged_.has_value(); }
    std::size_t count = 0;

private:
    std::optional<SteadyClock::time_point> logged_;
};

class Server {
public:
    // Connections from `balancers` begin with a PROXY header.
    Server(asio::io_context& io, Store& store, const ServeOptions& options, asio::ssl::context& tls, std::ostream& err,
           std::vector<asio::ip::address> balancers = {});

    void listen(const asio::ip::tcp::endpoint& ep);
    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
    void stop();

    asio::io_context& io() { return io_; }
    // Frames of pushes (the storage goes through storage()).
    const Protocol& protocol() const { return protocol_; }
    StorageWorkers& storage() { return storage_; }
    HashWorker& hasher() { return hasher_; }
    std::ostream& err() { return err_; }

    void pushAll(const std::vector<std::uint8_t>& frame, const Connection* except = nullptr);
    void remove(Connection* c);
    // Reply bytes waiting in all queues (for returning memory after a peak).
    void queuedChanged(std::ptrdiff_t delta);
    // A token of the address's handshake bucket; false: close without a handshake.
    bool mayShakeHands(const std::string& address);
    // Whether a newcomer from `address` may stay under the address's cap
    // (checked once its address is known: at accept, or after a balancer's
    // PROXY header; `newcomer` is then registered already).
    bool roomForAddress(const std::string& address, const Connection* newcomer);

private:
    void accept();
    void admit(asio::ip::tcp::socket socket);
    // The connection qualifying that received nothing for the longest time.
    template <class Qualifies>
    std::shared_ptr<Connection> silentest(Qualifies qualifies) const;
    void noteRefusal();
    void logRefusals(SteadyClock::time_point now);
    void poll();
    // Reads the events after the last one pushed (from the table, the record)
    // on a storage thread and pushes them; tried again shortly when the table
    // cannot be read.
    void catchUpEvents();
    void pushEvents(const std::vector<ServerEvent>& events);
    // Logs a storage failure of the timers once, until it is over.
    void storageTrouble(const std::string& what, bool& failing, const std::string& why);
    void sweep();

    asio::io_context& io_;
    Store& store_;
    const ServeOptions& options_;
    asio::ssl::context& tls_;
    std::shared_ptr<LoginLimiter> limiter_ = std::make_shared<LoginLimiter>();
    Protocol protocol_;
    std::ostream& err_;
    asio::ip::tcp::acceptor acceptor_;
    asio::steady_timer poll_;
    asio::steady_timer sweep_;
    asio::steady_timer catchUpRetry_;
    // On PostgreSQL: notifications instead of polling the events table.
    std::optional<EventListener> events_;
    HashWorker hasher_;
    // Before the storage threads: they call it ("DE", "DK") until they end.
    std::unique_ptr<OnlineImporter> online_;
    StorageWorkers storage_;
    HandshakeRate handshakes_{kHandshakesPerSecond, kHandshakeBurst};
    std::list<std::shared_ptr<Connection>> connections_;
    std::vector<asio::ip::address> balancers_;
    std::int64_t lastEvent_ = 0;
    bool catchingUp_ = false, catchUpAgain_ = false;
    bool pollFailing_ = false, eventsFailing_ = false;
    bool stopped_ = false;
    std::size_t queuedTotal_ = 0;
    std::size_t peakQueued_ = 0;
    std::size_t refusedPerAddress_ = 0, refusedFull_ = 0, evicted_ = 0, evictedPerAddress_ = 0;
    MinuteLog refusals_;
    MinuteLog handshakeFlood_;
};

}  // namespace orv::server
