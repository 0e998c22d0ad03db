#include "network.h"

#include <asio.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "core/clock.h"
#include "core/dates.h"
#include "net/dayrecord.h"
#include "protocol.h"
#include "records.h"

namespace orv::server {

namespace {

using asio::ip::tcp;
using SteadyClock = std::chrono::steady_clock;

// A reply queue holds at most two of the largest replies and room for pushes:
// a peer reads one reply at a time, so only pushes pile up behind it.
constexpr std::size_t kMaxQueuedBytes = 2 * (kFrameHeaderSize + kMaxReplyPayload) + 64 * 1024;
// Room in the kernel for one largest reply and some more.
constexpr int kSendBufferBytes = 128 * 1024;
// Frames handled per wake-up of one connection before the others get their turn.
constexpr int kFramesPerTurn = 8;
constexpr auto kPollInterval = std::chrono::milliseconds(250);
// "Zu viele Verbindungen" is logged at most this often, with a count.
constexpr auto kRefusalLogInterval = std::chrono::seconds(60);
// Freed reply buffers go back to the system once this much was queued at a peak.
constexpr std::size_t kTrimAfterPeak = 4u * 1024u * 1024u;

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

// One thread for the deliberately slow password hashing, so that a flood of
// logins never holds up the I/O thread. Results are posted back to it.
class HashWorker {
public:
    explicit HashWorker(asio::io_context& io) : io_(io), thread_([this] { loop(); }) {}
    ~HashWorker() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    // `done` runs on the I/O thread with the finished check.
    void submit(LoginCheck check, std::function<void(LoginCheck&)> done) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back({std::move(check), std::move(done)});
        }
        wake_.notify_one();
    }

private:
    struct Job {
        LoginCheck check;
        std::function<void(LoginCheck&)> done;
    };
    void loop() {
        for (;;) {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (stop_) return;
            auto job = std::make_shared<Job>(std::move(jobs_.front()));
            jobs_.pop_front();
            lock.unlock();
            try {
                job->check.run();
            } catch (const std::exception&) {
                job->check.good = false;  // no memory for the hash: a refusal
            }
            asio::post(io_, [job] { job->done(job->check); });
        }
    }
    asio::io_context& io_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stop_ = false;
    std::thread thread_;
};

class Server;

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Server& server, tcp::socket socket);
    void start() { resume(); }
    void send(std::vector<std::uint8_t> frame);
    void close();
    // Checked by the server's sweep.
    bool frameOverdue(SteadyClock::time_point now, SteadyClock::duration limit) const {
        return assembler_.inFrame() && now - frameStarted_ > limit;
    }
    // Nothing begun, nothing owed, nobody logged in: may be closed without loss.
    bool idleAnonymous() const {
        return !session_.loggedIn && !assembler_.inFrame() && pending_.empty() && queue_.empty() && !busy_;
    }
    SteadyClock::time_point lastReceived() const { return lastReceived_; }
    // Never sent a whole request: a port scanner or a socket left open. The
    // client asks "CA" as soon as it connects, so it is never one of these.
    bool neverSpoke() const { return !spoke_; }
    bool loggedIn() const { return session_.loggedIn; }
    std::size_t queuedBytes() const { return queued_; }
    const std::string& address() const { return session_.address; }
    std::string peer;

private:
    void waitReadable();
    void readChunk();
    void process();
    void resume();
    void handleFrame(Frame& f);
    void write();

    Server& server_;
    tcp::socket socket_;
    FrameAssembler assembler_{kMaxRequestPayload};
    Session session_;
    std::array<std::uint8_t, 16384> buf_{};
    std::deque<Frame> pending_;   // complete requests not yet handled
    std::deque<std::vector<std::uint8_t>> queue_;
    std::size_t queued_ = 0;
    bool writing_ = false;
    bool reading_ = false;        // a wait for readability is outstanding
    bool scheduled_ = false;      // a turn is posted
    bool busy_ = false;           // a login is being checked
    bool inputEnded_ = false;     // no more requests: answer what is pending, then close
    bool closed_ = false;
    bool spoke_ = false;          // a whole request has arrived
    SteadyClock::time_point lastReceived_ = SteadyClock::now();
    SteadyClock::time_point frameStarted_ = lastReceived_;
    std::vector<Frame> frames_;
};

