// Checking and storing the replies of the command link, and pushed frames.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "core/bytes.h"
#include "core/dates.h"
#include "core/files.h"
#include "core/text.h"
#include "net/link.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

bool startsWith(std::string_view s, char c) { return !s.empty() && s.front() == c; }

bool isFileReply(std::string_view cmd) { return startsWith(cmd, 'C') || cmd == "RB" || cmd == "RX"; }

// Elements 251..253 of a day record form a valid date.
bool dayRecordDateValid(std::span<const std::uint8_t> p) {
    double d = loadF64(p.data() + 250 * 8), m = loadF64(p.data() + 251 * 8), y = loadF64(p.data() + 252 * 8);
    if (!std::isfinite(d) || !std::isfinite(m) || !std::isfinite(y)) return false;
    if (d < 1 || d > 31 || m < 1 || m > 12 || y < 1 || y > 9999) return false;
    return isValidDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
}

}  // namespace

void ServerLink::handlePush(const Frame& frame) {
    const std::string& kind = frame.header.name;
    if (kind == "AKTU") {
        pushNewData_ = true;
    } else if (kind == "USER") {
        pushRights_ = true;
    } else if (kind == "DATE") {
        pushRange_ = true;
    } else {
        // Only a message replaces the text: a "USER" push right behind it must not blank it.
        std::string_view raw(reinterpret_cast<const char*>(frame.payload.data()), frame.payload.size());
        serverMessage_ = cp1252ToUtf8(raw);
        pushMessage_ = true;
    }
}

void ServerLink::CliSocketDataComplete(const ReplyRef& reply) {
    if (reply.header.statusOk())
        completeOk(reply);
    else
        completeFailed(reply);
}

// Every failed check ends the wait at once with the error flag set (the error
// line sets it); nobody waits for a time-out whose cause is already known.
void ServerLink::completeOk(const ReplyRef& reply) {
    const FrameHeader& h = reply.header;
    const std::string& cmd = h.command;
    std::span<const std::uint8_t> p(reply.payload);
    if (cmd == "DR" || cmd == "HR") {
        if (p.size() / 8 != 253) {
            fail("Fehler in der Datensatzgröße !");
        } else if (!checksumMatches(valueChecksum(p.first(kDayRecordSize)), h.checksum)) {
            fail("Echtdaten : Checksumme falsch !");
        } else if (!dayRecordDateValid(p)) {
            fail("Fehler im Datensatz !");
        }
        return;
    }
    if (cmd == "DI") {
        if (p.size() != kDataRangeSize) {
            fail("Data_Info : Falsche Größe !");
        } else if (!checksumMatches(byteChecksum(p), h.checksum)) {
            fail("Data_Info : Checksumme falsch !");
        } else if (!decodeDataRange(p)) {
            fail("Data_Info : Fehler im Datensatz !");
        }
        return;
    }
    if (isFileReply(cmd)) {
        if (!checksumMatches(byteChecksum(p), h.checksum)) {
            fail(cmd + " : Checksumme falsch !");
            return;
        }
        storeFileReply(reply);
        return;
    }
    if (cmd == "PP") {
        int level = p.empty() ? 4 : p[0];
        level = (level == 0 || level > 4) ? 4 : level;
        const Request& req = reply.request;
        // A login again under the same name keeps the name as it is shown.
        const bool same = wireField(asciiUpper(session_.userName()), frame_layout::kNameLen) == req.name;
        session_.setLogin(same ? session_.userName() : req.name, level);
        savedUser_ = req.name;
        // After a password change only the new password opens the next login.
        std::vector<std::uint8_t> pw = req.password;
        const auto separator = std::find(pw.begin(), pw.end(), std::uint8_t{255});
        if (separator != pw.end()) pw.erase(pw.begin(), separator + 1);
        savedPassword_ = std::move(pw);
        return;
    }
    // The record replies: only the reply kinds "RM" and "RJ" carry one, of a fixed size.
    if (startsWith(cmd, 'R') && (h.name == "RM" || h.name == "RJ")) {
        const bool month = h.name == "RM";
        if (p.size() != (month ? kMonthOverviewSize : kAnnualStatSize)) {
            const char* text = month ? "Monatsbericht fehlerhaft !" : "Jahresbericht fehlerhaft !";
            fail(text);
            prompter_.message(text, MessageKind::Error);
        }
    }
}

