/*
 * Holds the current server, plant, login and data range in one object. switchServer announces the
 * new server through serverSwitched and then logs out; the plain setters change a value without an
 * event.
 */
#include "net/session.h"

#include <charconv>

#include "core/dates.h"
#include "core/files.h"

namespace orv {

Session::Session() = default;

void Session::switchServer(std::string address, std::uint16_t port) {
    server_ = std::move(address);
    port_ = port;
    // Listeners run before the logout below, so while they run the session still reports the old
    // login.
    serverSwitched.notify(server_, port_);
    setLoggedOut();
}

std::string Session::serverFilePart() const { return orv::serverFilePart(server_); }

int Session::plantNumber() const {
    constexpr std::string_view prefix = "@_ANL";
    // Example: "@_ANL12" gives 12. "@_ANL" alone is too short and gives 0, and "@_ANL0" fails n >
    // 0 and gives 0 too.
    if (plant_.size() <= prefix.size() || plant_.compare(0, prefix.size(), prefix) != 0) return 0;
    int n = 0;
    const char* first = plant_.data() + prefix.size();
    const char* last = plant_.data() + plant_.size();
    auto [end, ec] = std::from_chars(first, last, n);
    // Digits followed by anything else, such as "@_ANL3x", give 0 because end must reach the end
    // of the id.
    return ec == std::errc() && end == last && n > 0 ? n : 0;
}

void Session::setLogin(std::string user, int level) {
    userName_ = std::move(user);
    userLevel_ = level;
    loggedIn_ = true;
}

void Session::setLoggedOut(int level) {
    loggedIn_ = false;
    userLevel_ = level;
}

void Session::setUserName(std::string user) { userName_ = std::move(user); }

void Session::setDataRange(const DataRange& range) {
    DataRange r = range;
    r.firstDate = dateOnly(r.firstDate);
    r.lastDate = dateOnly(r.lastDate);
    // Marking the range as known is what makes hasDataRange true.
    r.known = true;
    range_ = r;
}

void Session::setDataRange(double firstDate, double lastDate) {
    DataRange r;
    r.firstDate = dateOnly(firstDate);
    r.lastDate = dateOnly(lastDate);
    // Both ends are counted: with dates 45000 and 45009 after dateOnly the count is 10.
    r.recordCount = static_cast<std::int32_t>(r.lastDate - r.firstDate + 1);
    setDataRange(r);
}

void Session::clearDataRange() { range_ = DataRange{}; }

std::string plantId(int number) { return "@_ANL" + std::to_string(number); }

}  // namespace orv
