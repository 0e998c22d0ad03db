#pragma once
// Qt implementations of the link seams: the TLS socket on QSslSocket, the event
// pump on the Qt event loop, timers on QTimer. Needs a QCoreApplication.
#include <cstdint>
#include <memory>
#include <string>

#include "net/transport.h"

class QObject;
class QSslSocket;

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

// The link's connection: TLS 1.3 on Qt's QSslSocket (Qt's OpenSSL backend),
// nothing older accepted. After the handshake the server's certificate goes to
// the identity check (Transport::setIdentityCheck); only when it is accepted
// does the listener hear onConnected(0), so no frame can reach a server that
// is not the one meant. Bytes are handed over from the socket's readyRead.
class QtTlsTransport : public Transport {
public:
    QtTlsTransport();
    ~QtTlsTransport() override;
    void setListener(TransportListener* listener) override { listener_ = listener; }
    void connectTo(const std::string& host, std::uint16_t port) override;
    State state() const override { return state_; }
    bool send(std::span<const std::uint8_t> bytes) override;
    void close() override;
    // Blocks on the socket for a reply (at most a few milliseconds).
    void receiveAwhile() override;

private:
    void onEncrypted();
    void onReadyRead();
    void onError(int qtSocketError);
    void onDisconnected();
    // Ends the connection attempt: closes and reports `code`.
    void connectFailed(int code);

    std::unique_ptr<QSslSocket> socket_;
    std::unique_ptr<QObject> context_;  // receives the deferred identity check
    TransportListener* listener_ = nullptr;
    State state_ = State::Closed;
    std::string host_;
    std::uint16_t port_ = 0;
    bool certificateErrors_ = false;  // the system's verification found fault with the server
    unsigned generation_ = 0;         // changes with every close
    bool delivering_ = false;         // inside a listener call from a read
};

// The reply wait of the link. First the link takes a quick reply itself
// (QtTlsTransport::receiveAwhile: at most 5 ms, no events served, so no input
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

}  // namespace orv::platform