class Server {
public:
    Server(asio::io_context& io, Store& store, const ServeOptions& options, std::ostream& err)
        : io_(io), store_(store), options_(options), protocol_(store, clock()), err_(err), acceptor_(io),
          poll_(io), sweep_(io), hasher_(io) {
        protocol_.setStorageLimits(options.storage);
    }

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
        sweep();
    }
    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

    asio::io_context& io() { return io_; }
    Protocol& protocol() { return protocol_; }
    HashWorker& hasher() { return hasher_; }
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
        sweep_.cancel();
        for (auto& c : std::list<std::shared_ptr<Connection>>(connections_)) c->close();
    }
    // Reply bytes waiting in all queues (for returning memory after a peak).
    void queuedChanged(std::ptrdiff_t delta) {
        queuedTotal_ = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(queuedTotal_) + delta);
        peakQueued_ = std::max(peakQueued_, queuedTotal_);
    }

private:
    void accept() {
        acceptor_.async_accept([this](std::error_code ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted) return;
            if (!ec) admit(std::move(socket));
            accept();
        });
    }

    // The newcomer is served unless its address holds too many connections; at
    // the global cap the longest-silent connection that never logged in and owes
    // nothing makes room (the client reconnects on demand).
    void admit(tcp::socket socket) {
        std::error_code ec;
        const auto ep = socket.remote_endpoint(ec);
        if (ec) return;
        const std::string address = ep.address().to_string();
        const auto fromAddress = std::count_if(connections_.begin(), connections_.end(),
                                               [&](const auto& c) { return c->address() == address; });
        if (static_cast<std::size_t>(fromAddress) >= options_.maxPerAddress) {
            ++refusedPerAddress_;
            noteRefusal();
            return;
        }
        if (connections_.size() >= options_.maxConnections) {
            std::shared_ptr<Connection> oldest;
            for (const auto& c : connections_)
                if (c->idleAnonymous() && (!oldest || c->lastReceived() < oldest->lastReceived())) oldest = c;
            if (!oldest) {
                ++refusedFull_;
                noteRefusal();
                return;
            }
            ++evicted_;
            oldest->close();
            noteRefusal();
        }
        socket.set_option(tcp::no_delay(true), ec);
        // A fixed send buffer (no autotuning up to megabytes): a peer that does
        // not read fills it after a few replies, so back-pressure starts early
        // and the server stops handling that peer's requests.
        socket.set_option(asio::socket_base::send_buffer_size(kSendBufferBytes), ec);
        auto c = std::make_shared<Connection>(*this, std::move(socket));
        connections_.push_back(c);
        c->start();
    }

    void noteRefusal() {
        const auto now = SteadyClock::now();
        if (loggedRefusal_ && now - *loggedRefusal_ < kRefusalLogInterval) return;
        logRefusals(now);
    }
    void logRefusals(SteadyClock::time_point now) {
        if (refusedPerAddress_ + refusedFull_ + evicted_ == 0) return;
        std::string text = "Zu viele Verbindungen: ";
        text += std::to_string(refusedPerAddress_ + refusedFull_) + " abgewiesen (" +
                std::to_string(refusedPerAddress_) + " wegen der Grenze je Adresse), " +
                std::to_string(evicted_) + " unangemeldete ohne Aktivität geschlossen";
        if (loggedRefusal_) text += " in der letzten Minute";
        logLine(err_, text + ".");
        loggedRefusal_ = now;
        refusedPerAddress_ = refusedFull_ = evicted_ = 0;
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

    // Connection timers: a frame begun and not finished in time, and
    // connections that never sent a request. A client that has spoken may idle
    // (logged in, its login lives on the connection; otherwise closing it would
    // show its operator "Verbindung ... beendet !"): at the connection limit the
    // longest-silent anonymous one makes room instead.
    void sweep() {
        const auto frameLimit = std::chrono::duration_cast<SteadyClock::duration>(
            std::chrono::duration<double>(options_.frameTimeoutSeconds));
        const auto idleLimit = std::chrono::duration_cast<SteadyClock::duration>(
            std::chrono::duration<double>(options_.idleTimeoutSeconds));
        sweep_.expires_after(std::min<SteadyClock::duration>(std::chrono::seconds(1), frameLimit / 4));
        sweep_.async_wait([this, frameLimit, idleLimit](std::error_code ec) {
            if (ec) return;
            const auto now = SteadyClock::now();
            int overdue = 0;
            for (auto& c : std::list<std::shared_ptr<Connection>>(connections_)) {
                if (c->frameOverdue(now, frameLimit)) {
                    if (++overdue <= 3) logLine(err_, c->peer + ": Rahmen nicht vollständig, Verbindung getrennt.");
                    c->close();
                } else if (c->neverSpoke() && !c->loggedIn() && now - c->lastReceived() > idleLimit) {
                    c->close();
                }
            }
            if (overdue > 3)
                logLine(err_, std::to_string(overdue) + " unvollständige Rahmen, Verbindungen getrennt.");
            if (loggedRefusal_ && now - *loggedRefusal_ >= kRefusalLogInterval) logRefusals(now);
            // After a peak of queued replies the freed memory goes back to the system.
            if (peakQueued_ >= kTrimAfterPeak && queuedTotal_ < kTrimAfterPeak / 4) {
                ::malloc_trim(0);
                peakQueued_ = queuedTotal_;
            }
            sweep();
        });
    }

    asio::io_context& io_;
    Store& store_;
    const ServeOptions& options_;
    Protocol protocol_;
    std::ostream& err_;
    tcp::acceptor acceptor_;
    asio::steady_timer poll_;
    asio::steady_timer sweep_;
    HashWorker hasher_;
    std::list<std::shared_ptr<Connection>> connections_;
    std::int64_t lastEvent_ = 0;
    std::int64_t dataVersion_ = 0;
    std::size_t queuedTotal_ = 0;
    std::size_t peakQueued_ = 0;
    std::size_t refusedPerAddress_ = 0, refusedFull_ = 0, evicted_ = 0;
    std::optional<SteadyClock::time_point> loggedRefusal_;
};

