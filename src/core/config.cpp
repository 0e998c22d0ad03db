#include "core/config.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/files.h"
#include "core/log.h"
#include "core/prompter.h"

namespace orv {
namespace {

std::string withSlash(std::string d) {
    if (d.empty() || d.back() != '/') d += '/';
    return d;
}

constexpr std::string_view kFile = "ORVENTIX.INI";

}  // namespace

// ---- Program directory -----------------------------------------------------

std::string executableDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return withSlash(std::filesystem::current_path(ec).string());
    return withSlash(exe.parent_path().string());
}

std::optional<std::string> dirArgument(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--dir" && i + 1 < args.size()) return args[i + 1];
        if (args[i].rfind("--dir=", 0) == 0) return args[i].substr(6);
    }
    return std::nullopt;
}

std::string resolveProgramDir(const std::optional<std::string>& dirArg,
                              const std::optional<std::string>& envDir, const std::string& exeDir) {
    std::string d = dirArg && !dirArg->empty() ? *dirArg
                    : envDir && !envDir->empty() ? *envDir
                                                 : exeDir;
    std::error_code ec;
    auto abs = std::filesystem::absolute(d, ec);
    if (!ec) d = abs.lexically_normal().string();
    return withSlash(d);
}

std::string resolveProgramDir(const std::vector<std::string>& args) {
    const char* env = std::getenv("ORVENTIX_DIR");
    return resolveProgramDir(dirArgument(args), env ? std::optional<std::string>(env) : std::nullopt,
                             executableDir());
}

// ---- ORVENTIX.INI ------------------------------------------------------------

std::string ProgramSettings::serverFileName() const {
    std::string s = server;
    for (char& c : s)
        if (c == '.') c = '_';
    return s;
}

ProgramConfig::ProgramConfig(std::string programDir, std::string exeDir)
    : dir_(withSlash(std::move(programDir))), exeDir_(withSlash(std::move(exeDir))) {
    s_.exportverzeichnis = dir_ + "ORVENTIX_EXPORT/";
    s_.gangliniePfad = dir_ + "ganglinie";
    s_.serverpfad = exeDir_ + "orventix-server";
    s_.serverdaten = dir_ + "ORVENTIX_SERVER/";
}

std::string ProgramConfig::path() const { return dir_ + std::string(kFile); }

std::string ProgramConfig::limitsIniPath() const {
    return withSlash(s_.verzeichnis.empty() ? dir_ : s_.verzeichnis) + "LIMITS.INI";
}

void ProgramConfig::open() {
    ini_ = IniFile(path());
    // An unreadable file is protected by IniFile itself: the defaults of this run
    // must not replace the user's settings.
}

void ProgramConfig::readAtStart() { readAll(true); }
void ProgramConfig::read() { readAll(false); }

