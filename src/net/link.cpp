#include "net/link.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/bytes.h"
#include "core/dates.h"
#include "core/text.h"

namespace orv {

namespace fs = std::filesystem;

Data_Info decodeDataInfo(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes);
    Data_Info d;
    d.FirstDate = r.f64();
    d.LastDate = r.f64();
    d.unused = r.u8();
    d.RecordCount = r.i32();
    return d;
}

std::vector<std::uint8_t> encodeDataInfo(const Data_Info& d) {
    ByteWriter w(kDataInfoSize);
    w.f64(d.FirstDate);
    w.f64(d.LastDate);
    w.u8(d.unused);
    w.i32(d.RecordCount);
    return w.take();
}

ServerLink::ServerLink(Transport& transport, EventPump& pump, Prompter& prompter, MessageLog& log,
                       const Clock& clock)
    : transport_(transport),
      pump_(pump),
      prompter_(prompter),
      log_(log),
      clock_(clock),
      assembler_(kMaxReplyPayload),
      monthRecord_(kMonthOverviewSize),
      annualRecord_(kAnnualStatSize) {
    receivedDay_.fill(-999.0);
    previousDay_.fill(-999.0);
    journalDate_ = clock_.now();
    transport_.setListener(this);
    netTimer_ = pump_.makeTimer(1000, [this] { NetTimerTimer(); });
    messageTimer_ = pump_.makeTimer(1000, [this] { messageTimerTick(); });
    messageTimer_->start();
}

ServerLink::~ServerLink() {
    transport_.setListener(nullptr);
}

bool ServerLink::connected() const {
    return transport_.state() == Transport::State::Connected;
}

std::string ServerLink::serverFilePart() const {
    std::string s = settings_.server;
    for (char& c : s)
        if (c == '.') c = '_';
    return s;
}

void ServerLink::setDataRange(double firstDate, double lastDate) {
    firstDate_ = dateOnly(firstDate);
    lastDate_ = dateOnly(lastDate);
    haveRange_ = true;
}

void ServerLink::setLoginRequest(const std::string& user, std::vector<std::uint8_t> encodedPassword) {
    requestUser_ = asciiUpper(user);
    requestPassword_ = std::move(encodedPassword);
}

void ServerLink::logout() {
    loggedIn_ = false;
    userLevel_ = 4;
    savedPassword_.clear();
    savedUser_.clear();
    closeConnection();
}

void ServerLink::closeConnection() {
    transport_.close();
    assembler_.reset();
    if (waiting_) {
        waiting_ = false;
        log_.setErrorFlag();
    }
}

void ServerLink::useServer(const std::string& address, std::uint16_t port) {
    closeConnection();
    settings_.server = address;
    settings_.port = port;
}

// Month- and year-based commands address a whole month or year: they pass
// when that period overlaps the data range, even if its first day lies before it.
bool ServerLink::rangeAllows(std::string_view command, std::string_view plant, double date) const {
    if (!haveRange_ || plant == kServerScope) return true;
    for (std::string_view free : {"CA", "DI", "PP", "RJ", "CX", "WX"})
        if (command == free) return true;
    double from = date, to = date;
    CivilDate d = decodeDate(date);
    if (command == "RX" || command == "RM" || command == "WM" || command == "RB") {
        from = encodeDate(d.year, d.month, 1);
        to = encodeDate(d.year, d.month, Tage_im_Monat(d.month, d.year));
    } else if (command == "WJ") {
        from = encodeDate(d.year, 1, 1);
        to = encodeDate(d.year, 12, 31);
    }
    return to >= firstDate_ && from <= lastDate_;
}

std::string ServerLink::programPath(const std::string& name) const {
    fs::path leaf = fs::path(name).filename();
    return (fs::path(settings_.programDir) / leaf).string();
}

