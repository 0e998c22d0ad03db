#include "net/link.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/bytes.h"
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
      assembler_(kMaxReplyPayload),
      monthRecord_(kMonthOverviewSize),
      annualRecord_(kAnnualStatSize) {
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

bool ServerLink::connected() const {
    return transport_.state() == Transport::State::Connected;
}

void ServerLink::setLoginRequest(const std::string& user, std::vector<std::uint8_t> encodedPassword) {
    requestUser_ = asciiUpper(user);
    requestPassword_ = std::move(encodedPassword);
}

void ServerLink::logout(int level) {
    session_.setLoggedOut(level);
    savedPassword_.clear();
    savedUser_.clear();
    closeConnection();
}

void ServerLink::closeConnection() {
    transport_.close();
    assembler_.reset();
    prefetched_.clear();
    if (waiting_) {
        waiting_ = false;
        failed_ = true;
    }
}

void ServerLink::useServer(const std::string& address, std::uint16_t port) {
    closeConnection();
    // Another server has its own users: never send this one's password there.
    savedPassword_.clear();
    savedUser_.clear();
    session_.switchServer(address, port);
}

// Month- and year-based commands address a whole month or year: they pass
// when that period overlaps the data range, even if its first day lies before it.
bool ServerLink::rangeAllows(std::string_view command, std::string_view plant, double date) const {
    if (!session_.hasDataRange() || plant == kServerScope) return true;
    for (std::string_view free : {"CA", "DI", "PP", "RJ", "CX", "WX"})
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

bool ServerLink::checkUploadSize(std::size_t size) {
    if (size + kFrameHeaderSize > kMaxRequestFrame) {
        fail("Stream : Datei ist zu groß ! Datei wurde nicht gesendet.");
        return false;
    }
    log_.timestamped(std::to_string(size) + " Bytes.");
    return true;
}

bool ServerLink::readUploadFile(std::vector<std::uint8_t>& payload) {
    const std::string leaf = fs::path(requestedFile_).filename().string();
    const std::string path = programPath(requestedFile_);
    log_.timestamped("Schreiben :" + path);
    if (leaf.empty() || leaf == "." || leaf == "..") {
        fail("Datei wurde nicht gefunden !");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    if (!in || fs::is_directory(path, ec)) {
        fail("Datei wurde nicht gefunden !");
        return false;
    }
    auto size = fs::file_size(path, ec);
    if (ec) {
        fail("Stream : Fehler beim Lesen ! Datei wurde nicht gesendet.");
        return false;
    }
    if (!checkUploadSize(static_cast<std::size_t>(size))) return false;
    payload.resize(static_cast<std::size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(payload.data()), static_cast<std::streamsize>(size))) {
        fail("Stream : Fehler beim Lesen ! Datei wurde nicht gesendet.");
        return false;
    }
    return true;
}

// The request's own payload goes out; the buffer form fills it from the
// link's buffers (and "WX"/"WB" from the file of the program directory).
bool ServerLink::buildPayload(const ServerRequest& req, bool fromBuffers, std::vector<std::uint8_t>& payload,
                              std::string& name) {
    const std::string& command = req.command;
    if (command == "CX") {
        name = requestedFile_;
    } else if (command == "WX" || command == "WB") {
        // Only the name part: the server stores plain names, never our paths.
        name = fs::path(requestedFile_).filename().string();
        if (fromBuffers) return readUploadFile(payload);
        log_.timestamped("Schreiben :" + name);
        if (name.empty() || name == "." || name == "..") {
            fail("Datei wurde nicht gefunden !");
            return false;
        }
        if (!checkUploadSize(req.payload.size())) return false;
        payload = req.payload;
    } else if (command == "PP") {
        name = fromBuffers ? requestUser_ : asciiUpper(req.name);
        payload = fromBuffers ? requestPassword_ : req.payload;
    } else if (command == "DW" || command == "DZ") {
        if (fromBuffers) {
            payload = receivedDay_.encode();
        } else if (req.payload.size() != kDayRecordSize) {
            fail(command + " : Fehler in der Datensatzgröße ! Nichts gesendet.");
            return false;
        } else {
            payload = req.payload;
        }
    } else if (command == "WM" || command == "WJ") {
        const auto& rec = !fromBuffers ? req.payload : command == "WM" ? monthRecord_ : annualRecord_;
        const std::size_t want = command == "WM" ? kMonthOverviewSize : kAnnualStatSize;
        if (rec.size() != want) {
            fail(command + " : Datensatz hat die falsche Größe ! Nichts gesendet.");
            return false;
        }
        payload = rec;
    }
    return true;
}

ServerReply ServerLink::send(const ServerRequest& request) {
    // The request names its file itself; never an older request's name.
    if (request.command != "PP") requestedFile_ = request.name;
    return run(request, false);
}

void ServerLink::ServerBefehl(std::string_view command, std::string_view plant, double date) {
    ServerRequest req;
    req.command = std::string(command);
    req.plant = std::string(plant);
    req.date = date;
    run(req, true);
}

ServerReply ServerLink::run(const ServerRequest& request, bool fromBuffers) {
    ServerReply reply;
    const bool ran = guarded(log_, "ServerBefehl", [&] {
        if (phase_ != Phase::Idle) {
            // One request, one wait: a request from inside a wait would take the
            // first one's reply. The pump holds user input and window timers until
            // the reply is handled (platform/qt_link.h) and the link's own timed
            // actions wait for idle, so no path leads here; this is a defence.
            fail("ServerBefehl " + request.command + " : eine Anfrage läuft noch !");
            return;
        }
        failed_ = false;
        // Whatever happens now, no caller may read an older reply's status.
        clearHeader(lastHeader_);
        replyPayload_.clear();
        skipped_ = false;
        storedFile_.clear();
        Request req;
        const Prepared prepared = prepareRequest(request, fromBuffers, req, requestFrame_);
        skipped_ = prepared == Prepared::Skipped;
        if (prepared != Prepared::Ready) return;
        setBusy(true);
        struct Unbusy {
            ServerLink* self;
            ~Unbusy() {
                self->setBusy(false);
                // An upload's room is not kept for the small requests after it.
                if (self->requestFrame_.capacity() > kKeptFrameRoom) self->requestFrame_ = {};
            }
        } unbusy{this};
        const bool prefetched = !prefetched_.empty() && claimPrefetched(requestFrame_);
        transact(std::move(req), requestFrame_, prefetched);
    });
    if (!ran) failed_ = true;
    reply.skipped = skipped_;
    reply.error = failed_ || skipped_;
    // lastHeader_ holds only the reply to this request (see handleFrame).
    reply.status = lastHeader_.status;
    reply.name = lastHeader_.name;
    if (!reply.error) reply.payload = std::move(replyPayload_);
    replyPayload_.clear();
    return reply;
}

ServerLink::Prepared ServerLink::prepareRequest(const ServerRequest& request, bool fromBuffers, Request& req,
                                                std::vector<std::uint8_t>& frame) {
    const double date = dateOnly(request.date);
    if (!rangeAllows(request.command, request.plant, date)) return Prepared::Skipped;
    req.command = request.command;
    req.plant = request.plant;
    req.date = formatDate(date);
    std::vector<std::uint8_t> payload;
    if (!buildPayload(request, fromBuffers, payload, req.name)) return Prepared::Failed;
    encodeRequestFrame(frame, req.command, req.plant, req.date, req.name, payload);
    // Compare replies with what went out on the wire (cut fields included).
    req.plant = wireField(req.plant, frame_layout::kPlantLen);
    req.name = wireField(req.name, frame_layout::kNameLen);
    if (req.command == "PP") req.password = std::move(payload);
    req.toBuffers = fromBuffers;
    return Prepared::Ready;
}

void ServerLink::transact(Request req, std::span<const std::uint8_t> frame, bool prefetched) {
    if (!prefetched) {
        if (!ensureConnected()) return;
        if (freshConnection_) {
            freshConnection_ = false;
            if (session_.loggedIn() && !savedPassword_.empty() && req.command != "PP") relogin();
            if (!connected()) return;
            failed_ = false;
        }
    }
    outstanding_ = std::move(req);
    clearHeader(lastHeader_);  // a new login before the command answered
    if (prefetched) {
        // Already on the wire: wait for its reply as if it had just been sent.
        ticks_ = 0;
        setProgress(0);
        netTimer_->start();
        phase_ = Phase::Waiting;
        waiting_ = true;
        takePrefetchedReply();
    } else {
        SendMyData(frame);
    }
    if (waiting_) transport_.receiveAwhile();
    pump_.runUntil([this] { return !waiting_ || pump_.terminating(); });
    if (waiting_) {  // the program is terminating
        waiting_ = false;
        failed_ = true;
    }
    outstanding_.reset();
    phase_ = Phase::Idle;
    // A claimed request whose reply never came (time-out, program end): the
    // replies behind it would come out of step.
    if (!prefetched_.empty() && prefetched_.front().claimed) abandonPrefetch();
}

void ServerLink::prefetch(std::span<const ServerRequest> requests) {
    if (phase_ != Phase::Idle || !prefetched_.empty() || freshConnection_ || !connected()) return;
    guarded(log_, "ServerBefehl", [&] {
        // The first frame goes at once, so the server starts on it; the rest
        // follow in one piece: one system call instead of one per frame.
        std::vector<std::uint8_t> rest;
        std::size_t bytes = 0;
        for (const ServerRequest& r : requests) {
            // Reads only: a request that changes something is never sent unasked.
            if (r.command != "RJ" && r.command != "RM" && r.command != "RX") break;
            Prefetched p;
            const Prepared prepared = prepareRequest(r, false, p.request, p.frame);
            // Held back by the data range: the caller's own request is held back too.
            if (prepared == Prepared::Skipped) continue;
            if (prepared != Prepared::Ready || bytes + p.frame.size() > kBatchWindow) break;
            if (bytes == 0 && !transport_.send(p.frame)) {
                dropConnection(false);
                return;
            }
            if (bytes > 0) rest.insert(rest.end(), p.frame.begin(), p.frame.end());
            bytes += p.frame.size();
            prefetched_.push_back(std::move(p));
        }
        if (!rest.empty() && !transport_.send(rest)) dropConnection(false);
    });
}

bool ServerLink::claimPrefetched(std::span<const std::uint8_t> frame) {
    Prefetched& first = prefetched_.front();
    if (!first.claimed && std::equal(first.frame.begin(), first.frame.end(), frame.begin(), frame.end())) {
        first.claimed = true;
        return true;
    }
    abandonPrefetch();
    return false;
}

bool ServerLink::takePrefetchedReply() {
    if (prefetched_.empty() || !prefetched_.front().claimed || !prefetched_.front().reply) return false;
    Frame frame = std::move(*prefetched_.front().reply);
    prefetched_.pop_front();
    handleReply(frame);
    return true;
}

void ServerLink::abandonPrefetch() {
    log_.timestamped("Vorab gestellte Anfragen werden verworfen; die Verbindung wird neu aufgebaut.");
    dropConnection(false);
}

// The server ties a login to its connection: log in again before the command
// that needed the new connection.
void ServerLink::relogin() {
    Request req;
    req.command = "PP";
    req.plant = std::string(kServerScope);
    req.date = formatDate(dateOnly(clock_.now()));
    req.name = savedUser_;
    std::vector<std::uint8_t> frame = encodeRequestFrame(req.command, req.plant, req.date, req.name, savedPassword_);
    req.name = wireField(req.name, frame_layout::kNameLen);
    req.password = savedPassword_;
    log_.timestamped("Neue Verbindung : Benutzer " + savedUser_ + " wird wieder angemeldet.");
    transact(std::move(req), frame);
}

bool ServerLink::ensureConnected() {
    if (connected()) return true;
    if (transport_.state() == Transport::State::Connecting) transport_.close();
    assembler_.reset();
    phase_ = Phase::Connecting;
    connectResult_ = -1;
    ticks_ = 0;
    netTimer_->start();
    armIdentityCheck();
    transport_.connectTo(session_.server(), session_.port());
    pump_.runUntil([this] { return connectResult_ >= 0 || pump_.terminating(); });
    phase_ = Phase::Idle;
    if (connectResult_ != 0) {
        if (transport_.state() != Transport::State::Closed) transport_.close();
        failed_ = true;
        return false;
    }
    freshConnection_ = true;
    return true;
}

void ServerLink::SendMyData(std::span<const std::uint8_t> frame) {
    guarded(log_, "SendMyData", [&] {
        if (frame.size() < kFrameHeaderSize) return;
        ticks_ = 0;
        setProgress(0);
        netTimer_->start();
        if (!connected()) return;
        phase_ = Phase::Waiting;
        waiting_ = true;
        if (!transport_.send(frame)) dropConnection(true);
    });
}

void ServerLink::dropConnection(bool requestFailed) {
    transport_.close();
    assembler_.reset();
    prefetched_.clear();
    if (waiting_ && requestFailed) {
        waiting_ = false;
        failed_ = true;
    }
}

void ServerLink::setProgress(int value) {
    if (callbacks_.progress) callbacks_.progress(value, settings_.timeOut);
}

void ServerLink::fail(std::string_view text) {
    log_.error(text);
    failed_ = true;
}

void ServerLink::setBusy(bool on) {
    if (callbacks_.busy) callbacks_.busy(on);
}

void ServerLink::onConnected(int code) {
    if (code == kIdentityRefused) {  // the check has told the user and the log why
        connectResult_ = code;
        waiting_ = false;
        failed_ = true;
        return;
    }
    if (code != 0) {
        connectResult_ = code;
        waiting_ = false;
        fail("Orventix-Server ist nicht aktiv ! Fehler #" + std::to_string(code));
        if (!settings_.fastStop) prompter_.message("Orventix-Server ist nicht aktiv !", MessageKind::Error);
        return;
    }
    connectResult_ = 0;
    connectedAddress_ = session_.server();
    log_.timestamped("Mit dem Server " + session_.server() + " verbunden." + "\r\n" + "Max. Wartezeit : " +
                     std::to_string(settings_.timeOut) + " Sekunden." + "\r\n" +
                     "Monatsdatenaktualisierung alle " + std::to_string(settings_.aktualisierung) +
                     " Minuten.");
}

void ServerLink::onClosed(int code) {
    // A frame cut off by the close must not swallow the next connection's bytes.
    assembler_.reset();
    prefetched_.clear();
    if (waiting_) {
        // The request cannot be answered any more: a write whose connection dropped failed.
        waiting_ = false;
        failed_ = true;
    }
    const std::string text = "Verbindung mit  > " + connectedAddress_ + " <  beendet !";
    if (!settings_.fastStop && connectedAddress_ != "localhost") prompter_.message(text, MessageKind::Warning);
    log_.timestamped(text + "  " + std::to_string(code));
}

void ServerLink::onSocketError(int) {
    log_.timestamped("CliSocket : Error !");
}

void ServerLink::onReceived(std::span<const std::uint8_t> bytes) {
    guarded(log_, "CliSocketDataAvailable", [&] {
        if (bytes.empty()) return;
        frames_.clear();
        AssemblyError err = assembler_.feed(bytes, frames_);
        for (Frame& f : frames_) handleFrame(f);
        frames_.clear();
        if (err == AssemblyError::None) return;
        if (err == AssemblyError::BadMarks) {
            fail(std::to_string(bytes.size()) + " fehlerhafte Headerbytes empfangen. ");
        } else {
            const FrameHeader& h = assembler_.rejectedHeader();
            fail("Antwort " + h.command + " : ungültige Länge " + h.length + " ! Verbindung wird getrennt.");
        }
        // The stream is out of step: nothing after this point can be trusted.
        dropConnection(true);
    });
}

void ServerLink::NetTimerTimer() {
    guarded(log_, "NetTimerTimer", [&] {
        if (phase_ == Phase::Idle || (phase_ == Phase::Waiting && !waiting_)) {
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
        fail("Server antwortet nicht. Bitte überprüfen !");
        if (phase_ == Phase::Connecting) {
            // A connect that hangs is given up like a silent server.
            transport_.close();
            connectResult_ = 1;
        } else {
            waiting_ = false;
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
            session_.serverMessage.notify(serverMessage_);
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
            session_.rightsChanged.notify();
        }
        if (pushRange_) {
            pushRange_ = false;
            session_.dataRangeOutdated.notify();
        }
    });
    inMessageTick_ = false;
}

}  // namespace orv
