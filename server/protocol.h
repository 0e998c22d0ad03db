#pragma once
// The server's answer to every request frame. Knows nothing of sockets: the
// network layer feeds it whole frames per connection and sends what it returns,
// so tests and the fuzz target drive it directly.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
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
    // The plants the client asked for since it connected: they get "AKTU".
    std::set<std::string> plants;
};

struct HandleResult {
    std::vector<std::uint8_t> reply;  // one whole frame
    bool rangeChanged = false;        // some plant's journal grew: push "DATE"
    bool closeConnection = false;     // too many failed logins
};

// The longest a "DE" / "DK" waits for its import before it is answered (well
// under the client's reply time-out).
inline constexpr std::chrono::seconds kOnlineFetchWait{10};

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

// Recent failed logins per (address, user) of one server process, shared by
// every Protocol of it (the storage threads each have their own).
class LoginLimiter {
public:
    // True when the user may not try from the address yet (`now` in seconds).
    bool blocked(const std::string& address, const std::string& user, double now);
    void failed(const std::string& address, const std::string& user, double now);
    void succeeded(const std::string& address, const std::string& user);

private:
    struct Failures {
        int count = 0;
        double last = 0;          // seconds
        double blockedUntil = 0;  // seconds
    };
    void forgetOld(double now);
    std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, Failures> failures_;
};

// What one plant (or the server scope) may hold in files ("WX", "WB").
struct StorageLimits {
    std::int64_t filesPerPlant = 5000;
    std::int64_t bytesPerPlant = 256ll * 1024 * 1024;
};

class Protocol {
public:
    // Protocols of one process share `limiter`; without, the protocol has its own.
    Protocol(Store& store, const Clock& clock, std::shared_ptr<LoginLimiter> limiter = nullptr);

    void setStorageLimits(const StorageLimits& limits) { limits_ = limits; }

    // "DE" / "DK": imports the source (plant, kind) again from the day on and
    // returns when done or after at most kOnlineFetchWait (the import goes on).
    using OnlineFetch = std::function<void(const std::string& plant, const std::string& kind, std::int64_t fromDay)>;
    void setOnlineFetch(OnlineFetch fetch) { onlineFetch_ = std::move(fetch); }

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

    // The day up to which the journals were last extended.
    std::int64_t extendedDay() const { return extendedFor_; }

private:
    struct Request;
    struct Command;
    using Handler = HandleResult (Protocol::*)(Session&, Request&);
    // The command's row of the command table, nullptr for an unknown command.
    static const Command* commandOf(std::string_view name);
    HandleResult dispatch(Session& s, Request& r);

    // One handler per command group; the command table in protocol.cpp names
    // the handler of every command.
    // Users and rights (protocol_login.cpp): "PP", and the check before every write.
    HandleResult login(Session& s, Request& r);
    std::optional<HandleResult> mayWrite(Session& s, const Request& r, int rightsEntry);
    // Plant range (protocol_range.cpp): "DI".
    HandleResult dataInfo(Session& s, Request& r);
    // Days (protocol_days.cpp): "DR", "HR", "DW", "DZ", "RX", "DE", "DK".
    HandleResult readDay(Session& s, Request& r);
    HandleResult writeDay(Session& s, Request& r);
    HandleResult readMonth(Session& s, Request& r);
    HandleResult refetchOnlineData(Session& s, Request& r);
    // Change history (protocol_history.cpp): "VH".
    HandleResult readHistory(Session& s, Request& r);
    // Files (protocol_files.cpp): "CA", "CN", "CG", "CJ", "C1", "C2", "CX", "RB", "WX", "WB".
    HandleResult readFixedFile(Session& s, Request& r);
    HandleResult readNamedFile(Session& s, Request& r);
    HandleResult readRemarks(Session& s, Request& r);
    HandleResult writeFile(Session& s, Request& r);
    HandleResult fileReply(const Request& r, std::string_view name, std::string echo);
    HandleResult storeFile(Request& r);
    // Results (protocol_results.cpp): "RM", "RJ", "WM", "WJ".
    HandleResult readResult(Session& s, Request& r);
    HandleResult writeResult(Session& s, Request& r);

    Store& store_;
    const Clock& clock_;
    StorageLimits limits_;
    std::int64_t extendedFor_ = 0;
    std::shared_ptr<LoginLimiter> limiter_;
    OnlineFetch onlineFetch_;
    double nowSeconds() const;
    bool grew_ = false;  // set while handling one request
    // Nothing of the database is kept between requests: the plant and its days
    // are read for each one (SQLite's page cache serves repeated reads), so an
    // administrator's change or another server process's write is seen by the
    // very next request.
};

// A day record of missing values carrying its date (the bytes sent for a day
// without a stored record).
std::vector<std::uint8_t> emptyDay(std::int64_t day);

}  // namespace orv::server
