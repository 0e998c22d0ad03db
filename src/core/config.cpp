/*
 * Resolves the program directory from the arguments, the environment and the executable's
 * location, maps every ORVENTIX.INI key onto a ProgramSettings field through one table, and runs
 * the settings menus and start checks. That table drives reading, the start-up write-back and
 * every table-based setter, so a key is added in one place. ProgramConfig needs open() before
 * readAtStart() or read(); its setters write through the IniFile at once. runStartChecks fixes the
 * order: root check, instance marker, cache removal, open, read, server start, first-start
 * question, start directory, start shift.
 */
#include "core/config.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <type_traits>
#include <variant>

#include "core/files.h"
#include "core/log.h"
#include "core/prompter.h"

namespace orv {
namespace {

// An empty string becomes "/", so an empty directory resolves to the file-system root.
std::string withSlash(std::string d) {
    if (d.empty() || d.back() != '/') d += '/';
    return d;
}

constexpr std::string_view kFile = "ORVENTIX.INI";

}  // namespace

// ---- Program directory -----------------------------------------------------

std::string executableDir() {
    std::error_code ec;
    // On Linux /proc/self/exe links to the running binary; if that fails the working directory is
    // used, and if that fails too the empty path becomes "/".
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return withSlash(std::filesystem::current_path(ec).string());
    return withSlash(exe.parent_path().string());
}

std::optional<std::string> dirArgument(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A trailing "--dir" without a value is skipped, so the loop goes on and a later "--dir="
        // can still match; the first match wins.
        if (args[i] == "--dir" && i + 1 < args.size()) return args[i + 1];
        // rfind at position 0 is a prefix test; substr(6) drops "--dir=", so "--dir=" alone yields
        // an empty string, which resolveProgramDir treats as unset.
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
    // For example ORVENTIX_DIR "data/../plant" with working directory /home/u gives
    // "/home/u/plant/"; if absolute() fails the path is kept as given.
    auto abs = std::filesystem::absolute(d, ec);
    if (!ec) d = abs.lexically_normal().string();
    return withSlash(d);
}

std::string defaultProgramDir(const std::string& exeDir, const std::string& home,
                              const std::optional<std::string>& xdgDataHome) {
    const std::string exe = withSlash(exeDir);
    // Only these two exact directories redirect; an executable in any other directory, such as
    // /opt/orventix/, keeps its own directory.
    if (exe != "/usr/bin/" && exe != "/usr/local/bin/") return exe;
    // A relative XDG_DATA_HOME is ignored and the HOME-based path is used instead.
    if (xdgDataHome && !xdgDataHome->empty() && xdgDataHome->front() == '/')
        return withSlash(*xdgDataHome) + "orventix/";
    // With an empty home this yields "/.local/share/orventix/".
    return withSlash(home) + ".local/share/orventix/";
}

std::string defaultProgramDir() {
    std::string home;
    // An empty HOME counts as unset; if the passwd lookup also fails, home stays empty.
    if (const char* h = std::getenv("HOME"); h && *h)
        home = h;
    else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        home = pw->pw_dir;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    return defaultProgramDir(executableDir(), home, xdg ? std::optional<std::string>(xdg) : std::nullopt);
}

std::string resolveProgramDir(const std::vector<std::string>& args) {
    const char* env = std::getenv("ORVENTIX_DIR");
    return resolveProgramDir(dirArgument(args), env ? std::optional<std::string>(env) : std::nullopt,
                             defaultProgramDir());
}

// ---- ORVENTIX.INI ------------------------------------------------------------

std::string ProgramSettings::serverFileName() const { return serverFilePart(server); }

// Both directories get a trailing '/' first so the path defaults below concatenate correctly, e.g.
// program dir "/d" gives "/d/ORVENTIX_EXPORT/".
ProgramConfig::ProgramConfig(std::string programDir, std::string exeDir)
    : dir_(withSlash(std::move(programDir))), exeDir_(withSlash(std::move(exeDir))) {
    s_.exportverzeichnis = dir_ + "ORVENTIX_EXPORT/";
    s_.gangliniePfad = dir_ + "ganglinie";
    s_.serverpfad = exeDir_ + "orventix-server";
    s_.serverdaten = dir_ + "ORVENTIX_SERVER/";
}

std::string ProgramConfig::path() const { return dir_ + std::string(kFile); }

std::string ProgramConfig::limitsIniPath() const {
    // An empty Verzeichnis falls back to the program directory, e.g. "/plant" gives
    // "/plant/LIMITS.INI".
    return withSlash(s_.verzeichnis.empty() ? dir_ : s_.verzeichnis) + "LIMITS.INI";
}

void ProgramConfig::open() {
    // Replaces any earlier IniFile, so open() also serves to reload the file.
    ini_ = IniFile(path());
    // An unreadable file is protected by IniFile itself: the defaults of this run
    // must not replace the user's settings.
}

void ProgramConfig::readAtStart() { readAll(true); }
void ProgramConfig::read() { readAll(false); }

namespace {

using S = ProgramSettings;
using Field = std::variant<bool S::*, int S::*, std::string S::*>;

// One table entry: the variant's alternative (bool, int or string member pointer) selects which
// IniFile read and write functions are used.
struct KeySpec {
    const char* section;
    const char* key;
    Field field;
    bool start;  // written back at start-up so that the key always exists
};

// Every key of the file, in the order the start-up reads them.
const KeySpec kKeys[] = {
    {"Farben", "Farbe_wechseln", &S::farbeWechseln, true},
    {"Farben", "Block1", &S::block1, true},
    {"Farben", "Block2", &S::block2, true},
    {"Programm", "Ändern_Timeout", &S::aendernTimeout, true},
    {"TCP/IP", "Aktualisierung", &S::aktualisierung, false},
    {"TCP/IP", "Server", &S::server, false},
    {"TCP/IP", "Port", &S::port, false},
    {"TCP/IP", "Serverpfad", &S::serverpfad, false},
    {"TCP/IP", "Serverdaten", &S::serverdaten, false},
    {"TCP/IP", "TimeOut", &S::timeOut, false},
    {"Programm", "Verzeichnis", &S::verzeichnis, true},
    {"Programm", "MaxName", &S::maxName, false},
    {"Programm", "QuittiereWechsel", &S::quittiereWechsel, true},
    {"ListLabel", "LL_Designer", &S::llDesigner, true},
    {"ListLabel", "LL_Abfrage", &S::llAbfrage, true},
    {"ListLabel", "Vorlage_Jahr", &S::vorlageJahr, true},
    {"ListLabel", "Vorlage_Leistung", &S::vorlageLeistung, true},
    {"ListLabel", "Vorlage_Monat", &S::vorlageMonat, true},
    {"ListLabel", "Vorlage_Vordruck", &S::vorlageVordruck, true},
    {"Programm", "Schnellstop", &S::schnellstop, false},
    {"Multigrafik", "SummenIntervalle", &S::summenIntervalle, false},
    {"Multigrafik", "SummenGrenze", &S::summenGrenze, false},
    // Read at other steps of the start-up or at use.
    {"Programm", "Warnungen", &S::warnungen, false},
    {"Programm", "Schriftart", &S::schriftart, false},
    {"Programm", "Schriftgroesse", &S::schriftgroesse, false},
    {"Programm", "Tips", &S::tips, false},
    {"Programm", "Drucker", &S::drucker, false},
    {"Programm", "Druckername", &S::druckername, false},
    {"Programm", "Exportverzeichnis", &S::exportverzeichnis, false},
    {"Programm", "Ganglinie-Pfad", &S::gangliniePfad, false},
    {"Security", "PASS1", &S::pass1, false},
    {"Programm", "Startverschiebung", &S::startverschiebung, false},
    {"Hauptform", "Farbe", &S::farbe, false},
    {"Hauptform", "FarbeP4", &S::farbeP4, false},
    {"Hauptform", "FarbeP2", &S::farbeP2, false},
    {"Hauptform", "FarbeP5", &S::farbeP5, false},
    {"Hauptform", "FarbeLabel", &S::farbeLabel, false},
    {"Hauptform", "FarbeSchrift", &S::farbeSchrift, false},
    {"Jahresgrafik", "Skalierung", &S::skalierung, false},
};

// The missing-key fallback comes from def, not from out, so a key absent from the file resets the
// field to its built-in default; any type that is neither bool nor int is read as a string.
void readKey(const IniFile& f, const KeySpec& k, const S& def, S& out) {
    std::visit(
        [&](auto field) {
            using T = std::remove_cvref_t<decltype(out.*field)>;
            if constexpr (std::is_same_v<T, bool>)
                out.*field = f.readBool(k.section, k.key, def.*field);
            else if constexpr (std::is_same_v<T, int>)
                out.*field = f.readInteger(k.section, k.key, def.*field);
            else
                out.*field = f.readString(k.section, k.key, def.*field);
        },
        k.field);
}

// Writes the value currently held in s for this entry, using the same type dispatch as readKey.
void writeKey(IniFile& f, const KeySpec& k, const S& s) {
    std::visit(
        [&](auto field) {
            using T = std::remove_cvref_t<decltype(s.*field)>;
            if constexpr (std::is_same_v<T, bool>)
                f.writeBool(k.section, k.key, s.*field);
            else if constexpr (std::is_same_v<T, int>)
                f.writeInteger(k.section, k.key, s.*field);
            else
                f.writeString(k.section, k.key, s.*field);
        },
        k.field);
}

}  // namespace

void ProgramConfig::readAll(bool wb) {
    // A fresh ProgramConfig with the same directories supplies the defaults, including the
    // path-derived ones, independent of values already changed in s_.
    const ProgramSettings defaults = ProgramConfig(dir_, exeDir_).s_;
    // The batch lives until the function returns, so all write-backs, including ListboxZeilen, are
    // grouped.
    IniFile::Batch batch(ini_);  // one write for all keys written back
    for (const KeySpec& k : kKeys) {
        readKey(ini_, k, defaults, s_);
        // Only start-up keys are written back, each with the value just read or its default, so a
        // key missing from the file is created.
        if (wb && k.start) writeKey(ini_, k, s_);
    }
    if (wb && s_.schnellstop) messageLog().timestamped("Schnell-Stop eingeschaltet !");
    // ListboxZeilen is outside the table and handled here; zero or negative becomes 14, written
    // back only at start-up.
    s_.listboxZeilen = ini_.readInteger("Hauptform", "ListboxZeilen", 0);
    if (s_.listboxZeilen <= 0) {
        s_.listboxZeilen = 14;
        if (wb) ini_.writeInteger("Hauptform", "ListboxZeilen", s_.listboxZeilen);
    }
}

// Sets the field, then writes every table entry whose member pointer of exactly type T equals
// field; a field not in the table only changes in memory.
template <class T>
void ProgramConfig::store(T ProgramSettings::*field, T value) {
    s_.*field = std::move(value);
    for (const KeySpec& k : kKeys)
        if (auto* f = std::get_if<T ProgramSettings::*>(&k.field); f && *f == field) writeKey(ini_, k, s_);
}

void ProgramConfig::setServer(const std::string& host) { store(&S::server, host); }
void ProgramConfig::setPort(int port) { store(&S::port, port); }
void ProgramConfig::setTimeOut(int seconds) { store(&S::timeOut, seconds); }
// A negative value is stored as 0, e.g. -5 becomes 0.
void ProgramConfig::setAktualisierung(int minutes) { store(&S::aktualisierung, minutes < 0 ? 0 : minutes); }
void ProgramConfig::setServerpfad(const std::string& path) { store(&S::serverpfad, path); }
void ProgramConfig::setExportverzeichnis(const std::string& dir) { store(&S::exportverzeichnis, dir); }
void ProgramConfig::setSchnellstop(bool on) { store(&S::schnellstop, on); }
void ProgramConfig::setWarnungen(bool on) { store(&S::warnungen, on); }
// The explicit std::string is needed because T is deduced from both arguments, and a bare string
// literal would conflict with the std::string member.
void ProgramConfig::setTips(bool show) { store(&S::tips, std::string(show ? "Ja" : "Nein")); }
void ProgramConfig::setDrucker(int index, const std::string& name) {
    // Groups the two key writes into one write of the file.
    IniFile::Batch batch(ini_);
    store(&S::drucker, index);
    store(&S::druckername, name);
}
void ProgramConfig::setPass1(const std::string& value) { store(&S::pass1, value); }
void ProgramConfig::setVerzeichnis(const std::string& dir) { store(&S::verzeichnis, dir); }
void ProgramConfig::setStartverschiebung(int days) { store(&S::startverschiebung, days); }
// ListboxZeilen is not in the table, so store() would not write it; the key is written directly.
void ProgramConfig::setListboxZeilen(int lines) {
    s_.listboxZeilen = lines;
    ini_.writeInteger("Hauptform", "ListboxZeilen", lines);
}

WindowGeometry restoreGeometry(const IniFile& ini, const std::string& name, int currentWidth,
                               int currentHeight) {
    WindowGeometry g;
    // Missing size keys keep the window's current size; a missing position defaults to 5, 5.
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
    // Repeats until a valid answer or a cancel; only blanks are trimmed from both ends.
    for (;;) {
        auto answer = prompter.input(caption, prompt, std::to_string(current));
        if (!answer) return std::nullopt;
        std::string t = *answer;
        while (!t.empty() && t.front() == ' ') t.erase(0, 1);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        char* end = nullptr;
        errno = 0;
        // An empty answer is rejected by the check below rather than read as 0.
        long v = t.empty() ? 0 : std::strtol(t.c_str(), &end, 10);
        // The end pointer must reach the terminator, so "12a" is rejected; ERANGE overflow is
        // rejected; the range check keeps the cast to int in bounds, e.g. " 42 " gives 42.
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
    // The restart note appears only once start-up is complete.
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
    // Any value in the wide range is accepted; setAktualisierung then turns a negative answer into
    // 0.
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
    // The stored directory always ends with '/'; if creation fails nothing is stored.
    std::string dir = withSlash(*answer);
    if (!createDirectory(dir)) {
        prompter.message("Verzeichnis  > " + dir + " <  kann nicht erstellt werden !", MessageKind::Error);
        return false;
    }
    config.setExportverzeichnis(dir);
    return true;
}

bool menuServerAdresse(ProgramConfig& config, Prompter& prompter, bool startupComplete) {
    std::string host;
    // Re-asks while the trimmed host holds a blank or control character; blanks around it are
    // trimmed first and so allowed.
    for (;;) {
        auto answer = prompter.input("Server-Adresse", "IP-Adresse des Servers", config.settings().server);
        if (!answer) return false;
        host = *answer;
        while (!host.empty() && host.front() == ' ') host.erase(0, 1);
        while (!host.empty() && host.back() == ' ') host.pop_back();
        // A host name or address never holds blanks or control characters.
        bool ok = std::none_of(host.begin(), host.end(),
                               [](char c) { return static_cast<unsigned char>(c) <= ' '; });
        if (ok) break;
        prompter.message("Fehlerhafte Eingabe !", MessageKind::Error);
    }
    bool stored = false;
    // An empty or unchanged host stores nothing.
    if (!host.empty() && host != config.settings().server) {
        config.setServer(host);
        stored = true;
    }
    // Tests the stored address, so the server file choice also runs when the host stayed
    // "localhost".
    if (config.settings().server == "localhost") {
        const std::string current = config.settings().serverpfad;
        // Splits Serverpfad for the file dialog, e.g. "/opt/x/orventix-server" gives dir "/opt/x/"
        // and name "orventix-server"; without a slash the program directory and the whole value
        // are used.
        const auto slash = current.rfind('/');
        const std::string dir = slash == std::string::npos ? config.programDir() : current.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? current : current.substr(slash + 1);
        for (;;) {
            auto chosen = prompter.chooseFile("ORVENTIX-Server auswählen", dir,
                                              name.empty() ? "orventix-server" : name,
                                              "ORVENTIX-Server (orventix-server*);;Alle Dateien (*)");
            // Cancelling the file choice leaves Serverpfad unchanged.
            if (!chosen) break;
            std::error_code ec;
            const auto perms = std::filesystem::status(*chosen, ec).permissions();
            // A status error gives false; any one of the owner, group or other execute bits is
            // enough.
            const bool executable =
                !ec && std::filesystem::is_regular_file(*chosen, ec) &&
                (perms & (std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                          std::filesystem::perms::others_exec)) != std::filesystem::perms::none;
            if (executable) {
                // Choosing the current path again stores nothing.
                if (*chosen != current) {
                    config.setServerpfad(*chosen);
                    stored = true;
                }
                break;
            }
            prompter.message("Die Datei " + *chosen + " ist kein ausführbares Programm !", MessageKind::Error);
        }
    }
    if (stored && startupComplete)
        prompter.message("Eine Änderung wird erst nach dem Neustart von Orventix wirksam !");
    return stored;
}

// ---- Start checks ----------------------------------------------------------

bool checkProgramDir(const std::string& programDir, Prompter& prompter) {
    // A path made only of slashes, such as "/" or "//", fails, as does an empty string, because no
    // other character is found.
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
    // Calling acquire again after success returns true without touching the file.
    if (owned_) return true;
    const std::string p = path();
    // An existing marker is refused without taking ownership, so release() and the destructor
    // never delete another run's marker.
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
    // Ownership is cleared before the removal, so a second release() or the destructor does
    // nothing.
    owned_ = false;
    removeFile(path());
}

void RemoveTempFiles(const std::string& programDir, std::string_view pattern) {
    // Runs the removal under guarded with the label "RemoveTempFiles".
    guarded("RemoveTempFiles", [&] { removeMatchingFiles(programDir, pattern); });
}

bool firstStartCheck(ProgramConfig& config, Prompter& prompter) {
    // Reads PASS1 straight from the file with "@|@" as the missing-key value, then writes it back
    // through setPass1 so the key exists afterwards.
    const std::string pass = config.ini().readString("Security", "PASS1", "@|@");
    config.setPass1(pass);
    if (pass != "@|@") return true;
    // askYesNo answering yes means end the program, so the result is negated.
    return !prompter.askYesNo(
        "Erster Start von ORVENTIX für Linux.\r\n"
        "Ist Ihre Systemzeit (Datum !) richtig eingestellt ?\r\n"
        "Wenn nicht, beenden Sie Orventix jetzt !\r\n"
        "Orventix beenden ?",
        MessageKind::Confirmation);
}

void checkStartDirectory(ProgramConfig& config, Prompter& prompter) {
    const std::string& dir = config.programDir();
    const std::string current = config.ini().readString("Programm", "Verzeichnis", "");
    // When the stored Verzeichnis already matches, only memory is updated and nothing is written.
    if (current == dir) {
        config.settings().verzeichnis = dir;
        return;
    }
    // An empty Verzeichnis is filled silently; only a different one is reported.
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
    // The file is opened only after the marker is held and the cache files are gone.
    config.open();
    try {
        config.readAtStart();
    } catch (...) {
        // A broken configuration must not stop the start; the defaults stay.
    }
    // The callback runs under guarded; the log line below is written whether or not it succeeded.
    if (startServer) guarded("Startserver", startServer);
    messageLog().info("Server gestartet.");
    if (!firstStartCheck(config, prompter)) return StartResult::Terminate;
    checkStartDirectory(config, prompter);
    // Reads Startverschiebung (default 1) and writes it back through the setter, so the key exists
    // afterwards.
    config.setStartverschiebung(config.ini().readInteger("Programm", "Startverschiebung", 1));
    return StartResult::Continue;
}

}  // namespace orv
