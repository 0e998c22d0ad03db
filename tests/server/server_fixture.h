#pragma once
// Helpers shared by the server's test files.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/dates.h"
#include "net/dayrecord.h"
#include "net/frame.h"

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

}  // namespace orv::testing
