/*
 * Runs the server's command line: runCommandLine hands the first argument to a command function,
 * which parses its options with parseArgs, opens or creates the store and makes its changes inside
 * a Transaction that it commits at the end. Passwords are read without echo or from a file,
 * normalised, checked and hashed before any transaction opens. init and demo-last build a new
 * store and mark it set up last. The other commands work on an existing store. A UsageError ends
 * with exit code 2 and the usage text; AdminError, IdentityError and other exceptions end with 1.
 */
#include "admin.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

#include "core/clock.h"
#include "core/dates.h"
#include "core/numtext.h"
#include "core/text.h"
#include "admin_common.h"
#include "certificate.h"
#include "csv.h"
#include "day_history.h"
#include "handshake_rate.h"
#include "demo/demo_plants.h"
#include "demo/demo_results.h"
#include "model/dayrecord.h"
#include "network.h"
#include "plant_setup.h"
#include "protocol.h"
#include "security.h"
#include "store.h"

namespace orv::server {

using namespace admin;

namespace {
// Prints the prompt on err and reads one line from in, with echo switched off only when in is the
// real standard input and that is a terminal.
std::string readLineNoEcho(std::istream& in, std::ostream& err, const std::string& prompt) {
    err << prompt << std::flush;
    // Piped input or any other stream leaves the terminal settings untouched.
    const bool tty = &in == &std::cin && ::isatty(STDIN_FILENO);
    termios old{};
    if (tty && ::tcgetattr(STDIN_FILENO, &old) == 0) {
        termios quiet = old;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    const bool got = static_cast<bool>(std::getline(in, line));
    // Restored before the throw below, so end of input does not leave the terminal without echo.
    if (tty) ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
    // The line the typed (unechoed) Enter or a script's piped input never showed.
    err << "\n";
    if (!got) throw AdminError("Kein Kennwort eingegeben.");
    // Drops a CR left by CR LF line ends, so "ABC\r" and "ABC" compare equal in the repeat check.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The password from a file (one trailing newline stripped) or asked twice.
// Upper-cased like the client's login; the rule is the one of every account,
// the first administrator's included.
std::string obtainPassword(const Args& a, std::istream& in, std::ostream& err, const std::string& user) {
    std::string pw;
    // With --passwort-datei nothing is asked and no repeat is checked. Only one line end is
    // removed, so a file holding "pw\n\n" gives "pw\n".
    if (auto file = a.value("--passwort-datei")) {
        pw = readWholeFile(*file);
        if (pw.ends_with("\r\n"))
            pw.resize(pw.size() - 2);
        else if (pw.ends_with("\n"))
            pw.pop_back();
    } else {
        pw = readLineNoEcho(in, err, "Kennwort für " + user + " : ");
        // The repeat must match the raw first entry exactly, before any normalising.
        if (readLineNoEcho(in, err, "Kennwort wiederholen : ") != pw)
            throw AdminError("Die Kennwörter stimmen nicht überein.");
    }
    // Normalised before the length check, so the minimum applies to the text the callers hash and
    // store.
    pw = normaliseName(pw);
    if (pw.size() < kMinPasswordLength)
        throw AdminError("Das Kennwort muss mindestens " + std::to_string(kMinPasswordLength) + " Zeichen lang sein.");
    if (!isValidNewPassword(pw)) throw AdminError(kNewPasswordRule);
    return pw;
}

std::string userName(const std::string& arg) {
    const std::string name = normaliseName(arg);
    // The message quotes the argument as typed, not its normalised form.
    if (!isValidUserName(name)) throw AdminError("Ungültiger Benutzername \"" + arg + "\".");
    return name;
}

// Builds an INI with the plant both under [Multi] as Anlage1 and under [Anlage] as Klaerwerk, with
// CR LF line ends and the text converted from UTF-8 to CP1252.
std::string defaultServerIni(const std::string& firstPlant) {
    return utf8ToCp1252("[Multi]\r\nAnlage1=" + firstPlant + "\r\n[Anlage]\r\nKlaerwerk=" + firstPlant +
                        "\r\nLandkreis=----\r\n");
}

void createDataDirectory(const std::string& dir) {
    std::error_code ec;
    // A directory that already exists is no error; ec is only set when the creation fails.
    std::filesystem::create_directories(dir, ec);
    if (ec) throw AdminError("Das Verzeichnis " + dir + " kann nicht angelegt werden: " + ec.message());
}

// Last of a new store: it counts as set up once its schema version is there.
void markSetUp(Store& s, std::int64_t today) {
    s.putMeta("erstellt", dayText(today));
    s.putMeta("schema", std::to_string(kSchemaVersion));
}

// One generated plant with its files and journal (in the caller's transaction).
void storeDemoPlant(Store& s, const DemoPlant& p, std::int64_t today) {
    // Day i of the generated days is stored at first + i. The last day is the later of today and
    // the last generated day: first 45000 with 10 days gives 45009, unless today is later. Without
    // days, the range is today alone.
    const auto first = static_cast<std::int64_t>(std::floor(p.firstDate));
    const std::int64_t last =
        p.days.empty() ? today : std::max<std::int64_t>(today, first + static_cast<std::int64_t>(p.days.size()) - 1);
    s.putPlant({p.id, p.name, p.days.empty() ? today : first, last});
    for (const auto& [name, data] : p.files) s.putFile(p.id, name, data);
    for (std::size_t i = 0; i < p.days.size(); ++i) s.putDay(p.id, first + static_cast<std::int64_t>(i), p.days[i]);
}

void storeDemo(Store& s, std::int64_t today) {
    const DemoServer demo = buildDemo(static_cast<double>(today));
    // Without any demo plants nothing is written, and the caller's transaction is never committed.
    if (demo.plants.empty()) throw AdminError("Die Demo-Anlagen sind in diesem Programm nicht enthalten.");
    // The demo's own server INI takes the place of the default one that a real plant gets.
    s.putFile(kServerScope, kServerIniFile, demo.serverIni);
    for (const auto& [name, data] : demo.serverFiles) s.putFile(kServerScope, name, data);
    for (const DemoPlant& p : demo.plants) storeDemoPlant(s, p, today);
}

// The demo plants' monthly reports and annual results of the finished periods,
// as a plant's server holds them after years of use. The client's files of
// the computation go to a scratch directory beside the data, removed afterwards.
void storeDemoReports(Store& s, const std::string& admin, std::int64_t today, const std::string& dir,
                      std::ostream& out) {
    out << "Monatsberichte und Jahresergebnisse der Demo-Anlagen werden berechnet ..." << std::endl;
    // Any scratch directory left from an earlier run is removed first, so its files do not enter
    // the computation. Because ec is reused, only the creation decides whether an error is
    // reported.
    const std::filesystem::path work = std::filesystem::path(dir) / ".demo-berechnung";
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    std::filesystem::create_directories(work, ec);
    if (ec) throw AdminError("Das Verzeichnis " + work.string() + " kann nicht angelegt werden: " + ec.message());
    // The directory is passed with a trailing slash.
    const DemoResults r = storeDemoResults(s, admin, today, work.string() + "/");
    std::filesystem::remove_all(work, ec);
    out << r.months << " Monatsberichte und " << r.years << " Jahresergebnisse gespeichert." << std::endl;
}

int cmdInit(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    const Args a =
        parseArgs(args, 1, {"--admin", "--passwort-datei", "--ausbaugroesse", "--name"},
                  {"--demo", "--ohne-berichte", "--unbeaufsichtigt"});
    if (a.positional.size() != 1) throw UsageError("init braucht genau ein Datenverzeichnis.");
    const std::string dir = a.positional[0];
    const StoreLocation where = storeLocation(a, dir);
    // Unattended (the service's first start): asks nothing, sets up no account
    // and leaves a store that is already there alone.
    const bool unattended = a.flag("--unbeaufsichtigt");
    const bool demo = a.flag("--demo");
    // The service's start passes no admin, password or demo, so any of these together with
    // --unbeaufsichtigt is a usage error.
    if (unattended && (demo || a.value("--admin") || a.value("--passwort-datei")))
        throw UsageError("--unbeaufsichtigt legt weder Administrator noch Demo-Anlagen an.");
    // Attended, an existing store is refused. Unattended, it is reported and exit code 0 is
    // returned, so the service can call init on every start.
    if (storeInitialised(where)) {
        if (!unattended) throw AdminError(where.describe() + " ist bereits eingerichtet.");
        out << where.describe() << " ist bereits eingerichtet." << std::endl;
        return 0;
    }
    // Without --admin the first administrator is named ADMIN.
    const std::string admin = unattended ? "" : userName(a.value("--admin").value_or("ADMIN"));
    const std::string pw = unattended ? "" : obtainPassword(a, in, err, admin);
    if (a.flag("--ohne-berichte") && !demo) throw UsageError("--ohne-berichte gehört zu --demo.");
    const std::string firstName = plantName(a.value("--name").value_or("Kläranlage"));
    std::istringstream nothingToAsk;
    // Unattended, designCapacity reads an empty stream instead of in, so nothing typed is read. A
    // demo store gets no capacity at all.
    const std::string capacity = demo ? "" : designCapacity(a, unattended ? nothingToAsk : in, out, err);
    // Every check that can refuse the call has run above, so a refused init leaves no directory
    // behind.
    createDataDirectory(dir);

    // Hashed before the transaction opens; unattended there is no hash and no user is stored.
    const std::string hash = unattended ? "" : hashPassword(pw);
    const std::int64_t today = todaySerial();
    const auto store = createStore(where);
    Store& s = *store;
    Transaction tx(s);
    // The default rights are written in every mode.
    s.putFile(kServerScope, kRightsFile, encodeRights(defaultRights()));
    if (!unattended) s.putUser({admin, 1, hash});
    if (demo) {
        storeDemo(s, today);
    } else {
        // A real plant 1 with its settings and a starting catalogue: a client opens it at once.
        s.putFile(kServerScope, kServerIniFile, toBytes(defaultServerIni(firstName)));
        createPlant(s, 1, firstName, false, today, today, capacity);
    }
    // Set up last, inside the same transaction as everything else.
    markSetUp(s, today);
    tx.commit();
    // Runs after the commit. admin is never empty here, because --unbeaufsichtigt and --demo
    // exclude each other.
    if (demo && !a.flag("--ohne-berichte")) storeDemoReports(s, admin, today, dir, out);
    // The key pair lives in the directory even when the data is in PostgreSQL, so it is made or
    // read after the store exists.
    const DirectoryIdentity id = ensureDirectoryIdentity(dir);
    out << (where.postgres() ? "Datenbank " + where.database + " und Datenverzeichnis " : "Datenverzeichnis ") << dir;
    if (unattended)
        out << " eingerichtet, noch ohne Benutzer: keine Anmeldung möglich, bis ein Administrator angelegt ist:\n"
            << "  orventix-server benutzer " << dir << " anlegen ADMIN 1" << where.dbOption() << std::endl;
    else
        out << " eingerichtet; Administrator " << admin << " (Stufe 1)." << std::endl;
    out << "Fingerabdruck des Server-Schlüssels: " << id.fingerprint << std::endl;
    return 0;
}

// A generated load for measuring a central server: `--anlagen` treatment plants
// with `--jahre` years of journal each, every plant with its own weather and
// values. One transaction per plant: a store of gigabytes is written at the
// speed of the disk, and a plant is either whole or absent. The frame's plant
// field holds "@_ANL99" at most: plants above 99 fill the store as an archive
// would, but no client reaches them.
int cmdDemoLoad(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    const Args a = parseArgs(args, 1, {"--anlagen", "--jahre", "--admin", "--passwort-datei"}, {});
    if (a.positional.size() != 1) throw UsageError("demo-last braucht genau ein Datenverzeichnis.");
    const auto plantsArg = a.value("--anlagen");
    const auto yearsArg = a.value("--jahre");
    if (!plantsArg || !yearsArg) throw UsageError("demo-last braucht --anlagen N und --jahre J.");
    // From 1 to 999 plants and from 1 to 50 years; values out of range are refused by parseInt.
    const int plants = parseInt(*plantsArg, 1, 999, "Die Zahl der Anlagen");
    const int years = parseInt(*yearsArg, 1, 50, "Die Zahl der Jahre");
    const std::string dir = a.positional[0];
    const StoreLocation where = storeLocation(a, dir);
    // Unlike init, an existing store is always refused.
    if (storeInitialised(where)) throw AdminError(where.describe() + " ist bereits eingerichtet.");
    const std::string admin = userName(a.value("--admin").value_or("ADMIN"));
    // Asked for before the directory is created, so a mismatch leaves nothing behind.
    const std::string hash = hashPassword(obtainPassword(a, in, err, admin));
    createDataDirectory(dir);

    const std::int64_t today = todaySerial();
    const auto store = createStore(where);
    Store& s = *store;
    {
        // Rights, the administrator and the INI are committed first, before the long plant loop.
        Transaction tx(s);
        s.putFile(kServerScope, kRightsFile, encodeRights(defaultRights()));
        s.putUser({admin, 1, hash});
        std::optional<std::vector<std::uint8_t>> ini = toBytes(defaultServerIni("Kläranlage 1"));
        // The INI names at most 99 plants: with --anlagen 150 it lists Kläranlage 1 to 99, and
        // plants 100 to 150 are stored but not listed.
        for (int n = 2; n <= std::min(plants, 99); ++n)
            ini = serverIniWithPlant(ini, n, "Kläranlage " + std::to_string(n));
        s.putFile(kServerScope, kServerIniFile, *ini);
        tx.commit();
    }
    // The clock starts after the setup, so the time covers generating and writing the plants.
    const auto started = std::chrono::steady_clock::now();
    std::int64_t days = 0;
    for (int n = 1; n <= plants; ++n) {
        const DemoPlant p = loadPlant(n, years, static_cast<double>(today));
        // One transaction per plant, so an interrupted run keeps whole plants only.
        Transaction tx(s);
        storeDemoPlant(s, p, today);
        tx.commit();
        days += static_cast<std::int64_t>(p.days.size());
        out << "Anlage " << n << " von " << plants << " gespeichert (" << p.days.size() << " Tage)." << std::endl;
    }
    {
        // Marked set up only after every plant is stored, so an interrupted run leaves a store
        // that is not counted as set up.
        Transaction tx(s);
        markSetUp(s, today);
        tx.commit();
    }
    // Milliseconds divided by 1000.0: 12345 ms is shown as 12.345 s.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count() / 1000.0;
    const DirectoryIdentity id = ensureDirectoryIdentity(dir);
    out << plants << " Anlagen mit zusammen " << days << " Tagen in " << seconds << " s gespeichert; Administrator "
        << admin << " (Stufe 1)." << std::endl;
    out << "Fingerabdruck des Server-Schlüssels: " << id.fingerprint << std::endl;
    return 0;
}

// The fingerprint operators compare with what their workplace shows on the
// first connection; `--neu` replaces the pair (a key that may have leaked).
int cmdCertificate(const std::vector<std::string>& args, std::ostream& out) {
    const Args a = parseArgs(args, 1, {}, {"--neu"});
    if (a.positional.size() != 1) throw UsageError("zertifikat braucht genau ein Datenverzeichnis.");
    const std::string& dir = a.positional[0];
    const StoreLocation where = storeLocation(a, dir);
    // Refused unless the store is set up; only then are keys made or shown.
    if (!storeInitialised(where)) throw AdminError(where.notSetUp());
    if (!a.flag("--neu")) {
        // Makes a key pair if the directory has none, and says so through id.created.
        const DirectoryIdentity id = ensureDirectoryIdentity(dir);
        if (id.created) out << "Neues Schlüsselpaar angelegt." << std::endl;
        out << id.fingerprint << std::endl;
        return 0;
    }
    // --neu replaces the pair without asking.
    const std::string fingerprint = replaceDirectoryIdentity(dir);
    out << fingerprint << std::endl;
    out << "Neues Schlüsselpaar angelegt; ein laufender Server verwendet es nach seinem nächsten Start.\n"
           "Die Arbeitsplätze sehen einen geänderten Schlüssel und verweigern die Verbindung, bis der alte\n"
           "dort vergessen wird (Serverliste: \"Schlüssel vergessen\", oder die Zeile des Servers in\n"
           "BEKANNTE_SERVER.TXT entfernen). Den neuen Fingerabdruck oben mit dem dort gezeigten vergleichen."
        << std::endl;
    return 0;
}

int cmdServe(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const Args a = parseArgs(args, 1,
                             {"--port", "--bind", "--max-verbindungen", "--max-pro-adresse", "--rahmen-zeitlimit",
                              "--leerlauf-zeitlimit", "--dateien-pro-anlage", "--speicher-pro-anlage", "--zertifikat",
                              "--schluessel", "--proxy-von"},
                             {});
    if (a.positional.size() != 1) throw UsageError("serve braucht genau ein Datenverzeichnis.");
    ServeOptions o;
    o.dir = a.positional[0];
    o.database = storeLocation(a, o.dir).database;
    // Sets target only when the option is given, so ServeOptions keeps its defaults. parseInt
    // checks the range, and the result is cast to target's own type.
    const auto number = [&](const char* option, int lo, int hi, const char* what, auto& target) {
        if (auto v = a.value(option))
            target = static_cast<std::remove_reference_t<decltype(target)>>(parseInt(*v, lo, hi, what));
    };
    number("--port", 0, 65535, "Der Port", o.port);
    if (auto bind = a.value("--bind")) o.bind = *bind;
    number("--max-verbindungen", 1, 4096, "Die Zahl der Verbindungen", o.maxConnections);
    number("--max-pro-adresse", 1, 4096, "Die Zahl der Verbindungen je Adresse", o.maxPerAddress);
    number("--rahmen-zeitlimit", 1, 3600, "Das Zeitlimit eines Rahmens", o.frameTimeoutSeconds);
    number("--leerlauf-zeitlimit", 1, 86400, "Das Leerlauf-Zeitlimit", o.idleTimeoutSeconds);
    number("--dateien-pro-anlage", 1, 1000000, "Die Zahl der Dateien je Anlage", o.storage.filesPerPlant);
    // The byte default is turned into megabytes so the option can override it, then turned back
    // into bytes: 256 gives 268435456. At most 1000000 MB, which fits an int64.
    std::int64_t megabytes = o.storage.bytesPerPlant / (1024 * 1024);
    number("--speicher-pro-anlage", 1, 1000000, "Der Speicher je Anlage (MB)", megabytes);
    o.storage.bytesPerPlant = megabytes * 1024 * 1024;
    // The option may be given several times; every value is kept.
    o.proxyFrom = a.allValues("--proxy-von");
    o.certificateFile = a.value("--zertifikat").value_or("");
    o.keyFile = a.value("--schluessel").value_or("");
    // Either both files are given or neither.
    if (o.certificateFile.empty() != o.keyFile.empty())
        throw UsageError("--zertifikat und --schluessel gehören zusammen.");
#ifdef ORV_BENCH_NO_HISTORY
    // bench/server's copy of the program, for what the history costs a save.
    setHistoryRecording(false);
#endif
    return serve(o, out, err);
}

int cmdUsers(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    const Args a = parseArgs(args, 1, {"--passwort-datei"}, {});
    const auto& p = a.positional;
    // Every action needs at least the directory and the action itself.
    if (p.size() < 2) throw UsageError("benutzer braucht ein Datenverzeichnis und eine Aktion.");
    auto store = openStore(a, p[0]);
    Store& s = *store;
    const std::string& action = p[1];
    // Counts the level-1 users at the moment it is called, inside the open transaction.
    const auto admins = [&] {
        int n = 0;
        for (const auto& u : s.users()) n += u.level == 1;
        return n;
    };
    // The list needs no user name. Each action takes its German or English word.
    if (action == "liste" || action == "list") {
        for (const auto& u : s.users()) out << u.name << " : Stufe " << u.level << "\n";
        return 0;
    }
    if (p.size() < 3) throw UsageError("benutzer " + action + " braucht einen Benutzernamen.");
    const std::string name = userName(p[2]);
    auto existing = s.user(name);
    // The password is asked for and hashed before the transaction opens, and the level is checked
    // to lie from 1 to 4.
    if (action == "anlegen" || action == "add") {
        if (p.size() != 4) throw UsageError("benutzer anlegen NAME STUFE");
        if (existing) throw AdminError("Der Benutzer " + name + " existiert bereits.");
        const int level = parseInt(p[3], 1, 4, "Die Stufe");
        const std::string hash = hashPassword(obtainPassword(a, in, err, name));
        Transaction tx(s);
        s.putUser({name, level, hash});
        // Each user change records a USER event with an empty text, here and after the other
        // actions.
        s.addEvent("USER", "");
        tx.commit();
        out << "Benutzer " << name << " mit Stufe " << level << " angelegt." << std::endl;
        return 0;
    }
    if (!existing) throw AdminError("Den Benutzer " + name + " gibt es nicht.");
    // Asked before the transaction: while the administrator types, the running
    // server must keep writing.
    std::string newHash;
    if (action == "passwort" || action == "password") newHash = hashPassword(obtainPassword(a, in, err, name));
    Transaction tx(s);
    // An unknown action reaches the last else only after the transaction has opened, and throws
    // before its commit.
    if (action == "stufe" || action == "level") {
        if (p.size() != 4) throw UsageError("benutzer stufe NAME STUFE");
        const int level = parseInt(p[3], 1, 4, "Die Stufe");
        // Refused only when the user is level 1, would leave that level, and is the only level-1
        // user. With two administrators, either one may be lowered.
        if (existing->level == 1 && level != 1 && admins() == 1)
            throw AdminError("Der letzte Administrator (Stufe 1) muss Stufe 1 behalten.");
        existing->level = level;
        s.putUser(*existing);
        out << "Benutzer " << name << " hat jetzt Stufe " << level << "." << std::endl;
    } else if (action == "passwort" || action == "password") {
        existing->hash = newHash;
        s.putUser(*existing);
        out << "Kennwort von " << name << " geändert." << std::endl;
    } else if (action == "entfernen" || action == "remove") {
        // The same last-administrator rule as for a level change.
        if (existing->level == 1 && admins() == 1)
            throw AdminError("Der letzte Administrator (Stufe 1) kann nicht entfernt werden.");
        s.removeUser(name);
        out << "Benutzer " << name << " entfernt." << std::endl;
    } else {
        throw UsageError("Unbekannte Aktion \"" + action + "\" (anlegen, stufe, passwort, entfernen, liste).");
    }
    s.addEvent("USER", "");
    tx.commit();
    return 0;
}

int cmdRights(const std::vector<std::string>& args, std::ostream& out) {
    const Args a = parseArgs(args, 1, {}, {});
    const auto& p = a.positional;
    // With only the directory the rights are listed; with an entry and a level, one entry is
    // changed first.
    if (p.size() != 1 && p.size() != 3) throw UsageError("rechte DIR [EINTRAG STUFE]");
    auto store = openStore(a, p[0]);
    Store& s = *store;
    // Read and write in one transaction: two changes at once both count.
    std::optional<Transaction> tx;
    // A transaction is opened only for a change, so a plain listing takes none.
    if (p.size() == 3) tx.emplace(s);
    auto file = s.file(kServerScope, kRightsFile);
    // A store without a rights file shows the default rights.
    auto entries = file ? decodeRights(*file) : defaultRights();
    // A shorter list is padded to kRightsEntries entries, so every entry number from 1 up can be
    // set.
    if (entries.size() < static_cast<std::size_t>(kRightsEntries)) entries.resize(kRightsEntries);
    if (tx) {
        // The entry number is 1-based: entry 3 sets index 2. Levels run from 0 to 4.
        const int entry = parseInt(p[1], 1, kRightsEntries, "Der Eintrag");
        const int level = parseInt(p[2], 0, 4, "Die Stufe");
        entries[static_cast<std::size_t>(entry - 1)].level = level;
        s.putFile(kServerScope, kRightsFile, encodeRights(entries));
        s.addEvent("USER", "");
        tx->commit();
    }
    // Entries with an empty name, such as the padding, are not listed.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].name.empty())
            out << (i + 1) << " : " << entries[i].name << " = " << entries[i].level << "\n";
    return 0;
}

int cmdLock(const std::vector<std::string>& args, bool lock, std::ostream& out) {
    const Args a = parseArgs(args, 1, {}, {});
    const auto& p = a.positional;
    if (p.size() != 4) throw UsageError(std::string(lock ? "sperren" : "entsperren") + " DIR ANLAGE VON BIS");
    auto store = openStore(a, p[0]);
    Store& s = *store;
    const PlantInfo plant = requirePlant(s, p[1]);
    // The range is clamped to the plant's days. A range wholly outside them gives from > to, no
    // pass through the loop, and "0 Tage".
    const std::int64_t from = std::max(parseDay(p[2]), plant.firstDay);
    const std::int64_t to = std::min(parseDay(p[3]), plant.lastDay);
    int changed = 0;
    Transaction tx(s);
    for (std::int64_t day = from; day <= to; ++day) {
        const auto bytes = s.day(plant.id, day);
        DayRecord r;
        // A missing day, or one of the wrong size, gets a fresh record that holds only its date.
        if (bytes && bytes->size() == kDayRecordSize)
            r = DayRecord::decode(*bytes);
        else
            r.setDate(decodeDate(static_cast<double>(day)));
        // Days already in the wanted state are not written, not recorded and not counted.
        if (r.locked() == lock) continue;
        r.setLocked(lock);
        const std::string command = lock ? "sperren" : "entsperren";
        // Each change goes through writeDayRecorded, with the command as its origin.
        writeDayRecorded(s, plant.id, day, r.encode(), {command, "", command});
        ++changed;
    }
    tx.commit();
    out << changed << (lock ? " Tage gesperrt." : " Tage entsperrt.") << std::endl;
    return 0;
}

int cmdImport(const std::vector<std::string>& args, std::ostream& out) {
    const Args a = parseArgs(args, 1, {}, {});
    const auto& p = a.positional;
    if (p.size() != 3) throw UsageError("import DIR ANLAGE DATEI");
    auto store = openStore(a, p[0]);
    Store& s = *store;
    const PlantInfo plant = requirePlant(s, p[1]);
    const std::string text = readWholeFile(p[2]);
    // A history file beside the journal CSV (as export writes it) comes along.
    const std::string historyFile = historyFileBeside(p[2]);
    ParsedHistory history;
    // The history file is read and checked before the import, so a faulty history stops the import
    // before any day is written.
    if (std::filesystem::exists(historyFile)) {
        history = parseHistoryFile(readWholeFile(historyFile));
        if (!history.fault.empty())
            throw AdminError("Import abgebrochen, nichts gespeichert. " + historyFile + ", " + history.fault);
    }
    const ChangeOrigin origin{"IMPORT", "", "import " + std::filesystem::path(p[2]).filename().string()};
    ImportSummary sum;
    try {
        // The origin names the imported file. The history rows go along with the days, and a
        // CsvError becomes an AdminError that says nothing was saved.
        sum = importCsv(s, plant.id, text, todaySerial(), origin, history.rows);
    } catch (const CsvError& e) {
        throw AdminError(std::string("Import abgebrochen, nichts gespeichert. ") + e.what());
    }
    for (const auto& note : sum.skipped) out << note << "\n";
    out << sum.daysWritten << " Tage eingelesen." << std::endl;
    if (!history.rows.empty())
        out << history.rows.size() << " Einträge des Änderungsverlaufs aus " << historyFile << " übernommen." << std::endl;
    return 0;
}

int cmdExport(const std::vector<std::string>& args, std::ostream& out) {
    const Args a = parseArgs(args, 1, {}, {});
    const auto& p = a.positional;
    if (p.size() != 3 && p.size() != 5) throw UsageError("export DIR ANLAGE DATEI [VON BIS]");
    auto store = openStore(a, p[0]);
    Store& s = *store;
    const PlantInfo plant = requirePlant(s, p[1]);
    // Without VON BIS, the whole range of the plant is exported.
    std::int64_t from = plant.firstDay, to = plant.lastDay;
    if (p.size() == 5) {
        from = parseDay(p[3]);
        to = parseDay(p[4]);
        if (to < from) throw AdminError("Das Ende des Zeitraums liegt vor seinem Anfang.");
    }
    const std::string csv = exportCsv(s, plant.id, from, to);
    // The error is checked after close, so a write that fails while flushing is caught as well.
    std::ofstream f(p[2], std::ios::binary | std::ios::trunc);
    f << csv;
    f.close();
    if (!f) throw AdminError("Die Datei " + p[2] + " kann nicht geschrieben werden.");
    // The count is the length of the range, 31 for 1 to 31, not the number of days stored.
    out << (to - from + 1) << " Tage nach " << p[2] << " geschrieben." << std::endl;
    // The change history in a file of its own beside it; the CSV keeps its layout.
    const std::string historyFile = historyFileBeside(p[2]);
    // The history file takes no range, so VON BIS do not limit it.
    writeHistoryFile(s, plant.id, historyFile);
    out << "Änderungsverlauf nach " << historyFile << " geschrieben." << std::endl;
    return 0;
}

// A message goes to every workplace's message box: line breaks stay, any other
// control character (CR, ESC, BEL, DEL, ...) becomes a blank.
std::string messageText(std::string_view in) {
    // "a\r\nb" gives "a\nb", a lone CR or a tab becomes a blank, and bytes of 128 and above are
    // kept, so UTF-8 text passes unchanged.
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        // A CR is dropped only when an LF follows, and the LF then makes the break.
        if (c == '\r' && i + 1 < in.size() && in[i + 1] == '\n') continue;  // CR LF is one break
        if (c == '\n') out += '\n';
        else if (c < 32 || c == 127) out += ' ';
        else out += static_cast<char>(c);
    }
    return out;
}


int cmdMessage(const std::vector<std::string>& args, std::ostream& out) {
    const Args a = parseArgs(args, 1, {}, {});
    const auto& p = a.positional;
    if (p.size() < 2) throw UsageError("nachricht DIR TEXT");
    std::string text;
    // Every argument after DIR is joined with one blank, so the text need not be quoted.
    for (std::size_t i = 1; i < p.size(); ++i) text += (i > 1 ? " " : "") + p[i];
    text = messageText(text);
    // Checked after cleaning: a text of control characters alone turns into blanks, is empty once
    // trimmed, and is refused. The upper limit is 4000 as characterCount counts.
    if (trim(text).empty() || characterCount(text) > 4000)
        throw AdminError("Die Nachricht muss 1 bis 4000 Zeichen lang sein.");
    // The store is opened only once the text has passed.
    auto store = openStore(a, p[0]);
    Store& s = *store;
    // The cleaned text travels as a MELDUNG event.
    s.addEvent("MELDUNG", text);
    out << "Nachricht an die angemeldeten Arbeitsplätze gesendet." << std::endl;
    return 0;
}

}  // namespace

// The handshake limit is inserted from kHandshakesPerSecond each time the text is built.
std::string usageText() {
    return "Aufruf: orventix-server BEFEHL DATENVERZEICHNIS ... [--db postgresql://BENUTZER@RECHNER/DATENBANK]\n"
           "  (--db: die Daten in PostgreSQL, das Kennwort aus ~/.pgpass; das Verzeichnis hält dann nur\n"
           "   Schlüsselpaar und Einstellungen)\n"
           "  init DIR [--demo [--ohne-berichte]] [--admin NAME] [--passwort-datei DATEI] [--name ANLAGE] [--ausbaugroesse EW]\n"
           "  init DIR --unbeaufsichtigt [--name ANLAGE] [--ausbaugroesse EW]\n"
           "            (ohne Fragen und ohne Benutzer; ein eingerichtetes Verzeichnis bleibt, wie es ist)\n"
           "  demo-last DIR --anlagen N --jahre J [--admin NAME] [--passwort-datei DATEI]\n"
           "            (Messlast: N Kläranlagen mit je J Jahren Tagebuch; über das Netz erreichbar bis Anlage 99)\n"
           "  serve DIR [--port 28160] [--bind ADRESSE] [--max-verbindungen 256] [--max-pro-adresse 64]\n"
           "            [--rahmen-zeitlimit 30] [--leerlauf-zeitlimit 300]\n"
           "            [--dateien-pro-anlage 5000] [--speicher-pro-anlage 256]   (MB)\n"
           "            [--zertifikat DATEI --schluessel DATEI]   (eigene CA statt zertifikat.pem)\n"
           "            [--proxy-von ADRESSE ...]   (TCP-Balancer, die den PROXY-Kopf Version 2 senden)\n"
           "            TLS 1.3; höchstens " + std::to_string(static_cast<int>(kHandshakesPerSecond)) +
           " Handshakes je Sekunde und Adresse\n"
           "  zertifikat DIR [--neu]          (Fingerabdruck zeigen; --neu: neues Schlüsselpaar)\n"
           "  benutzer DIR liste\n"
           "  benutzer DIR anlegen NAME STUFE [--passwort-datei DATEI]\n"
           "  benutzer DIR stufe NAME STUFE\n"
           "  benutzer DIR passwort NAME [--passwort-datei DATEI]\n"
           "  benutzer DIR entfernen NAME\n"
           "  rechte DIR [EINTRAG STUFE]\n"
           "  sperren DIR ANLAGE VON BIS      (Datum T.M.JJJJ)\n"
           "  entsperren DIR ANLAGE VON BIS\n"
           "  import DIR ANLAGE DATEI.csv\n"
           "  export DIR ANLAGE DATEI.csv [VON BIS]\n"
           "  nachricht DIR TEXT\n"
           "  anlage DIR liste\n"
           "  anlage DIR anlegen [NUMMER] NAME [--pumpwerk] [--ab T.M.JJJJ] [--ausbaugroesse EW]\n"
           "  anlage DIR umbenennen NUMMER NAME\n"
           "  anlage DIR entfernen NUMMER [--ja]\n"
           "  datei DIR ANLAGE DATEI          (ANLAGE 0 = @_ANL0)\n"
           "  katalog DIR ANLAGE export VERZ\n"
           "  katalog DIR ANLAGE import VERZ [--werte-verwerfen] [--neu-berechnen VON BIS]\n"
           "  sicherung DIR DATEI\n"
           "  wiederherstellen DATEI DIR\n"
           "  umziehen DIR --db URI           (die Daten aus DIR in eine leere PostgreSQL-Datenbank)\n"
           "  verlauf DIR pruefen [ANLAGE] [--anker HASH]   (die Hash-Kette des Änderungsverlaufs prüfen)\n"
           "  verlauf DIR anker ANLAGE        (den Kopf der Kette zum Hinterlegen ausgeben)\n"
           "  verlauf DIR liste ANLAGE --von T.M.JJJJ --bis T.M.JJJJ [--benutzer NAME] [--csv DATEI]\n"
           "  verlauf DIR kuerzen ANLAGE --vor T.M.JJJJ   (Einträge vor dem Datum entfernen)\n"
           "  online DIR quelle ANLAGE VERZEICHNIS [--muster *.csv] [--art qualidat|kanal] [--tagesende HH]\n"
           "  online DIR zuordnung ANLAGE DATEI.csv | --export DATEI.csv   [--art qualidat|kanal]\n"
           "  online DIR liste | entfernen ANLAGE | bericht ANLAGE | pruefen ANLAGE DATEI   [--art ...]\n";
}

int runCommandLine(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err) {
    // With no arguments the usage goes to err with exit code 2; asked for with --help or hilfe, it
    // goes to out with exit code 0.
    if (args.empty() || args[0] == "--help" || args[0] == "hilfe") {
        (args.empty() ? err : out) << usageText();
        return args.empty() ? 2 : 0;
    }
    const std::string& cmd = args[0];
    // The specific errors are caught before the general std::exception handler. Only a UsageError
    // repeats the usage text.
    try {
        if (cmd == "init") return cmdInit(args, in, out, err);
        if (cmd == "demo-last") return cmdDemoLoad(args, in, out, err);
        if (cmd == "serve") return cmdServe(args, out, err);
        if (cmd == "zertifikat") return cmdCertificate(args, out);
        if (cmd == "benutzer") return cmdUsers(args, in, out, err);
        if (cmd == "rechte") return cmdRights(args, out);
        if (cmd == "sperren") return cmdLock(args, true, out);
        if (cmd == "entsperren") return cmdLock(args, false, out);
        if (cmd == "import") return cmdImport(args, out);
        if (cmd == "export") return cmdExport(args, out);
        if (cmd == "nachricht") return cmdMessage(args, out);
        if (cmd == "anlage") return cmdPlant(args, in, out, err);
        if (cmd == "datei") return cmdFile(args, out);
        if (cmd == "katalog") return cmdCatalogue(args, out);
        if (cmd == "sicherung") return cmdBackup(args, out);
        if (cmd == "wiederherstellen") return cmdRestore(args, out);
        if (cmd == "umziehen") return cmdMove(args, out);
        if (cmd == "verlauf") return cmdHistory(args, out);
        if (cmd == "online") return cmdOnline(args, out);
        // An unknown command is a usage error, so the usage text follows.
        throw UsageError("Unbekannter Befehl \"" + cmd + "\".");
    } catch (const UsageError& e) {
        err << e.what() << "\n" << usageText();
        return 2;
    } catch (const AdminError& e) {
        err << e.what() << std::endl;
        return 1;
    } catch (const IdentityError& e) {
        err << e.what() << std::endl;
        return 1;
    } catch (const std::exception& e) {
        // Any other exception is shown with the prefix "Fehler:" and exit code 1.
        err << "Fehler: " << e.what() << std::endl;
        return 1;
    }
}

}  // namespace orv::server
