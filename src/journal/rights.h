#pragma once
// Users, passwords and rights: the rights table "RECHTE.BDV", the password
// encoding of the login request, the rights check of protected functions.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class MessageLog;
class Prompter;
class ServerAccess;
class Session;

inline constexpr int kRightsEntries = 20;
inline constexpr std::size_t kRightsRecordSize = 32;
inline constexpr std::size_t kRightsNameChars = 30;
inline constexpr std::string_view kRightsFile = "RECHTE.BDV";

// Entry numbers of the protected functions.
enum RightEntry : int {
    kRightMonatsprotokollSpeichern = 1,
    kRightJahresberichtSpeichern = 2,
    kRightGrenzwerteAendern = 3,
    kRightMonatsprotokollEinstellen = 4,
    kRightParameterIndizes = 5,
    kRightMesswerteEingeben = 6,
    kRightSchnelleingabe = 7,
    kRightAqsWerte = 8,
    kRightExterneServer = 9,
    kRightOnlineDaten = 10,
};

struct RightsRecord {
    std::string name;        // UTF-8, at most 30 characters
    std::uint8_t level = 0;  // required level: 1 = most rights ... 4 = fewest
    friend bool operator==(const RightsRecord&, const RightsRecord&) = default;
};

// One 32-byte record: length byte (clamped to 30), 30 bytes Windows-1252, level.
RightsRecord decodeRightsRecord(std::span<const std::uint8_t, kRightsRecordSize> bytes);
void encodeRightsRecord(const RightsRecord& r, std::vector<std::uint8_t>& out);

// The names that fix the meaning of each entry (entries 11..20 are empty).
std::string_view defaultRightName(int entry);

class RightsTable {
public:
    // Until a rights file is loaded every required level is 0: nothing is allowed.
    RightsTable() = default;

    const RightsRecord& entry(int n) const { return entries_.at(static_cast<std::size_t>(n - 1)); }
    RightsRecord& entry(int n) { return entries_.at(static_cast<std::size_t>(n - 1)); }
    std::uint8_t requiredLevel(int n) const { return entry(n).level; }
    // Only the administrator: every required level 1.
    void allLevelsOne();
    // The built-in table: default names, level 1.
    static RightsTable defaults();

private:
    std::array<RightsRecord, kRightsEntries> entries_{};
};

// The file's records into entries 1..20, in order. Returns false (and sets every
// level to 1) when the file is not a rights file: no complete record, or entry 1
// not named "Monatsprotokoll speichern". Entries after the last record keep their
// contents. Each entry read with a name gets its log line.
bool loadRightsFile(RightsTable& table, std::span<const std::uint8_t> bytes, MessageLog& log);

// Fetches "RECHTE.BDV" from the server and loads it: 0 when the file was read,
// 1 when the table does not come from the file (not transferred, missing,
// faulty), -1 on an unexpected failure. The local copy in `programDir` goes
// first, so a file the server no longer has leaves none behind.
int Rechte_senden(ServerAccess& server, const Session& session, const std::string& programDir, RightsTable& table,
                  Prompter& prompter, MessageLog& log);

// The login request's password bytes: each of the first 30 characters (Windows-1252
// code c at 1-based position i) becomes c + i - 18; later characters stay. nullopt
// when a character has no Windows-1252 byte or a resulting byte falls outside
// 0..254 (255 separates the new password in a password change).
std::optional<std::vector<std::uint8_t>> encodePassword(std::string_view utf8);

}  // namespace orv
