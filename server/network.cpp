#include "network.h"

#include <asio.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <malloc.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "certificate.h"
#include "core/clock.h"
#include "core/dates.h"
#include "core/local_server.h"
#include "net/dayrecord.h"
#include "online_import.h"
#include "records.h"
#include "server.h"
#include "tls_context.h"

namespace orv::server {

using asio::ip::tcp;

namespace {

// Room in the kernel for one largest reply and some more.
constexpr int kSendBufferBytes = 128 * 1024;
constexpr auto kPollInterval = std::chrono::milliseconds(250);
constexpr auto kCatchUpRetry = std::chrono::seconds(1);
// Threads (and store connections) for the storage work of all connections:
// enough to keep the database busy while some wait on a lock or the disk.
constexpr std::size_t kStorageThreads = 4;
// Freed reply buffers go back to the system once this much was queued at a peak.
constexpr std::size_t kTrimAfterPeak = 4u * 1024u * 1024u;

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

SteadyClock::duration seconds(double s) {
    return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(s));
}

}  // namespace

void logLine(std::ostream& err, const std::string& text) {
    err << formatDateTime(clock().now()) << " > " << text << std::endl;
}

Server::Server(asio::io_context& io, Store& store, const ServeOptions& options, asio::ssl::context& tls,
               std::ostream& err, std::vector<asio::ip::address> balancers)
    : io_(io), store_(store), options_(options), tls_(tls), protocol_(store, clock(), limiter_), err_(err),
      acceptor_(io), poll_(io), sweep_(io), catchUpRetry_(io), hasher_(io),
      storage_(io, StoreLocation{options.dir, options.database}, kStorageThreads, options.storage, limiter_),
      balancers_(std::move(balancers)) {
    protocol_.setStorageLimits(options.storage);
}

void Server::listen(const tcp::endpoint& ep) {
    acceptor_.open(ep.protocol());
    acceptor_.set_option(tcp::acceptor::reuse_address(true));
    acceptor_.bind(ep);
    acceptor_.listen();
    // At start, before anybody is served: the last thread-bound storage calls.
    lastEvent_ = store_.lastEventId();
    protocol_.extendRanges();
    accept();
    if (!options_.database.empty()) {
        events_.emplace(
            io_, options_.database, [this] { catchUpEvents(); }, [this](const std::string& text) { logLine(err_, text); });
        events_->start();
    }
    // The online-data importer: its log lines go out on this thread.
    online_ = std::make_unique<OnlineImporter>(StoreLocation{options_.dir, options_.database}, [this](const std::string& text) {
        asio::post(io_, [this, text] { logLine(err_, text); });
    });
    storage_.setOnlineFetch([importer = online_.get()](const std::string& plant, const std::string& kind, std::int64_t from) {
        importer->fetchAgain(plant, kind, from, kOnlineFetchWait);
    });
    online_->start();
    poll();
    sweep();
}

void Server::pushAll(const std::vector<std::uint8_t>& frame, const Connection* except) {
    // A send may drop a connection; iterate over a copy of the registry.
    for (auto& c : std::list<std::shared_ptr<Connection>>(connections_))
        if (c.get() != except) c->send(frame);
}

void Server::remove(Connection* c) {
    connections_.remove_if([c](const std::shared_ptr<Connection>& p) { return p.get() == c; });
}

void Server::stop() {
    stopped_ = true;
    acceptor_.close();
    poll_.cancel();
    sweep_.cancel();
    catchUpRetry_.cancel();
    if (events_) events_->stop();
    if (online_) online_->stop();
    for (auto& c : std::list<std::shared_ptr<Connection>>(connections_)) c->close();
}

void Server::queuedChanged(std::ptrdiff_t delta) {
    queuedTotal_ = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(queuedTotal_) + delta);
    peakQueued_ = std::max(peakQueued_, queuedTotal_);
}

bool Server::mayShakeHands(const std::string& address) {
    const auto now = SteadyClock::now();
    if (handshakes_.take(address, now)) return true;
    ++handshakeFlood_.count;
    if (handshakeFlood_.due(now)) {
        logLine(err_, "Zu viele TLS-Handshakes: " + std::to_string(handshakeFlood_.count) +
                          " Verbindungen ohne Handshake geschlossen (mehr als " +
                          std::to_string(static_cast<int>(kHandshakesPerSecond)) + " je Sekunde von einer Adresse)" +
                          (handshakeFlood_.loggedBefore() ? " in der letzten Minute." : "."));
        handshakeFlood_.logged(now);
    }
    return false;
}

