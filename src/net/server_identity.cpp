/*
 * Decides whether a server's TLS certificate is accepted, and keeps the trusted keys as lines of
 * address, port and fingerprint. KnownServers is the in-memory list: load reads and filters the
 * file, remember and forget edit it, and save writes it back. ServerIdentityCheck::accept runs the
 * checks in a fixed order: required fingerprint, system trust, stored key, then the unknown-server
 * policy. Each path that stores a key goes through pin, which reloads the list, adds the key and
 * saves it. Without a program directory the list lives in inMemory_ instead of the file, and
 * warned_ remembers which changed-key boxes were already shown.
 */
#include "net/server_identity.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include "core/files.h"
#include "core/log.h"
#include "core/prompter.h"
#include "net/fingerprint.h"

namespace orv {

namespace {

// ASCII-only lower case: only 'A'..'Z' move by 32, so "LocalHost" becomes "localhost" while bytes
// of UTF-8 sequences pass unchanged. Stored addresses and lookups both go through it, which makes
// address matching case-insensitive.
std::string lowered(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

std::string serverText(std::string_view address, std::uint16_t port) {
    return std::string(address) + " (Port " + std::to_string(port) + ")";
}

}  // namespace

// A missing or unreadable file leaves the stream failed, so getline ends at once and the list is
// empty.
KnownServers KnownServers::load(const std::string& path) {
    KnownServers list;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string address, port, fingerprint, more;
        // A line counts only with exactly three whitespace-separated fields: "host 28160" is too
        // short and "host 28160 key extra" has too many, so both are skipped.
        if (!(fields >> address >> port >> fingerprint) || (fields >> more)) continue;
        unsigned value = 0;
        // The whole port field must be the number, in 1..65535: "28160x" stops before the end and
        // is dropped, and so is "0".
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535) continue;
        if (!isFingerprint(fingerprint)) continue;
        // Going through remember lowers the address and merges duplicates, so a later line for the
        // same address and port replaces the key of an earlier one.
        list.remember(address, static_cast<std::uint16_t>(value), fingerprint);
    }
    return list;
}

bool KnownServers::save(const std::string& path, std::string* error) const {
    std::string text;
    // Entries are written in list order, one "address port fingerprint" line each, the form load
    // reads back.
    for (const Entry& e : entries_) text += e.address + " " + std::to_string(e.port) + " " + e.fingerprint + "\n";
    // The file holds the trusted keys, so it is written with mode 0600; the result and the error
    // text of writeFileAtomic are passed on unchanged.
    return writeFileAtomic(path, text, error, FileWriteOptions{.mode = 0600});
}

// A linear search on the lowered address and the exact port. No other normalisation is done, so
// "[::1]" and "::1" are different servers here.
std::optional<std::string> KnownServers::fingerprint(std::string_view address, std::uint16_t port) const {
    const std::string a = lowered(address);
    for (const Entry& e : entries_)
        if (e.address == a && e.port == port) return e.fingerprint;
    return std::nullopt;
}

void KnownServers::remember(std::string_view address, std::uint16_t port, const std::string& fingerprint) {
    const std::string a = lowered(address);
    for (Entry& e : entries_) {
        if (e.address == a && e.port == port) {
            e.fingerprint = fingerprint;
            return;
        }
    }
    entries_.push_back({a, port, fingerprint});
}

// remove_if moves all matches to the end; any match at all makes found true, and erase drops them.
bool KnownServers::forget(std::string_view address, std::uint16_t port) {
    const std::string a = lowered(address);
    const auto gone = std::remove_if(entries_.begin(), entries_.end(),
                                     [&](const Entry& e) { return e.address == a && e.port == port; });
    const bool found = gone != entries_.end();
    entries_.erase(gone, entries_.end());
    return found;
}

