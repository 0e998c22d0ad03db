// Checking and dispatching the reply frames of the command link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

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

int parseStatusNumber(const std::string& text) {
    std::string t = trim(text);
    if (t.empty() || t.size() > 9) return 0;
    bool neg = t.front() == '-';
    int v = 0;
    for (std::size_t i = neg ? 1 : 0; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return 0;
        v = v * 10 + (t[i] - '0');
    }
    return neg ? -v : v;
}

}  // namespace

namespace {
template <class Request>
bool answers(const FrameHeader& h, const Request& r) {
    if (h.command != r.command || h.plant != r.plant || h.date != r.date) return false;
    if (r.command == "CX" && h.statusOk() && h.name != r.name) return false;
    return true;
}
}  // namespace

bool ServerLink::matchesOutstanding(const FrameHeader& h) const {
    return outstanding_ && waiting_ && answers(h, *outstanding_);
}

void ServerLink::handleFrame(Frame& frame) {
    if (frame.header.command == "XX" && frame.header.statusOk()) {
        handlePush(frame);  // a push never ends a wait
        return;
    }
    if (!prefetched_.empty()) {
        // Replies come in request order: this one is for the first prefetched
        // request without one. Unless that request is the one being waited
        // for, the reply is kept until it is asked for.
        auto first = prefetched_.begin();
        while (first != prefetched_.end() && first->reply) ++first;
        if (first != prefetched_.end()) {
            if (first == prefetched_.begin() && first->claimed) {
                if (matchesOutstanding(frame.header)) prefetched_.pop_front();
            } else if (answers(frame.header, first->request)) {
                first->reply = std::move(frame);
                return;
            }
        }
    }
    handleReply(frame);
}

void ServerLink::handleReply(Frame& frame) {
    if (!matchesOutstanding(frame.header)) {
        // A late reply to a request that timed out must not answer the next one.
        log_.timestamped("Antwort " + frame.header.command + " " + frame.header.plant + " " + frame.header.date +
                         " " + frame.header.name + " passt zu keiner Anfrage und wird verworfen.");
        return;
    }
    // Only the reply to this request: never a push or a late reply to an older one.
    lastHeader_ = std::move(frame.header);
    const FrameRef reply{lastHeader_, frame.payload};
    if (!guarded(log_, "CliSocketDataComplete", [&] { CliSocketDataComplete(reply); })) failed_ = true;
    replyPayload_ = std::move(frame.payload);  // handed out only when no check failed
    waiting_ = false;
    if (batch_) nextInBatch();
}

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

void ServerLink::CliSocketDataComplete(const FrameRef& frame) {
    if (frame.header.statusOk())
        completeOk(frame);
    else
        completeFailed(frame);
}

