#pragma once
// Pushes across server processes on one PostgreSQL database: a dedicated libpq
// connection LISTENs on the events channel, and the I/O loop watches its
// socket, so a new event reaches this process's clients without polling the
// table. The events table stays the record: every notification (and every
// reconnect, which may have missed some) only tells the owner to read the
// events after the last one it has seen. Connecting and LISTEN run through
// libpq's non-blocking calls on the I/O loop, so a database that is away never
// holds up the network.
#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>

#include <functional>
#include <string>

struct pg_conn;

namespace orv::server {

class EventListener {
public:
    // `catchUp` runs on the I/O thread after (re)connecting and whenever a
    // notification arrived: the owner reads the table then. `log` reports a
    // lost or failed connection.
    EventListener(asio::io_context& io, std::string uri, std::function<void()> catchUp,
                  std::function<void(const std::string&)> log);
    ~EventListener();
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;

    // Connects and LISTENs; on failure it keeps retrying in the background.
    void start();
    void stop();

private:
    void connect();
    // One step of the connection handshake once the socket is ready.
    void connecting(bool wantRead);
    void sendListen();
    void awaitListen();
    void connected();
    // Watches the socket for the connection's current descriptor.
    void attach();
    // Reads what has arrived once the socket is readable, then `then`; a lost
    // connection fails instead.
    void whenInput(std::function<void()> then);
    void watch();
    void failed(const std::string& why);
    void lost(const std::string& why);
    void retryLater();
    void disconnect();

    std::string uri_;
    std::function<void()> catchUp_;
    std::function<void(const std::string&)> log_;
    pg_conn* conn_ = nullptr;
    asio::posix::stream_descriptor socket_;
    asio::steady_timer retry_;
    // The bound on connecting (libpq leaves it to a non-blocking caller).
    asio::steady_timer deadline_;
    bool stopped_ = false;
    bool connecting_ = false;
    bool reportedLoss_ = false;
};

}  // namespace orv::server
