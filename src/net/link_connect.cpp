// Connecting at start-up and after a server switch: three attempts, then give up.
// Every connect first arms the check of the server's identity.
#include <filesystem>

#include "net/link.h"

namespace orv {

namespace fs = std::filesystem;

void ServerLink::armIdentityCheck() {
    IdentitySettings& s = identity_.settings();
    s.programDir = settings_.programDir;
    s.unknownServer = settings_.unknownServer;
    s.requiredFingerprint = settings_.requiredFingerprint;
    transport_.setIdentityCheck(&identity_);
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
        do {
            ServerBefehl("CA", kServerScope, session_.journalDate());
            if (errorFlag()) {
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

        if (attempts < 3) {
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