// Every failed check ends the wait at once with the error flag set (the error
// line sets it); nobody waits for a time-out whose cause is already known.
void ServerLink::completeOk(const FrameRef& frame) {
    const FrameHeader& h = frame.header;
    const std::string& cmd = h.command;
    std::span<const std::uint8_t> p(frame.payload);
    if (cmd == "DR" || cmd == "HR") {
        if (p.size() / 8 != 253) {
            fail("Fehler in der Datensatzgröße !");
            return;
        }
        if (!valueChecksumMatches(p.first(kDayRecordSize), h.checksum)) {
            fail("Echtdaten : Checksumme falsch !");
            return;
        }
        if (!dayRecordDateValid(p)) {
            fail("Fehler im Datensatz !");
            return;
        }
        const bool toBuffers = outstanding_ && outstanding_->toBuffers;
        if (toBuffers) (cmd == "DR" ? receivedDay_ : previousDay_) = DayRecord::decodeAt(p.data());
        if (cmd == "DR") {
            dayStatus_ = parseStatusNumber(h.name);
            if (dayStatus_ == 0 && toBuffers) previousDay_.clear();
        }
        return;
    }
    if (cmd == "DI") {
        if (p.size() != kDataRangeSize) {
            fail("Data_Info : Falsche Größe !");
            return;
        }
        if (!checksumMatches(byteChecksum(p), h.checksum)) {
            fail("Data_Info : Checksumme falsch !");
            return;
        }
        const std::optional<DataRange> range = decodeDataRange(p);
        if (!range) {
            fail("Data_Info : Fehler im Datensatz !");
            return;
        }
        dataInfo_ = *range;
        return;
    }
    if (isFileReply(cmd)) {
        if (!checksumMatches(byteChecksum(p), h.checksum)) {
            fail(cmd + " : Checksumme falsch !");
            return;
        }
        storeFileReply(frame);
        return;
    }
    if (cmd == "PP") {
        int level = p.empty() ? 4 : p[0];
        level = (level == 0 || level > 4) ? 4 : level;
        if (!outstanding_) {
            session_.setLogin(session_.userName(), level);
            return;
        }
        // A login again under the same name keeps the name as it is shown.
        const bool same = wireField(asciiUpper(session_.userName()), frame_layout::kNameLen) == outstanding_->name;
        session_.setLogin(same ? session_.userName() : outstanding_->name, level);
        savedUser_ = outstanding_->name;
        // After a password change only the new password opens the next login.
        std::vector<std::uint8_t> pw = outstanding_->password;
        for (std::size_t i = 0; i < pw.size(); ++i) {
            if (pw[i] == 255) {
                pw.erase(pw.begin(), pw.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                break;
            }
        }
        savedPassword_ = std::move(pw);
        return;
    }
    if (startsWith(cmd, 'R')) {
        replyKind_ = h.name;
        if (replyKind_ == "RM" || replyKind_ == "RJ") {
            const bool month = replyKind_ == "RM";
            if (p.size() != (month ? kMonthOverviewSize : kAnnualStatSize)) {
                // The old buffer must not pass for this reply's record.
                replyKind_.clear();
                const char* text = month ? "Monatsbericht fehlerhaft !" : "Jahresbericht fehlerhaft !";
                fail(text);
                prompter_.message(text, MessageKind::Error);
                return;
            }
            (month ? monthRecord_ : annualRecord_).assign(p.begin(), p.end());
        }
        return;
    }
}

void ServerLink::completeFailed(const FrameRef& frame) {
    const FrameHeader& h = frame.header;
    if (h.command == "PP") {
        session_.setLoggedOut(5);
        savedPassword_.clear();
        fail("Anmeldung abgelehnt : " + h.name);
        return;
    }
    if (frame.payload.empty()) {
        fail(h.name);
        return;
    }
    if (!checksumMatches(byteChecksum(frame.payload), h.checksum)) fail(h.command + " : Checksumme falsch !");
    if (h.command == "CX") {
        log_.timestamped("Datei " + requestedFile_ + " : " + h.name);
    } else {
        log_.timestamped("CliSocketDataComplete: Befehl " + h.command + " --> " + h.name);
        // A refused command is a failure even when the refusal carries data.
        failed_ = true;
    }
}

void ServerLink::storeFileReply(const FrameRef& frame) {
    const std::string& cmd = frame.header.command;
    const std::string plant = outstanding_ ? outstanding_->plant : frame.header.plant;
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
        name = requestedFile_;
    else {
        fail("Unbekannter Befehl : " + cmd);
        name = "TCP_DUMP.BDV";
    }
    if (frame.payload.empty()) {
        log_.timestamped(name + " ist leer oder nicht vorhanden !");
        return;
    }
    writeProgramFile(name, frame.payload);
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

// Writes through a temporary file, so a failed write leaves the old copy whole.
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
        storedFile_ = path;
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
    storedFile_ = path;
    return true;
}

int ServerLink::fetchMonthOverview(int month, int year) {
    const std::string name = "LEIST_" + std::to_string(month) + "_" + std::to_string(year) + ".zzz";
    replyKind_.clear();
    ServerBefehl("RM", session_.plant(), encodeDate(year, month, 1));
    int result = 0;
    // Afterwards the local copy is the stored record or absent. Decided after the
    // reply rather than deleting first: an unchanged month then costs no file
    // system work (see writeProgramFile).
    const bool stored = replyKind_ == "RM" && !errorFlag();
    if (stored && !writeProgramFile(name, monthRecord_)) result = -1;
    if (!stored || result != 0) {
        std::error_code ec;
        fs::remove(programPath(name), ec);
    }
    replyKind_.clear();
    return result;
}

}  // namespace orv
