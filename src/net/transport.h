#pragma once
// The seam between the command link and the platform: an encrypted byte
// stream (TLS 1.3) whose server must pass an identity check before anything is
// sent, an event pump that serves events while a request waits, and periodic
// timers. The desktop and CLI programs use the Qt implementation
// (src/platform); tests may replace the timers to drive time by hand.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace orv {

// What a server showed in its TLS handshake.
struct PeerIdentity {
    std::string host;  // as the client asked for it
    std::uint16_t port = 0;
    std::vector<std::uint8_t> certificateDer;  // the server's own certificate; empty when none came
    // The certificate chains to the system's trust store and names `host`.
    bool systemTrusted = false;
};

// Decides whether the server that finished the handshake is the one meant
// (net/server_identity.h). It may ask the user.
class IdentityCheck {
public:
    virtual ~IdentityCheck() = default;
    virtual bool accept(const PeerIdentity& peer) = 0;
};

// onConnected's code for a server whose identity the check refused: the
// connection was closed before a single frame went out. Outside the range of
// socket error numbers.
inline constexpr int kIdentityRefused = 20001;

class TransportListener {
public:
    virtual ~TransportListener() = default;
    // The connection attempt ended: code 0 = connected (handshake done, identity
    // accepted), kIdentityRefused, otherwise the socket error code.
    virtual void onConnected(int code) = 0;
    // Bytes arrived (chunks of at most 8000 bytes).
    virtual void onReceived(std::span<const std::uint8_t> bytes) = 0;
    // The peer or the network closed the connection (not called for close()).
    virtual void onClosed(int code) = 0;
    // A socket error that is not itself a close or a failed connect.
    virtual void onSocketError(int code) = 0;
};

class Transport {
public:
    enum class State { Closed, Connecting, Connected };
    virtual ~Transport() = default;
    virtual void setListener(TransportListener* listener) = 0;
    // The check every new connection's server must pass before onConnected(0).
    // Without one only a server the system's trust store vouches for is taken.
    virtual void setIdentityCheck(IdentityCheck* check) { identityCheck_ = check; }
    // Starts connecting; the outcome arrives through onConnected.
    virtual void connectTo(const std::string& host, std::uint16_t port) = 0;
    virtual State state() const = 0;
    // Queues the bytes; false when not connected.
    virtual bool send(std::span<const std::uint8_t> bytes) = 0;
    // Closes the connection without calling onClosed; pending bytes are dropped.
    virtual void close() = 0;
    // Waits a short while (a few milliseconds at most) for bytes and hands what
    // arrived to onReceived, outside the event pump. A link that has just sent a
    // request calls it once before pumping events: most replies arrive within a
    // fraction of a millisecond and are taken as a plain blocking client would.
    // Does nothing where the platform has no such wait.
    virtual void receiveAwhile() {}

protected:
    // What the transport's implementation asks after each handshake.
    bool identityAccepted(const PeerIdentity& peer) const {
        return identityCheck_ ? identityCheck_->accept(peer) : peer.systemTrusted;
    }

private:
    IdentityCheck* identityCheck_ = nullptr;
};

class Timer {
public:
    virtual ~Timer() = default;
    virtual void start() = 0;  // (re)starts the period
    virtual void stop() = 0;
    virtual bool active() const = 0;
};

class EventPump {
public:
    virtual ~EventPump() = default;
    // Serves events (socket, timers, repaint) until done() returns true.
    // done() is tested before the first wait and after every batch of events.
    virtual void runUntil(const std::function<bool()>& done) = 0;
    // A periodic timer calling onTick every intervalMs while active; created stopped.
    virtual std::unique_ptr<Timer> makeTimer(int intervalMs, std::function<void()> onTick) = 0;
    // True once the program is terminating: waits give up.
    virtual bool terminating() const { return false; }
};

}  // namespace orv
