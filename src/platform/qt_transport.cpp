// The link's TCP socket, watched by the Qt event loop. One system call per
// send and one per reply on the common path (receiveAwhile).
#include <QAbstractSocket>
#include <QEvent>
#include <QHostAddress>
#include <QHostInfo>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <sched.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>

#include "platform/qt_link.h"

namespace orv::platform {

namespace {

// Receive buffer: a whole day record reply or a large slice of a month file per call.
constexpr std::size_t kInboxSize = 64 * 1024;
// What one onReceived call carries at most.
constexpr std::size_t kChunk = 8000;
// How long receiveAwhile blocks at most: short enough that the window never
// misses a frame, long enough for a reply from the server in the same network.
constexpr int kQuickWaitMs = 5;
// How long receiveAwhile asks without sleeping before it blocks.
constexpr long kSpinNs = 100 * 1000;

// Calls back directly on activity: the notifier's signals cost more than the
// rest of the dispatch, once per reply.
class CallbackNotifier : public QSocketNotifier {
public:
    CallbackNotifier(Type type, std::function<void()> onActivity)
        : QSocketNotifier(type), onActivity_(std::move(onActivity)) {}

protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::SockAct && e->type() != QEvent::SockClose) return QSocketNotifier::event(e);
        onActivity_();
        return true;
    }

private:
    std::function<void()> onActivity_;
};

}  // namespace

struct QtTcpTransport::Address {
    sockaddr_storage addr{};
    socklen_t len = 0;
};

int socketErrorFromErrno(int err) {
    switch (err) {
        case ECONNREFUSED: return socketErrorCode(QAbstractSocket::ConnectionRefusedError);
        case ECONNRESET:
        case EPIPE: return socketErrorCode(QAbstractSocket::RemoteHostClosedError);
        case ETIMEDOUT: return socketErrorCode(QAbstractSocket::SocketTimeoutError);
        case EACCES:
        case EPERM: return socketErrorCode(QAbstractSocket::SocketAccessError);
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM: return socketErrorCode(QAbstractSocket::SocketResourceError);
        case EADDRINUSE: return socketErrorCode(QAbstractSocket::AddressInUseError);
        case EADDRNOTAVAIL: return socketErrorCode(QAbstractSocket::SocketAddressNotAvailableError);
        default: return socketErrorCode(QAbstractSocket::NetworkError);
    }
}

QtTcpTransport::QtTcpTransport()
    : context_(std::make_unique<QObject>()),
      readNotifier_(std::make_unique<CallbackNotifier>(QSocketNotifier::Read, [this] { onReadable(); })),
      writeNotifier_(std::make_unique<CallbackNotifier>(QSocketNotifier::Write, [this] { onWritable(); })),
      inbox_(kInboxSize) {
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
}

QtTcpTransport::~QtTcpTransport() {
    listener_ = nullptr;
    closeSocket();
}

void QtTcpTransport::connectTo(const std::string& host, std::uint16_t port) {
    close();
    state_ = State::Connecting;
    port_ = port;
    lastConnectError_ = 0;
    Address a;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&a.addr);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&a.addr);
    if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        a.len = sizeof(sockaddr_in);
        startConnecting({a});
        return;
    }
    if (::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        a.len = sizeof(sockaddr_in6);
        startConnecting({a});
        return;
    }
    // Names are resolved without blocking the event loop.
    lookupId_ = QHostInfo::lookupHost(QString::fromStdString(host), context_.get(), [this](const QHostInfo& info) {
        lookupId_ = -1;
        if (state_ != State::Connecting) return;
        std::vector<Address> list;
        for (const QHostAddress& h : info.addresses()) {
            Address x;
            bool ok = false;
            const quint32 ip4 = h.toIPv4Address(&ok);
            if (ok) {
                auto* s = reinterpret_cast<sockaddr_in*>(&x.addr);
                s->sin_family = AF_INET;
                s->sin_port = htons(port_);
                s->sin_addr.s_addr = htonl(ip4);
                x.len = sizeof(sockaddr_in);
            } else if (h.protocol() == QAbstractSocket::IPv6Protocol) {
                auto* s = reinterpret_cast<sockaddr_in6*>(&x.addr);
                s->sin6_family = AF_INET6;
                s->sin6_port = htons(port_);
                const Q_IPV6ADDR ip6 = h.toIPv6Address();
                std::memcpy(&s->sin6_addr, &ip6, sizeof ip6);
                x.len = sizeof(sockaddr_in6);
            } else {
                continue;
            }
            list.push_back(x);
        }
        if (info.error() != QHostInfo::NoError || list.empty()) {
            connectFailed(socketErrorCode(QAbstractSocket::HostNotFoundError));
            return;
        }
        startConnecting(std::move(list));
    });
}