bool ServerLink::checkUploadSize(std::size_t size) {
    if (size + kFrameHeaderSize > kMaxRequestFrame) {
        log_.error("Stream : Datei ist zu groß ! Datei wurde nicht gesendet.");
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
        log_.error("Datei wurde nicht gefunden !");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    if (!in || fs::is_directory(path, ec)) {
        log_.error("Datei wurde nicht gefunden !");
        return false;
    }
    auto size = fs::file_size(path, ec);
    if (ec) {
        log_.error("Stream : Fehler beim Lesen ! Datei wurde nicht gesendet.");
        return false;
    }
    if (!checkUploadSize(static_cast<std::size_t>(size))) return false;
    payload.resize(static_cast<std::size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(payload.data()), static_cast<std::streamsize>(size))) {
        log_.error("Stream : Fehler beim Lesen ! Datei wurde nicht gesendet.");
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
            log_.error("Datei wurde nicht gefunden !");
            return false;
        }
        if (!checkUploadSize(req.payload.size())) return false;
        payload = req.payload;
    } else if (command == "PP") {
        name = fromBuffers ? requestUser_ : asciiUpper(req.name);
        payload = fromBuffers ? requestPassword_ : req.payload;
    } else if (command == "DW" || command == "DZ") {
        if (fromBuffers) {
            payload.resize(kDayRecordBytes);
            for (std::size_t i = 0; i < receivedDay_.size(); ++i) storeF64(payload.data() + 8 * i, receivedDay_[i]);
        } else if (req.payload.size() != kDayRecordBytes) {
            log_.error(command + " : Fehler in der Datensatzgröße ! Nichts gesendet.");
            return false;
        } else {
            payload = req.payload;
        }
    } else if (command == "WM" || command == "WJ") {
        const auto& rec = !fromBuffers ? req.payload : command == "WM" ? monthRecord_ : annualRecord_;
        const std::size_t want = command == "WM" ? kMonthOverviewSize : kAnnualStatSize;
        if (rec.size() != want) {
            log_.error(command + " : Datensatz hat die falsche Größe ! Nichts gesendet.");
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
    guarded(log_, "ServerBefehl", [&] {
        if (phase_ != Phase::Idle) {
            // One request, one wait: a request from inside a wait would take the
            // first one's reply. The pump holds user input and window timers until
            // the reply is handled (platform/qt_link.h) and the link's own timed
            // actions wait for idle, so no path leads here; this is a defence.
            log_.error("ServerBefehl " + request.command + " : eine Anfrage läuft noch !");
            return;
        }
        log_.clearErrorFlag();
        // Whatever happens now, no caller may read an older reply's status.
        lastHeader_ = FrameHeader{};
        replyPayload_.clear();
        skipped_ = false;
        storedFile_.clear();
        const double date = dateOnly(request.date);
        if (!rangeAllows(request.command, request.plant, date)) {
            skipped_ = true;
            return;
        }
        Request req;
        req.command = request.command;
        req.plant = request.plant;
        req.date = formatDate(date);
        std::vector<std::uint8_t> payload;
        if (!buildPayload(request, fromBuffers, payload, req.name)) return;
        FrameHeader h = requestHeader(req.command, req.plant, req.date, req.name, payload);
        std::vector<std::uint8_t> frame = encodeFrame(h, payload);
        // Compare replies with what went out on the wire (cut fields included).
        req.plant = wireField(req.plant, frame_layout::kPlantLen);
        req.name = wireField(req.name, frame_layout::kNameLen);
        if (req.command == "PP") req.password = payload;
        setBusy(true);
        struct Unbusy {
            ServerLink* self;
            ~Unbusy() { self->setBusy(false); }
        } unbusy{this};
        transact(req, frame);
    });
    reply.skipped = skipped_;
    reply.error = log_.errorFlag() || skipped_;
    // lastHeader_ holds only the reply to this request (see handleFrame).
    reply.status = lastHeader_.status;
    reply.name = lastHeader_.name;
    if (!reply.error) reply.payload = std::move(replyPayload_);
    replyPayload_.clear();
    return reply;
}

void ServerLink::transact(const Request& req, std::span<const std::uint8_t> frame) {
    if (!ensureConnected()) return;
    if (freshConnection_) {
        freshConnection_ = false;
        if (loggedIn_ && !savedPassword_.empty() && req.command != "PP") relogin();
        if (!connected()) return;
        log_.clearErrorFlag();
    }
    outstanding_ = req;
    lastHeader_ = FrameHeader{};  // a new login before the command answered
    SendMyData(frame);
    pump_.runUntil([this] { return !waiting_ || pump_.terminating(); });
    if (waiting_) {  // the program is terminating
        waiting_ = false;
        log_.setErrorFlag();
    }
    outstanding_.reset();
    phase_ = Phase::Idle;
}

// The server ties a login to its connection: log in again before the command
// that needed the new connection.
void ServerLink::relogin() {
    Request req;
    req.command = "PP";
    req.plant = std::string(kServerScope);
    req.date = formatDate(dateOnly(clock_.now()));
    req.name = savedUser_;
    FrameHeader h = requestHeader(req.command, req.plant, req.date, req.name, savedPassword_);
    std::vector<std::uint8_t> frame = encodeFrame(h, savedPassword_);
    req.name = wireField(req.name, frame_layout::kNameLen);
    req.password = savedPassword_;
    log_.timestamped("Neue Verbindung : Benutzer " + savedUser_ + " wird wieder angemeldet.");
    transact(req, frame);
}

bool ServerLink::ensureConnected() {
    if (connected()) return true;
    if (transport_.state() == Transport::State::Connecting) transport_.close();
    assembler_.reset();
    phase_ = Phase::Connecting;
    connectResult_ = -1;
    ticks_ = 0;
    netTimer_->start();
    transport_.connectTo(settings_.server, settings_.port);
    pump_.runUntil([this] { return connectResult_ >= 0 || pump_.terminating(); });
    phase_ = Phase::Idle;
    if (connectResult_ != 0) {
        if (transport_.state() != Transport::State::Closed) transport_.close();
        log_.setErrorFlag();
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
    if (waiting_ && requestFailed) {
        waiting_ = false;
        log_.setErrorFlag();
    }
}

void ServerLink::setProgress(int value) {
    if (callbacks_.progress) callbacks_.progress(value, settings_.timeOut);
}

void ServerLink::setBusy(bool on) {
    if (callbacks_.busy) callbacks_.busy(on);
}

void ServerLink::onConnected(int code) {
    if (code != 0) {
        connectResult_ = code;
        waiting_ = false;
        log_.error("Orventix-Server ist nicht aktiv ! Fehler #" + std::to_string(code));
        if (!settings_.fastStop) prompter_.message("Orventix-Server ist nicht aktiv !", MessageKind::Error);
        return;
    }
    connectResult_ = 0;
    connectedAddress_ = settings_.server;
    log_.timestamped("Mit dem Server " + settings_.server + " verbunden." + "\r\n" + "Max. Wartezeit : " +
                     std::to_string(settings_.timeOut) + " Sekunden." + "\r\n" +
                     "Monatsdatenaktualisierung alle " + std::to_string(settings_.aktualisierung) +
                     " Minuten.");
}

void ServerLink::onClosed(int code) {
    // A frame cut off by the close must not swallow the next connection's bytes.
    assembler_.reset();
    if (waiting_) {
        // The request cannot be answered any more: a write whose connection dropped failed.
        waiting_ = false;
        log_.setErrorFlag();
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
            log_.error(std::to_string(bytes.size()) + " fehlerhafte Headerbytes empfangen. ");
        } else {
            const FrameHeader& h = assembler_.rejectedHeader();
            log_.error("Antwort " + h.command + " : ungültige Länge " + h.length + " ! Verbindung wird getrennt.");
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
        log_.error("Server antwortet nicht. Bitte überprüfen !");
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
        }
        if (pushNewData_ && callbacks_.canReloadShownDay && callbacks_.canReloadShownDay()) {
            pushNewData_ = false;
            log_.timestamped("Neue QUALIDAT-Daten wurden abgerufen.");
            prompter_.message("Neue QUALIDAT-Daten wurden abgerufen.");
            if (callbacks_.reloadShownDay) callbacks_.reloadShownDay();
        }
        if (pushRights_) {
            pushRights_ = false;
            if (callbacks_.Rechte_senden) callbacks_.Rechte_senden();
        }
        if (pushRange_) {
            pushRange_ = false;
            if (callbacks_.Aktualisiere_DATA) callbacks_.Aktualisiere_DATA();
        }
    });
    inMessageTick_ = false;
}

}  // namespace orv
