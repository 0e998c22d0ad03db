/*
 * Implements the scripted TLS peer. The constructor listens on loopback and starts one thread that
 * accepts connections in turn, completes a TLS handshake on each and hands it to the next script
 * as a PeerConn. PeerConn reads request frames through the frame assembler, records each one in
 * the peer's shared request list under the mutex, and writes replies with SSL_write; sendInPieces
 * waits on the peer's semaphore gate between pieces, and the test opens that gate. The destructor
 * shuts the sockets down to wake a blocked accept or read, releases the gate, and joins the thread
 * before closing anything.
 */
#include "scripted_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

#include "core/bytes.h"

namespace orv::testing {

namespace {

// A TLS 1.3 server context presenting `identity`, as the product's server does.
SSL_CTX* serverContext(const TestKeyPair& identity) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
    SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION);
    BIO* cert = BIO_new_mem_buf(identity.certificatePem.data(), static_cast<int>(identity.certificatePem.size()));
    X509* x = PEM_read_bio_X509(cert, nullptr, nullptr, nullptr);
    BIO_free(cert);
    BIO* key = BIO_new_mem_buf(identity.keyPem.data(), static_cast<int>(identity.keyPem.size()));
    EVP_PKEY* k = PEM_read_bio_PrivateKey(key, nullptr, nullptr, nullptr);
    BIO_free(key);
    // The context holds its own references to the certificate and the key, so the local references
    // are freed whether or not loading succeeded.
    const bool ok = x && k && SSL_CTX_use_certificate(ctx, x) == 1 && SSL_CTX_use_PrivateKey(ctx, k) == 1;
    X509_free(x);
    EVP_PKEY_free(k);
    if (!ok) {
        SSL_CTX_free(ctx);
        throw std::runtime_error("scripted peer: no key pair");
    }
    return ctx;
}

}  // namespace

ScriptedPeer::ScriptedPeer(std::vector<Script> scripts, TestKeyPair identity, std::uint16_t port)
    : scripts_(std::move(scripts)), identity_(std::move(identity)), tls_(serverContext(identity_)) {
    // A write to a client that has gone must fail, not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 8) != 0)
        throw std::runtime_error("scripted peer: cannot listen");
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // The thread starts last, after every member it uses has been set.
    thread_ = std::thread([this] { run(); });
}

ScriptedPeer::~ScriptedPeer() {
    // stop_ is set before the wake-up, so an accept that returns, with an error or a late
    // connection, makes run return instead of running another script.
    stop_ = true;
    ::shutdown(listenFd_, SHUT_RDWR);
    {
        std::lock_guard lock(mutex_);
        // Shutting down each accepted socket ends any SSL_read a script is blocked in.
        for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
    }
    // Releasing 512 counts frees any script that is waiting in waitGate, so the join cannot hang
    // on a gate.
    gate_.release(512);
    // Joined before any descriptor is closed, so the thread never uses a closed or reused fd.
    thread_.join();
    ::close(listenFd_);
    // fds_ is read without the lock because the thread has already ended.
    for (int fd : fds_) ::close(fd);
    SSL_CTX_free(tls_);
}

void ScriptedPeer::run() {
    // Scripts are used in order, one per accepted connection; once the last one has run, later
    // connections stay unaccepted in the backlog.
    for (auto& script : scripts_) {
        int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0 || stop_) {
            if (fd >= 0) ::close(fd);
            return;
        }
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        {
            std::lock_guard lock(mutex_);
            fds_.push_back(fd);
        }
        ++accepted_;
        SSL* tls = SSL_new(tls_);
        SSL_set_fd(tls, fd);
        // A failed handshake still runs the script with a null SSL; readFrame then returns nullopt
        // at once and sends do nothing, while connections() has already counted it.
        if (SSL_accept(tls) != 1) {
            SSL_free(tls);
            tls = nullptr;
        }
        PeerConn conn(*this, fd, tls);
        script(conn);
        if (tls) SSL_free(tls);  // the socket stays open until the peer ends
    }
}

std::vector<Frame> ScriptedPeer::requests() {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::optional<Frame> PeerConn::readFrame() {
    std::uint8_t buf[4096];
    // Loops because one TLS read can carry part of a frame or several frames; any extra frames
    // wait in pending_ for later calls.
    while (pending_.empty()) {
        if (!tls_) return std::nullopt;
        const int n = SSL_read(tls_, buf, sizeof buf);
        if (n <= 0) return std::nullopt;
        if (assembler_.feed(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(n)), pending_) !=
            AssemblyError::None)
            return std::nullopt;
    }
    Frame f = std::move(pending_.front());
    pending_.erase(pending_.begin());
    std::lock_guard lock(peer_.mutex_);
    // A frame goes into requests_ only when a script takes it, so frames still pending are not
    // listed.
    peer_.requests_.push_back(f);
    return f;
}

bool PeerConn::clientClosed() {
    std::uint8_t b;
    // If the client sent data, one byte is taken and lost to readFrame, and the result is false.
    return !tls_ || SSL_read(tls_, &b, 1) <= 0;
}

void PeerConn::send(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (tls_ && done < bytes.size()) {
        const int n = SSL_write(tls_, bytes.data() + done, static_cast<int>(bytes.size() - done));
        // A write error ends the send silently, and the bytes not yet sent are dropped.
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void PeerConn::sendInPieces(std::span<const std::uint8_t> bytes, std::vector<std::size_t> cuts) {
    std::size_t from = 0;
    // Cuts must be ascending and no larger than the size: 10 bytes with cuts {3,7} go as [0,3),
    // [3,7) and [7,10), and waitGate runs before the second and the third piece.
    cuts.push_back(bytes.size());
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        if (i > 0) waitGate();
        send(bytes.subspan(from, cuts[i] - from));
        from = cuts[i];
    }
}

void PeerConn::close() {
    // Sends the TLS close notice and shuts the socket down, but the descriptor stays open until
    // the peer's destructor closes it.
    if (tls_) SSL_shutdown(tls_);
    ::shutdown(fd_, SHUT_RDWR);
}

void PeerConn::waitGate() { peer_.gate_.acquire(); }

std::vector<std::uint8_t> replyTo(const FrameHeader& request, std::string status, std::string name,
                                  std::span<const std::uint8_t> payload, double checksumOffset) {
    FrameHeader h;
    h.command = request.command;
    h.plant = request.plant;
    h.date = request.date;
    h.status = std::move(status);
    h.name = std::move(name);
    const bool values = request.command == "DR" || request.command == "HR";
    // For example, for an "HR" request the checksum is valueChecksum(payload) + checksumOffset,
    // and for "CA" it is byteChecksum(payload) + checksumOffset; a non-zero offset gives a reply
    // whose checksum does not match.
    h.checksum = (values ? valueChecksum(payload) : byteChecksum(payload)) + checksumOffset;
    return encodeFrame(h, payload);
}

std::vector<std::uint8_t> dayRecord(int year, int month, int day, double v61) {
    ByteWriter w;
    // Writes 253 doubles with the index i counted from 1: index 61 gets v61, 251 to 253 get day,
    // month and year, and every other index gets -999.0.
    for (int i = 1; i <= 253; ++i) {
        double v = -999.0;
        if (i == 61) v = v61;
        if (i == 251) v = day;
        if (i == 252) v = month;
        if (i == 253) v = year;
        w.f64(v);
    }
    return w.take();
}

std::uint16_t closedPort() {
    // Binds port 0 to get a free port from the kernel and then closes the socket, so nothing is
    // listening on that port afterwards.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace orv::testing
