#pragma once
// What the model needs from the program around it: the server, a way to ask
// the user, the program directory and a few settings of ORVENTIX.INI/SERVER.INI.
#include <string>

#include "core/files.h"
#include "net/session.h"

namespace orv {

class Prompter;
class ServerAccess;

struct ModelEnv {
    ServerAccess* server = nullptr;
    Prompter* prompter = nullptr;
    // Server, plant, journal date, login: read here, never copied, so a server
    // or plant switch reaches every copy of this environment at once.
    Session* session = nullptr;
    std::string programDir;              // where fetched files live
    int refreshMinutes = 0;              // TCP/IP/Aktualisierung
    int maxName = 30;                    // Programm/MaxName (1..40)
    bool warnings = true;                // Programm/Warnungen
    bool quittiereWechsel = true;        // Programm/QuittiereWechsel
    bool fastStop = false;               // Programm/Schnellstop
    std::string eigenUeberwachung = "EigUebOnline";        // SERVER.INI Dateien
    std::string eigenBindung = "EIGENUEB_BINDUNG.BDV";     // SERVER.INI Dateien
    std::string interneVariable = "ORVENTIX_VARIABLE.BDV";  // SERVER.INI Dateien

    std::string path(const std::string& name) const { return joinPath(programDir, name); }
    // The server's address (its "." become "_" in month file names).
    std::string serverName() const { return session ? session->server() : std::string("localhost"); }
    // The date Double sent with plant commands.
    double journalDate() const { return session ? session->journalDate() : 0; }
    void setJournalDate(double date) const {
        if (session) session->setJournalDate(date);
    }
};

}  // namespace orv
