#pragma once
// Dial-up connections (modem, mobile, PPPoE, VPN …) of the system: the seam
// the server list uses. The client implements it with NetworkManager's nmcli
// (platform/nm_dialup.h); tests with a fake nmcli or a fake of this class.
#include <string>
#include <string_view>
#include <vector>

namespace orv {

struct DialResult {
    bool ok = false;
    std::string error;  // the system's text when not ok
};

class DialUp {
public:
    virtual ~DialUp() = default;
    // False when the system offers no dial-up connections at all.
    virtual bool available() const = 0;
    // The names of the configured dial-up connections.
    virtual std::vector<std::string> entries() = 0;
    // The names of the dial-up connections that are up now.
    virtual std::vector<std::string> active() = 0;
    // Brings `name` up with the credentials the system keeps for it.
    virtual DialResult dial(const std::string& name) = 0;
    virtual DialResult hangUp(const std::string& name) = 0;
};

inline constexpr const char* kDialUpUnavailable = "Wählverbindungen (DFÜ) sind auf diesem System nicht verfügbar.";

// One connection of `nmcli -t -f NAME,TYPE connection show`.
struct NmConnection {
    std::string name;
    std::string type;
};
// Terse output: fields split at unescaped ':', "\:" and "\\" undone.
std::vector<NmConnection> parseNmcliConnections(std::string_view text);
// gsm, cdma, pppoe, bluetooth, vpn, wireguard; never a wired or wireless network.
bool isDialUpType(std::string_view type);

}  // namespace orv