bool isLoopbackAddress(std::string_view address) {
    const std::string a = lowered(address);
    if (a == "localhost") return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, a.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    std::string bare = a;
    // Brackets around an IPv6 address are stripped, so "[::1]" is read as "::1". The size check
    // keeps "[]" from becoming an empty string.
    if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
    return ::inet_pton(AF_INET6, bare.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::string changedKeyWarning(std::string_view address, std::uint16_t port, std::string_view stored,
                              std::string_view presented) {
    // Lines end in "\r\n" like the other prompter texts; the same text goes to the log and, once
    // per key, to the message box.
    return "ACHTUNG : Der Server " + serverText(address, port) +
           " weist sich mit einem anderen Schlüssel aus als bisher !\r\n"
           "Bekannter Fingerabdruck : " + std::string(stored) + "\r\n"
           "Jetzt vorgelegt : " + std::string(presented) + "\r\n"
           "Die Verbindung wurde getrennt, bevor Daten gesendet wurden. Es könnte sich jemand als dieser "
           "Server ausgeben.\r\n"
           "Hat der Betreiber den Schlüssel des Servers erneuert (orventix-server zertifikat --neu), dann "
           "vergleichen Sie den neuen Fingerabdruck mit dem, den er Ihnen nennt, und vergessen Sie den alten "
           "Schlüssel unter \"Server wechseln\" mit \"Schlüssel vergessen\" (oder löschen Sie die Zeile des "
           "Servers in " + kKnownServersFile + ").";
}

ServerIdentityCheck::ServerIdentityCheck(Prompter& prompter, MessageLog& log) : prompter_(prompter), log_(log) {}

KnownServers ServerIdentityCheck::loadKnown() const {
    // The file is read afresh on each call, so a key forgotten in the server-list dialog takes
    // effect at the next connection. programDir is joined without a separator and must end in '/'.
    return settings_.programDir.empty() ? inMemory_ : KnownServers::load(settings_.programDir + kKnownServersFile);
}

// Without a program directory the whole in-memory list is replaced and saving cannot fail.
bool ServerIdentityCheck::saveKnown(const KnownServers& known, std::string& error) {
    if (settings_.programDir.empty()) {
        inMemory_ = known;
        return true;
    }
    return known.save(settings_.programDir + kKnownServersFile, &error);
}

bool ServerIdentityCheck::accept(const PeerIdentity& peer) {
    const std::string who = serverText(peer.host, peer.port);
    // Any certificate that certificateFingerprint cannot turn into a fingerprint is refused before
    // anything else is looked at.
    const std::optional<std::string> presented = certificateFingerprint(peer.certificateDer);
    if (!presented) {
        log_.error("Server " + who + " : kein gültiges Zertifikat, Verbindung abgelehnt.");
        return false;
    }
    if (!settings_.requiredFingerprint.empty()) {
        // Plain string comparison: the required value must match the computed fingerprint
        // character for character.
        if (*presented != settings_.requiredFingerprint) {
            const std::string text = "Der Server " + who + " weist sich mit einem anderen Schlüssel aus als verlangt !\r\n"
                                     "Verlangt : " + settings_.requiredFingerprint + "\r\n"
                                     "Vorgelegt : " + *presented + "\r\n"
                                     "Die Verbindung wurde getrennt, bevor Daten gesendet wurden.";
            log_.error(text);
            prompter_.message(text, MessageKind::Error);
            return false;
        }
        // A match is also pinned, so the file learns the key for later connections made without
        // the requirement.
        return pin(peer, *presented);
    }
    // A system-trusted certificate is accepted without being pinned, so a renewed certificate from
    // the same authority passes without a changed-key warning.
    if (peer.systemTrusted) {
        log_.timestamped("Server " + who + " : Zertifikat vom System bestätigt (" + *presented + ").");
        return true;
    }
    const KnownServers known = loadKnown();
    if (const std::optional<std::string> stored = known.fingerprint(peer.host, peer.port)) {
        // A known key that matches is accepted silently, with no log line and no write.
        if (*stored == *presented) return true;
        return refuseChangedKey(peer, *stored, *presented);
    }
    // This policy is checked before the loopback case, so under AcceptWithNotice a loopback server
    // also gets the notice.
    if (settings_.unknownServer == UnknownServerPolicy::AcceptWithNotice) {
        prompter_.message("Neuer Server " + who + ", Fingerabdruck " + *presented + " : vertraut und in " +
                              kKnownServersFile + " gespeichert.",
                          MessageKind::Information);
        return pin(peer, *presented);
    }
    if (isLoopbackAddress(peer.host)) {
        log_.timestamped("Lokaler Server " + who + " : Fingerabdruck " + *presented + " ohne Rückfrage gespeichert.");
        return pin(peer, *presented);
    }
    const std::string question = "Der Server ist noch nicht bekannt.\r\n"
                                 "Adresse : " + peer.host + "\r\n"
                                 "Port : " + std::to_string(peer.port) + "\r\n"
                                 "Fingerabdruck : " + *presented + "\r\n\r\n"
                                 "Vergleichen Sie den Fingerabdruck mit dem, den der Betreiber des Servers nennt "
                                 "(orventix-server zertifikat).\r\n\r\n"
                                 "Dem Server vertrauen ?";
    // Only an explicit yes pins the key; a no refuses this connection and stores nothing, so the
    // next connection asks again.
    if (!prompter_.askYesNo(question, MessageKind::Warning)) {
        log_.error("Server " + who + " nicht vertraut (" + *presented + "), Verbindung abgelehnt.");
        return false;
    }
    return pin(peer, *presented);
}

bool ServerIdentityCheck::refuseChangedKey(const PeerIdentity& peer, const std::string& stored,
                                           const std::string& presented) {
    // Every refusal is logged.
    const std::string text = changedKeyWarning(peer.host, peer.port, stored, presented);
    log_.error(text);
    // The box appears once per lowered host, port and presented key for the lifetime of this
    // check. A third, different key presented later warns again.
    if (warned_.insert({lowered(peer.host), peer.port, presented}).second)
        prompter_.message(text, MessageKind::Error);
    return false;
}

bool ServerIdentityCheck::pin(const PeerIdentity& peer, const std::string& fingerprint) {
    KnownServers known = loadKnown();
    // An unchanged key causes no write and no log line; nullopt never equals a string, so an
    // unknown server always falls through to be stored.
    if (known.fingerprint(peer.host, peer.port) == fingerprint) return true;
    known.remember(peer.host, peer.port, fingerprint);
    std::string error;
    if (!saveKnown(known, error)) {
        // Trusted for this connection; the next one asks again.
        log_.error("Fehler beim Schreiben von " + settings_.programDir + kKnownServersFile + " : " + error);
        return true;
    }
    log_.timestamped("Server " + serverText(peer.host, peer.port) + " : Fingerabdruck " + fingerprint +
                     " in " + kKnownServersFile + " gespeichert.");
    return true;
}

}  // namespace orv
