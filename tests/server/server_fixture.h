#pragma once
// Helpers shared by the server's test files.
#include <cmath>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/dates.h"
#include "net/dayrecord.h"
#include "net/frame.h"
#include "support/wire_client.h"

namespace orv::testing {

inline double todayDate() { return std::floor(clock().now()); }
inline std::string todayText() { return formatDate(todayDate()); }

// A day record for the date with the given values at indices 1, 2, ...
inline std::vector<std::uint8_t> dayBytes(int y, int m, int d, std::vector<double> values = {}) {
    DayRecord r;
    r.setDate(y, m, d);
    for (std::size_t i = 0; i < values.size(); ++i) r[static_cast<int>(i) + 1] = values[i];
    return r.encode();
}

// A refusal's text arrived whole: it fits the 40 characters of the name field.
inline bool wholeSentence(const std::string& name) {
    return !name.empty() && (name.back() == '!' || name.back() == '.');
}

inline std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// A running server notices a plant added or removed by an admin command
// within its poll interval: wait for the answer "DI" gives.
inline bool waitForPlant(WireClient& c, const std::string& plant, const std::string& status) {
    for (int i = 0; i < 200; ++i) {
        if (c.request("DI", plant, todayText()).header.status == status) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

// The next frame the server pushed of the given kind (skipping replies that were not asked for).
inline Frame nextPush(WireClient& c, const std::string& kind) {
    for (auto it = c.pushed.begin(); it != c.pushed.end(); ++it) {
        if (it->header.name == kind) {
            Frame f = std::move(*it);
            c.pushed.erase(it);
            return f;
        }
    }
    while (true) {
        auto f = c.readFrame();
        if (!f) throw std::runtime_error("connection closed while waiting for " + kind);
        if (f->header.command == "XX" && f->header.name == kind) return *f;
    }
}

}  // namespace orv::testing
