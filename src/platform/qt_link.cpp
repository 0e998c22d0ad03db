#include "platform/qt_link.h"
#include "platform/quit_signals.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>
#include <QVariant>

#include <time.h>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace orv::platform {

void releaseApplication() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && app->property(kOwnedApplication).toBool()) delete app;
}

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
    auto* app = new QCoreApplication(argc, argv);
    app->setProperty(kOwnedApplication, true);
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
// Nothing of Qt is called on a restart, and the deadline is taken from the
// coarse clock (a few milliseconds of resolution against a one-second tick):
// both run once per request on the link's hot path.
class QtTimer : public Timer {
public:
    QtTimer(int ms, std::function<void()> onTick) : interval_(ms), tick_(std::move(onTick)) {
        serveDuringWaits(&timer_);
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] { fire(); });
    }
    void start() override {
        deadline_ = CoarseClock::now() + interval_;
        running_ = true;
        if (!armed_) arm(interval_);
    }
    void stop() override {
        running_ = false;
        armed_ = false;
        timer_.stop();
    }
    bool active() const override { return running_; }

private:
    struct CoarseClock {
        using duration = std::chrono::nanoseconds;
        using time_point = std::chrono::time_point<CoarseClock>;
        static time_point now() {
            timespec ts{};
            ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
            return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
        }
    };
    void arm(std::chrono::milliseconds ms) {
        armed_ = true;
        timer_.start(ms);
    }
    void fire() {
        armed_ = false;
        if (!running_) return;
        const auto now = CoarseClock::now();
        // Within the 5 % a coarse Qt timer may be early anyway: that is the tick.
        if (deadline_ - now > interval_ / 20) {
            arm(std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now));
            return;
        }
        deadline_ += interval_;
        if (deadline_ <= now) deadline_ = now + interval_;  // the loop was blocked
        arm(std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now));
        tick_();
    }

    std::chrono::milliseconds interval_;
    std::function<void()> tick_;
    QTimer timer_;
    CoarseClock::time_point deadline_{};
    bool running_ = false;
    bool armed_ = false;  // the Qt timer will fire
};

}  // namespace

namespace {

constexpr char kServesWait[] = "orvServesWait";

bool isUserInput(QEvent::Type t) {
    switch (t) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
            return true;
        default:
            return false;
    }
}

// An application timer: a QTimer or the object behind QTimer::singleShot.
// Qt's own timers (cursor blink, animations) run on.
bool isApplicationTimer(const QObject* o) {
    if (o->property(kServesWait).isValid()) return false;
    return o->inherits("QTimer") || qstrcmp(o->metaObject()->className(), "QSingleShotTimer") == 0;
}

// Holds input and application timers while the outermost reply wait runs at
// the event loop level where it began; hands them back in order afterwards.
class WaitHold : public QObject {
public:
    explicit WaitHold(QObject* parent) : QObject(parent) {}

    void enter() {
        if (depth_++ == 0) level_ = QThread::currentThread()->loopLevel();
    }
    void leave() {
        if (--depth_ > 0) return;
        std::vector<Held> held = std::move(held_);
        held_.clear();
        for (Held& h : held) {
            if (!h.receiver) continue;
            QEvent* e = h.event ? h.event.release() : new QTimerEvent(h.timerId);
            QCoreApplication::postEvent(h.receiver, e);
        }
    }
    bool holding() const { return depth_ > 0 && QThread::currentThread()->loopLevel() == level_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (depth_ == 0) return false;
        const QEvent::Type t = e->type();
        if (t == QEvent::Timer) {
            if (!isApplicationTimer(o) || !holding()) return false;
            const int id = static_cast<QTimerEvent*>(e)->timerId();
            for (const Held& h : held_)
                if (!h.event && h.receiver == o && h.timerId == id) return true;  // once is enough
            held_.push_back({QPointer<QObject>(o), nullptr, id});
            return true;
        }
        if (!isUserInput(t) || !holding()) return false;
        held_.push_back({QPointer<QObject>(o), std::unique_ptr<QEvent>(e->clone()), 0});
        return true;
    }

private:
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;  // null: a timer's tick
        int timerId = 0;
    };
    int depth_ = 0;
    int level_ = 0;
    std::vector<Held> held_;
};

WaitHold* waitHold() {
    static QPointer<WaitHold> hold;
    QCoreApplication* app = QCoreApplication::instance();
    if (!hold && app) {
        hold = new WaitHold(app);
        app->installEventFilter(hold);
    }
    return hold;
}

}  // namespace

void serveDuringWaits(QObject* object) {
    object->setProperty(kServesWait, true);
}

bool holdingForWait() {
    WaitHold* h = waitHold();
    return h && h->holding();
}

void QtEventPump::runUntil(const std::function<bool()>& done) {
    if (done()) return;
    WaitHold* hold = waitHold();
    if (hold) hold->enter();
    struct Leave {
        WaitHold* h;
        ~Leave() {
            if (h) h->leave();
        }
    } leave{hold};
    // Real input stays queued in the window system while we wait; the hold
    // catches what is posted or sent to the objects directly.
    while (!done()) {
        if (terminating()) return;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents |
                                        QEventLoop::ExcludeUserInputEvents);
    }
}

std::unique_ptr<Timer> QtEventPump::makeTimer(int intervalMs, std::function<void()> onTick) {
    return std::make_unique<QtTimer>(intervalMs, std::move(onTick));
}

bool QtEventPump::terminating() const {
    return QCoreApplication::closingDown() || quitRequested();
}

}  // namespace orv::platform
