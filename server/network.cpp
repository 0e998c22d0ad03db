#include "network.h"

#include <asio.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <iostream>
#include <list>
#include <memory>

#include "core/clock.h"
#include "core/dates.h"
#include "protocol.h"

namespace orv::server {

namespace {

using asio::ip::tcp;

// A connection that lets this much reply data pile up unread is dropped.
constexpr std::size_t kMaxQueuedBytes = 8u * 1024u * 1024u;
constexpr std::size_t kMaxConnections = 256;
constexpr auto kPollInterval = std::chrono::milliseconds(250);

void logLine(std::ostream& err, const std::string& text) {
    err << formatDateTime(clock().now()) << " > " << text << std::endl;
}

// An flock held for the lifetime of the object.
class FileLock {
public:
    bool acquire(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) return false;
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            fd_ = -1;
            return false;
        }
        return true;
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    int fd_ = -1;
};

class Server;

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Server& server, tcp::socket socket);
    void start() { read(); }
    void send(std::vector<std::uint8_t> frame);
    void close();
    std::string peer;

private:
    void read();
    void handleBytes(std::size_t n);
    void write();

    Server& server_;
    tcp::socket socket_;
    FrameAssembler assembler_{kMaxRequestPayload};
    Session session_;
    std::array<std::uint8_t, 16384> buf_{};
    std::deque<std::vector<std::uint8_t>> queue_;
    std::size_t queued_ = 0;
    bool writing_ = false;
    bool closeAfterWrite_ = false;
    bool closed_ = false;
    std::vector<Frame> frames_;
};

class Server {
public:
    Server(asio::io_context& io, Store& store, std::ostream& err)
        : store_(store), protocol_(store, clock()), err_(err), acceptor_(io), poll_(io) {}

    void listen(const tcp::endpoint& ep) {
        acceptor_.open(ep.protocol());
        acceptor_.set_option(tcp::acceptor::reuse_address(true));
        acceptor_.bind(ep);
        acceptor_.listen();
        lastEvent_ = store_.lastEventId();
        dataVersion_ = store_.dataVersion();
        protocol_.extendRanges();
        accept();
        poll();
    }
    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

    Protocol& protocol() { return protocol_; }
    std::ostream& err() { return err_; }

    void pushAll(const std::vector<std::uint8_t>& frame, const Connection* except = nullptr) {
        // A send may drop a connection; iterate over a copy of the registry.
        for (auto& c : std::list<std::shared_ptr<Connection>>(connections_))
            if (c.get() != except) c->send(frame);
    }
    void remove(Connection* c) {
        connections_.remove_if([c](const std::shared_ptr<Connection>& p) { return p.get() == c; });
    }
    void stop() {
        acceptor_.close();
        poll_.cancel();
        for (auto& c : std::list<std::shared_ptr<Connection>>(connections_)) c->close();
    }

private:
    void accept() {
        acceptor_.async_accept([this](std::error_code ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted) return;
            if (!ec) {
                if (connections_.size() >= kMaxConnections) {
                    logLine(err_, "Zu viele Verbindungen, neue Verbindung abgewiesen.");
                } else {
                    std::error_code ignore;
                    socket.set_option(tcp::no_delay(true), ignore);
                    auto c = std::make_shared<Connection>(*this, std::move(socket));
                    connections_.push_back(c);
                    c->start();
                }
            }
            accept();
        });
    }

    // Admin commands write events into the database; a new day extends the journals.
    void poll() {
        poll_.expires_after(kPollInterval);
        poll_.async_wait([this](std::error_code ec) {
            if (ec) return;
            try {
                if (protocol_.today() != protocol_.extendedDay() && protocol_.extendRanges())
                    pushAll(protocol_.pushFrame("DATE", {}));
                const auto v = store_.dataVersion();
                if (v != dataVersion_) {
                    dataVersion_ = v;
                    protocol_.invalidate();
                    for (const auto& e : store_.eventsAfter(lastEvent_)) {
                        lastEvent_ = e.id;
                        pushAll(protocol_.pushFrame(e.kind, e.kind == "MELDUNG" ? e.text : std::string()));
                    }
                }
            } catch (const std::exception& ex) {
                logLine(err_, std::string("Fehler beim Abfragen der Datenbank: ") + ex.what());
            }
            poll();
        });
    }

    Store& store_;
    Protocol protocol_;
    std::ostream& err_;
    tcp::acceptor acceptor_;
    asio::steady_timer poll_;
    std::list<std::shared_ptr<Connection>> connections_;
    std::int64_t lastEvent_ = 0;
    std::int64_t dataVersion_ = 0;
};

Connection::Connection(Server& server, tcp::socket socket) : server_(server), socket_(std::move(socket)) {
    std::error_code ec;
    socket_.non_blocking(true, ec);
    const auto ep = socket_.remote_endpoint(ec);
    peer = ec ? std::string("?") : ep.address().to_string() + ":" + std::to_string(ep.port());
    if (!ec) session_.address = ep.address().to_string();
}

