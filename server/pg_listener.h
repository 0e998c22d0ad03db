#pragma once
// Pushes across server processes on one PostgreSQL database: a dedicated libpq
// connection LISTENs on the events channel, and the I/O loop watches its
// socket, so a new event reaches this process's clients without polling the
// table. The events table stays the record: every notification (and every
// reconnect, which may have missed some) only tells the owner to read the
// events after the last one it has seen.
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
    // notification arrived; false: it could not read the table (the store's
    // own connection was lost too) and is tried again shortly. `log` reports
    // a lost or failed connection.
    EventListener(asio::io_context& io, std::string uri, std::function<bool()> catchUp,
                  std::function<void(const std::string&)> log);
    ~EventListener();
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;

    // Connects and LISTENs; on failure it keeps retrying in the background.
    void start();
    void stop();

private:
    bool connect();
    void watch();
    void catchUp();
    void lost(const std::string& why);
    void retryLater();
    void disconnect();

    std::string uri_;
    std::function<bool()> catchUp_;
    std::function<void(const std::string&)> log_;
    pg_conn* conn_ = nullptr;
    asio::posix::stream_descriptor socket_;
    asio::steady_timer retry_;
    bool stopped_ = false;
    bool reportedLoss_ = false;
};

}  // namespace orv::server
