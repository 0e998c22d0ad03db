/*
 * Puts load on a test server from peers beside the client under test. unreadingPeers encodes one
 * burst of "RX" frames for recent months, sends it on each new connection and returns the
 * connections without reading any replies. Flood's constructor starts five threads, one pipelining
 * "DR" reads and four logging in with wrong passwords, all looping until stop_ is set. stop(),
 * which the destructor also calls, sets the flag and joins them; the atomic counters can be read
 * while they run.
 */
#include "support/server_load.h"

#include <cmath>

#include "core/clock.h"
#include "core/dates.h"

namespace orv::testing {

std::vector<std::unique_ptr<WireClient>> unreadingPeers(const std::string& host, std::uint16_t port,
                                                        const std::string& plant, int peers, int requests) {
    const CivilDate t = decodeDate(std::floor(clock().now()));
    std::vector<std::uint8_t> burst;
    for (int i = 0; i < requests; ++i) {
        // back cycles through 1..24, and the frame asks for the first day of the month that lies
        // back months before today. With the current month 3: back 3 gives m = (3+11-3)%12+1 = 12
        // and y = year − 1; back 14 gives m = 1 and y = year − 1.
        const int back = i % 24 + 1;
        const int m = (t.month + 11 - back % 12) % 12 + 1;
        const int y = t.year - (back + 12 - t.month) / 12;
        const auto f = encodeFrame(requestHeader("RX", plant, formatDate(encodeDate(y, m, 1)), {}, {}), {});
        burst.insert(burst.end(), f.begin(), f.end());
    }
    std::vector<std::unique_ptr<WireClient>> out;
    for (int i = 0; i < peers; ++i) {
        out.push_back(std::make_unique<WireClient>(host, port, i % 2 ? "127.0.0.2" : "127.0.0.3"));
        out.back()->sendRaw(burst);
    }
    return out;
}

Flood::Flood(std::string host, std::uint16_t port, std::string plant)
    : host_(std::move(host)), plant_(std::move(plant)), port_(port) {
    // A peer the server drops ends its thread quietly; the caller sees its count stop.
    threads_.emplace_back([this] {
        try {
            pipeline();
        } catch (...) {
        }
    });
    // g goes into every login name, so the four guessers never reuse each other's names.
    for (int g = 0; g < 4; ++g)
        threads_.emplace_back([this, g] {
            try {
                guess(g);
            } catch (...) {
            }
        });
}

void Flood::pipeline() {
    WireClient c(host_, port_);
    // One "DR" frame for the whole-day part of clock().now(), encoded once and repeated 64 times
    // into a single write.
    const auto one = encodeFrame(requestHeader("DR", plant_, formatDate(std::floor(clock().now())), {}, {}), {});
    std::vector<std::uint8_t> batch;
    for (int i = 0; i < 64; ++i) batch.insert(batch.end(), one.begin(), one.end());
    // stop_ is checked only between batches, so stop() waits until the current batch's 64 reads
    // return or throw.
    while (!stop_) {
        c.sendRaw(batch);
        for (int i = 0; i < 64; ++i)
            if (c.readFrame()) ++pipelined_;
    }
}

void Flood::guess(int g) {
    // Each pass opens a fresh connection for up to five attempts. The name index i*5+k is unique
    // per guesser; g=1, i=2, k=3 gives "RATER1X13".
    for (int i = 0; !stop_; ++i) {
        WireClient c(host_, port_);
        // A new name each time: no delay spares the server a hash.
        for (int k = 0; k < 5 && !stop_; ++k)
            if (c.login("RATER" + std::to_string(g) + "X" + std::to_string(i * 5 + k), "FALSCH").header.status != "OK")
                ++refused_;
    }
}

Flood::~Flood() { stop(); }

// The joinable check makes a second call, such as the destructor after an explicit stop(), do
// nothing.
void Flood::stop() {
    stop_ = true;
    for (auto& t : threads_)
        if (t.joinable()) t.join();
}

}  // namespace orv::testing