void Server::accept() {
    acceptor_.async_accept([this](std::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted) return;
        if (!ec) admit(std::move(socket));
        accept();
    });
}

// The newcomer is served. At its address's cap that address's longest-silent
// connection that never sent a request makes room (a plant network behind one
// address must not be locked out by silent sockets; an operator who only reads
// has sent requests and stays); at the overall cap the longest-silent one that
// never logged in and owes nothing. Only when none qualifies is the newcomer
// refused; the client reconnects on demand. A balancer's connection is
// counted for its client's address once the PROXY header has named it.
void Server::admit(tcp::socket socket) {
    std::error_code ec;
    const auto ep = socket.remote_endpoint(ec);
    if (ec) return;
    const bool fromBalancer = std::find(balancers_.begin(), balancers_.end(), ep.address()) != balancers_.end();
    if (!fromBalancer && !roomForAddress(ep.address().to_string(), nullptr)) return;
    if (connections_.size() >= options_.maxConnections) {
        auto victim = silentest([](const Connection& c) { return c.idleAnonymous(); });
        ++refusals_.count;
        if (!victim) {
            ++refusedFull_;
            noteRefusal();
            return;
        }
        ++evicted_;
        victim->close();
        noteRefusal();
    }
    socket.set_option(tcp::no_delay(true), ec);
    // A fixed send buffer (no autotuning up to megabytes): a peer that does
    // not read fills it after a few replies, so back-pressure starts early
    // and the server stops handling that peer's requests.
    socket.set_option(asio::socket_base::send_buffer_size(kSendBufferBytes), ec);
    auto c = std::make_shared<Connection>(*this, std::move(socket), tls_, fromBalancer);
    connections_.push_back(c);
    c->start();
}

bool Server::roomForAddress(const std::string& address, const Connection* newcomer) {
    const auto others = std::count_if(connections_.begin(), connections_.end(), [&](const auto& c) {
        return c.get() != newcomer && c->address() == address;
    });
    if (static_cast<std::size_t>(others) < options_.maxPerAddress) return true;
    ++refusals_.count;
    auto victim = silentest([&](const Connection& c) {
        return &c != newcomer && c.address() == address && c.neverSpoke();
    });
    if (!victim) {
        ++refusedPerAddress_;
        noteRefusal();
        return false;
    }
    ++evictedPerAddress_;
    victim->close();
    noteRefusal();
    return true;
}

template <class Qualifies>
std::shared_ptr<Connection> Server::silentest(Qualifies qualifies) const {
    std::shared_ptr<Connection> found;
    for (const auto& c : connections_)
        if (qualifies(*c) && (!found || c->lastReceived() < found->lastReceived())) found = c;
    return found;
}

void Server::noteRefusal() {
    const auto now = SteadyClock::now();
    if (refusals_.due(now)) logRefusals(now);
}

void Server::logRefusals(SteadyClock::time_point now) {
    std::string text = "Zu viele Verbindungen: ";
    text += std::to_string(refusedPerAddress_ + refusedFull_) + " abgewiesen (" + std::to_string(refusedPerAddress_) +
            " wegen der Grenze je Adresse), " + std::to_string(evicted_ + evictedPerAddress_) +
            " ohne Aktivität geschlossen (" + std::to_string(evictedPerAddress_) + " wegen der Grenze je Adresse)";
    if (refusals_.loggedBefore()) text += " in der letzten Minute";
    logLine(err_, text + ".");
    refusals_.logged(now);
    refusedPerAddress_ = refusedFull_ = evicted_ = evictedPerAddress_ = 0;
}

// A new day extends the journals; on SQLite, admin commands' events are read
// here too (PostgreSQL notifies the listener instead). The next tick is set
// once the storage thread has answered, so ticks never pile up.
void Server::poll() {
    poll_.expires_after(kPollInterval);
    poll_.async_wait([this](std::error_code ec) {
        if (ec || stopped_) return;
        struct Tick {
            bool grew = false;
            std::optional<std::vector<ServerEvent>> events;
            std::string fault;
        };
        storage_.run(
            [sqlite = !events_, after = lastEvent_](StorageWorkers::Worker& w) {
                Tick t;
                try {
                    Protocol& p = *w.protocol;
                    if (p.today() != p.extendedDay()) t.grew = p.extendRanges();
                    if (sqlite) {
                        // Only when another connection may have added one.
                        const auto v = w.store->dataVersion();
                        if (v != w.eventsVersion) {
                            t.events = w.store->eventsAfter(after);
                            w.eventsVersion = v;
                        }
                    }
                } catch (const std::exception& ex) {
                    t.fault = ex.what();
                }
                return t;
            },
            [this](Tick t) {
                if (stopped_) return;
                storageTrouble("Fehler beim Abfragen der Datenbank: ", pollFailing_, t.fault);
                if (t.grew) pushAll(protocol_.pushFrame("DATE", {}));
                if (t.events) pushEvents(*t.events);
                poll();
            });
    });
}