void ProgramConfig::readAll(bool wb) {
    IniFile& f = ini_;
    const ProgramSettings d = ProgramConfig(dir_, exeDir_).s_;
    auto boolKey = [&](const char* sec, const char* key, bool def, bool& out, bool writeBack) {
        out = f.readBool(sec, key, def);
        if (wb && writeBack) f.writeBool(sec, key, out);
    };
    auto intKey = [&](const char* sec, const char* key, int def, int& out, bool writeBack) {
        out = f.readInteger(sec, key, def);
        if (wb && writeBack) f.writeInteger(sec, key, out);
    };
    auto textKey = [&](const char* sec, const char* key, const std::string& def, std::string& out,
                       bool writeBack) {
        out = f.readString(sec, key, def);
        if (wb && writeBack) f.writeString(sec, key, out);
    };
    IniFile::Batch batch(f);  // one write for all keys written back

    boolKey("Farben", "Farbe_wechseln", d.farbeWechseln, s_.farbeWechseln, true);
    intKey("Farben", "Block1", d.block1, s_.block1, true);
    intKey("Farben", "Block2", d.block2, s_.block2, true);
    intKey("Programm", "Ändern_Timeout", d.aendernTimeout, s_.aendernTimeout, true);
    intKey("TCP/IP", "Aktualisierung", d.aktualisierung, s_.aktualisierung, false);
    textKey("TCP/IP", "Server", d.server, s_.server, false);
    intKey("TCP/IP", "Port", d.port, s_.port, false);
    textKey("TCP/IP", "Serverpfad", d.serverpfad, s_.serverpfad, false);
    textKey("TCP/IP", "Serverdaten", d.serverdaten, s_.serverdaten, false);
    intKey("TCP/IP", "TimeOut", d.timeOut, s_.timeOut, false);
    textKey("Programm", "Verzeichnis", d.verzeichnis, s_.verzeichnis, true);
    intKey("Programm", "MaxName", d.maxName, s_.maxName, false);
    boolKey("Programm", "QuittiereWechsel", d.quittiereWechsel, s_.quittiereWechsel, true);
    boolKey("ListLabel", "LL_Designer", d.llDesigner, s_.llDesigner, true);
    boolKey("ListLabel", "LL_Abfrage", d.llAbfrage, s_.llAbfrage, true);
    textKey("ListLabel", "Vorlage_Jahr", d.vorlageJahr, s_.vorlageJahr, true);
    textKey("ListLabel", "Vorlage_Leistung", d.vorlageLeistung, s_.vorlageLeistung, true);
    textKey("ListLabel", "Vorlage_Monat", d.vorlageMonat, s_.vorlageMonat, true);
    textKey("ListLabel", "Vorlage_Vordruck", d.vorlageVordruck, s_.vorlageVordruck, true);
    boolKey("Programm", "Schnellstop", d.schnellstop, s_.schnellstop, false);
    if (wb && s_.schnellstop) messageLog().timestamped("Schnell-Stop eingeschaltet !");
    intKey("Multigrafik", "SummenIntervalle", d.summenIntervalle, s_.summenIntervalle, false);
    intKey("Multigrafik", "SummenGrenze", d.summenGrenze, s_.summenGrenze, false);

    // Keys read elsewhere during start-up or at use.
    boolKey("Programm", "Warnungen", d.warnungen, s_.warnungen, false);
    textKey("Programm", "Schriftart", d.schriftart, s_.schriftart, false);
    intKey("Programm", "Schriftgroesse", d.schriftgroesse, s_.schriftgroesse, false);
    textKey("Programm", "Tips", d.tips, s_.tips, false);
    intKey("Programm", "Drucker", d.drucker, s_.drucker, false);
    textKey("Programm", "Druckername", d.druckername, s_.druckername, false);
    textKey("Programm", "Exportverzeichnis", d.exportverzeichnis, s_.exportverzeichnis, false);
    textKey("Programm", "Ganglinie-Pfad", d.gangliniePfad, s_.gangliniePfad, false);
    textKey("Security", "PASS1", d.pass1, s_.pass1, false);
    intKey("Programm", "Startverschiebung", d.startverschiebung, s_.startverschiebung, false);
    intKey("Hauptform", "Farbe", d.farbe, s_.farbe, false);
    intKey("Hauptform", "FarbeP4", d.farbeP4, s_.farbeP4, false);
    intKey("Hauptform", "FarbeP2", d.farbeP2, s_.farbeP2, false);
    intKey("Hauptform", "FarbeP5", d.farbeP5, s_.farbeP5, false);
    intKey("Hauptform", "FarbeLabel", d.farbeLabel, s_.farbeLabel, false);
    intKey("Hauptform", "FarbeSchrift", d.farbeSchrift, s_.farbeSchrift, false);
    s_.listboxZeilen = f.readInteger("Hauptform", "ListboxZeilen", 0);
    if (s_.listboxZeilen <= 0) {
        s_.listboxZeilen = 14;
        if (wb) f.writeInteger("Hauptform", "ListboxZeilen", s_.listboxZeilen);
    }
    textKey("Jahresgrafik", "Skalierung", d.skalierung, s_.skalierung, false);
}

