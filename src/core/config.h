#pragma once
// The program configuration "ORVENTIX.INI" and the start checks run before the
// first connection: program directory, instance marker, stale cache files, the
// first-start question and the start directory.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ini.h"

namespace orv {

class Prompter;
class MessageLog;

// ---- Program directory -----------------------------------------------------

// The directory of the running executable, with a trailing '/'.
std::string executableDir();
// "--dir DIR" or "--dir=DIR" among the arguments (nullopt when absent).
std::optional<std::string> dirArgument(const std::vector<std::string>& args);
// --dir wins over ORVENTIX_DIR (empty = unset), which wins over the executable's
// directory. Relative paths are made absolute; the result ends with '/'.
std::string resolveProgramDir(const std::optional<std::string>& dirArg,
                              const std::optional<std::string>& envDir, const std::string& exeDir);
// The program directory when neither --dir nor ORVENTIX_DIR names one: the
// executable's directory (a build tree, a copied program folder); for a program
// installed in /usr/bin or /usr/local/bin, where a user cannot write, the user's
// data directory: $XDG_DATA_HOME/orventix/ (when absolute), else
// HOME/.local/share/orventix/.
std::string defaultProgramDir(const std::string& exeDir, const std::string& home,
                              const std::optional<std::string>& xdgDataHome);
// The same with the real executable and environment (HOME, else the passwd entry).
std::string defaultProgramDir();
// The same with the real environment and executable.
std::string resolveProgramDir(const std::vector<std::string>& args);

// ---- ORVENTIX.INI ------------------------------------------------------------

// Colour values as stored (signed 32 bits); 0x8000000F is the system button face.
inline constexpr std::int32_t kSystemButtonFace = static_cast<std::int32_t>(0x8000000FU);

struct ProgramSettings {
    // Farben
    bool farbeWechseln = true;
    int block1 = 33023;
    int block2 = 16752706;
    // Programm
    int aendernTimeout = 10;        // minutes
    std::string verzeichnis;
    int maxName = 30;
    bool quittiereWechsel = true;
    bool schnellstop = false;
    bool warnungen = true;
    std::string schriftart = "Arial";
    int schriftgroesse = 14;
    int startverschiebung = 1;      // days
    std::string tips = "Ja";
    int drucker = -1;
    std::string druckername;
    std::string exportverzeichnis;  // program dir + "ORVENTIX_EXPORT/"
    std::string gangliniePfad;      // program dir + "ganglinie"
    // TCP/IP
    std::string server = "localhost";
    int port = 28160;
    int timeOut = 20;               // seconds
    int aktualisierung = 0;         // minutes
    std::string serverpfad;         // executable dir + "orventix-server"
    std::string serverdaten;        // program dir + "ORVENTIX_SERVER/"
    // Security
    std::string pass1 = "@|@";
    // ListLabel
    bool llDesigner = false;
    bool llAbfrage = true;
    std::string vorlageJahr = "Jahresbericht_2015.lst";
    std::string vorlageLeistung = "Leistungsvergleich_2015.lst";
    std::string vorlageMonat = "Monatsbericht_2015.lst";
    std::string vorlageVordruck = "Vordruck_2-spaltig.lst";
    // Multigrafik
    int summenIntervalle = 16;
    int summenGrenze = 90;
    // Hauptform
    int farbe = kSystemButtonFace;
    int farbeP4 = kSystemButtonFace;
    int farbeP2 = kSystemButtonFace;
    int farbeP5 = 0xFFFF;
    int farbeLabel = 0xFFFF00;
    int farbeSchrift = 0;
    int listboxZeilen = 14;         // 0 in the file is replaced by 14
    // Jahresgrafik
    std::string skalierung = "1,0";

    // Refresh age of cached month files in days.
    double refreshAgeDays() const { return aktualisierung / 1440.0; }
    // Server address with every "." replaced by "_" (part of month file names).
    std::string serverFileName() const;
};

// ORVENTIX.INI of one program directory.
class ProgramConfig {
public:
    ProgramConfig(std::string programDir, std::string exeDir);

    // Opens the file. A file that exists but cannot be read gives the defaults
    // and is protected: nothing of this run writes it.
    void open();
    // Reads every key into settings(), writing back the keys that must always exist.
    void readAtStart();
    // Reads every key without writing anything.
    void read();

    // The plant settings file: "Verzeichnis" + "LIMITS.INI".
    std::string limitsIniPath() const;

    ProgramSettings& settings() { return s_; }
    const ProgramSettings& settings() const { return s_; }
    IniFile& ini() { return ini_; }
    const std::string& programDir() const { return dir_; }
    std::string path() const;

