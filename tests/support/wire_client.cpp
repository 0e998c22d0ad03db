/*
 * A blocking TLS test client and a bare TCP socket, both opened by connectFrom on IPv4, optionally
 * from a chosen local address. WireClient may send raw bytes before a TLS 1.3 handshake, then
 * records the peer certificate's fingerprint. Frames are sent with sendRaw, and replies are
 * reassembled by the FrameAssembler into a queue that readFrame drains. request sets server pushes
 * ("XX") aside in `pushed` until the reply arrives. PlainSocket never starts TLS and only watches
 * for the server to close.
 */
#include "support/wire_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "net/fingerprint.h"

namespace orv::testing {

namespace {
// Only a safety net against a hung server; no test waits for it to pass.
constexpr int kSafetyMillis = 60000;

// The login's character shift: position i (1-based, first 30) adds i - 18.
std::string shifted(const std::string& plain) {
    // Position 1 adds -17, so 'A' (65) becomes '0' (48); position 18 stays as it is, bytes after
    // the 30th are untouched, and the result wraps modulo 256 through the char conversion.
    std::string out = plain;
    for (std::size_t i = 0; i < out.size() && i < 30; ++i)
        out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) + static_cast<int>(i) + 1 - 18);
    return out;
}

std::string peerFingerprint(SSL* ssl) {
    // Yields an empty string when there is no peer certificate, its DER encoding fails or
    // certificateFingerprint has no value; i2d_X509 allocates `der` itself, which is freed after
    // hashing.
    X509* cert = SSL_get1_peer_certificate(ssl);
    if (!cert) return {};
    unsigned char* der = nullptr;
    const int n = i2d_X509(cert, &der);
    X509_free(cert);
    if (n <= 0) return {};
    auto fp = certificateFingerprint(std::span<const std::uint8_t>(der, static_cast<std::size_t>(n)));
    OPENSSL_free(der);
    return fp.value_or("");
}
}  // namespace