Connection::Connection(Server& server, tcp::socket socket) : server_(server), socket_(std::move(socket)) {
    std::error_code ec;
    socket_.non_blocking(true, ec);
    const auto ep = socket_.remote_endpoint(ec);
    peer = ec ? std::string("?") : ep.address().to_string() + ":" + std::to_string(ep.port());
    if (!ec) session_.address = ep.address().to_string();
}

// Reading and handling take turns with everybody else: one chunk per wake-up,
// a bounded number of frames per turn, and nothing read while replies wait to
// be sent (the client has one request outstanding; a peer that does not read
// its replies only stops itself).
void Connection::resume() {
    if (closed_) return;
    if (!pending_.empty()) {
        process();
        return;
    }
    if (inputEnded_) {
        if (queue_.empty() && !busy_) close();
        return;
    }
    if (queue_.empty() && !busy_) waitReadable();
}

void Connection::waitReadable() {
    if (reading_ || closed_) return;
    reading_ = true;
    auto self = shared_from_this();
    socket_.async_wait(tcp::socket::wait_read, [this, self](std::error_code ec) {
        reading_ = false;
        if (closed_) return;
        if (ec) {
            close();
            return;
        }
        readChunk();
    });
}

void Connection::readChunk() {
    std::error_code ec;
    const std::size_t n = socket_.read_some(asio::buffer(buf_), ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again) {
        waitReadable();
        return;
    }
    if (ec) {
        close();  // the peer closed or the connection broke
        return;
    }
    const auto now = SteadyClock::now();
    lastReceived_ = now;
    const bool wasInFrame = assembler_.inFrame();
    frames_.clear();
    const AssemblyError e = assembler_.feed(std::span<const std::uint8_t>(buf_.data(), n), frames_);
    // The time-out of a frame runs from the chunk that began it.
    if (assembler_.inFrame() && (!wasInFrame || !frames_.empty())) frameStarted_ = now;
    spoke_ = spoke_ || !frames_.empty();
    for (Frame& f : frames_) pending_.push_back(std::move(f));
    if (e != AssemblyError::None) {
        logLine(server_.err(), peer + ": " + assemblyErrorText(e) + ", Verbindung getrennt.");
        inputEnded_ = true;
    }
    resume();
}

