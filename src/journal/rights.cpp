/*
 * Reads and writes the fixed-size rights records, fills the rights table from the server's rights
 * file and encodes login passwords. Rechte_senden fetches the file with "CX" and hands the reply's
 * bytes to loadRightsFile. loadRightsFile decodes each 32-byte record with decodeRightsRecord and
 * falls back to administrator-only levels when the file is not valid.
 */
#include "journal/rights.h"

#include <algorithm>
#include <string>

#include "core/bytes.h"
#include "core/files.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/text.h"
#include "net/frame.h"
#include "net/server_access.h"
#include "net/session.h"

namespace orv {
namespace {

// Index 0 holds entry 1. These names fill the default table, and the first one identifies a rights
// file.
constexpr std::array<std::string_view, 10> kDefaultNames = {
    "Monatsprotokoll speichern", "Jahresbericht speichern",  "Grenzwerte ändern",
    "Monatsprotokoll einstellen", "Parameter-Indizes einstellen", "Messwerte eingeben",
    "Schnelleingabe",            "AQS-Werte eingeben",       "Mit externen Servern verbinden",
    "Online-Daten abrufen",
};

// Only the first 30 characters are shifted, each by its 1-based position less 18.
constexpr int kShiftPositions = 30;
constexpr int kShiftOffset = 18;

}  // namespace

std::string_view defaultRightName(int entry) {
    // Entries outside 1..10, including 11..20, get an empty name.
    if (entry < 1 || entry > static_cast<int>(kDefaultNames.size())) return {};
    return kDefaultNames[static_cast<std::size_t>(entry - 1)];
}

RightsRecord decodeRightsRecord(std::span<const std::uint8_t, kRightsRecordSize> bytes) {
    RightsRecord r;
    r.name = decodeShortString(bytes.data(), kRightsNameChars);
    // The level is the record's last byte, index 31; the name comes from the bytes before it.
    r.level = bytes[kRightsRecordSize - 1];
    return r;
}

void encodeRightsRecord(const RightsRecord& r, std::vector<std::uint8_t>& out) {
    static_assert(kRightsRecordSize == 1 + kRightsNameChars + 1);
    ByteWriter w(kRightsRecordSize);
    writeShortString(w, r.name, kRightsNameChars);
    w.u8(r.level);
    out.insert(out.end(), w.data().begin(), w.data().end());
}

void RightsTable::allLevelsOne() {
    for (auto& e : entries_) e.level = 1;
}

RightsTable RightsTable::defaults() {
    RightsTable t;
    // Entries 11..20 get empty names. Every level is 1, so only the administrator passes any
    // check.
    for (int n = 1; n <= kRightsEntries; ++n) t.entry(n) = {std::string(defaultRightName(n)), 1};
    return t;
}

bool loadRightsFile(RightsTable& table, std::span<const std::uint8_t> bytes, MessageLog& log) {
    // Only whole records count, and at most 20 of them. For example, 70 bytes give two records and
    // the six bytes left over are ignored.
    const std::size_t records = std::min<std::size_t>(bytes.size() / kRightsRecordSize, kRightsEntries);
    // An empty file defines nothing; treat it like a damaged one rather than
    // leaving every function closed (or open) by accident.
    bool valid = records > 0;
    for (std::size_t i = 0; i < records && valid; ++i) {
        const int n = static_cast<int>(i) + 1;
        table.entry(n) = decodeRightsRecord(bytes.subspan(i * kRightsRecordSize).first<kRightsRecordSize>());
        // Entry 1 is written on the first pass, so a wrong name stops the load at once. Entry 1
        // then keeps the file's name, and only the levels are reset below.
        if (table.entry(1).name != defaultRightName(1)) {
            valid = false;
            break;
        }
        const RightsRecord& e = table.entry(n);
        // For instance "3 : Grenzwerte ändern = 2"; entries without a name are not logged.
        if (!e.name.empty()) log.timestamped(std::to_string(n) + " : " + e.name + " = " + std::to_string(e.level));
    }
    if (!valid) table.allLevelsOne();
    return valid;
}

int Rechte_senden(ServerAccess& server, const Session& session, const std::string& programDir, RightsTable& table,
                  Prompter& prompter, MessageLog& log) {
    return guarded(log, "Rechte_senden", -1, [&] {
        log.timestamped("TCP-Headergröße : " + std::to_string(kFrameHeaderSize));
        const std::string path = joinPath(programDir, kRightsFile);
        // Removing the local copy before the request keeps a file the server no longer has from
        // surviving.
        removeFile(path);
        ServerRequest req;
        req.command = "CX";
        req.plant = std::string(kServerScope);
        req.date = session.journalDate();
        req.name = std::string(kRightsFile);
        const ServerReply reply = server.send(req);
        // A transfer failure is only logged and leaves the table as it was.
        if (reply.error) {
            log.timestamped("Benutzer-Rechte konnten nicht übertragen werden !");
            return 1;
        }
        if (reply.payload.empty()) {
            prompter.message("Benutzer-Rechte wurden nicht gefunden !\r\nNur der Systemverwalter hat Vollzugriff.",
                             MessageKind::Warning);
            table.allLevelsOne();
            return 1;
        }
        log.timestamped("Benutzer-Rechte :");
        // loadRightsFile has already set every level to 1 when it returns false.
        if (!loadRightsFile(table, reply.payload, log)) {
            log.timestamped("Datei >RECHTE.BDV< ist fehlerhaft !");
            prompter.message("Benutzer-Rechte sind fehlerhaft !\r\nNur der Systemverwalter hat Vollzugriff.",
                             MessageKind::Warning);
            return 1;
        }
        return 0;
    });
}

std::optional<std::vector<std::uint8_t>> encodePassword(std::string_view utf8) {
    if (!fitsCp1252(utf8)) return std::nullopt;
    const std::string cp = utf8ToCp1252(utf8);
    std::vector<std::uint8_t> out;
    out.reserve(cp.size());
    for (std::size_t i = 0; i < cp.size(); ++i) {
        int c = static_cast<std::uint8_t>(cp[i]);
        const int position = static_cast<int>(i) + 1;
        // 'A' (65) becomes 48 at position 1 and 77 at position 30; at position 31 it stays 65.
        if (position <= kShiftPositions) c += position - kShiftOffset;
        // An early control code can go negative (code 5 at position 1 gives -12), and 255 is
        // reserved; either case rejects the whole password.
        if (c < 0 || c >= 255) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(c));
    }
    return out;
}

}  // namespace orv