// Waits for readability, then drains the socket itself: no speculative
// receive that finds nothing after every reply.
void Connection::read() {
    auto self = shared_from_this();
    socket_.async_wait(tcp::socket::wait_read, [this, self](std::error_code ec) {
        if (closed_) return;
        if (ec) {
            close();
            return;
        }
        while (!closed_ && !closeAfterWrite_) {
            const std::size_t n = socket_.read_some(asio::buffer(buf_), ec);
            if (ec == asio::error::would_block || ec == asio::error::try_again) break;
            if (ec) {
                close();  // the peer closed or the connection broke
                return;
            }
            handleBytes(n);
            // A short read emptied the socket; the next wait reports more.
            if (n < buf_.size()) break;
        }
        if (closed_) return;
        if (closeAfterWrite_) {
            if (!writing_) close();
            return;
        }
        read();
    });
}

void Connection::handleBytes(std::size_t n) {
    frames_.clear();
    const AssemblyError e = assembler_.feed(std::span<const std::uint8_t>(buf_.data(), n), frames_);
    for (const Frame& f : frames_) {
        HandleResult res = server_.protocol().handle(session_, f);
        send(std::move(res.reply));
        if (res.rangeChanged) {
            // The requester of "DI" already holds the new range.
            const auto push = server_.protocol().pushFrame("DATE", {});
            server_.pushAll(push, f.header.command == "DI" ? this : nullptr);
        }
        if (res.closeConnection) {
            logLine(server_.err(), peer + ": zu viele Fehlanmeldungen, Verbindung getrennt.");
            closeAfterWrite_ = true;
            break;
        }
    }
    if (e != AssemblyError::None) {
        logLine(server_.err(), peer + ": " + assemblyErrorText(e) + ", Verbindung getrennt.");
        closeAfterWrite_ = true;
    }
}

void Connection::send(std::vector<std::uint8_t> frame) {
    if (closed_) return;
    queued_ += frame.size();
    if (queued_ > kMaxQueuedBytes) {
        logLine(server_.err(), peer + ": Antworten werden nicht abgeholt, Verbindung getrennt.");
        close();
        return;
    }
    if (!writing_ && queue_.empty()) {
        // Usually the socket takes the whole reply at once: no asynchronous
        // round through the event loop for the common case.
        std::error_code ec;
        const std::size_t n = socket_.write_some(asio::buffer(frame), ec);
        if (ec && ec != asio::error::would_block && ec != asio::error::try_again) {
            close();
            return;
        }
        queued_ -= n;
        if (n == frame.size()) return;
        frame.erase(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(n));
    }
    queue_.push_back(std::move(frame));
    if (!writing_) write();
}

void Connection::write() {
    writing_ = true;
    auto self = shared_from_this();
    asio::async_write(socket_, asio::buffer(queue_.front()), [this, self](std::error_code ec, std::size_t) {
        if (closed_) return;
        if (ec) {
            close();
            return;
        }
        queued_ -= queue_.front().size();
        queue_.pop_front();
        if (!queue_.empty()) {
            write();
            return;
        }
        writing_ = false;
        if (closeAfterWrite_) close();
    });
}

void Connection::close() {
    if (closed_) return;
    closed_ = true;
    std::error_code ignore;
    socket_.shutdown(tcp::socket::shutdown_both, ignore);
    socket_.close(ignore);
    // The registry holds the last owning reference besides pending handlers.
    server_.remove(this);
}

}  // namespace

std::string serverLockPath(std::uint16_t port) {
    return "/tmp/orventix-server-" + std::to_string(port) + ".lock";
}

int serve(const ServeOptions& o, std::ostream& out, std::ostream& err) {
    if (!Store::isInitialised(o.dir)) {
        err << "Das Datenverzeichnis " << o.dir
            << " ist nicht eingerichtet. Bitte zuerst \"orventix-server init " << o.dir
            << "\" ausführen." << std::endl;
        return 2;
    }
    FileLock dirLock, portLock;
    if (!dirLock.acquire((std::filesystem::path(o.dir) / "orventix-server.lock").string())) {
        err << "Das Datenverzeichnis " << o.dir << " wird bereits von einem anderen Server benutzt."
            << std::endl;
        return 3;
    }
    if (o.port != 0 && !portLock.acquire(serverLockPath(o.port))) {
        err << "Auf Port " << o.port << " läuft bereits ein ORVENTIX-Server." << std::endl;
        return 3;
    }
    // A peer that vanished must cost its connection, never the process.
    ::signal(SIGPIPE, SIG_IGN);
    try {
        Store store(o.dir);
        asio::io_context io(1);  // one thread
        Server server(io, store, err);
        server.protocol().setStorageLimits(o.storage);
        std::error_code ec;
        const auto addr = asio::ip::make_address(o.bind, ec);
        if (ec) {
            err << "Ungültige Adresse: " << o.bind << std::endl;
            return 2;
        }
        server.listen(tcp::endpoint(addr, o.port));
        if (o.port == 0 && !portLock.acquire(serverLockPath(server.port()))) {
            err << "Auf Port " << server.port() << " läuft bereits ein ORVENTIX-Server." << std::endl;
            return 3;
        }
        asio::signal_set signals(io, SIGINT, SIGTERM);
        signals.async_wait([&](std::error_code, int) {
            logLine(err, "Server wird beendet.");
            server.stop();
            io.stop();
        });
        out << "ORVENTIX-Server bereit auf " << o.bind << ":" << server.port() << std::endl;
        io.run();
        return 0;
    } catch (const std::exception& ex) {
        err << "Server konnte nicht gestartet werden: " << ex.what() << std::endl;
        return 1;
    }
}

}  // namespace orv::server
