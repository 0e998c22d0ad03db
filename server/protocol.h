#pragma once
// The server's answer to every request frame. Knows nothing of sockets: the
// network layer feeds it whole frames per connection and sends what it returns,
// so tests and the fuzz target drive it directly.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/assembler.h"
#include "net/frame.h"
#include "store.h"

namespace orv {
class Clock;
}

namespace orv::server {

// Per-connection state.
struct Session {
    bool loggedIn = false;
    std::string user;
    int level = 4;
    int failedLogins = 0;
    // The client's address (without port): failed logins are limited per address.
    std::string address;
};

struct HandleResult {
    std::vector<std::uint8_t> reply;  // one whole frame
    bool rangeChanged = false;        // some plant's journal grew: push "DATE"
    bool closeConnection = false;     // too many failed logins
};

// Failed logins after which a connection is dropped.
inline constexpr int kMaxFailedLogins = 10;
// Failed logins from one address within a minute after which further logins
// from that address are refused without checking the password until the minute
// has passed: each check costs the one server thread a deliberately slow hash.
// Per address, so that a guesser does not lock out everybody else.
inline constexpr std::size_t kMaxFailedLoginsPerMinute = 20;

// What one plant (or the server scope) may hold in files ("WX", "WB").
struct StorageLimits {
    std::int64_t filesPerPlant = 5000;
    std::int64_t bytesPerPlant = 256ll * 1024 * 1024;
};

class Protocol {
public:
    Protocol(Store& store, const Clock& clock);

    void setStorageLimits(const StorageLimits& limits) { limits_ = limits; }

    HandleResult handle(Session& session, const Frame& request);

    // Extends every plant's journal up to today with days without values.
    // True when a range grew.
    bool extendRanges();

    // A frame the server sends on its own ("XX"): kind "DATE", "USER", "MELDUNG".
    std::vector<std::uint8_t> pushFrame(std::string_view kind, std::string_view textUtf8) const;

    // The whole-day serial of today.
    std::int64_t today() const;
    // Forget cached plants and days (another process changed the database; the
    // server polls for that, so admin changes show within a poll interval).
    void invalidate() {
        plants_.clear();
        days_.clear();
    }

    // The day up to which the journals were last extended.
    std::int64_t extendedDay() const { return extendedFor_; }

private:
    struct Request;
    std::optional<PlantInfo> plantInfo(const std::string& id);
    // Whether from..to lies in the plant's journal, re-reading a stale range once.
    bool inRange(Request& r, std::int64_t from, std::int64_t to);
    HandleResult dispatch(Session& s, Request& r);

    HandleResult storeFile(Request& r);

    Store& store_;
    const Clock& clock_;
    StorageLimits limits_;
    std::int64_t extendedFor_ = 0;
    // Times of recent failed logins per client address, oldest first.
    std::map<std::string, std::deque<double>, std::less<>> failedLogins_;
    bool grew_ = false;  // set while handling one request
    // Plants by id, read once: a day read then costs one query, not two.
    std::map<std::string, PlantInfo, std::less<>> plants_;
    // Recently read or written day records: the journal reads the same few days
    // again and again ("DR" and "HR"). Writes go to the database first.
    std::map<std::pair<std::string, std::int64_t>, Bytes> days_;
    std::optional<Bytes> cachedDay(const std::string& plant, std::int64_t day);
};

// A day record of missing values carrying its date (the bytes sent for a day
// without a stored record).
std::vector<std::uint8_t> emptyDay(std::int64_t day);

}  // namespace orv::server
