// The connection: opened on demand before a request (the saved login goes
// first on a new one), closed by a server switch, a logout or a fault; and
// the connection at start-up and after a server switch: three attempts, then
// give up. Every connect first arms the check of the server's identity.
#include <filesystem>

#include "core/dates.h"
#include "net/link.h"

namespace orv {

namespace fs = std::filesystem;

bool ServerLink::connected() const {
    return transport_.state() == Transport::State::Connected;
}

void ServerLink::armIdentityCheck() {
    IdentitySettings& s = identity_.settings();
    s.programDir = settings_.programDir;
    s.unknownServer = settings_.unknownServer;
    s.requiredFingerprint = settings_.requiredFingerprint;
    transport_.setIdentityCheck(&identity_);
}

bool ServerLink::ensureConnected(bool loginFollows) {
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
        return false;
    }
    if (!loginFollows && session_.loggedIn() && !savedPassword_.empty()) relogin();
    return connected();
}

// The server ties a login to its connection: log in again before the request
// that needed the new connection. Its reply is handled like any login's.
void ServerLink::relogin() {
    log_.timestamped("Neue Verbindung : Benutzer " + savedUser_ + " wird wieder angemeldet.");
    std::vector<Entry> login(1);
    login[0].index = 0;
    if (prepareRequest({"PP", std::string(kServerScope), clock_.now(), savedUser_, savedPassword_}, login[0]) !=
        Prepared::Ready)
        return;
    Run run(1, false, {});
    exchange(run, std::move(login));
}

void ServerLink::dropConnection() {
    transport_.close();
    assembler_.reset();
    queue_.clear();
    if (phase_ == Phase::Waiting) phase_ = Phase::GaveUp;
}

void ServerLink::closeConnection() { dropConnection(); }

void ServerLink::useServer(const std::string& address, std::uint16_t port) {
    closeConnection();
    // Another server has its own users: never send this one's password there.
    savedPassword_.clear();
    savedUser_.clear();
    session_.switchServer(address, port);
}

void ServerLink::onConnected(int code) {
    if (code == kIdentityRefused) {  // the check has told the user and the log why
        connectResult_ = code;
        return;
    }
    if (code != 0) {
        connectResult_ = code;
        log_.error("Orventix-Server ist nicht aktiv ! Fehler #" + std::to_string(code));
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
    // A frame cut off by the close must not swallow the next connection's bytes,
    // and the requests on the wire cannot be answered any more.
    assembler_.reset();
    queue_.clear();
    if (phase_ == Phase::Waiting) phase_ = Phase::GaveUp;
    const std::string text = "Verbindung mit  > " + connectedAddress_ + " <  beendet !";
    if (!settings_.fastStop && connectedAddress_ != "localhost") prompter_.message(text, MessageKind::Warning);
    log_.timestamped(text + "  " + std::to_string(code));
}

int ServerLink::ConnectToServer(int mode) {
    int result = -1;
    guarded(log_, "ConnectToServer", [&] {
        session_.setJournalDate(clock_.now());
        session_.setPlant(std::string(kServerScope));
        const std::string serverIni = programPath("SERVER.INI");
        std::error_code ec;
        fs::remove(serverIni, ec);
        int attempts = 0;
        bool first = true;
        bool refused = false;
        do {
            const ServerReply test = send({"CA", std::string(kServerScope), session_.journalDate(), {}, {}});
            // A server whose key was refused: the user has been told why; trying
            // again would only ask or warn once more.
            refused = test.error && connectResult_ == kIdentityRefused;
            if (refused) break;
            if (test.error) {
                if (first && mode == 1) {
                    const std::string pass1 = callbacks_.readPass1 ? callbacks_.readPass1() : std::string("OK");
                    if (pass1 != "@|@") {
                        prompter_.message("Server antwortet nicht ! Evtl. Netzwerkeinstellungen prüfen.  2. Versuch...",
                                          MessageKind::Warning);
                    } else if (prompter_.askYesNo("Der Server antwortet nicht ! Netzwerkeinstellungen überprüfen ?")) {
                        if (callbacks_.networkSettings) callbacks_.networkSettings();
                        prompter_.message("Sie müssen ORVENTIX jetzt evtl. neu starten.");
                    }
                }
                if (callbacks_.Startserver) callbacks_.Startserver(2);
            }
            first = false;
            if (!fs::exists(serverIni, ec)) ++attempts;
        } while (!fs::exists(serverIni, ec) && attempts < 3);

        if (!refused && attempts < 3) {
            int rights = callbacks_.Rechte_senden ? callbacks_.Rechte_senden() : 0;
            if (rights >= 0) {
                result = 0;
                return;
            }
        }
        if (mode == 1) {
            if (callbacks_.writePass1) callbacks_.writePass1("@|@");
            prompter_.message("Das Programm wird jetzt beendet.", MessageKind::Error);
            if (callbacks_.endProgram) callbacks_.endProgram();
        } else {
            prompter_.message("Die Verbindung zum Server konnte nicht aufgebaut werden !", MessageKind::Error);
        }
    });
    return result;
}

}  // namespace orv
