// The link's life: construction, checking and framing a request, the bytes
// that come in, and the two one-second timers.
#include "net/link.h"

#include <filesystem>

#include "core/dates.h"
#include "core/files.h"
#include "core/text.h"

namespace orv {

namespace fs = std::filesystem;

ServerLink::ServerLink(Transport& transport, EventPump& pump, Prompter& prompter, MessageLog& log,
                       const Clock& clock)
    : ServerLink(std::make_unique<Session>(), nullptr, transport, pump, prompter, log, clock) {}

ServerLink::ServerLink(Session& session, Transport& transport, EventPump& pump, Prompter& prompter, MessageLog& log,
                       const Clock& clock)
    : ServerLink(nullptr, &session, transport, pump, prompter, log, clock) {}

ServerLink::ServerLink(std::unique_ptr<Session> own, Session* session, Transport& transport, EventPump& pump,
                       Prompter& prompter, MessageLog& log, const Clock& clock)
    : ownSession_(std::move(own)),
      session_(session ? *session : *ownSession_),
      transport_(transport),
      pump_(pump),
      prompter_(prompter),
      log_(log),
      clock_(clock),
      assembler_(kMaxReplyPayload) {
    session_.setJournalDate(clock_.now());
    transport_.setListener(this);
    netTimer_ = pump_.makeTimer(1000, [this] { NetTimerTimer(); });
    messageTimer_ = pump_.makeTimer(1000, [this] { messageTimerTick(); });
    messageTimer_->start();
}

ServerLink::~ServerLink() {
    transport_.setListener(nullptr);
    transport_.setIdentityCheck(nullptr);  // the check is ours; the transport may outlive us
}

void ServerLink::logout(int level) {
    session_.setLoggedOut(level);
    savedPassword_.clear();
    savedUser_.clear();
    closeConnection();
}

// Month- and year-based commands address a whole month or year: they pass
// when that period overlaps the data range, even if its first day lies before it.
// The history of a day ("VH") is the server's to refuse, whatever the range says.
bool ServerLink::rangeAllows(std::string_view command, std::string_view plant, double date) const {
    if (!session_.hasDataRange() || plant == kServerScope) return true;
    for (std::string_view free : {"CA", "DI", "PP", "RJ", "CX", "WX", "VH"})
        if (command == free) return true;
    double from = date, to = date;
    if (command == "RX" || command == "RM" || command == "WM" || command == "RB") {
        const CivilDate d = decodeDate(date);
        from = encodeDate(d.year, d.month, 1);
        to = encodeDate(d.year, d.month, Tage_im_Monat(d.month, d.year));
    } else if (command == "WJ") {
        const CivilDate d = decodeDate(date);
        from = encodeDate(d.year, 1, 1);
        to = encodeDate(d.year, 12, 31);
    }
    return to >= session_.firstDate() && from <= session_.lastDate();
}

std::string ServerLink::programPath(const std::string& name) const {
    return joinPath(settings_.programDir, fileNameOf(name));
}

// The request's own payload goes out; a record or day of the wrong size, an
// upload too large or without a file name is refused before anything is sent.
bool ServerLink::buildPayload(const ServerRequest& req, std::vector<std::uint8_t>& payload, std::string& name) {
    const std::string& command = req.command;
    if (command == "CX" || command == "VH") {
        name = req.name;
    } else if (command == "WX" || command == "WB") {
        // Only the name part: the server stores plain names, never our paths.
        name = fs::path(req.name).filename().string();
        log_.timestamped("Schreiben :" + name);
        if (name.empty() || name == "." || name == "..") {
            log_.error("Datei wurde nicht gefunden !");
            return false;
        }
        if (req.payload.size() + kFrameHeaderSize > kMaxRequestFrame) {
            log_.error("Stream : Datei ist zu groß ! Datei wurde nicht gesendet.");
            return false;
        }
        log_.timestamped(std::to_string(req.payload.size()) + " Bytes.");
        payload = req.payload;
    } else if (command == "PP") {
        name = asciiUpper(req.name);
        payload = req.payload;
    } else if (command == "DW" || command == "DZ") {
        if (req.payload.size() != kDayRecordSize) {
            log_.error(command + " : Fehler in der Datensatzgröße ! Nichts gesendet.");
            return false;
        }
        payload = req.payload;
    } else if (command == "WM" || command == "WJ") {
        if (req.payload.size() != (command == "WM" ? kMonthOverviewSize : kAnnualStatSize)) {
            log_.error(command + " : Datensatz hat die falsche Größe ! Nichts gesendet.");
            return false;
        }
        payload = req.payload;
    }
    return true;
}

ServerLink::Prepared ServerLink::prepareRequest(const ServerRequest& request, Entry& entry) {
    const double date = dateOnly(request.date);
    if (!rangeAllows(request.command, request.plant, date)) return Prepared::Skipped;
    Request& req = entry.request;
    req.command = request.command;
    req.plant = request.plant;
    req.date = formatDate(date);
    req.file = request.name;
    std::vector<std::uint8_t> payload;
    if (!buildPayload(request, payload, req.name)) return Prepared::Failed;
    entry.frame = encodeRequestFrame(req.command, req.plant, req.date, req.name, payload);
    // Replies are compared with what went out on the wire (cut fields included).
    req.plant = wireField(req.plant, frame_layout::kPlantLen);
    req.name = wireField(req.name, frame_layout::kNameLen);
    if (req.command == "PP") req.password = std::move(payload);
    return Prepared::Ready;
}

void ServerLink::setProgress(int value) {
    if (callbacks_.progress) callbacks_.progress(value, settings_.timeOut);
}

void ServerLink::setBusy(bool on) {
    if (callbacks_.busy) callbacks_.busy(on);
}

void ServerLink::fail(std::string_view text) {
    log_.error(text);
    failed_ = true;
}

void ServerLink::onSocketError(int) {
    log_.timestamped("CliSocket : Error !");
}

void ServerLink::onReceived(std::span<const std::uint8_t> bytes) {
    guarded(log_, "CliSocketDataAvailable", [&] {
        if (bytes.empty()) return;
        std::vector<Frame> frames;
        const AssemblyError err = assembler_.feed(bytes, frames);
        for (Frame& f : frames) handleFrame(f);
        if (err == AssemblyError::None) return;
        if (err == AssemblyError::BadMarks) {
            log_.error(std::to_string(bytes.size()) + " fehlerhafte Headerbytes empfangen. ");
        } else {
            const FrameHeader& h = assembler_.rejectedHeader();
            log_.error("Antwort " + h.command + " : ungültige Länge " + h.length + " ! Verbindung wird getrennt.");
        }
        // The stream is out of step: nothing after this point can be trusted.
        dropConnection();
    });
}

void ServerLink::NetTimerTimer() {
    guarded(log_, "NetTimerTimer", [&] {
        if (phase_ == Phase::Idle || phase_ == Phase::GaveUp) {
            ticks_ = 0;
            netTimer_->stop();
            setProgress(0);
            return;
        }
        ++ticks_;
        setProgress(ticks_);
        if (ticks_ <= settings_.timeOut) return;
        ticks_ = 0;
        netTimer_->stop();
        setProgress(0);
        log_.error("Server antwortet nicht. Bitte überprüfen !");
        if (phase_ == Phase::Connecting) {
            // A connect that hangs is given up like a silent server.
            transport_.close();
            connectResult_ = 1;
        } else {
            phase_ = Phase::GaveUp;
        }
    });
}

void ServerLink::messageTimerTick() {
    // Actions may send requests themselves: never inside another request's wait.
    if (phase_ != Phase::Idle || inMessageTick_) return;
    inMessageTick_ = true;
    guarded(log_, "MessageTimer", [&] {
        if (pushMessage_) {
            pushMessage_ = false;
            prompter_.message("Nachricht vom Server : " + serverMessage_);
        }
        if (pushNewData_ && callbacks_.canReloadShownDay && callbacks_.canReloadShownDay()) {
            pushNewData_ = false;
            log_.timestamped("Neue QUALIDAT-Daten wurden abgerufen.");
            prompter_.message("Neue QUALIDAT-Daten wurden abgerufen.");
            session_.shownDayChanged.notify(true);
        }
        if (pushRights_) {
            pushRights_ = false;
            if (callbacks_.Rechte_senden) callbacks_.Rechte_senden();
        }
        if (pushRange_) {
            pushRange_ = false;
            session_.dataRangeOutdated.notify();
        }
    });
    inMessageTick_ = false;
}

}  // namespace orv
