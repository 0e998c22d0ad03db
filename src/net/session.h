#pragma once
// The one truth of the client's session: which server (address, port), which
// plant, which journal date, who is logged in and at which level, and the data
// range that holds back requests outside it. Everything that needs these reads
// them here (the link, the model's environment, the CLI) instead of copying
// them, so nothing names the previous server or plant after a switch.
//
// Windows listen to the changes through the signals below (several listeners
// each, scoped connections); questions to the user stay with the Prompter.
// What every use reads afresh (the login, the data range) is not announced.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/signal.h"
#include "net/dayrecord.h"

namespace orv {

inline constexpr std::string_view kServerScope = "@_ANL0";

class Session {
public:
    Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // ---- server ------------------------------------------------------------
    const std::string& server() const { return server_; }
    std::uint16_t port() const { return port_; }
    // Configuration before connecting (start-up, tests): no event.
    void setServer(std::string address) { server_ = std::move(address); }
    void setPort(std::uint16_t port) { port_ = port; }
    // A server switch: serverSwitched, and the login is forgotten.
    void switchServer(std::string address, std::uint16_t port);
    // The server part of month file names: the address with "." replaced by "_".
    std::string serverFilePart() const;

    // ---- plant and journal date ---------------------------------------------
    // "@_ANL" + n, or "@_ANL0" for the server scope.
    const std::string& plant() const { return plant_; }
    // 1..n for a plant, 0 for the server scope or an id of another form.
    int plantNumber() const;
    // No event: the plant's data is not loaded yet. PlantModel::Anlage_wechseln
    // announces plantSwitched once the switch is done.
    void setPlant(std::string plant) { plant_ = std::move(plant); }
    double journalDate() const { return journalDate_; }
    void setJournalDate(double date) { journalDate_ = date; }

    // ---- login ----------------------------------------------------------------
    // "Gast" until a login succeeds.
    const std::string& userName() const { return userName_; }
    bool loggedIn() const { return loggedIn_; }
    // 1 = most rights ... 4 = fewest (nobody logged in), 5 after a refused login.
    int userLevel() const { return userLevel_; }
    void setLogin(std::string user, int level);
    void setLoggedOut(int level = 4);
    // The name shown for the logged-in user (as typed; the wire name is upper case).
    void setUserName(std::string user);

    // ---- data range -----------------------------------------------------------
    // The data range of the current plant; without one no request is held back.
    bool hasDataRange() const { return range_.known; }
    double firstDate() const { return range_.firstDate; }
    double lastDate() const { return range_.lastDate; }
    // The range as the server's "DI" reply gave it (record count included);
    // known is false while there is none.
    const DataRange& dataRange() const { return range_; }
    void setDataRange(const DataRange& range);
    // Dates only (the record count is their span of days).
    void setDataRange(double firstDate, double lastDate);
    void clearDataRange();

    // ---- change notifications -------------------------------------------------
    Signal<const std::string&, std::uint16_t> serverSwitched;  // address, port
    // A plant switch is done (catalogue and range loaded, or the load failed):
    // the one event every window showing plant data follows.
    Signal<const std::string&> plantSwitched;                  // the new plant id
    Signal<> dataRangeOutdated;     // the server says the range changed: read it again
    Signal<bool> shownDayChanged;   // true: read again because the server has new data

private:
    std::string server_ = "localhost";
    std::uint16_t port_ = 28160;
    std::string plant_ = std::string(kServerScope);
    double journalDate_ = 0;
    std::string userName_ = "Gast";
    bool loggedIn_ = false;
    int userLevel_ = 4;
    DataRange range_;
};

// "@_ANL" + n: the id of plant n.
std::string plantId(int number);

}  // namespace orv
