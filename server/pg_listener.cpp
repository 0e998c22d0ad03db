#include "pg_listener.h"

#include <libpq-fe.h>

#include <chrono>

#include "pg_store.h"

namespace orv::server {

namespace {

constexpr auto kRetryInterval = std::chrono::seconds(1);

// libpq's message on one log line.
std::string faultOf(pg_conn* c) {
    std::string why;
    for (const char* p = c ? PQerrorMessage(c) : "kein Speicher"; *p; ++p) {
        const bool space = *p == '\n' || *p == '\t' || *p == ' ';
        if (!space) why += *p;
        else if (!why.empty() && why.back() != ' ') why += ' ';
    }
    while (!why.empty() && why.back() == ' ') why.pop_back();
    return why;
}

}  // namespace

EventListener::EventListener(asio::io_context& io, std::string uri, std::function<bool()> catchUp,
                             std::function<void(const std::string&)> log)
    : uri_(std::move(uri)), catchUp_(std::move(catchUp)), log_(std::move(log)), socket_(io), retry_(io) {}

EventListener::~EventListener() { disconnect(); }

void EventListener::start() {
    stopped_ = false;
    if (!connect()) retryLater();
}

void EventListener::stop() {
    stopped_ = true;
    retry_.cancel();
    disconnect();
}

void EventListener::disconnect() {
    // The descriptor belongs to libpq: Asio lets go of it before PQfinish closes it.
    if (socket_.is_open()) {
        std::error_code ec;
        socket_.cancel(ec);
        socket_.release();
    }
    PQfinish(conn_);
    conn_ = nullptr;
}

bool EventListener::connect() {
    disconnect();
    // A bound on the wait for an unreachable host (the URI's own value wins):
    // the connect runs on the I/O thread.
    const char* const keys[] = {"connect_timeout", "dbname", nullptr};
    const char* const values[] = {"5", uri_.c_str(), nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        lost(faultOf(conn_));
        return false;
    }
    // The server's farewell on a terminated connection is reported by lost().
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    PGresult* r = PQexec(conn_, (std::string("LISTEN ") + kEventChannel).c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    if (!ok || PQsetnonblocking(conn_, 1) != 0) {
        lost(faultOf(conn_));
        return false;
    }
    socket_.assign(PQsocket(conn_));
    if (reportedLoss_) log_("Benachrichtigungen der Datenbank wieder verbunden.");
    reportedLoss_ = false;
    // Listening first, then reading the table: an event committed in between
    // is found by the read or announced by a notification, never lost.
    catchUp();
    watch();
    return true;
}

void EventListener::watch() {
    socket_.async_wait(asio::posix::stream_descriptor::wait_read, [this](std::error_code ec) {
        if (ec == asio::error::operation_aborted || stopped_) return;
        if (ec || PQconsumeInput(conn_) == 0) {
            lost(ec ? ec.message() : faultOf(conn_));
            retryLater();
            return;
        }
        bool any = false;
        while (PGnotify* n = PQnotifies(conn_)) {
            PQfreemem(n);
            any = true;
        }
        if (any) catchUp();
        watch();
    });
}

void EventListener::catchUp() {
    if (catchUp_()) return;
    // A reconnect cancels this: it catches up itself.
    retry_.expires_after(kRetryInterval);
    retry_.async_wait([this](std::error_code ec) {
        if (!ec && !stopped_) catchUp();
    });
}

void EventListener::lost(const std::string& why) {
    if (!reportedLoss_) log_("Benachrichtigungen der Datenbank unterbrochen: " + why);
    reportedLoss_ = true;
}

void EventListener::retryLater() {
    if (stopped_) return;
    retry_.expires_after(kRetryInterval);
    retry_.async_wait([this](std::error_code ec) {
        if (ec || stopped_) return;
        if (!connect()) retryLater();
    });
}

}  // namespace orv::server
