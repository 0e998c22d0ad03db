/*
 * Keeps one libpq connection listening on the events channel, driven by Asio callbacks on the I/O
 * loop: connect, the handshake steps of connecting, sendListen, awaitListen, connected, then
 * watch, each handing on to the next. Any failure goes to failed, which logs once per outage,
 * drops the connection and schedules connect a second later. Every callback returns once stopped_
 * is set, so stop ends the chain; connecting_ and deadline_ bound the handshake to five seconds.
 */
#include "pg_listener.h"

#include <libpq-fe.h>

#include <chrono>

#include "pg_store.h"

namespace orv::server {

namespace {

constexpr auto kRetryInterval = std::chrono::seconds(1);
constexpr auto kConnectTimeout = std::chrono::seconds(5);

}  // namespace

EventListener::EventListener(asio::io_context& io, std::string uri, std::function<void()> catchUp,
                             std::function<void(const std::string&)> log)
    : uri_(std::move(uri)), catchUp_(std::move(catchUp)), log_(std::move(log)), socket_(io), retry_(io),
      deadline_(io) {}

EventListener::~EventListener() { disconnect(); }

void EventListener::start() {
    stopped_ = false;
    connect();
}

void EventListener::stop() {
    stopped_ = true;
    retry_.cancel();
    deadline_.cancel();
    disconnect();
}

void EventListener::disconnect() {
    // The descriptor belongs to libpq: Asio lets go of it (its waits end as
    // aborted) before PQfinish closes it.
    if (socket_.is_open()) {
        std::error_code ec;
        socket_.cancel(ec);
        socket_.release();
    }
    // PQfinish on a null connection does nothing, so disconnect also does for a listener that
    // never connected.
    PQfinish(conn_);
    conn_ = nullptr;
}

void EventListener::attach() {
    const int fd = PQsocket(conn_);
    // Same descriptor: the watch stays. Otherwise the old one is let go without closing, as libpq
    // owns it, and the new one adopted.
    if (socket_.is_open() && socket_.native_handle() == fd) return;
    if (socket_.is_open()) socket_.release();
    socket_.assign(fd);
}

// libpq's non-blocking connect: PQconnectPoll says what to wait for next;
// the descriptor may change between steps (another address of the host).
void EventListener::connect() {
    disconnect();
    // With expand_dbname set, libpq reads the URI given as dbname as a whole connection string.
    const char* const keys[] = {"dbname", nullptr};
    const char* const values[] = {uri_.c_str(), nullptr};
    conn_ = PQconnectStartParams(keys, values, 1);
    if (!conn_ || PQstatus(conn_) == CONNECTION_BAD) {
        failed(libpqFault(conn_));
        return;
    }
    connecting_ = true;
    deadline_.expires_after(kConnectTimeout);
    deadline_.async_wait([this](std::error_code ec) {
        // Fires only while still connecting; connected and failed cancel it and clear connecting_.
        if (!ec && !stopped_ && connecting_) failed("Zeitüberschreitung beim Verbinden");
    });
    // libpq's non-blocking connect begins by waiting for the socket to be writable.
    connecting(false);
}

void EventListener::connecting(bool wantRead) {
    attach();
    socket_.async_wait(wantRead ? asio::posix::stream_descriptor::wait_read : asio::posix::stream_descriptor::wait_write,
                       [this](std::error_code ec) {
                           if (ec == asio::error::operation_aborted || stopped_) return;
                           switch (PQconnectPoll(conn_)) {
                           case PGRES_POLLING_READING: connecting(true); return;
                           case PGRES_POLLING_WRITING: connecting(false); return;
                           case PGRES_POLLING_OK: break;
                           default: failed(libpqFault(conn_)); return;
                           }
                           // The server's farewell on a terminated connection is reported by lost().
                           PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
                           // Non-blocking, so sending LISTEN and flushing never stall the I/O
                           // loop.
                           if (PQsetnonblocking(conn_, 1) != 0 ||
                               PQsendQuery(conn_, (std::string("LISTEN ") + kEventChannel).c_str()) == 0) {
                               failed(libpqFault(conn_));
                               return;
                           }
                           // The last handshake step may have left a different descriptor.
                           attach();
                           sendListen();
                       });
}

void EventListener::sendListen() {
    // PQflush gives 1 while data is still unsent; then it waits for writability and tries again.
    const int pending = PQflush(conn_);
    if (pending < 0) {
        failed(libpqFault(conn_));
        return;
    }
    if (pending == 0) {
        awaitListen();
        return;
    }
    socket_.async_wait(asio::posix::stream_descriptor::wait_write, [this](std::error_code ec) {
        if (ec == asio::error::operation_aborted || stopped_) return;
        sendListen();
    });
}

void EventListener::awaitListen() {
    whenInput([this] {
        // While not busy PQgetResult does not block; a null result means the LISTEN command is
        // finished.
        while (PQisBusy(conn_) == 0) {
            PGresult* r = PQgetResult(conn_);
            if (!r) {
                connected();
                return;
            }
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
            if (!ok) {
                failed(libpqFault(conn_));
                return;
            }
        }
        // Busy: the rest of the reply has not arrived, so wait for more input.
        awaitListen();
    });
}

void EventListener::whenInput(std::function<void()> then) {
    socket_.async_wait(asio::posix::stream_descriptor::wait_read, [this, then = std::move(then)](std::error_code ec) {
        if (ec == asio::error::operation_aborted || stopped_) return;
        // PQconsumeInput gives 0 when the connection is broken.
        if (ec || PQconsumeInput(conn_) == 0) {
            failed(ec ? ec.message() : libpqFault(conn_));
            return;
        }
        then();
    });
}

void EventListener::connected() {
    connecting_ = false;
    deadline_.cancel();
    if (reportedLoss_) log_("Benachrichtigungen der Datenbank wieder verbunden.");
    reportedLoss_ = false;
    // Listening first, then reading the table: an event committed in between
    // is found by the read or announced by a notification, never lost.
    catchUp_();
    watch();
}

void EventListener::watch() {
    whenInput([this] {
        bool any = false;
        // Payloads are not read: any number of notifications lead to one catchUp.
        while (PGnotify* n = PQnotifies(conn_)) {
            PQfreemem(n);
            any = true;
        }
        if (any) catchUp_();
        // Rearmed after every read, so the socket stays watched until a failure or stop.
        watch();
    });
}

void EventListener::failed(const std::string& why) {
    connecting_ = false;
    deadline_.cancel();
    lost(why);
    disconnect();
    retryLater();
}

void EventListener::lost(const std::string& why) {
    if (!reportedLoss_) log_("Benachrichtigungen der Datenbank unterbrochen: " + why);
    reportedLoss_ = true;
}

void EventListener::retryLater() {
    // After stop no reconnect is scheduled.
    if (stopped_) return;
    retry_.expires_after(kRetryInterval);
    retry_.async_wait([this](std::error_code ec) {
        if (!ec && !stopped_) connect();
    });
}

}  // namespace orv::server
