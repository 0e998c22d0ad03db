/*
 * Helpers shared by the administration commands. They parse arguments, always accepting --db. They
 * turn date, number and plant arguments into values, throwing AdminError or UsageError with German
 * text on bad input. They also open a command's store, refusing one not set up, and reject
 * PostgreSQL URIs that carry a password. Further pieces hold an exclusive flock on a data
 * directory for commands that must not run beside a server, and read or measure files and text.
 */
#include "admin_common.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <fstream>
#include <sstream>

#include "core/clock.h"
#include "core/dates.h"
#include "core/numtext.h"
#include "core/text.h"

namespace orv::server::admin {

Args parseArgs(const std::vector<std::string>& in, std::size_t from, std::initializer_list<std::string_view> valued,
               std::initializer_list<std::string_view> flags) {
    // A `from` past the end gives an empty span instead of throwing.
    const std::span<const std::string> rest =
        std::span<const std::string>(in).subspan(std::min(from, in.size()));
    // Every command may name a PostgreSQL database.
    std::vector<std::string_view> withDb(valued.begin(), valued.end());
    withDb.push_back("--db");
    ArgsProblem problem;
    Args a = parseArgList(rest, withDb, {flags.begin(), flags.size()}, problem);
    // Every parse problem becomes a UsageError naming the option.
    switch (problem.kind) {
    case ArgsProblem::MissingValue: throw UsageError("Die Option " + problem.option + " braucht einen Wert.");
    case ArgsProblem::UnknownOption: throw UsageError("Unbekannte Option " + problem.option + ".");
    case ArgsProblem::None: break;
    }
    return a;
}

// Flooring drops the fraction of the current clock value, leaving the whole day.
std::int64_t todaySerial() { return static_cast<std::int64_t>(std::floor(clock().now())); }

std::string dayText(std::int64_t day) { return formatDate(static_cast<double>(day)); }

std::int64_t parseDay(const std::string& text) {
    const auto d = parseDate(trim(text));
    if (!d) throw AdminError("Ungültiges Datum \"" + text + "\" (erwartet T.M.JJJJ).");
    // Any fraction in the parsed date is dropped, so the result is a whole day.
    return static_cast<std::int64_t>(std::floor(*d));
}

int parseInt(const std::string& text, int lo, int hi, const std::string& what) {
    const auto v = parseNumber(text);
    // Non-integers and values outside the inclusive range lo..hi are refused; with 1..20, "20"
    // passes and "21" fails.
    if (!v || *v != std::floor(*v) || *v < lo || *v > hi)
        throw AdminError(what + " muss eine Zahl von " + std::to_string(lo) + " bis " + std::to_string(hi) +
                         " sein.");
    return static_cast<int>(*v);
}

// "1" or "@_ANL1" -> "@_ANL1".
std::string plantId(const std::string& arg) {
    // A text already starting with "@_ANL" is returned unchecked; anything else must be a number 1
    // to 20, so "7" becomes "@_ANL7".
    if (arg.starts_with("@_ANL")) return arg;
    return "@_ANL" + std::to_string(parseInt(arg, 1, 20, "Die Anlagennummer"));
}

PlantInfo requirePlant(Store& s, const std::string& arg) {
    const std::string id = plantId(arg);
    auto p = s.plant(id);
    if (!p) throw AdminError("Die Anlage " + id + " existiert nicht.");
    return *p;
}

StoreLocation storeLocation(const Args& a, const std::string& dir) {
    StoreLocation where{dir, a.value("--db").value_or("")};
    // A --db value is validated only when the location counts as PostgreSQL.
    if (where.postgres()) checkDatabaseUri(where.database);
    return where;
}

std::unique_ptr<Store> openStore(const Args& a, const std::string& dir) {
    const StoreLocation where = storeLocation(a, dir);
    // Refuses before opening, with the location's own explanation.
    if (!storeInitialised(where)) throw AdminError(where.notSetUp());
    return server::openStore(where);
}

void checkDatabaseUri(const std::string& uri) {
    if (!uri.starts_with("postgresql://") && !uri.starts_with("postgres://"))
        throw UsageError("--db erwartet eine Verbindungs-URI postgresql://BENUTZER@RECHNER:PORT/DATENBANK.");
    // The password never goes on a command line (every user of the machine
    // sees it there): libpq reads it from ~/.pgpass or a service file.
    const std::string_view rest = std::string_view(uri).substr(uri.find("//") + 2);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?"));
    const auto at = authority.rfind('@');
    const bool inUserInfo = at != std::string_view::npos && authority.substr(0, at).find(':') != std::string_view::npos;
    const std::string upper = asciiUpper(uri);
    // The query check works on an upper-cased copy, so it matches password= in any letter case.
    const bool inQuery = upper.find("?PASSWORD=") != std::string::npos || upper.find("&PASSWORD=") != std::string::npos;
    if (inUserInfo || inQuery)
        throw AdminError("Das Kennwort der Datenbank gehört nicht auf die Befehlszeile: bitte in ~/.pgpass oder "
                         "einer Dienstdatei (PGSERVICEFILE) hinterlegen.");
}

DirectoryLock::DirectoryLock(const std::string& dir, const std::string& busy) {
    const std::string path = (std::filesystem::path(dir) / "orventix-server.lock").string();
    // The lock file is created if missing and never removed. LOCK_NB makes a held lock fail at
    // once instead of waiting, and a file that cannot be opened is reported the same way as a held
    // lock.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (fd_ >= 0) ::close(fd_);
        throw AdminError(busy);
    }
}

// Closing the descriptor releases the flock.
DirectoryLock::~DirectoryLock() { ::close(fd_); }

std::string readWholeFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw AdminError("Die Datei " + path + " kann nicht gelesen werden.");
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::vector<std::uint8_t> toBytes(std::string_view s) { return {s.begin(), s.end()}; }

std::size_t characterCount(std::string_view utf8) {
    std::size_t n = 0;
    // Counts every byte that is not a continuation byte (10xxxxxx); "Ä" is two bytes and counts
    // once.
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace orv::server::admin