int connectFrom(const std::string& source, const std::string& host, std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (!source.empty()) {
        sockaddr_in src{};
        src.sin_family = AF_INET;
        ::inet_pton(AF_INET, source.c_str(), &src.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    ::inet_pton(AF_INET, host.c_str(), &addr.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    // Without Nagle's delay, small request frames leave at once.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

WireClient::WireClient(const std::string& host, std::uint16_t port, const std::string& source,
                       std::span<const std::uint8_t> beforeTls) {
    // SSL_write writes to the socket without MSG_NOSIGNAL: a server that closed
    // must fail the write, not end the test process.
    static const bool pipeIgnored = ::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)pipeIgnored;
    fd_ = connectFrom(source, host, port);
    if (fd_ < 0) throw std::runtime_error("connect failed");
    // With this receive time-out, a blocked SSL_read returns instead of hanging, and readFrame
    // turns that into an exception.
    timeval tv{kSafetyMillis / 1000, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // These bytes go out in the clear before the handshake; a partial send counts as a failure.
    if (!beforeTls.empty() && ::send(fd_, beforeTls.data(), beforeTls.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(beforeTls.size())) {
        ::close(fd_);
        throw std::runtime_error("send failed");
    }
    ctx_ = SSL_CTX_new(TLS_client_method());
    ssl_ = ctx_ ? SSL_new(ctx_) : nullptr;
    // TLS 1.3 is required on both the context and the connection; on any failed step only the
    // objects already created are freed.
    const bool ok = ssl_ && SSL_CTX_set_min_proto_version(ctx_, TLS1_3_VERSION) == 1 &&
                    SSL_set_min_proto_version(ssl_, TLS1_3_VERSION) == 1 && SSL_set_fd(ssl_, fd_) == 1 &&
                    SSL_connect(ssl_) == 1;
    if (!ok) {
        ERR_clear_error();
        if (ssl_) SSL_free(ssl_);
        if (ctx_) SSL_CTX_free(ctx_);
        ::close(fd_);
        throw std::runtime_error("TLS handshake failed");
    }
    fingerprint_ = peerFingerprint(ssl_);
}

WireClient::~WireClient() {
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
    ::close(fd_);
}

void WireClient::sendRaw(std::span<const std::uint8_t> bytes) {
    std::size_t off = 0;
    while (off < bytes.size()) {
        // Each write is capped at 1 MiB so its length fits SSL_write's int; a 3 MiB buffer takes
        // three writes, or more if a write is partial.
        const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size() - off, 1 << 20));
        const int n = SSL_write(ssl_, bytes.data() + off, chunk);
        if (n <= 0) {
            ERR_clear_error();
            throw std::runtime_error("send failed");
        }
        off += static_cast<std::size_t>(n);
    }
}

std::optional<Frame> WireClient::readFrame() {
    std::uint8_t buf[16384];
    // One SSL_read may carry part of a frame or several frames; the assembler keeps partial bytes
    // between calls, so queued frames are returned before the socket is read again.
    while (pending_.empty()) {
        const int n = SSL_read(ssl_, buf, sizeof buf);
        if (n <= 0) {
            const int e = SSL_get_error(ssl_, n);
            ERR_clear_error();
            // With the receive time-out a blocking read comes back wanting more.
            if (e == SSL_ERROR_WANT_READ) throw std::runtime_error("no frame from the server");
            return std::nullopt;  // closed (with or without close_notify) or reset
        }
        if (assembler_.feed(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(n)), pending_) !=
            AssemblyError::None)
            throw std::runtime_error("malformed frame from the server");
    }
    // pending_ is served first in, first out.
    Frame f = std::move(pending_.front());
    pending_.erase(pending_.begin());
    return f;
}

Frame WireClient::request(const std::string& command, const std::string& plant, const std::string& date,
                          const std::string& name, std::span<const std::uint8_t> payload) {
    sendRaw(encodeFrame(requestHeader(command, plant, date, name, payload), payload));
    while (true) {
        auto f = readFrame();
        if (!f) throw std::runtime_error("connection closed instead of a reply to " + command);
        // Pushes are kept in arrival order; an "XX" request itself takes the first "XX" frame as
        // its reply.
        if (f->header.command == "XX" && command != "XX") {
            pushed.push_back(std::move(*f));
            continue;
        }
        return *f;
    }
}

Frame WireClient::login(const std::string& user, const std::string& password,
                        const std::optional<std::string>& newPassword) {
    std::string data = shifted(password);
    // The new password follows a 0xFF separator, and both passwords are shifted the same way.
    if (newPassword) data += '\xFF' + shifted(*newPassword);
    const std::vector<std::uint8_t> payload(data.begin(), data.end());
    return request("PP", "@_ANL0", "01.01.2024", user, payload);
}

// Frames are discarded until EOF; a time-out or a malformed frame counts as not closed.
bool WireClient::closedByServer() {
    while (true) {
        try {
            if (!readFrame()) return true;
        } catch (const std::runtime_error&) {
            return false;
        }
    }
}

PlainSocket::PlainSocket(const std::string& source, std::uint16_t port) {
    fd_ = connectFrom(source, "127.0.0.1", port);
    if (fd_ < 0) throw std::runtime_error("connect failed");
}

PlainSocket::~PlainSocket() { ::close(fd_); }

bool PlainSocket::send(std::span<const std::uint8_t> bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

bool PlainSocket::closedWithin(int millis) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(millis);
    std::uint8_t buf[65536];
    while (Clock::now() < deadline) {
        pollfd p{fd_, POLLIN, 0};
        const int left =
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        // Waiting at least 1 ms keeps the poll from busy-looping once the rounded remaining time
        // reaches 0.
        if (::poll(&p, 1, std::max(left, 1)) <= 0) continue;
        const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            received.insert(received.end(), buf, buf + n);
            continue;
        }
        // EOF or any error other than EAGAIN/EINTR (e.g. a reset) counts as closed; running past
        // the deadline returns false.
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) return true;
    }
    return false;
}

}  // namespace orv::testing