void QtTcpTransport::startConnecting(std::vector<Address> addresses) {
    addresses_ = std::move(addresses);
    std::reverse(addresses_.begin(), addresses_.end());  // taken from the back
    tryNextAddress();
}

// Tries the addresses in turn; the outcome of each arrives as writability.
void QtTcpTransport::tryNextAddress() {
    while (!addresses_.empty()) {
        const Address a = addresses_.back();
        addresses_.pop_back();
        const int fd = ::socket(a.addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            lastConnectError_ = errno;
            continue;
        }
        // Requests are small and answered at once: never hold them back.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&a.addr), a.len) == 0 || errno == EINPROGRESS) {
            fd_ = fd;
            writeNotifier_->setSocket(fd_);
            writeNotifier_->setEnabled(true);
            return;
        }
        lastConnectError_ = errno;
        ::close(fd);
    }
    // Reported from the event loop, as for an attempt that failed later.
    const int code = socketErrorFromErrno(lastConnectError_);
    QTimer::singleShot(0, context_.get(), [this, code, gen = generation_] {
        if (gen == generation_ && state_ == State::Connecting) connectFailed(code);
    });
}

void QtTcpTransport::connectFailed(int code) {
    closeSocket();
    if (listener_) listener_->onConnected(code);
}

void QtTcpTransport::onWritable() {
    if (state_ == State::Connecting) {
        writeNotifier_->setEnabled(false);
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        if (err != 0) {
            writeNotifier_->setSocket(-1);
            ::close(fd_);
            fd_ = -1;
            lastConnectError_ = err;
            if (addresses_.empty()) {
                connectFailed(socketErrorFromErrno(err));
                return;
            }
            tryNextAddress();
            return;
        }
        // From now on the event loop's calls pass MSG_DONTWAIT; only
        // receiveAwhile blocks, and never longer than the receive time-out.
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
        timeval quick{0, kQuickWaitMs * 1000};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &quick, sizeof quick);
        // Asking without sleeping only pays where the server can run beside
        // this process; on a single CPU it would only hold the server up.
        cpu_set_t cpus;
        CPU_ZERO(&cpus);
        spin_ = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 1;
        state_ = State::Connected;
        addresses_.clear();
        readNotifier_->setSocket(fd_);
        readNotifier_->setEnabled(true);
        if (listener_) listener_->onConnected(0);
        return;
    }
    if (state_ == State::Connected) flushOutbox();
}

bool QtTcpTransport::send(std::span<const std::uint8_t> bytes) {
    if (state_ != State::Connected) return false;
    if (outboxSent_ < outbox_.size()) {  // behind bytes still queued
        outbox_.insert(outbox_.end(), bytes.begin(), bytes.end());
        return true;
    }
    // Nothing queued (a request, mostly): straight to the system; only what it
    // does not take now is kept for later.
    const std::optional<std::size_t> taken = pushToSystem(bytes);
    if (!taken) return false;
    if (*taken < bytes.size()) {
        outbox_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(*taken), bytes.end());
        outboxSent_ = 0;
        writeNotifier_->setEnabled(true);
    }
    return true;
}

// Hands the queued bytes to the system; what it does not take now (large
// uploads) follows when the socket is writable again.
bool QtTcpTransport::flushOutbox() {
    const std::optional<std::size_t> taken =
        pushToSystem(std::span<const std::uint8_t>(outbox_).subspan(outboxSent_));
    if (!taken) return false;
    outboxSent_ += *taken;
    if (outboxSent_ < outbox_.size()) {
        writeNotifier_->setEnabled(true);
        return true;
    }
    outbox_.clear();
    outboxSent_ = 0;
    writeNotifier_->setEnabled(false);
    return true;
}

