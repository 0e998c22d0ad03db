#pragma once
// Where the client decides whether a data server is the one it means. Every
// server proves itself in the TLS handshake with its key; the transport hands
// the certificate here (Transport::setIdentityCheck) before a single frame goes
// out. Trust on first use, as SSH does it: the key of every server the user
// has trusted is kept in "BEKANNTE_SERVER.TXT" in the program directory, and a
// known server presenting another key is refused.
//
// The decision, in this order:
//   - a fingerprint demanded (orventix-cli --fingerabdruck): exactly that key;
//   - a certificate the system's trust store vouches for, naming the address
//     (a municipal CA): accepted, not pinned, so it can be renewed;
//   - a known server: its stored key, nothing else (a warning names both keys);
//   - an unknown server: the desktop asks once ("Dem Server vertrauen ?"), a
//     loopback server is pinned without the question and logged, orventix-cli
//     pins it with a notice on stderr.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "net/transport.h"

namespace orv {

class MessageLog;
class Prompter;

inline constexpr const char* kKnownServersFile = "BEKANNTE_SERVER.TXT";

// "BEKANNTE_SERVER.TXT": one server per line, "address port fingerprint"
// separated by spaces; addresses in lower case. Readable by its owner only.
class KnownServers {
public:
    struct Entry {
        std::string address;
        std::uint16_t port = 0;
        std::string fingerprint;
    };

    // A missing file is an empty list; lines that are no entry are dropped.
    static KnownServers load(const std::string& path);
    // Written whole (mode 0600); false with the reason in *error.
    bool save(const std::string& path, std::string* error = nullptr) const;

    std::optional<std::string> fingerprint(std::string_view address, std::uint16_t port) const;
    // Adds the server or replaces its key.
    void remember(std::string_view address, std::uint16_t port, const std::string& fingerprint);
    // False when the server was not known.
    bool forget(std::string_view address, std::uint16_t port);
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

// What happens with a server whose key nobody has seen yet.
enum class UnknownServerPolicy {
    Ask,               // the desktop: "Dem Server vertrauen ?" (loopback: pinned without asking)
    AcceptWithNotice,  // orventix-cli: pinned, the notice goes to the prompter (stderr)
};

struct IdentitySettings {
    // Where BEKANNTE_SERVER.TXT lives (ending in '/'). Empty: what is trusted
    // is kept in memory only (tools and tests without a program directory).
    std::string programDir;
    UnknownServerPolicy unknownServer = UnknownServerPolicy::Ask;
    // Not empty: only this key ("SHA256:..."), whatever the file or the system says.
    std::string requiredFingerprint;
};

// True for "localhost" and the loopback addresses 127.0.0.0/8 and ::1.
bool isLoopbackAddress(std::string_view address);

class ServerIdentityCheck : public IdentityCheck {
public:
    ServerIdentityCheck(Prompter& prompter, MessageLog& log);
    IdentitySettings& settings() { return settings_; }
    // The decision above. Questions and warnings go through the prompter,
    // what was decided into the log.
    bool accept(const PeerIdentity& peer) override;

private:
    bool refuseChangedKey(const PeerIdentity& peer, const std::string& stored, const std::string& presented);
    bool pin(const PeerIdentity& peer, const std::string& fingerprint);
    KnownServers loadKnown() const;
    bool saveKnown(const KnownServers& known, std::string& error);

    Prompter& prompter_;
    MessageLog& log_;
    IdentitySettings settings_;
    KnownServers inMemory_;  // without a program directory
    // Changed keys already warned about (address, port, presented key): the
    // retries of one connect attempt do not repeat the box.
    std::set<std::tuple<std::string, std::uint16_t, std::string>> warned_;
};

// The warning for a known server that presents another key.
std::string changedKeyWarning(std::string_view address, std::uint16_t port, std::string_view stored,
                              std::string_view presented);

}  // namespace orv
