#pragma once
// What the model needs from the program around it: the server, a way to ask
// the user, the program directory and a few settings of ORVENTIX.INI/SERVER.INI.
#include <string>

#include "core/files.h"

namespace orv {

class Prompter;
class ServerAccess;

struct ModelEnv {
    ServerAccess* server = nullptr;
    Prompter* prompter = nullptr;
    std::string programDir;              // where fetched files live
    std::string serverName = "localhost";  // server part of month file names
    double journalDate = 0;              // date Double sent with plant commands
    int refreshMinutes = 0;              // TCP/IP/Aktualisierung
    int maxName = 30;                    // Programm/MaxName (1..40)
    bool warnings = true;                // Programm/Warnungen
    bool quittiereWechsel = true;        // Programm/QuittiereWechsel
    bool fastStop = false;               // Programm/Schnellstop
    std::string eigenUeberwachung = "EigUebOnline";        // SERVER.INI Dateien
    std::string eigenBindung = "EIGENUEB_BINDUNG.BDV";     // SERVER.INI Dateien
    std::string interneVariable = "ORVENTIX_VARIABLE.BDV";  // SERVER.INI Dateien

    std::string path(const std::string& name) const { return joinPath(programDir, name); }
};

}  // namespace orv
