#include "platform/qt_link.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

namespace orv::platform {

void ensureCoreApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "orventix";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

int socketErrorCode(int e) {
    switch (static_cast<QAbstractSocket::SocketError>(e)) {
        case QAbstractSocket::ConnectionRefusedError: return 10061;
        case QAbstractSocket::RemoteHostClosedError: return 10054;
        case QAbstractSocket::HostNotFoundError: return 11001;
        case QAbstractSocket::SocketTimeoutError: return 10060;
        case QAbstractSocket::NetworkError: return 10050;
        case QAbstractSocket::SocketAccessError: return 10013;
        default: return 10000 + (e < 0 ? 99 : e);
    }
}

QtTcpTransport::QtTcpTransport() { wire(); }

QtTcpTransport::~QtTcpTransport() {
    listener_ = nullptr;
    if (socket_) {
        socket_->disconnect();
        socket_->abort();
    }
}

void QtTcpTransport::wire() {
    socket_ = std::make_unique<QTcpSocket>();
    QTcpSocket* s = socket_.get();
    QObject::connect(s, &QTcpSocket::connected, [this] {
        connecting_ = false;
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (listener_) listener_->onConnected(0);
    });
    QObject::connect(s, &QTcpSocket::readyRead, [this] { readAll(); });
    QObject::connect(s, &QTcpSocket::errorOccurred, [this](QAbstractSocket::SocketError e) {
        if (closing_) return;
        lastError_ = socketErrorCode(static_cast<int>(e));
        if (connecting_) {
            connecting_ = false;
            socket_->abort();
            if (listener_) listener_->onConnected(lastError_);
        } else if (e != QAbstractSocket::RemoteHostClosedError && listener_) {
            listener_->onSocketError(lastError_);
        }
    });
    QObject::connect(s, &QTcpSocket::disconnected, [this] {
        if (closing_ || connecting_) return;
        int code = lastError_ == 10054 ? 0 : lastError_;
        lastError_ = 0;
        if (listener_) listener_->onClosed(code);
    });
}

void QtTcpTransport::connectTo(const std::string& host, std::uint16_t port) {
    close();
    lastError_ = 0;
    connecting_ = true;
    socket_->connectToHost(QString::fromStdString(host), port);
}

Transport::State QtTcpTransport::state() const {
    switch (socket_->state()) {
        case QAbstractSocket::ConnectedState: return State::Connected;
        case QAbstractSocket::HostLookupState:
        case QAbstractSocket::ConnectingState: return State::Connecting;
        default: return State::Closed;
    }
}

bool QtTcpTransport::send(std::span<const std::uint8_t> bytes) {
    if (socket_->state() != QAbstractSocket::ConnectedState) return false;
    qint64 n = socket_->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    // Hand the request to the system now instead of on the next loop turn: the
    // reply can only come after it has left.
    socket_->flush();
    return n == static_cast<qint64>(bytes.size());
}

void QtTcpTransport::close() {
    closing_ = true;
    connecting_ = false;
    socket_->abort();
    closing_ = false;
}

void QtTcpTransport::readAll() {
    // At most 8000 bytes per read; the assembler joins the chunks.
    char buf[8000];
    while (!closing_ && socket_->state() == QAbstractSocket::ConnectedState && socket_->bytesAvailable() > 0) {
        qint64 n = socket_->read(buf, sizeof buf);
        if (n <= 0) break;
        if (listener_)
            listener_->onReceived(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(buf),
                                                                static_cast<std::size_t>(n)));
    }
}

namespace {

class QtTimer : public Timer {
public:
    QtTimer(int ms, std::function<void()> onTick) {
        timer_.setInterval(ms);
        QObject::connect(&timer_, &QTimer::timeout, [f = std::move(onTick)] { f(); });
    }
    void start() override { timer_.start(); }
    void stop() override { timer_.stop(); }
    bool active() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

}  // namespace

void QtEventPump::runUntil(const std::function<bool()>& done) {
    while (!done()) {
        if (terminating()) return;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

std::unique_ptr<Timer> QtEventPump::makeTimer(int intervalMs, std::function<void()> onTick) {
    return std::make_unique<QtTimer>(intervalMs, std::move(onTick));
}

bool QtEventPump::terminating() const {
    return QCoreApplication::closingDown();
}

}  // namespace orv::platform
