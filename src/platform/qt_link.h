#pragma once
// Qt implementations of the link seams: the socket as a plain non-blocking
// descriptor watched by QSocketNotifier, the event pump on the Qt event loop,
// timers on QTimer. Needs a QCoreApplication.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/transport.h"

class QObject;
class QSocketNotifier;

namespace orv::platform {

// Creates the process's QCoreApplication when none exists yet (CLI, tests),
// on Qt's own poll-based event dispatcher unless the environment chose one.
void ensureCoreApplication();
// Destroys the application object ensureCoreApplication or ensureGuiApplication
// created (both mark theirs with kOwnedApplication). Call at the end of main():
// left to the static destructors, it would go after Qt's thread-local caches,
// and Qt complains about that on stderr.
void releaseApplication();
inline constexpr const char* kOwnedApplication = "orvOwnedApplication";

// TCP, watched by the event loop. The socket's bytes go straight from the
// system to the listener: no intermediate buffer, one receive per wake-up.
// Once connected the descriptor blocks, with a receive time-out of a few
// milliseconds: every call of the event loop's path passes MSG_DONTWAIT, and
// receiveAwhile() is the one blocking receive.
class QtTcpTransport : public Transport {
public:
    QtTcpTransport();
    ~QtTcpTransport() override;
    void setListener(TransportListener* listener) override { listener_ = listener; }
    void connectTo(const std::string& host, std::uint16_t port) override;
    State state() const override { return state_; }
    bool send(std::span<const std::uint8_t> bytes) override;
    void close() override;
    void receiveAwhile() override;

private:
    struct Address;
    void startConnecting(std::vector<Address> addresses);
    void tryNextAddress();
    void onWritable();
    void onReadable();
    void connectFailed(int code);
    // The connection broke (peer closed, reset, error): report it, then close.
    void broken(int err);
    bool flushOutbox();
    // Sends as much of `bytes` as the system takes now: how many it took, or
    // nullopt when the connection broke (reported through broken()).
    std::optional<std::size_t> pushToSystem(std::span<const std::uint8_t> bytes);
    void closeSocket();
    // Hands n received bytes of the inbox to the listener; false when the
    // listener closed or reconnected the socket meanwhile.
    bool deliver(std::size_t n);

    std::unique_ptr<QObject> context_;  // receives host lookups and deferred reports
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    TransportListener* listener_ = nullptr;
    State state_ = State::Closed;
    int fd_ = -1;
    unsigned generation_ = 0;            // changes with every close
    int lookupId_ = -1;
    std::uint16_t port_ = 0;
    std::vector<Address> addresses_;
    int lastConnectError_ = 0;
    std::vector<std::uint8_t> outbox_;   // bytes to send; the first outboxSent_ are gone
    std::size_t outboxSent_ = 0;
    std::vector<std::uint8_t> inbox_;    // receive buffer, reused
    bool delivering_ = false;            // inside a listener call from a read
    bool readPaused_ = false;            // a nested wait saw more bytes
    bool spin_ = false;                  // receiveAwhile asks a while before it sleeps (more than one CPU)
};

// The reply wait of the link. First the link takes a quick reply itself
// (QtTcpTransport::receiveAwhile: at most 5 ms, no events served, so no input
// can arrive in between either). While a request waits longer, the pump serves the
// socket, repaints, the link's own timers and other non-input events; it holds
//   - user input (keys, mouse, wheel, touch, shortcuts, context menus) and
//   - the application's timers (QTimer, QTimer::singleShot)
// until the outermost wait ends, then delivers them in their order (a timer
// that fired several times during the wait fires once). Nothing is greyed.
// So no click, key or window timer can start a second request inside a wait:
// the one outstanding request is guaranteed by the pump, not refused later.
// Modal dialogs opened inside a wait (a message of the link) run their own
// event loop and get their input as usual. Rule for windows: never send a
// request from a queued call (invokeMethod, singleShot(0)) that may run while
// the link waits; start it from input or a QTimer instead.
// The link's timers, and timers a test needs during a wait, are marked with
// serveDuringWaits().
class QtEventPump : public EventPump {
public:
    void runUntil(const std::function<bool()>& done) override;
    std::unique_ptr<Timer> makeTimer(int intervalMs, std::function<void()> onTick) override;
    bool terminating() const override;
};

// Lets `object`'s timers fire during a reply wait (see QtEventPump).
void serveDuringWaits(QObject* object);
// True while a reply wait holds input and timers back.
bool holdingForWait();

// A socket error as the Windows socket error number users know from the log.
int socketErrorCode(int qtSocketError);
// The same number for a system error (errno) of a socket call.
int socketErrorFromErrno(int err);

}  // namespace orv::platform
