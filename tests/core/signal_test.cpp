/*
 * Exercises Signal, a list of callbacks over the signal's argument types. connect returns a
 * Connection handle, notify and the call operator run every connected listener once in connect
 * order, and disconnecting through a handle removes only that listener. ScopedConnection and
 * ConnectionGroup end their connections when destroyed, and a handle notices when its signal is
 * gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/signal.h"

namespace orv {
namespace {

TEST(Signal, EveryListenerOnceInConnectOrder) {
    Signal<int, const std::string&> changed;
    std::vector<std::string> heard;
    Connection a = changed.connect([&](int n, const std::string& s) { heard.push_back("a" + std::to_string(n) + s); });
    Connection b = changed.connect([&](int n, const std::string& s) { heard.push_back("b" + std::to_string(n) + s); });
    changed.notify(1, "x");
    EXPECT_EQ(heard, (std::vector<std::string>{"a1x", "b1x"}));
    a.disconnect();
    EXPECT_FALSE(a.connected());
    EXPECT_TRUE(b.connected());
    changed(2, "y");
    EXPECT_EQ(heard, (std::vector<std::string>{"a1x", "b1x", "b2y"}));
    EXPECT_EQ(changed.listenerCount(), 1u);
}

TEST(Signal, ScopedConnectionEndsWithItsOwner) {
    Signal<> s;
    int calls = 0;
    {
        ScopedConnection c = s.connect([&] { ++calls; });
        s.notify();
        // Moving hands the connection over and leaves the source disconnected, so only the end of
        // the moved-to object stops the calls: two before the block closes, none after.
        ScopedConnection moved = std::move(c);
        EXPECT_FALSE(c.connected());
        EXPECT_TRUE(moved.connected());
        s.notify();
    }
    s.notify();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(s.listenerCount(), 0u);
    {
        ConnectionGroup group;
        group += s.connect([&] { ++calls; });
        group += s.connect([&] { ++calls; });
        s.notify();
    }
    s.notify();
    EXPECT_EQ(calls, 4);
}

// A listener may close another window (disconnect) or open one (connect)
// while the event is being delivered.
TEST(Signal, ChangesDuringAnEmission) {
    Signal<> s;
    std::vector<std::string> heard;
    Connection second;
    ScopedConnection late;
    // During the first emission the first listener disconnects the second before it runs and
    // connects a late listener, which only runs from the next emission on. The connected() guard
    // keeps a further late listener from being added on each call.
    ScopedConnection first = s.connect([&] {
        heard.push_back("first");
        second.disconnect();
        if (!late.connected()) late = s.connect([&] { heard.push_back("late"); });
    });
    second = s.connect([&] { heard.push_back("second"); });
    s.notify();
    EXPECT_EQ(heard, (std::vector<std::string>{"first"}));
    s.notify();
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "first", "late"}));
}

TEST(Signal, ConnectionOutlivesItsSignal) {
    Connection c;
    {
        Signal<double> s;
        c = s.connect([](double) {});
        EXPECT_TRUE(c.connected());
    }
    // Once its signal is destroyed the handle reports disconnected, and disconnecting it again has
    // no effect.
    EXPECT_FALSE(c.connected());
    c.disconnect();  // harmless
}

}  // namespace
}  // namespace orv