    // Writes of the menus, the close sequence and the first successful connection.
    void setServer(const std::string& host);
    void setPort(int port);
    void setTimeOut(int seconds);
    void setAktualisierung(int minutes);  // negative is stored as 0
    void setServerpfad(const std::string& path);
    void setExportverzeichnis(const std::string& dir);
    void setSchnellstop(bool on);
    void setWarnungen(bool on);
    void setTips(bool show);               // "Ja" / "Nein"
    void setDrucker(int index, const std::string& name);
    void setPass1(const std::string& value);
    void setVerzeichnis(const std::string& dir);
    void setStartverschiebung(int days);
    void setListboxZeilen(int lines);

private:
    void readAll(bool writeBack);
    template <class T>
    void store(T ProgramSettings::*field, T value);
    std::string dir_;
    std::string exeDir_;
    IniFile ini_;
    ProgramSettings s_;
};

// Window geometry in section "Formen": name + "_w", "_h", "_t", "_l".
struct WindowGeometry {
    int width = 0, height = 0, top = 5, left = 5;
};
WindowGeometry restoreGeometry(const IniFile& ini, const std::string& name, int currentWidth,
                               int currentHeight);
void saveGeometry(IniFile& ini, const std::string& name, const WindowGeometry& g);

// ---- Settings menus ----------------------------------------------------------

// The integer input of the settings menus: asks with the current value; an answer
// that is no integer (or outside [min, max]) shows "Fehlerhafte Eingabe !" and asks
// again; cancel gives nullopt (keep the current value).
std::optional<int> askInteger(Prompter& prompter, const std::string& caption, const std::string& prompt,
                              int current, int min, int max);
// "Server-Port", "Max. Wartezeit", "Aktualisierung der Monatsdaten": true when stored.
// After a change of the port once start-up is complete the restart note is shown.
bool menuServerPort(ProgramConfig& config, Prompter& prompter, bool startupComplete);
bool menuTimeOut(ProgramConfig& config, Prompter& prompter);
bool menuAktualisierung(ProgramConfig& config, Prompter& prompter);
// "Exportverzeichnis": asks for the directory, creates it (one level) and stores it.
bool menuExportverzeichnis(ProgramConfig& config, Prompter& prompter);
// "Server-Adresse": asks for the host (an empty answer keeps the address); for
// "localhost" a file choice then picks the server program ("Serverpfad"). True
// when anything was stored; the restart note follows once start-up is complete.
bool menuServerAdresse(ProgramConfig& config, Prompter& prompter, bool startupComplete);

// ---- Start checks ----------------------------------------------------------

// The program must not run from the file-system root. Shows the message and
// returns false when it does.
bool checkProgramDir(const std::string& programDir, Prompter& prompter);

// The marker "$aktiv" that exists while a client runs from the directory.
class InstanceMarker {
public:
    explicit InstanceMarker(std::string programDir);
    ~InstanceMarker();  // releases
    InstanceMarker(const InstanceMarker&) = delete;
    InstanceMarker& operator=(const InstanceMarker&) = delete;

    // Creates the marker. When it already exists shows the message and returns
    // false; this process then never deletes it. A marker that cannot be created
    // is ignored (returns true).
    bool acquire(Prompter& prompter);
    // Deletes the marker, but only one this process created.
    void release();
    std::string path() const;

private:
    std::string dir_;
    bool owned_ = false;
};

// Deletes the program directory's files matching `pattern`. Errors are logged as
// "Fehler ! RemoveTempFiles".
void RemoveTempFiles(const std::string& programDir, std::string_view pattern);
// The cache files deleted at every start, in this order.
inline constexpr std::string_view kStartupTempPatterns[] = {"*.zzz", "LIMITS*.INI", "AQS*.BDV",
                                                            "AQS*.TXT", "B_*.BDV"};

// First start ("PASS1" = "@|@"): asks whether to end. Returns false when the user
// chose to end.
// "PASS1" is written back.
bool firstStartCheck(ProgramConfig& config, Prompter& prompter);
// "Verzeichnis": filled when empty; a different directory is reported once and replaced.
void checkStartDirectory(ProgramConfig& config, Prompter& prompter);

enum class StartResult { Continue, Terminate };

// The checks in their order: program directory, instance marker, cache files,
// configuration, server start (callback; "Server gestartet." is logged either
// way), first start, start directory, start shift.
StartResult runStartChecks(ProgramConfig& config, InstanceMarker& marker, Prompter& prompter,
                           const std::function<void()>& startServer);

}  // namespace orv
