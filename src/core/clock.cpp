/*
 * Supplies the process-wide time source: SystemClock turns the current system time into a
 * local-time date Double, and clock() returns whichever Clock setClock last installed, falling
 * back to the built-in SystemClock.
 */
#include "core/clock.h"

#include <chrono>
#include <ctime>

#include "core/dates.h"

namespace orv {

double SystemClock::now() const {
    using namespace std::chrono;
    const auto t = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&secs, &local);
    // The part below one second, added as a fraction of a day; for example 500 ms adds 500 /
    // 86400000 ≈ 0.0000058 day.
    const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000;
    return encodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec) +
           static_cast<double>(ms) / 86400000.0;
}

namespace {
SystemClock systemClock;
Clock* current = &systemClock;
}  // namespace

Clock& clock() { return *current; }
void setClock(Clock* c) { current = c ? c : &systemClock; }

}  // namespace orv
