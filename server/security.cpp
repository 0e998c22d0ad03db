/*
 * Login and rights support. A login payload is unshifted from the wire's positional byte shift and
 * split into old and new password. Passwords are hashed or verified with Argon2id through
 * libsodium, and ensureSodium runs first each time. A rights lookup decodes the fixed-size rights
 * table and reads one entry's level. The name checks guard user names and file names against what
 * the wire and Windows accept.
 */
#include "security.h"

#include <sodium.h>

#include <stdexcept>

#include "core/text.h"

namespace orv::server {

namespace {

constexpr std::size_t kShiftedChars = 30;
constexpr std::uint8_t kChangeMarker = 255;

// Adds sign*(i-17) to each of the first 30 bytes: byte 0 moves by -17, byte 17 stays, byte 29
// moves by +12; later bytes pass through. A result outside 0..255 gives nullopt, so not every
// string encodes.
std::optional<std::string> shift(std::string_view in, int sign) {
    std::string out(in);
    for (std::size_t i = 0; i < out.size() && i < kShiftedChars; ++i) {
        const int c = static_cast<unsigned char>(out[i]) + sign * (static_cast<int>(i) + 1 - 18);
        if (c < 0 || c > 255) return std::nullopt;
        out[i] = static_cast<char>(c);
    }
    return out;
}

void ensureSodium() {
    // The local static runs sodium_init once, thread-safely; a failure is remembered and rethrown
    // on every later call.
    static const bool ok = sodium_init() >= 0;
    if (!ok) throw std::runtime_error("libsodium konnte nicht initialisiert werden");
}

// Argon2id with t=2 and 19 MiB: strong enough for a plant's few users and small
// enough that a login does not lift the server's memory far above its usual size.
constexpr unsigned long long kOpsLimit = 2;
constexpr std::size_t kMemLimit = 19u * 1024u * 1024u;

const char* const kDefaultRightNames[10] = {
    "Monatsprotokoll speichern", "Jahresbericht speichern",      "Grenzwerte ändern",
    "Monatsprotokoll einstellen", "Parameter-Indizes einstellen", "Messwerte eingeben",
    "Schnelleingabe",            "AQS-Werte eingeben",           "Mit externen Servern verbinden",
    "Online-Daten abrufen",
};

}  // namespace

std::optional<std::string> shiftEncode(std::string_view plain) { return shift(plain, +1); }
std::optional<std::string> shiftDecode(std::string_view encoded) { return shift(encoded, -1); }

std::optional<LoginPayload> parseLoginPayload(std::span<const std::uint8_t> payload) {
    const std::string_view all(reinterpret_cast<const char*>(payload.data()), payload.size());
    // A new password consists of A..Z and 0..9, so its encoded form never holds
    // byte 255; the old one might. Split at the last marker.
    const auto pos = all.rfind(static_cast<char>(kChangeMarker));
    LoginPayload out;
    // Without a marker the whole payload is the old password. It is upper-cased after decoding, so
    // ASCII letters compare without regard to case.
    const auto old = shiftDecode(all.substr(0, pos == std::string_view::npos ? all.size() : pos));
    if (!old) return std::nullopt;
    out.password = normaliseName(*old);
    if (pos != std::string_view::npos) {
        // An empty remainder after the marker gives an empty new password, which
        // isValidNewPassword then judges by its minimum length.
        const auto fresh = shiftDecode(all.substr(pos + 1));
        if (!fresh) return std::nullopt;
        out.newPassword = *fresh;
    }
    return out;
}

std::string normaliseName(std::string_view name) { return asciiUpper(name); }

bool isValidUserName(std::string_view name) {
    bool lossy = false;
    const std::string wire = utf8ToCp1252(name, &lossy);
    // The 40-byte limit counts the Windows-1252 bytes the wire carries, not UTF-8 bytes; a
    // character with no Windows-1252 form rejects the name.
    if (lossy || wire.empty() || wire.size() > 40) return false;
    for (unsigned char c : wire)
        if (c < 32 || c == 127) return false;
    return true;
}

bool isValidNewPassword(std::string_view pw) {
    if (pw.size() < kMinPasswordLength) return false;
    for (char c : pw)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

std::string hashPassword(std::string_view pw) {
    ensureSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.data(), pw.size(), kOpsLimit, kMemLimit) != 0)
        throw std::runtime_error("Kennwort-Hash fehlgeschlagen (zu wenig Speicher)");
    return out;
}

