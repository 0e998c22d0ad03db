#include "net/session.h"

#include <charconv>

#include "core/dates.h"
#include "core/files.h"

namespace orv {

Session::Session() = default;

void Session::switchServer(std::string address, std::uint16_t port) {
    server_ = std::move(address);
    port_ = port;
    serverSwitched.notify(server_, port_);
    setLoggedOut();
}

std::string Session::serverFilePart() const { return orv::serverFilePart(server_); }

int Session::plantNumber() const {
    constexpr std::string_view prefix = "@_ANL";
    if (plant_.size() <= prefix.size() || plant_.compare(0, prefix.size(), prefix) != 0) return 0;
    int n = 0;
    const char* first = plant_.data() + prefix.size();
    const char* last = plant_.data() + plant_.size();
    auto [end, ec] = std::from_chars(first, last, n);
    return ec == std::errc() && end == last && n > 0 ? n : 0;
}

void Session::setPlant(std::string plant) {
    if (plant == plant_) return;
    plant_ = std::move(plant);
    plantSwitched.notify(plant_);
}

void Session::setLogin(std::string user, int level) {
    if (loggedIn_ && user == userName_ && level == userLevel_) return;
    userName_ = std::move(user);
    userLevel_ = level;
    loggedIn_ = true;
    loginChanged.notify();
}

void Session::setLoggedOut(int level) {
    if (!loggedIn_ && userLevel_ == level) return;
    loggedIn_ = false;
    userLevel_ = level;
    loginChanged.notify();
}

void Session::setUserName(std::string user) {
    if (user == userName_) return;
    userName_ = std::move(user);
    loginChanged.notify();
}

void Session::setDataRange(double firstDate, double lastDate) {
    firstDate = dateOnly(firstDate);
    lastDate = dateOnly(lastDate);
    if (haveRange_ && firstDate == firstDate_ && lastDate == lastDate_) return;
    firstDate_ = firstDate;
    lastDate_ = lastDate;
    haveRange_ = true;
    dataRangeChanged.notify();
}

void Session::clearDataRange() {
    if (!haveRange_) return;
    haveRange_ = false;
    dataRangeChanged.notify();
}

std::string plantId(int number) { return "@_ANL" + std::to_string(number); }

}  // namespace orv
