#pragma once
// The server's answer to every request frame. Knows nothing of sockets: the
// network layer feeds it whole frames per connection and sends what it returns,
// so tests and the fuzz target drive it directly.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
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
// Failed logins of one user from one address that are checked at once; after
// them each further attempt waits a delay that doubles with every failure
// (1 s, 2 s, 4 s, ... up to kMaxLoginDelaySeconds). An attempt within the delay
// is refused without the slow password check. Counted per (address, user): a
// guesser on a terminal server delays only the user being guessed.
inline constexpr int kFreeLoginFailures = 5;
inline constexpr double kMaxLoginDelaySeconds = 60;
// Failures are forgotten this long after the last one.
inline constexpr double kLoginFailureMemorySeconds = 15 * 60;

// The slow part of a login, run off the I/O thread: it touches no server
// state, only what beginLogin copied into it.
struct LoginCheck {
    std::string hash;                         // stored hash, or a dummy for an unknown user
    std::string password;                     // decoded, upper-cased
    std::optional<std::string> newPassword;   // valid new password to hash
    bool known = false;                       // the user exists
    // Results.
    bool good = false;
    std::string newHash;
    void run();
};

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

    // "PP" in two steps, so that the password check can run on another thread:
    // beginLogin either answers at once or returns the check to run; the answer
    // then comes from finishLogin on the I/O thread. handle() does both in turn.
    std::variant<HandleResult, LoginCheck> beginLogin(Session& session, const Frame& request);
    HandleResult finishLogin(Session& session, const Frame& request, const LoginCheck& check);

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
    // Recent failed logins per (address, user).
    struct LoginFailures {
        int count = 0;
        double last = 0;          // seconds
        double blockedUntil = 0;  // seconds
    };
    std::map<std::pair<std::string, std::string>, LoginFailures> failedLogins_;
    double nowSeconds() const;
    void forgetOldFailures(double now);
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