bool verifyPassword(const std::string& hash, std::string_view pw) {
    ensureSodium();
    // An empty hash, or one too long for the buffer hashPassword fills, is refused before
    // libsodium reads it.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(hash.c_str(), pw.data(), pw.size()) == 0;
}

std::vector<RightsEntryInfo> defaultRights() {
    std::vector<RightsEntryInfo> out(kRightsEntries);
    for (int i = 0; i < 10; ++i) out[static_cast<std::size_t>(i)].name = kDefaultRightNames[i];
    return out;
}

std::vector<std::uint8_t> encodeRights(const std::vector<RightsEntryInfo>& entries) {
    std::vector<std::uint8_t> out(kRightsRecordSize * kRightsEntries, 0);
    for (std::size_t i = 0; i < entries.size() && i < kRightsEntries; ++i) {
        std::uint8_t* rec = out.data() + i * kRightsRecordSize;
        // Each record holds the name of up to 30 characters in its first bytes and the level at
        // byte 31, clamped to 0..255 (300 is stored as 255).
        encodeShortString(rec, entries[i].name, 30);
        const int level = entries[i].level;
        rec[31] = static_cast<std::uint8_t>(level < 0 ? 0 : level > 255 ? 255 : level);
    }
    return out;
}

std::vector<RightsEntryInfo> decodeRights(std::span<const std::uint8_t> bytes) {
    std::vector<RightsEntryInfo> out;
    // Trailing bytes short of a whole record are ignored, and at most kRightsEntries records are
    // read.
    for (std::size_t off = 0; off + kRightsRecordSize <= bytes.size() && out.size() < kRightsEntries;
         off += kRightsRecordSize) {
        out.push_back({decodeShortString(bytes.data() + off, 30), bytes[off + 31]});
    }
    return out;
}

int requiredLevel(std::span<const std::uint8_t> rightsFile, int entry) {
    const auto entries = decodeRights(rightsFile);
    // An empty table, or one whose first name is not the known default, counts as unrecognised and
    // every entry needs level 1. An entry number outside the table needs level 1 too.
    if (entries.empty() || entries[0].name != kDefaultRightNames[0]) return 1;
    if (entry < 1 || static_cast<std::size_t>(entry) > entries.size()) return 1;
    return entries[static_cast<std::size_t>(entry - 1)].level;
}

bool isPlainFileName(std::string_view name) {
    // Count characters, not UTF-8 bytes: the wire holds at most 40 Windows-1252 bytes.
    std::size_t chars = 0;
    for (unsigned char c : name)
        if ((c & 0xC0) != 0x80) ++chars;
    if (chars == 0 || chars > 40) return false;
    if (name.find("..") != std::string_view::npos) return false;
    for (unsigned char c : name)
        if (c < 32 || c == 127 || std::string_view("/\\:*?<>|\"").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    // Windows drops a trailing blank or dot, so "A.CxP." would be "A.CxP" there.
    if (name.back() == ' ' || name.back() == '.') return false;
    // Device names, also with an extension ("NUL.TXT").
    const std::string stem = trim(asciiUpper(name.substr(0, name.find('.'))));
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* d : kDevices)
        if (stem == d) return false;
    // COM0..COM9 and LPT0..LPT9 are refused as well; the stem is taken before the first dot, so
    // extensions do not help.
    if ((stem.starts_with("COM") || stem.starts_with("LPT")) && stem.size() == 4 && stem[3] >= '0' &&
        stem[3] <= '9')
        return false;
    return true;
}

bool isProtectedFile(std::string_view name) {
    return equalsIgnoreCase(name, kRightsFile) || equalsIgnoreCase(name, kServerIniFile);
}

}  // namespace orv::server