void ProgramConfig::setServer(const std::string& host) {
    s_.server = host;
    ini_.writeString("TCP/IP", "Server", host);
}
void ProgramConfig::setPort(int port) {
    s_.port = port;
    ini_.writeInteger("TCP/IP", "Port", port);
}
void ProgramConfig::setTimeOut(int seconds) {
    s_.timeOut = seconds;
    ini_.writeInteger("TCP/IP", "TimeOut", seconds);
}
void ProgramConfig::setAktualisierung(int minutes) {
    s_.aktualisierung = minutes < 0 ? 0 : minutes;
    ini_.writeInteger("TCP/IP", "Aktualisierung", s_.aktualisierung);
}
void ProgramConfig::setServerpfad(const std::string& path) {
    s_.serverpfad = path;
    ini_.writeString("TCP/IP", "Serverpfad", path);
}
void ProgramConfig::setExportverzeichnis(const std::string& dir) {
    s_.exportverzeichnis = dir;
    ini_.writeString("Programm", "Exportverzeichnis", dir);
}
void ProgramConfig::setSchnellstop(bool on) {
    s_.schnellstop = on;
    ini_.writeBool("Programm", "Schnellstop", on);
}
void ProgramConfig::setWarnungen(bool on) {
    s_.warnungen = on;
    ini_.writeBool("Programm", "Warnungen", on);
}
void ProgramConfig::setTips(bool show) {
    s_.tips = show ? "Ja" : "Nein";
    ini_.writeString("Programm", "Tips", s_.tips);
}
void ProgramConfig::setPass1(const std::string& value) {
    s_.pass1 = value;
    ini_.writeString("Security", "PASS1", value);
}
void ProgramConfig::setVerzeichnis(const std::string& dir) {
    s_.verzeichnis = dir;
    ini_.writeString("Programm", "Verzeichnis", dir);
}
void ProgramConfig::setStartverschiebung(int days) {
    s_.startverschiebung = days;
    ini_.writeInteger("Programm", "Startverschiebung", days);
}
void ProgramConfig::setListboxZeilen(int lines) {
    s_.listboxZeilen = lines;
    ini_.writeInteger("Hauptform", "ListboxZeilen", lines);
}

WindowGeometry restoreGeometry(const IniFile& ini, const std::string& name, int currentWidth,
                               int currentHeight) {
    WindowGeometry g;
    g.width = ini.readInteger("Formen", name + "_w", currentWidth);
    g.height = ini.readInteger("Formen", name + "_h", currentHeight);
    g.top = ini.readInteger("Formen", name + "_t", 5);
    g.left = ini.readInteger("Formen", name + "_l", 5);
    return g;
}

void saveGeometry(IniFile& ini, const std::string& name, const WindowGeometry& g) {
    IniFile::Batch batch(ini);
    ini.writeInteger("Formen", name + "_w", g.width);
    ini.writeInteger("Formen", name + "_h", g.height);
    ini.writeInteger("Formen", name + "_t", g.top);
    ini.writeInteger("Formen", name + "_l", g.left);
}

// ---- Settings menus ----------------------------------------------------------

std::optional<int> askInteger(Prompter& prompter, const std::string& caption, const std::string& prompt,
                              int current, int min, int max) {
    for (;;) {
        auto answer = prompter.input(caption, prompt, std::to_string(current));
        if (!answer) return std::nullopt;
        std::string t = *answer;
        while (!t.empty() && t.front() == ' ') t.erase(0, 1);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        char* end = nullptr;
        errno = 0;
        long v = t.empty() ? 0 : std::strtol(t.c_str(), &end, 10);
        if (!t.empty() && end && *end == '\0' && errno == 0 && v >= min && v <= max)
            return static_cast<int>(v);
        prompter.message("Fehlerhafte Eingabe !", MessageKind::Error);
    }
}

bool menuServerPort(ProgramConfig& config, Prompter& prompter, bool startupComplete) {
    // Only ports a socket can use; the range in the prompt is advice.
    auto v = askInteger(prompter, "Server-Port", "TCP-Portnummer (1000..28160) ?", config.settings().port,
                        1, 65535);
    if (!v) return false;
    config.setPort(*v);
    if (startupComplete)
        prompter.message("Eine Änderung wird erst nach dem Neustart von Orventix wirksam !");
    return true;
}

bool menuTimeOut(ProgramConfig& config, Prompter& prompter) {
    // At least one second: a zero time-out would fail every command at once.
    auto v = askInteger(prompter, "Max. Wartezeit", "TimeOut in Sekunden (10..60) ?",
                        config.settings().timeOut, 1, 3600);
    if (!v) return false;
    config.setTimeOut(*v);
    return true;
}

bool menuAktualisierung(ProgramConfig& config, Prompter& prompter) {
    auto v = askInteger(prompter, "Aktualisierung der Monatsdaten", "Aktualisierungszeit in Minuten (0..5) ?",
                        config.settings().aktualisierung, -1000000, 1000000);
    if (!v) return false;
    config.setAktualisierung(*v);
    return true;
}