void ServerLink::completeFailed(const ReplyRef& reply) {
    const FrameHeader& h = reply.header;
    if (h.command == "PP") {
        session_.setLoggedOut(5);
        savedPassword_.clear();
        fail("Anmeldung abgelehnt : " + h.name);
        return;
    }
    if (reply.payload.empty()) {
        fail(h.name);
        return;
    }
    if (!checksumMatches(byteChecksum(reply.payload), h.checksum)) fail(h.command + " : Checksumme falsch !");
    if (h.command == "CX") {
        log_.timestamped("Datei " + reply.request.file + " : " + h.name);
    } else {
        log_.timestamped("CliSocketDataComplete: Befehl " + h.command + " --> " + h.name);
        // A refused command is a failure even when the refusal carries data.
        failed_ = true;
    }
}

void ServerLink::storeFileReply(const ReplyRef& reply) {
    const std::string& cmd = reply.header.command;
    const std::string& plant = reply.request.plant;
    std::string name;
    if (cmd == "CA")
        name = plant == kServerScope ? "SERVER.INI" : "LIMITS" + plant + ".INI";
    else if (cmd == "CN")
        name = "XNAM32.BDV";
    else if (cmd == "CG")
        name = "XGRUP.BDV";
    else if (cmd == "CJ")
        name = "JPARM32.BDV";
    else if (cmd == "C1")
        name = "CxP.TXT";
    else if (cmd == "C2")
        name = "CxG.TXT";
    else if (cmd == "CX" || cmd == "RB" || cmd == "RX")
        name = reply.request.file;
    else {
        fail("Unbekannter Befehl : " + cmd);
        name = "TCP_DUMP.BDV";
    }
    if (reply.payload.empty()) {
        log_.timestamped(name + " ist leer oder nicht vorhanden !");
        return;
    }
    writeProgramFile(name, reply.payload);
}

namespace {
// When the file at `path` holds exactly `bytes`, marks it modified now (its age
// is the month cache's clock) and returns true. Every fetched month and report
// passes here, mostly unchanged: one open, compared in pieces through a small
// buffer (no copy of the whole file, stops at the first difference), and the
// time set through the open descriptor instead of a second path lookup.
bool touchIfHolds(const std::string& path, std::span<const std::uint8_t> bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) == bytes.size();
    std::size_t got = 0;
    while (same && got < bytes.size()) {
        std::uint8_t piece[16384];
        const ssize_t n = ::read(fd, piece, std::min(sizeof piece, bytes.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || std::memcmp(piece, bytes.data() + got, static_cast<std::size_t>(n)) != 0) same = false;
        else got += static_cast<std::size_t>(n);
    }
    if (same) {
        // The modification time only, like std::filesystem::last_write_time.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
        same = ::futimens(fd, times) == 0;
    }
    ::close(fd);
    return same;
}
}  // namespace

// Written whole (writeFileAtomic), so a failed write leaves the old copy as it was.
bool ServerLink::writeProgramFile(const std::string& name, std::span<const std::uint8_t> bytes) {
    const std::string_view leaf = fileNameOf(name);
    if (leaf.empty() || leaf == "." || leaf == "..") {
        fail(name + " : Fehler bei mStream.SaveToFile !");
        return false;
    }
    const std::string path = programPath(name);
    // A copy that already holds these bytes is only touched: replacing it
    // through a rename makes ext4 write the new file out at once, which made
    // every month fetch of a report cost milliseconds for an unchanged month.
    if (touchIfHolds(path, bytes)) {
        log_.timestamped("Datei " + name + " gelöscht u. neu geschrieben.");
        return true;
    }
    std::error_code ec;
    const bool existed = fs::exists(path, ec);
    // A cache of the server's file: fetched again after a crash, so not flushed.
    if (!writeFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), nullptr,
                         {.mode = std::nullopt, .durable = false})) {
        fail(name + " : Fehler bei mStream.SaveToFile !");
        return false;
    }
    if (existed) log_.timestamped("Datei " + name + " gelöscht u. neu geschrieben.");
    return true;
}

}  // namespace orv