std::optional<std::size_t> QtTcpTransport::pushToSystem(std::span<const std::uint8_t> bytes) {
    std::size_t taken = 0;
    while (taken < bytes.size()) {
        const ssize_t n = ::send(fd_, bytes.data() + taken, bytes.size() - taken, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            taken += static_cast<std::size_t>(n);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            break;
        } else if (errno != EINTR) {
            broken(errno);
            return std::nullopt;
        }
    }
    return taken;
}

void QtTcpTransport::onReadable() {
    if (delivering_) {
        // A listener waits inside its own handling (a message box): keep the
        // bytes in the system until it returns, in order.
        readNotifier_->setEnabled(false);
        readPaused_ = true;
        return;
    }
    while (fd_ >= 0) {
        const ssize_t n = ::recv(fd_, inbox_.data(), inbox_.size(), MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) broken(errno);
            return;
        }
        if (n == 0) {
            broken(0);
            return;
        }
        if (!deliver(static_cast<std::size_t>(n))) return;
        // A short read emptied the socket; the notifier reports what comes next.
        if (static_cast<std::size_t>(n) < inbox_.size()) return;
    }
}

void QtTcpTransport::receiveAwhile() {
    // Not inside a delivery (bytes wait for the listener to return), and not
    // while an upload is still queued: the server answers after its last byte.
    if (state_ != State::Connected || delivering_ || readPaused_ || outboxSent_ < outbox_.size()) return;
    auto nothingYet = [] { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; };
    // A reply from a server nearby is mostly a few dozen microseconds away:
    // asked for without sleeping first, so neither side pays for waking this
    // one up. Only then the blocking wait.
    ssize_t n = -1;
    bool block = true;
    if (spin_) {
        timespec start{}, now{};
        ::clock_gettime(CLOCK_MONOTONIC, &start);
        do {
            n = ::recv(fd_, inbox_.data(), inbox_.size(), MSG_DONTWAIT);
            block = n < 0 && nothingYet();
            if (!block) break;
            // The server may share this CPU: it runs first.
            ::sched_yield();
            ::clock_gettime(CLOCK_MONOTONIC, &now);
        } while ((now.tv_sec - start.tv_sec) * 1000000000L + (now.tv_nsec - start.tv_nsec) < kSpinNs);
    }
    if (block) n = ::recv(fd_, inbox_.data(), inbox_.size(), 0);
    if (n > 0) {
        deliver(static_cast<std::size_t>(n));  // the rest, if any, through the event loop
    } else if (n == 0) {
        broken(0);
    } else if (!nothingYet()) {
        broken(errno);
    }
}

bool QtTcpTransport::deliver(std::size_t n) {
    const unsigned gen = generation_;
    delivering_ = true;
    for (std::size_t off = 0; off < n && gen == generation_ && listener_;) {
        const std::size_t take = std::min(kChunk, n - off);
        listener_->onReceived(std::span<const std::uint8_t>(inbox_.data() + off, take));
        off += take;
    }
    delivering_ = false;
    if (gen != generation_) return false;  // closed (or reconnected) by the listener
    if (readPaused_) {
        readPaused_ = false;
        readNotifier_->setEnabled(true);
    }
    return true;
}

void QtTcpTransport::broken(int err) {
    const int code = err == 0 ? 0 : socketErrorFromErrno(err);
    const bool reset = code == 0 || code == socketErrorCode(QAbstractSocket::RemoteHostClosedError);
    closeSocket();
    if (!reset && listener_) listener_->onSocketError(code);
    if (listener_) listener_->onClosed(reset ? 0 : code);
}

void QtTcpTransport::close() {
    closeSocket();
}

void QtTcpTransport::closeSocket() {
    ++generation_;
    if (lookupId_ >= 0) {
        QHostInfo::abortHostLookup(lookupId_);
        lookupId_ = -1;
    }
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    if (fd_ >= 0) {
        readNotifier_->setSocket(-1);
        writeNotifier_->setSocket(-1);
        ::close(fd_);
        fd_ = -1;
    }
    state_ = State::Closed;
    addresses_.clear();
    outbox_.clear();
    outboxSent_ = 0;
    readPaused_ = false;
}

}  // namespace orv::platform
