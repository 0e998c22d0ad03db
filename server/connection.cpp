#include "connection.h"

#include <asio/read.hpp>
#include <asio/ssl.hpp>
#include <asio/write.hpp>

#include <variant>

#include "server.h"

namespace orv::server {

namespace {
using asio::ip::tcp;

// A reply queue holds at most two of the largest replies and room for pushes:
// a peer reads one reply at a time, so only pushes pile up behind it.
constexpr std::size_t kMaxQueuedBytes = 2 * (kFrameHeaderSize + kMaxReplyPayload) + 64 * 1024;
// Frames handled per turn of one connection before the others get theirs.
constexpr int kFramesPerTurn = 8;

#ifdef ORV_BENCH_PLAIN_TCP
ClientStream makeStream(tcp::socket socket, asio::ssl::context&) { return socket; }
#else
ClientStream makeStream(tcp::socket socket, asio::ssl::context& tls) { return ClientStream(std::move(socket), tls); }
#endif
}  // namespace

Connection::Connection(Server& server, tcp::socket socket, asio::ssl::context& tls)
    : server_(server), stream_(makeStream(std::move(socket), tls)) {
    std::error_code ec;
    const auto ep = this->socket().remote_endpoint(ec);
    peer = ec ? std::string("?") : ep.address().to_string() + ":" + std::to_string(ep.port());
    if (!ec) session_.address = ep.address().to_string();
}

tcp::socket& Connection::socket() {
#ifdef ORV_BENCH_PLAIN_TCP
    return stream_;
#else
    return stream_.next_layer();
#endif
}

// The handshake costs the network thread real work, so it is begun only when
// the client's hello is there and its address still has a token; a socket
// that never speaks costs a slot until the limit, no CPU.
void Connection::start() {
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

// Reading and handling take turns with everybody else: one chunk per read, a
// bounded number of frames per turn, and nothing read while replies wait to be
// sent (the client has one request outstanding; a peer that does not read its
// replies only stops itself). TLS keeps decrypted bytes of its own, so the
// connection reads through the stream, never by the raw socket's readiness.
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