// One read at a time; a notification meanwhile asks for one more after it.
void Server::catchUpEvents() {
    if (catchingUp_) {
        catchUpAgain_ = true;
        return;
    }
    catchingUp_ = true;
    catchUpAgain_ = false;
    struct Read {
        std::optional<std::vector<ServerEvent>> events;
        std::string fault;
    };
    storage_.run(
        [after = lastEvent_](StorageWorkers::Worker& w) {
            Read r;
            try {
                r.events = w.store->eventsAfter(after);
            } catch (const std::exception& ex) {
                r.fault = ex.what();
            }
            return r;
        },
        [this](Read r) {
            catchingUp_ = false;
            if (stopped_) return;
            storageTrouble("Fehler beim Lesen der Ereignisse: ", eventsFailing_, r.fault);
            if (!r.events) {
                catchUpRetry_.expires_after(kCatchUpRetry);
                catchUpRetry_.async_wait([this](std::error_code ec) {
                    if (!ec && !stopped_) catchUpEvents();
                });
                return;
            }
            pushEvents(*r.events);
            if (catchUpAgain_) catchUpEvents();
        });
}

void Server::pushEvents(const std::vector<ServerEvent>& events) {
    // Two reads may overlap (the poll's threads, a notification during a
    // read): an event is pushed once, in the order of the ids.
    for (const auto& e : events) {
        if (e.id <= lastEvent_) continue;
        lastEvent_ = e.id;
        // A source changed: the importer reads them again; no workplace hears of it.
        if (e.kind == kOnlineSourceEvent) {
            if (online_) online_->wake();
            continue;
        }
        // New values of a plant: only for the workplaces that asked for it.
        if (e.kind == kOnlineDataEvent) {
            const auto frame = protocol_.pushFrame(e.kind, {});
            for (auto& c : std::list<std::shared_ptr<Connection>>(connections_))
                if (c->askedFor(e.text)) c->send(frame);
            continue;
        }
        pushAll(protocol_.pushFrame(e.kind, e.kind == "MELDUNG" ? e.text : std::string()));
    }
}

void Server::storageTrouble(const std::string& what, bool& failing, const std::string& why) {
    if (!why.empty() && !failing) logLine(err_, what + why);
    failing = !why.empty();
}

// Connection timers: a handshake or a frame begun and not finished in time,
// and connections that never sent a request. A client that has spoken may
// idle (logged in, its login lives on the connection; otherwise closing it
// would show its operator "Verbindung ... beendet !"): at the connection limit
// the longest-silent anonymous one makes room instead.
void Server::sweep() {
    const auto frameLimit = seconds(options_.frameTimeoutSeconds);
    const auto idleLimit = seconds(options_.idleTimeoutSeconds);
    sweep_.expires_after(std::min<SteadyClock::duration>(std::chrono::seconds(1), frameLimit / 4));
    sweep_.async_wait([this, frameLimit, idleLimit](std::error_code ec) {
        if (ec) return;
        const auto now = SteadyClock::now();
        int overdue = 0, handshakes = 0;
        for (auto& c : std::list<std::shared_ptr<Connection>>(connections_)) {
            if (c->handshakeOverdue(now, frameLimit)) {
                ++handshakes;
                c->close();
            } else if (c->frameOverdue(now, frameLimit)) {
                if (++overdue <= 3) logLine(err_, c->peer + ": Rahmen nicht vollständig, Verbindung getrennt.");
                c->close();
            } else if (c->neverSpoke() && !c->loggedIn() && now - c->lastReceived() > idleLimit) {
                c->close();
            }
        }
        if (overdue > 3) logLine(err_, std::to_string(overdue) + " unvollständige Rahmen, Verbindungen getrennt.");
        if (handshakes > 0)
            logLine(err_, std::to_string(handshakes) + " TLS-Handshake(s) nicht rechtzeitig abgeschlossen, Verbindung(en) getrennt.");
        if (refusals_.due(now)) logRefusals(now);
        handshakes_.forgetFull(now);
        // After a peak of queued replies the freed memory goes back to the system.
        if (peakQueued_ >= kTrimAfterPeak && queuedTotal_ < kTrimAfterPeak / 4) {
            ::malloc_trim(0);
            peakQueued_ = queuedTotal_;
        }
        sweep();
    });
}

