#pragma once
// Change notifications without Qt: a Signal calls every connected listener in
// the order they connected. Listeners are told about a change, they never
// answer; questions to the user go through the Prompter instead.
//
// Single-threaded by design (the GUI thread or a test). Connecting or
// disconnecting inside an emission is safe: a listener disconnected during an
// emission is not called any more, one connected during it is called from the
// next emission on. A Connection may outlive its Signal.
// (The call is notify(), not emit(): Qt defines `emit` as a macro.)
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace orv {

namespace detail {
struct SlotState {
    bool connected = true;
};
}  // namespace detail

// A handle to one listener; copying it does not copy the listener.
class Connection {
public:
    Connection() = default;
    explicit Connection(std::weak_ptr<detail::SlotState> state) : state_(std::move(state)) {}

    void disconnect() {
        if (auto s = state_.lock()) s->connected = false;
        state_.reset();
    }
    bool connected() const {
        auto s = state_.lock();
        return s && s->connected;
    }

private:
    std::weak_ptr<detail::SlotState> state_;
};

// Disconnects when it goes out of scope: the usual way for a window or an
// object to listen for exactly as long as it lives.
class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(Connection c) : c_(std::move(c)) {}  // NOLINT: implicit on purpose
    ~ScopedConnection() { c_.disconnect(); }
    ScopedConnection(ScopedConnection&& o) noexcept : c_(std::exchange(o.c_, Connection())) {}
    ScopedConnection& operator=(ScopedConnection&& o) noexcept {
        if (this != &o) {
            c_.disconnect();
            c_ = std::exchange(o.c_, Connection());
        }
        return *this;
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;

    void disconnect() { c_.disconnect(); }
    bool connected() const { return c_.connected(); }
    // Lets go without disconnecting.
    Connection release() { return std::exchange(c_, Connection()); }

private:
    Connection c_;
};

// Several scoped connections owned together (one per window).
class ConnectionGroup {
public:
    ConnectionGroup& operator+=(Connection c) {
        list_.emplace_back(std::move(c));
        return *this;
    }
    void disconnectAll() { list_.clear(); }

private:
    std::vector<ScopedConnection> list_;
};

template <class... Args>
class Signal {
public:
    using Listener = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] Connection connect(Listener f) {
        if (depth_ == 0) prune();
        auto slot = std::make_shared<Slot>();
        slot->call = std::move(f);
        slots_.push_back(slot);
        return Connection(std::shared_ptr<detail::SlotState>(slot, &slot->state));
    }

    // Calls the listeners connected now. An exception of a listener propagates
    // to the emitter; the listeners after it are not called.
    void notify(Args... args) {
        ++depth_;
        struct Leave {
            int& d;
            ~Leave() { --d; }
        } leave{depth_};
        const std::size_t n = slots_.size();
        for (std::size_t i = 0; i < n; ++i) {
            std::shared_ptr<Slot> s = slots_[i];  // may be pruned by a nested connect
            if (s->state.connected) s->call(args...);
        }
    }
    void operator()(Args... args) { notify(std::forward<Args>(args)...); }

    std::size_t listenerCount() const {
        std::size_t n = 0;
        for (const auto& s : slots_) n += s->state.connected;
        return n;
    }
    void disconnectAll() {
        for (auto& s : slots_) s->state.connected = false;
        if (depth_ == 0) slots_.clear();
    }

private:
    struct Slot {
        detail::SlotState state;
        Listener call;
    };
    void prune() {
        std::erase_if(slots_, [](const std::shared_ptr<Slot>& s) { return !s->state.connected; });
    }

    std::vector<std::shared_ptr<Slot>> slots_;
    int depth_ = 0;
};

}  // namespace orv
