/*
 * Keeps the ten-row server table in memory and checks a detail entry before it is written into a
 * row. ServerList wraps a table whose row 0 is the heading and whose rows 1..10 are servers 0..9,
 * read and written through loadTable and saveTable. checkServerRow validates the fields in a fixed
 * order and builds the normalised row, taking the password from dialPassword so a masked field
 * never overwrites the stored one.
 */
#include "net/server_list.h"


#include "core/text.h"

namespace orv {
namespace {

// The whole field an integer, nothing else.
bool parsePort(const std::string& text, long long& out) {
    // At most nine digits, so the value (at most 999999999) cannot overflow a long long. Signs,
    // spaces inside the field and other characters are refused.
    const std::string t = trim(text);
    if (t.empty() || t.size() > 9) return false;
    long long v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

std::size_t utf8Length(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

// Eleven rows of eight empty fields: the heading plus kServerRows servers.
ServerList::ServerList() : table_(kServerRows + 1, std::vector<std::string>(kServerFields)) {}

bool ServerList::load(const std::string& path, Prompter* prompter) {
    // Loaded into a separate table, so a failed load leaves table_ as it was.
    TextTable t(kServerRows + 1, std::vector<std::string>(kServerFields));
    TableFileOptions opt;
    opt.separator = '\t';
    opt.firstRow = 1;
    opt.columns = kServerFields;
    if (!loadTable(t, path, opt, prompter)) return false;
    // Padding and cutting to exactly 11×8 lets row() and setRow index without checks, whatever the
    // file held.
    t.resize(kServerRows + 1);
    for (auto& r : t) r.resize(kServerFields);
    table_ = std::move(t);
    return true;
}

bool ServerList::save(const std::string& path, Prompter* prompter) const {
    // The list holds a password: readable by its owner only, whatever the old file allowed.
    TableFileOptions opt;
    opt.separator = '\t';
    opt.firstRow = 1;
    opt.mode = 0600;
    return saveTable(table_, path, opt, prompter);
}

ServerRow ServerList::row(int r) const {
    ServerRow out{};
    if (r < 0 || r >= kServerRows) return out;
    // List row r lives in table row r + 1, after the heading.
    const auto& cells = table_[static_cast<std::size_t>(r + 1)];
    for (std::size_t c = 0; c < kServerFields && c < cells.size(); ++c) out[c] = cells[c];
    return out;
}

void ServerList::setRow(int r, const ServerRow& values) {
    // Rows outside 0..9 are ignored, as row() returns an all-empty row for them.
    if (r < 0 || r >= kServerRows) return;
    auto& cells = table_[static_cast<std::size_t>(r + 1)];
    cells.assign(values.begin(), values.end());
}

void ServerList::clearRow(int r) { setRow(r, ServerRow{}); }

ServerRowCheck checkServerRow(const ServerRowInput& in, const ServerRow& stored) {
    ServerRowCheck out;
    const ServerRow& f = in.fields;
    const std::string address = trim(f[kSrvAddress]);
    // Site is checked first, so an entry with neither site nor address reports the missing site.
    if (trim(f[kSrvSite]).empty()) {
        out.message = "Bitte Standort angeben !";
        return out;
    }
    // This test runs before the empty-address test and ignores case, so "LOCALHOST" is refused for
    // "extern" too.
    if (f[kSrvType] == "extern" && equalsIgnoreCase(address, "localhost")) {
        out.message = "Bitte korrekte IP-Adresse des externen Servers angeben !";
        return out;
    }
    if (address.empty()) {
        out.message = "Bitte IP-Adresse angeben !";
        return out;
    }
    std::string port = trim(f[kSrvPort]);
    if (port.empty()) port = kDefaultServerPort;
    long long p = 0;
    // Non-digits, more than nine digits, and values above 65535 all give the same message.
    if (!parsePort(port, p) || p > 65535) {
        out.message = "Fehlerhafte Port-Nummer !";
        return out;
    }
    // Example: " 0080 " parses to 80 and is refused here; "028160" passes and is stored as
    // "28160".
    if (p <= 1024) {
        out.message = "Port-Nummer muss > 1024 sein ! (Standard=28160)";
        return out;
    }
    out.row = f;
    out.row[kSrvSite] = trim(f[kSrvSite]);
    // Any type other than "extern" is stored as "lokal", and a local row keeps no dial-up entry.
    out.row[kSrvType] = f[kSrvType] == "extern" ? "extern" : "lokal";
    if (out.row[kSrvType] == "lokal") out.row[kSrvDialEntry].clear();
    out.row[kSrvAddress] = address;
    out.row[kSrvPort] = std::to_string(p);
    out.row[kSrvPassword] = dialPassword(in, stored);
    out.ok = true;
    return out;
}

std::string maskedPassword(const std::string& password) {
    // An empty password is shown as a single space rather than as an empty field.
    return password.empty() ? std::string(" ") : std::string(utf8Length(password), '*');
}

std::string dialPassword(const ServerRowInput& in, const ServerRow& stored) {
    return in.passwordEdited ? in.fields[kSrvPassword] : stored[kSrvPassword];
}

}  // namespace orv
