#pragma once
// Passwords, logins, rights table and file-name rules of the server.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv::server {

// ---- the character shift of passwords on the wire
// Position i (1-based, first 30 characters): encode c + i - 18, decode c - i + 18.
// nullopt when a character would leave 0..255.
std::optional<std::string> shiftEncode(std::string_view plain);
std::optional<std::string> shiftDecode(std::string_view encoded);

// The "PP" payload: the encoded password, optionally byte 255 and an encoded new one.
struct LoginPayload {
    std::string password;                    // decoded, upper-cased
    std::optional<std::string> newPassword;  // decoded (not upper-cased: checked as sent)
};
std::optional<LoginPayload> parseLoginPayload(std::span<const std::uint8_t> payload);

// Upper case as the client applies it: ASCII a..z only.
std::string normaliseName(std::string_view name);
// A user name (UTF-8): 1..40 characters in Windows-1252, as the wire carries
// it, no control characters. The login and the admin command test the same.
bool isValidUserName(std::string_view name);
// One rule for every password that is set, by the administrator or by the
// user's own change at login: only A..Z and 0..9, at least eight characters,
// so that guessing over the network (one try a second at best, see the login
// delay) is hopeless.
inline constexpr std::size_t kMinPasswordLength = 8;
bool isValidNewPassword(std::string_view pw);
inline constexpr const char* kNewPasswordRule =
    "Das neue Kennwort muss aus mindestens acht Zeichen A..Z, 0..9 bestehen !";
// The same rule in the 40 characters of a reply.
inline constexpr const char* kNewPasswordWireRule = "Kennwort: mind. 8 Zeichen A..Z, 0..9 !";

// Argon2id (libsodium); the hash string carries its own parameters.
std::string hashPassword(std::string_view pw);
bool verifyPassword(const std::string& hash, std::string_view pw);

// ---- rights table "RECHTE.BDV": 20 records of 32 bytes
inline constexpr std::size_t kRightsRecordSize = 32;
inline constexpr int kRightsEntries = 20;
inline constexpr const char* kRightsFile = "RECHTE.BDV";
inline constexpr const char* kServerIniFile = "SERVER.INI";

// Entry numbers the server enforces.
enum RightsEntry : int {
    kRightMonthReport = 1,   // "Monatsprotokoll speichern"  (WM)
    kRightAnnualReport = 2,  // "Jahresbericht speichern"    (WJ overwrite)
    kRightValueEntry = 6,    // "Messwerte eingeben"         (DW)
    kRightQuickEntry = 7,    // "Schnelleingabe"             (DZ)
    kRightOnlineData = 10,   // "Online-Daten abrufen"       (DE, DK)
};

struct RightsEntryInfo {
    std::string name;  // UTF-8
    int level = 1;
};

// The built-in table: ten named entries and ten empty ones, all of level 1.
std::vector<RightsEntryInfo> defaultRights();
std::vector<std::uint8_t> encodeRights(const std::vector<RightsEntryInfo>& entries);
// Reads up to 20 records; a record with a length byte beyond 30 is cut to 30.
std::vector<RightsEntryInfo> decodeRights(std::span<const std::uint8_t> bytes);
// The level an entry requires. A table whose first entry is not the expected
// one, or that is too short, allows only level 1 (administrators).
int requiredLevel(std::span<const std::uint8_t> rightsFile, int entry);

// ---- file names from the wire
// A plain name: 1..40 characters, no path separator, no "..", no control
// character, and nothing a Windows client would read as another file: no
// trailing blank or dot, no device name (CON, NUL, COM1, ...), none of * ? < > | ".
bool isPlainFileName(std::string_view name);
// Files only the admin commands may write.
bool isProtectedFile(std::string_view name);

}  // namespace orv::server
