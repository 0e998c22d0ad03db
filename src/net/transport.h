#pragma once
// The seam between the command link and the platform: a byte stream socket, an
// event pump that serves events while a request waits, and periodic timers.
// The desktop and CLI programs use the Qt implementation (src/platform); tests
// may replace the timers to drive time by hand.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace orv {

class TransportListener {
public:
    virtual ~TransportListener() = default;
    // The connection attempt ended: code 0 = connected, otherwise the error code.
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
