// The link's TLS connection on QSslSocket.
#include <QAbstractSocket>
#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>

#include <array>

#include "platform/qt_link.h"

namespace orv::platform {

namespace {

// What one onReceived call carries at most.
constexpr qint64 kChunk = 8000;
// How long receiveAwhile blocks at most: short enough that the window never
// misses a frame, long enough for a reply from the server in the same network.
constexpr int kQuickWaitMs = 5;

}  // namespace

QtTlsTransport::QtTlsTransport() : socket_(std::make_unique<QSslSocket>()), context_(std::make_unique<QObject>()) {
    QSslSocket* s = socket_.get();
    QObject::connect(s, &QSslSocket::connected, [this] {
        // Requests are small and answered at once: never hold them back.
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    });
    QObject::connect(s, &QSslSocket::sslErrors, [this](const QList<QSslError>&) {
        // Not fatal here: a self-signed server key is the rule, and whether this
        // key is the one meant is the identity check's decision.
        certificateErrors_ = true;
        socket_->ignoreSslErrors();
    });
    QObject::connect(s, &QSslSocket::encrypted, [this] { onEncrypted(); });
    QObject::connect(s, &QSslSocket::readyRead, [this] { onReadyRead(); });
    QObject::connect(s, &QSslSocket::errorOccurred,
                     [this](QAbstractSocket::SocketError e) { onError(static_cast<int>(e)); });
    QObject::connect(s, &QSslSocket::disconnected, [this] { onDisconnected(); });
}

QtTlsTransport::~QtTlsTransport() {
    listener_ = nullptr;
    socket_->disconnect();
    close();
}

void QtTlsTransport::connectTo(const std::string& host, std::uint16_t port) {
    close();
    state_ = State::Connecting;
    host_ = host;
    port_ = port;
    certificateErrors_ = false;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_3OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);  // the verdict is reported, not enforced (sslErrors)
    socket_->setSslConfiguration(tls);
    socket_->connectToHostEncrypted(QString::fromStdString(host), port);
}

void QtTlsTransport::onEncrypted() {
    if (state_ != State::Connecting) return;
    // The check may ask the user; it runs outside the socket's own signal, so a
    // question's event loop never re-enters the TLS code.
    QMetaObject::invokeMethod(
        context_.get(),
        [this, gen = generation_] {
            if (gen != generation_ || state_ != State::Connecting) return;
            const QByteArray der = socket_->peerCertificate().toDer();
            PeerIdentity peer;
            peer.host = host_;
            peer.port = port_;
            peer.certificateDer.assign(der.begin(), der.end());
            peer.systemTrusted = !certificateErrors_ && !der.isEmpty();
            const bool accepted = identityAccepted(peer);
            if (gen != generation_ || state_ != State::Connecting) return;  // closed while the user was asked
            if (!accepted) {
                connectFailed(kIdentityRefused);
                return;
            }
            state_ = State::Connected;
            if (listener_) listener_->onConnected(0);
            if (gen == generation_) onReadyRead();  // anything the server sent meanwhile
        },
        Qt::QueuedConnection);
}

void QtTlsTransport::onReadyRead() {
    // Before the identity is accepted the bytes wait in the socket; inside a
    // listener call (a message box) they wait until it returns and the loop
    // below takes them.
    if (state_ != State::Connected || delivering_) return;
    const unsigned gen = generation_;
    std::array<char, kChunk> chunk;
    delivering_ = true;
    while (gen == generation_ && socket_->bytesAvailable() > 0) {
        const qint64 n = socket_->read(chunk.data(), kChunk);
        if (n <= 0) break;
        if (listener_)
            listener_->onReceived(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(chunk.data()),
                                                                static_cast<std::size_t>(n)));
    }
    delivering_ = false;
}

void QtTlsTransport::onError(int qtSocketError) {
    const auto e = static_cast<QAbstractSocket::SocketError>(qtSocketError);
    if (state_ == State::Closed) return;
    if (state_ == State::Connecting) {
        connectFailed(socketErrorCode(qtSocketError));
        return;
    }
    // receiveAwhile's wait ended without a reply: the connection is fine.
    if (e == QAbstractSocket::SocketTimeoutError) return;
    onReadyRead();  // what the server sent before the end
    if (state_ != State::Connected) return;
    const bool peerClosed = e == QAbstractSocket::RemoteHostClosedError;
    const int code = peerClosed ? 0 : socketErrorCode(qtSocketError);
    close();
    if (!peerClosed && listener_) listener_->onSocketError(code);
    if (listener_) listener_->onClosed(code);
}

void QtTlsTransport::onDisconnected() {
    if (state_ == State::Connecting) {
        connectFailed(socketErrorCode(QAbstractSocket::RemoteHostClosedError));
        return;
    }
    if (state_ != State::Connected) return;
    onReadyRead();
    if (state_ != State::Connected) return;
    close();
    if (listener_) listener_->onClosed(0);
}

void QtTlsTransport::connectFailed(int code) {
    close();
    if (listener_) listener_->onConnected(code);
}

bool QtTlsTransport::send(std::span<const std::uint8_t> bytes) {
    if (state_ != State::Connected) return false;
    const qint64 n = socket_->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    // Encrypt and hand the request to the system now instead of on the next
    // loop turn: the reply can only come after it has left.
    socket_->flush();
    return n == static_cast<qint64>(bytes.size());
}

void QtTlsTransport::receiveAwhile() {
    if (state_ != State::Connected || delivering_) return;
    // Emits readyRead (onReadyRead) when a reply comes within the wait.
    socket_->waitForReadyRead(kQuickWaitMs);
}

void QtTlsTransport::close() {
    ++generation_;
    state_ = State::Closed;
    delivering_ = false;
    // Closed on our side: whatever the socket reports now is nobody's news.
    socket_->abort();
}

}  // namespace orv::platform
