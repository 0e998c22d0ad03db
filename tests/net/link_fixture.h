#pragma once
// A ServerLink on the real Qt socket transport, with hand-driven timers and a
// hook that runs at every turn of the wait loop.
#include <gtest/gtest.h>

#include <QTimer>
#include <filesystem>
#include <memory>

#include "core/dates.h"
#include "core/log.h"
#include "core/prompter.h"
#include "net/link.h"
#include "platform/qt_link.h"
#include "scripted_peer.h"

namespace orv::testing {

class ManualTimer : public Timer {
public:
    explicit ManualTimer(std::function<void()> f) : tick_(std::move(f)) {}
    void start() override { on_ = true; }
    void stop() override { on_ = false; }
    bool active() const override { return on_; }
    // One tick, if running.
    bool fire() {
        if (!on_) return false;
        tick_();
        return true;
    }

private:
    std::function<void()> tick_;
    bool on_ = false;
};

class TestPump : public platform::QtEventPump {
public:
    std::function<void()> hook;  // runs at every turn of a wait
    bool watchdogFired = false;

    void runUntil(const std::function<bool()>& done) override {
        // Safety net only: a wait that never ends would hang the suite. When it
        // fires, the test fails on watchdogFired.
        QTimer watchdog;
        platform::serveDuringWaits(&watchdog);
        watchdog.setSingleShot(true);
        bool expired = false;
        QObject::connect(&watchdog, &QTimer::timeout, [&] { expired = true; });
        watchdog.start(10000);
        platform::QtEventPump::runUntil([&] {
            if (hook) hook();
            if (expired) {
                watchdogFired = true;
                return true;
            }
            return done();
        });
    }
    std::unique_ptr<Timer> makeTimer(int, std::function<void()> onTick) override {
        auto t = std::make_unique<ManualTimer>(std::move(onTick));
        timers.push_back(t.get());
        return t;
    }
    ManualTimer& netTimer() { return *timers.at(0); }
    ManualTimer& messageTimer() { return *timers.at(1); }
    std::vector<ManualTimer*> timers;
};

// Counts what the client received, so a test can release the peer's next piece
// once the previous one has been read.
class CountingTransport : public Transport, private TransportListener {
public:
    void setListener(TransportListener* l) override {
        listener_ = l;
        inner_.setListener(l ? this : nullptr);
    }
    void setIdentityCheck(IdentityCheck* check) override { inner_.setIdentityCheck(check); }
    void connectTo(const std::string& host, std::uint16_t port) override { inner_.connectTo(host, port); }
    State state() const override { return inner_.state(); }
    bool send(std::span<const std::uint8_t> b) override { return inner_.send(b); }
    void close() override { inner_.close(); }
    void receiveAwhile() override { inner_.receiveAwhile(); }
    std::size_t reads = 0;

private:
    void onConnected(int c) override { listener_->onConnected(c); }
    void onReceived(std::span<const std::uint8_t> b) override {
        ++reads;
        listener_->onReceived(b);
    }
    void onClosed(int c) override { listener_->onClosed(c); }
    void onSocketError(int c) override { listener_->onSocketError(c); }
    platform::QtTlsTransport inner_;
    TransportListener* listener_ = nullptr;
};

class LinkTest : public ::testing::Test {
protected:
    LinkTest() {
        platform::ensureCoreApplication();
        dir = std::filesystem::temp_directory_path() /
              ("orv_link_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~LinkTest() override {
        link.reset();
        std::filesystem::remove_all(dir);
    }
    void connectTo(std::uint16_t port) {
        link = std::make_unique<ServerLink>(transport, pump, prompter, log, clock);
        link->session().setServer("127.0.0.1");
        link->session().setPort(port);
        auto& s = link->settings();
        s.timeOut = 20;
        s.programDir = dir.string() + "/";
    }
    // Back to a fresh link for the next case of a table.
    void restart() {
        link.reset();
        transport.close();
        pump.timers.clear();
        log.reset();
        prompter.asked.clear();
    }
    // Fire the network timer until the wait is over; the number of ticks it took.
    int tickUntilDone() {
        int n = 0;
        while (link->waiting() && pump.netTimer().fire()) ++n;
        return n;
    }
    bool logHas(const std::string& text) const {
        for (const auto& l : log.lines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    MessageLog log;
    ScriptedPrompter prompter;
    FakeClock clock{encodeDate(2012, 7, 3) + 0.5};
    CountingTransport transport;
    TestPump pump;
    std::unique_ptr<ServerLink> link;
    std::filesystem::path dir;
    const double day = encodeDate(2012, 7, 3);
};

}  // namespace orv::testing