namespace {

// Days no client can read: their value checksum is not finite. Stored before
// the server refused such values; logged once at start so they can be mended.
void reportUnreadableDays(Store& store, std::ostream& err) {
    int found = 0;
    store.forEachDay([&](std::string_view plant, std::int64_t day, std::span<const std::uint8_t> data) {
        if (data.size() != kDayRecordSize) return;
        const DayRecord rec = DayRecord::decode(data);
        if (readableDay(rec.values())) return;
        if (++found <= 20)
            logLine(err, "Anlage " + std::string(plant) + ", " + formatDate(static_cast<double>(day)) +
                             ": Checksumme der Werte nicht endlich, kein Arbeitsplatz kann den Tag lesen.");
    });
    if (found > 20) logLine(err, std::to_string(found) + " Tage mit nicht endlicher Checksumme gefunden.");
}

// The certificate the server presents, logged with its fingerprint: the
// municipality's own, or the data directory's pair (made when missing).
asio::ssl::context serverIdentity(const ServeOptions& o, std::ostream& err) {
    if (!o.certificateFile.empty()) {
        const std::string fingerprint = checkIdentityFiles(o.certificateFile, o.keyFile);
        logLine(err, "Zertifikat " + o.certificateFile + ", Fingerabdruck des Server-Schlüssels: " + fingerprint);
        return makeServerTlsContext(o.certificateFile, o.keyFile);
    }
    const DirectoryIdentity id = ensureDirectoryIdentity(o.dir);
    if (id.created)
        logLine(err, "Neues Schlüsselpaar angelegt: " + certificatePath(o.dir) + ", " + keyPath(o.dir) + ".");
    if (id.renewed)
        logLine(err, "Zertifikat " + certificatePath(o.dir) + " zum vorhandenen Schlüssel neu erstellt.");
    logLine(err, "Fingerabdruck des Server-Schlüssels: " + id.fingerprint);
    return makeServerTlsContext(certificatePath(o.dir), keyPath(o.dir));
}

}  // namespace

int serve(const ServeOptions& o, std::ostream& out, std::ostream& err) {
    const StoreLocation where{o.dir, o.database};
    try {
        if (!storeInitialised(where)) {
            err << where.notSetUp() << std::endl;
            return 2;
        }
    } catch (const DbError& ex) {
        err << "Server konnte nicht gestartet werden: " << ex.what() << std::endl;
        return 1;
    }
    // One server per SQLite file; processes sharing a PostgreSQL database may
    // share the directory too (its key pair and configuration).
    FileLock dirLock, portLock;
    if (!where.postgres() && !dirLock.acquire((std::filesystem::path(o.dir) / "orventix-server.lock").string())) {
        err << "Das Datenverzeichnis " << o.dir << " wird bereits von einem anderen Server benutzt."
            << std::endl;
        return 3;
    }
    if (o.port != 0 && !portLock.acquire(localServerLockPath(o.port))) {
        err << "Auf Port " << o.port << " läuft bereits ein ORVENTIX-Server." << std::endl;
        return 3;
    }
    // A peer that vanished must cost its connection, never the process.
    ::signal(SIGPIPE, SIG_IGN);
    try {
        asio::ssl::context tls = serverIdentity(o, err);
        const auto store = openStore(where);
        asio::io_context io(1);  // one thread
        reportUnreadableDays(*store, err);
        std::error_code ec;
        const auto addr = asio::ip::make_address(o.bind, ec);
        if (ec) {
            err << "Ungültige Adresse: " << o.bind << std::endl;
            return 2;
        }
        std::vector<asio::ip::address> balancers;
        for (const std::string& b : o.proxyFrom) {
            balancers.push_back(asio::ip::make_address(b, ec));
            if (ec) {
                err << "Ungültige Adresse für --proxy-von: " << b << std::endl;
                return 2;
            }
        }
        Server server(io, *store, o, tls, err, std::move(balancers));
        server.listen(tcp::endpoint(addr, o.port));
        if (o.port == 0 && !portLock.acquire(localServerLockPath(server.port()))) {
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
    } catch (const IdentityError& ex) {
        err << ex.what() << std::endl;
        return 1;
    } catch (const std::exception& ex) {
        err << "Server konnte nicht gestartet werden: " << ex.what() << std::endl;
        return 1;
    }
}

}  // namespace orv::server
