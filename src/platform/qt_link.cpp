#include "platform/qt_link.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace orv::platform {

void ensureCoreApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "orventix";
    static char* argv[] = {name, nullptr};
    // The glib dispatcher costs several extra system calls and locks per wait;
    // a request-reply link waits once per command. Only for the application
    // object created here, and the environment stays as it was.
    const bool chosen = qEnvironmentVariableIsSet("QT_NO_GLIB");
    if (!chosen) qputenv("QT_NO_GLIB", "1");
    static QCoreApplication app(argc, argv);
    if (!chosen) qunsetenv("QT_NO_GLIB");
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

namespace {

// A periodic timer whose restart costs no event dispatcher work: the link
// restarts its timer for every request. start() only moves the deadline; the
// Qt timer, once armed, fires at the old time and is re-armed for the rest.
class QtTimer : public Timer {
public:
    QtTimer(int ms, std::function<void()> onTick) : interval_(ms), tick_(std::move(onTick)) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] { fire(); });
    }
    void start() override {
        deadline_ = Clock::now() + interval_;
        running_ = true;
        if (!timer_.isActive()) timer_.start(interval_);
    }
    void stop() override {
        running_ = false;
        timer_.stop();
    }
    bool active() const override { return running_; }

private:
    using Clock = std::chrono::steady_clock;
    void fire() {
        if (!running_) return;
        const auto now = Clock::now();
        // Within the 5 % a coarse Qt timer may be early anyway: that is the tick.
        if (deadline_ - now > interval_ / 20) {
            timer_.start(std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now));
            return;
        }
        deadline_ += interval_;
        if (deadline_ <= now) deadline_ = now + interval_;  // the loop was blocked
        timer_.start(std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now));
        tick_();
    }

    std::chrono::milliseconds interval_;
    std::function<void()> tick_;
    QTimer timer_;
    Clock::time_point deadline_{};
    bool running_ = false;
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