void Connection::process() {
    scheduled_ = false;
    int turn = 0;
    while (!closed_ && !pending_.empty() && queue_.empty() && !busy_ && turn++ < kFramesPerTurn) {
        Frame f = std::move(pending_.front());
        pending_.pop_front();
        handleFrame(f);
    }
    if (closed_ || busy_ || !queue_.empty()) return;  // the login or the write resumes
    if (!pending_.empty()) {
        // The turn is over: the others first, then the rest of this chunk.
        if (!scheduled_) {
            scheduled_ = true;
            asio::post(server_.io(), [self = shared_from_this()] { self->process(); });
        }
        return;
    }
    resume();
}

void Connection::handleFrame(Frame& f) {
    const auto finish = [this](const Frame& request, HandleResult res) {
        send(std::move(res.reply));
        if (res.rangeChanged) {
            // The requester of "DI" already holds the new range.
            const auto push = server_.protocol().pushFrame("DATE", {});
            server_.pushAll(push, request.header.command == "DI" ? this : nullptr);
        }
        if (res.closeConnection) {
            logLine(server_.err(), peer + ": zu viele Fehlanmeldungen, Verbindung getrennt.");
            pending_.clear();
            inputEnded_ = true;
        }
    };
    if (f.header.command != "PP") {
        finish(f, server_.protocol().handle(session_, f));
        return;
    }
    std::variant<HandleResult, LoginCheck> begun;
    try {
        begun = server_.protocol().beginLogin(session_, f);
    } catch (const std::exception&) {
        begun = server_.protocol().handle(session_, f);  // answers the storage trouble
    }
    if (auto* done = std::get_if<HandleResult>(&begun)) {
        finish(f, std::move(*done));
        return;
    }
    // The password is checked on the worker; this connection waits, the others do not.
    busy_ = true;
    auto request = std::make_shared<Frame>(std::move(f));
    server_.hasher().submit(std::move(std::get<LoginCheck>(begun)),
                            [this, self = shared_from_this(), request, finish](LoginCheck& check) {
                                busy_ = false;
                                if (closed_) return;
                                HandleResult res;
                                try {
                                    res = server_.protocol().finishLogin(session_, *request, check);
                                } catch (const std::exception&) {
                                    res = server_.protocol().handle(session_, *request);
                                }
                                finish(*request, std::move(res));
                                resume();
                            });
}

void Connection::send(std::vector<std::uint8_t> frame) {
    if (closed_) return;
    if (queued_ + frame.size() > kMaxQueuedBytes) {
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
        if (n == frame.size()) return;
        frame.erase(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(n));
    }
    queued_ += frame.size();
    server_.queuedChanged(static_cast<std::ptrdiff_t>(frame.size()));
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
        const std::size_t done = queue_.front().size();
        queued_ -= done;
        server_.queuedChanged(-static_cast<std::ptrdiff_t>(done));
        queue_.pop_front();
        if (!queue_.empty()) {
            write();
            return;
        }
        writing_ = false;
        resume();
    });
}

void Connection::close() {
    if (closed_) return;
    closed_ = true;
    std::error_code ignore;
    socket_.shutdown(tcp::socket::shutdown_both, ignore);
    socket_.close(ignore);
    server_.queuedChanged(-static_cast<std::ptrdiff_t>(queued_));
    queued_ = 0;
    queue_.clear();
    pending_.clear();
    // The registry holds the last owning reference besides pending handlers.
    server_.remove(this);
}

// Days no client can read: their value checksum is not finite. Stored before
// the server refused such values; logged once at start so they can be mended.
void reportUnreadableDays(Store& store, std::ostream& err) {
    auto st = store.db().prepare("SELECT plant, day, data FROM days");
    int found = 0;
    while (st.step()) {
        const auto data = st.blob(2);
        if (data.size() != kDayRecordSize) continue;
        const DayRecord rec = DayRecord::decode(data);
        if (readableDay(rec.values())) continue;
        if (++found <= 20)
            logLine(err, "Anlage " + st.text(0) + ", " + formatDate(static_cast<double>(st.int64(1))) +
                             ": Checksumme der Werte nicht endlich, kein Arbeitsplatz kann den Tag lesen.");
    }
    if (found > 20) logLine(err, std::to_string(found) + " Tage mit nicht endlicher Checksumme gefunden.");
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
        reportUnreadableDays(store, err);
        Server server(io, store, o, err);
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