bool menuExportverzeichnis(ProgramConfig& config, Prompter& prompter) {
    auto answer = prompter.input("Exportverzeichnis", "Anderes Verzeichnis für Export ?",
                                 config.settings().exportverzeichnis);
    if (!answer) return false;
    std::string dir = withSlash(*answer);
    if (!createDirectory(dir)) {
        prompter.message("Verzeichnis  > " + dir + " <  kann nicht erstellt werden !", MessageKind::Error);
        return false;
    }
    config.setExportverzeichnis(dir);
    return true;
}

// ---- Start checks ----------------------------------------------------------

bool checkProgramDir(const std::string& programDir, Prompter& prompter) {
    if (programDir.find_first_not_of('/') != std::string::npos) return true;
    prompter.message("Sie starten das Programm nicht in einem Unterverzeichnis !\r\n"
                     "               ORVENTIX wird beendet.",
                     MessageKind::Error);
    return false;
}

InstanceMarker::InstanceMarker(std::string programDir) : dir_(withSlash(std::move(programDir))) {}

InstanceMarker::~InstanceMarker() { release(); }

std::string InstanceMarker::path() const { return dir_ + "$aktiv"; }

bool InstanceMarker::acquire(Prompter& prompter) {
    if (owned_) return true;
    const std::string p = path();
    if (fileExists(p)) {
        prompter.message("Das Tagebuch ist scheinbar schon gestartet ! Falls nicht :\r\n"
                         "Löschen Sie die Datei " + p,
                         MessageKind::Error);
        return false;
    }
    // Created exclusively, so two starts at the same moment cannot both own it.
    if (std::FILE* f = std::fopen(p.c_str(), "wx")) {
        std::fclose(f);
        owned_ = true;
    } else if (fileExists(p)) {
        prompter.message("Das Tagebuch ist scheinbar schon gestartet ! Falls nicht :\r\n"
                         "Löschen Sie die Datei " + p,
                         MessageKind::Error);
        return false;
    }
    return true;  // a marker that cannot be created is no reason to stop
}

void InstanceMarker::release() {
    if (!owned_) return;
    owned_ = false;
    removeFile(path());
}

void RemoveTempFiles(const std::string& programDir, std::string_view pattern) {
    guarded("RemoveTempFiles", [&] { removeMatchingFiles(programDir, pattern); });
}

bool firstStartCheck(ProgramConfig& config, Prompter& prompter) {
    const std::string pass = config.ini().readString("Security", "PASS1", "@|@");
    config.setPass1(pass);
    if (pass != "@|@") return true;
    return !prompter.askYesNo(
        "Erster Start von ORVENTIX für Windows.\r\n"
        "Ist Ihre Systemzeit (Datum !) richtig eingestellt ?\r\n"
        "Wenn nicht, beenden Sie Orventix jetzt !\r\n"
        "Orventix beenden ?",
        MessageKind::Confirmation);
}

void checkStartDirectory(ProgramConfig& config, Prompter& prompter) {
    const std::string& dir = config.programDir();
    const std::string current = config.ini().readString("Programm", "Verzeichnis", "");
    if (current == dir) {
        config.settings().verzeichnis = dir;
        return;
    }
    if (!current.empty())
        prompter.message("Sie haben das Startverzeichnis gewechselt !\r\nDas Verzeichnis wird aktualisiert.");
    config.setVerzeichnis(dir);
}

StartResult runStartChecks(ProgramConfig& config, InstanceMarker& marker, Prompter& prompter,
                           const std::function<void()>& startServer) {
    const std::string& dir = config.programDir();
    if (!checkProgramDir(dir, prompter)) return StartResult::Terminate;
    if (!marker.acquire(prompter)) return StartResult::Terminate;
    for (auto pattern : kStartupTempPatterns) RemoveTempFiles(dir, pattern);
    config.open();
    try {
        config.readAtStart();
    } catch (...) {
        // A broken configuration must not stop the start; the defaults stay.
    }
    if (startServer) guarded("Startserver", startServer);
    messageLog().info("Server gestartet.");
    if (!firstStartCheck(config, prompter)) return StartResult::Terminate;
    checkStartDirectory(config, prompter);
    config.setStartverschiebung(config.ini().readInteger("Programm", "Startverschiebung", 1));
    return StartResult::Continue;
}

}  // namespace orv
