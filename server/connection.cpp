#include "connection.h"

#include <asio/read.hpp>
#include <asio/ssl.hpp>
#include <asio/write.hpp>

#include <variant>

#include "proxy_header.h"
#include "server.h"

namespace orv::server {

namespace {
using asio::ip::tcp;

// A reply queue holds at most two of the largest replies and room for pushes:
// a peer reads one reply at a time, so only pushes pile up behind it.
constexpr std::size_t kMaxQueuedBytes = 2 * (kFrameHeaderSize + kMaxReplyPayload) + 64 * 1024;
// Requests of one connection handed to a storage thread at once.
constexpr std::size_t kMaxBatch = 16;

#ifdef ORV_BENCH_PLAIN_TCP
ClientStream makeStream(tcp::socket socket, asio::ssl::context&) { return socket; }
#else
ClientStream makeStream(tcp::socket socket, asio::ssl::context& tls) { return ClientStream(std::move(socket), tls); }
#endif
}  // namespace

Connection::Connection(Server& server, tcp::socket socket, asio::ssl::context& tls, bool fromBalancer)
    : server_(server), stream_(makeStream(std::move(socket), tls)) {
    std::error_code ec;
    const auto ep = this->socket().remote_endpoint(ec);
    peer = ec ? std::string("?") : ep.address().to_string() + ":" + std::to_string(ep.port());
    const std::string address = ec ? std::string() : ep.address().to_string();
    // Through a balancer the client's address comes with the PROXY header.
    if (fromBalancer) balancer_ = address;
    else session_.address = address;
}

tcp::socket& Connection::socket() {
#ifdef ORV_BENCH_PLAIN_TCP
    return stream_;
#else
    return stream_.next_layer();
#endif
}

void Connection::start() {
    if (balancer_.empty()) awaitHello();
    else readProxyHeader();
}

// Exactly the header from the socket (the TLS hello follows it), then the
// carried address is the client's. A connection from a balancer without a
// valid header is closed: the balancer always sends one.
void Connection::readProxyHeader() {
    const ProxyHeader h = parseProxyHeader(proxyBytes_);
    if (h.status == ProxyHeader::Status::Malformed) {
        logLine(server_.err(), peer + ": " + h.fault + ", Verbindung getrennt.");
        close();
        return;
    }
    if (h.status == ProxyHeader::Status::Complete) {
        proxyBytes_ = {};
        session_.address = h.address.empty() ? balancer_ : h.address;
        if (!h.address.empty()) peer = h.address + ":" + std::to_string(h.port) + " über " + balancer_;
        if (!server_.roomForAddress(session_.address, this)) {
            close();
            return;
        }
        awaitHello();
        return;
    }
    const std::size_t have = proxyBytes_.size();
    proxyBytes_.resize(h.size);
    asio::async_read(socket(), asio::buffer(proxyBytes_.data() + have, h.size - have),
                     [this, self = shared_from_this()](std::error_code ec, std::size_t) {
                         if (closed_) return;
                         if (ec) {
                             close();
                             return;
                         }
                         readProxyHeader();
                     });
}

// The handshake costs the network thread real work, so it is begun only when
// the client's hello is there and its address still has a token; a socket
// that never speaks costs a slot until the limit, no CPU.
void Connection::awaitHello() {
    auto self = shared_from_this();
    socket().async_wait(tcp::socket::wait_read, [this, self](std::error_code ec) {
        if (closed_) return;
        if (ec || !server_.mayShakeHands(session_.address)) {
            close();
            return;
        }
        handshake();
    });
}

void Connection::handshake() {
#ifdef ORV_BENCH_PLAIN_TCP
    handshaken_ = true;
    resume();
#else
    auto self = shared_from_this();
    stream_.async_handshake(asio::ssl::stream_base::server, [this, self](std::error_code ec) {
        if (closed_) return;
        if (ec) {
            close();  // not TLS (a plain-text client), or a broken hello
            return;
        }
        handshaken_ = true;
        lastReceived_ = SteadyClock::now();
        resume();
    });
#endif
}

// Reading and handling take turns with everybody else: one chunk per read,
// one batch of this connection's requests with the storage threads at a
// time, and nothing read while that batch or replies wait to be sent (a
// peer that does not read its replies only stops itself). TLS keeps
// decrypted bytes of its own, so the connection reads through the stream,
// never by the raw socket's readiness.
void Connection::resume() {
    if (closed_ || !handshaken_) return;
    if (!pending_.empty()) {
        process();
        return;
    }
    if (inputEnded_) {
        if (queue_.empty() && !busy_) close();
        return;
    }
    if (queue_.empty() && !busy_) read();
}

void Connection::read() {
    if (reading_ || closed_) return;
    reading_ = true;
    auto self = shared_from_this();
    stream_.async_read_some(asio::buffer(buf_), [this, self](std::error_code ec, std::size_t n) {
        reading_ = false;
        if (closed_) return;
        if (ec) {
            close();  // the peer closed or the connection broke
            return;
        }
        received(n);
    });
}

void Connection::received(std::size_t n) {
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

// The requests read so far go to a storage thread together, in their order
// and with one session passed from each to the next: one trip there and back
// for a burst of pipelined reads instead of one per request. A login goes
// alone (the password is checked elsewhere). The storage thread stops once
// the replies reach the size of the largest one, so the queue stays within
// its bound; what it left goes back to the front.
void Connection::process() {
    if (closed_ || busy_ || !queue_.empty() || pending_.empty()) return;
    busy_ = true;
    if (pending_.front().header.command == "PP") {
        auto request = std::make_shared<const Frame>(std::move(pending_.front()));
        pending_.pop_front();
        login(std::move(request));
        return;
    }
    auto batch = std::make_shared<std::vector<Frame>>();
    while (!pending_.empty() && batch->size() < kMaxBatch && pending_.front().header.command != "PP") {
        batch->push_back(std::move(pending_.front()));
        pending_.pop_front();
    }
    struct Answers {
        Session session;
        std::vector<HandleResult> results;  // of the first results.size() requests
    };
    server_.storage().run(
        [session = session_, batch](StorageWorkers::Worker& w) mutable {
            Answers a;
            std::size_t bytes = 0;
            for (const Frame& request : *batch) {
                a.results.push_back(w.protocol->handle(session, request));
                bytes += a.results.back().reply.size();
                if (a.results.back().closeConnection || bytes >= kMaxReplyPayload) break;
            }
            a.session = std::move(session);
            return a;
        },
        [this, self = shared_from_this(), batch](Answers a) {
            busy_ = false;
            if (closed_) return;
            session_ = std::move(a.session);
            for (std::size_t i = batch->size(); i-- > a.results.size();) pending_.push_front(std::move((*batch)[i]));
            for (std::size_t i = 0; i < a.results.size(); ++i) deliver((*batch)[i], std::move(a.results[i]));
            resume();
        });
}

// "PP": the user is read on a storage thread, the password checked on the
// hash worker, the outcome (and a new password) stored on a storage thread.
void Connection::login(std::shared_ptr<const Frame> request) {
    struct Begun {
        Session session;
        std::variant<HandleResult, LoginCheck> outcome;
    };
    server_.storage().run(
        [session = session_, request](StorageWorkers::Worker& w) mutable {
            std::variant<HandleResult, LoginCheck> outcome;
            try {
                outcome = w.protocol->beginLogin(session, *request);
            } catch (const std::exception&) {
                outcome = w.protocol->handle(session, *request);  // answers the storage trouble
            }
            return Begun{std::move(session), std::move(outcome)};
        },
        [this, self = shared_from_this(), request](Begun b) {
            if (auto* done = std::get_if<HandleResult>(&b.outcome)) {
                answered(*request, std::move(b.session), std::move(*done));
                return;
            }
            if (closed_) return;
            session_ = std::move(b.session);
            server_.hasher().submit(std::move(std::get<LoginCheck>(b.outcome)), [this, self, request](LoginCheck& check) {
                if (closed_) return;
                struct Finished {
                    Session session;
                    HandleResult res;
                };
                server_.storage().run(
                    [session = session_, request, check](StorageWorkers::Worker& w) mutable {
                        HandleResult res;
                        try {
                            res = w.protocol->finishLogin(session, *request, check);
                        } catch (const std::exception&) {
                            res = w.protocol->handle(session, *request);
                        }
                        return Finished{std::move(session), std::move(res)};
                    },
                    [this, self, request](Finished f) { answered(*request, std::move(f.session), std::move(f.res)); });
            });
        });
}

void Connection::answered(const Frame& request, Session session, HandleResult res) {
    busy_ = false;
    if (closed_) return;
    session_ = std::move(session);
    deliver(request, std::move(res));
    resume();
}

void Connection::deliver(const Frame& request, HandleResult res) {
    if (closed_) return;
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
}

void Connection::send(std::vector<std::uint8_t> frame) {
    if (closed_ || !handshaken_) return;
    if (queued_ + frame.size() > kMaxQueuedBytes) {
        logLine(server_.err(), peer + ": Antworten werden nicht abgeholt, Verbindung getrennt.");
        close();
        return;
    }
    queued_ += frame.size();
    server_.queuedChanged(static_cast<std::ptrdiff_t>(frame.size()));
    queue_.push_back(std::move(frame));
    if (!writing_) write();
}

void Connection::write() {
    writing_ = true;
    auto self = shared_from_this();
    asio::async_write(stream_, asio::buffer(queue_.front()), [this, self](std::error_code ec, std::size_t) {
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
    socket().shutdown(tcp::socket::shutdown_both, ignore);
    socket().close(ignore);
    server_.queuedChanged(-static_cast<std::ptrdiff_t>(queued_));
    queued_ = 0;
    // The queue stays: a write under way may still read its front; it goes
    // with the connection once the aborted handlers are done.
    pending_.clear();
    // The registry holds the last owning reference besides pending handlers.
    server_.remove(this);
}

}  // namespace orv::server
