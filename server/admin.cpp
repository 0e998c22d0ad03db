#include "admin.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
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
#include "catalogue_admin.h"
#include "core/ini.h"
#include "csv.h"
#include "journal/formula.h"
#include "model/catalogue.h"
#include "model/catalogue_builder.h"
#include "demo/demo_plants.h"
#include "model/dayrecord.h"
#include "net/frame.h"
#include "network.h"
#include "plant_setup.h"
#include "protocol.h"
#include "security.h"
#include "store.h"

namespace orv::server {

namespace {

// A refusal with its German message; exit code 1.
struct AdminError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Wrong arguments; exit code 2 with the usage text.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // "--port" -> "28160"
    std::map<std::string, bool> flags;           // "--demo"
};

Args parseArgs(const std::vector<std::string>& in, std::size_t from,
               const std::vector<std::string>& valued, const std::vector<std::string>& flags) {
    Args a;
    for (std::size_t i = from; i < in.size(); ++i) {
        const std::string& s = in[i];
        if (s.starts_with("--")) {
            if (std::find(flags.begin(), flags.end(), s) != flags.end()) {
                a.flags[s] = true;
            } else if (std::find(valued.begin(), valued.end(), s) != valued.end()) {
                if (i + 1 >= in.size()) throw UsageError("Die Option " + s + " braucht einen Wert.");
                a.options[s] = in[++i];
            } else {
                throw UsageError("Unbekannte Option " + s + ".");
            }
        } else {
            a.positional.push_back(s);
        }
    }
    return a;
}

std::int64_t todaySerial() { return static_cast<std::int64_t>(std::floor(clock().now())); }

std::string dayText(std::int64_t day) { return formatDate(static_cast<double>(day)); }

std::int64_t parseDay(const std::string& text) {
    const auto d = parseDate(trim(text));
    if (!d) throw AdminError("Ungültiges Datum \"" + text + "\" (erwartet T.M.JJJJ).");
    return static_cast<std::int64_t>(std::floor(*d));
}

int parseInt(const std::string& text, int lo, int hi, const std::string& what) {
    const auto v = parseNumber(text);
    if (!v || *v != std::floor(*v) || *v < lo || *v > hi)
        throw AdminError(what + " muss eine Zahl von " + std::to_string(lo) + " bis " + std::to_string(hi) +
                         " sein.");
    return static_cast<int>(*v);
}

// "1" or "@_ANL1" -> "@_ANL1".
std::string plantId(const std::string& arg) {
    if (arg.starts_with("@_ANL")) return arg;
    return "@_ANL" + std::to_string(parseInt(arg, 1, 20, "Die Anlagennummer"));
}

PlantInfo requirePlant(Store& s, const std::string& arg) {
    const std::string id = plantId(arg);
    auto p = s.plant(id);
    if (!p) throw AdminError("Die Anlage " + id + " existiert nicht.");
    return *p;
}

Store openStore(const std::string& dir) {
    if (!Store::isInitialised(dir))
        throw AdminError("Das Datenverzeichnis " + dir + " ist nicht eingerichtet. Bitte zuerst \"orventix-server init " +
                         dir + "\" ausführen.");
    return Store(dir);
}

std::string readWholeFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw AdminError("Die Datei " + path + " kann nicht gelesen werden.");
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string readLineNoEcho(std::istream& in, std::ostream& err, const std::string& prompt) {
    err << prompt << std::flush;
    const bool tty = &in == &std::cin && ::isatty(STDIN_FILENO);
    termios old{};
    if (tty && ::tcgetattr(STDIN_FILENO, &old) == 0) {
        termios quiet = old;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    const bool got = static_cast<bool>(std::getline(in, line));
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
        err << "\n";
    }
    if (!got) throw AdminError("Kein Kennwort eingegeben.");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Passwords the administrator sets for users: long enough that guessing over
// the network (one try a second at best, see the login delay) is hopeless.
constexpr std::size_t kMinAdminPassword = 8;

// The password from a file (one trailing newline stripped) or asked twice.
// Upper-cased like the client's login; it must be one the client can also set.
std::string obtainPassword(const Args& a, std::istream& in, std::ostream& err, const std::string& user,
                           std::size_t minLength = 2) {
    std::string pw;
    if (auto it = a.options.find("--passwort-datei"); it != a.options.end()) {
        pw = readWholeFile(it->second);
        if (pw.ends_with("\r\n"))
            pw.resize(pw.size() - 2);
        else if (pw.ends_with("\n"))
            pw.pop_back();
    } else {
        pw = readLineNoEcho(in, err, "Kennwort für " + user + " : ");
        if (readLineNoEcho(in, err, "Kennwort wiederholen : ") != pw)
            throw AdminError("Die Kennwörter stimmen nicht überein.");
    }
    pw = normaliseName(pw);
    if (!isValidNewPassword(pw)) throw AdminError(kNewPasswordRule);
    if (pw.size() < minLength)
        throw AdminError("Das Kennwort muss mindestens " + std::to_string(minLength) + " Zeichen lang sein.");
    return pw;
}

std::string userName(const std::string& arg) {
    const std::string name = normaliseName(arg);
    if (!isValidUserName(name)) throw AdminError("Ungültiger Benutzername \"" + arg + "\".");
    return name;
}

std::vector<std::uint8_t> toBytes(std::string_view s) { return {s.begin(), s.end()}; }

std::size_t characterCountOf(std::string_view utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
}

std::string defaultServerIni(const std::string& firstPlant) {
    return utf8ToCp1252("[Multi]\r\nAnlage1=" + firstPlant + "\r\n[Anlage]\r\nKlaerwerk=" + firstPlant +
                        "\r\nLandkreis=----\r\n");
}

// ---- plants

constexpr int kMaxPlants = 20;

int plantNumber(const std::string& id) {
    if (!id.starts_with("@_ANL")) return 0;
    const auto v = parseNumber(id.substr(5));
    return v && *v >= 1 && *v <= kMaxPlants && *v == std::floor(*v) ? static_cast<int>(*v) : 0;
}

// A plant's display name: what SERVER.INI and every report head can carry.
std::string plantName(const std::string& arg) {
    const std::string name = trim(arg);
    bool lossy = false;
    utf8ToCp1252(name, &lossy);
    const bool control = std::any_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 32 || c == 127;
    });
    if (name.empty() || lossy || control || characterCountOf(name) > 40)
        throw AdminError("Der Anlagenname muss 1 bis 40 Zeichen lang sein (Zeichensatz Windows-1252, ohne Steuerzeichen).");
    return name;
}

std::string askLine(std::istream& in, std::ostream& err, const std::string& prompt) {
    err << prompt << std::flush;
    std::string line;
    if (!std::getline(in, line)) throw AdminError("Keine Eingabe.");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return trim(line);
}

// Ausbaugröße of a treatment plant: given, asked on a terminal, or 30000 (what
// the client would assume) with a note.
std::string designCapacity(const Args& a, std::istream& in, std::ostream& out, std::ostream& err) {
    std::string text;
    if (auto it = a.options.find("--ausbaugroesse"); it != a.options.end())
        text = it->second;
    else if (&in == &std::cin && ::isatty(STDIN_FILENO))
        text = askLine(in, err, "Ausbaugröße der Kläranlage (Einwohnerwerte) : ");
    else {
        out << "Ausbaugröße nicht angegeben: 30000 EW eingetragen (im Programm unter den Anlagendaten änderbar)."
            << std::endl;
        return "30000";
    }
    return std::to_string(parseInt(text, 1, 100000000, "Die Ausbaugröße"));
}

// Stores a new plant with its starting files and its name in SERVER.INI (in the caller's transaction).
void createPlant(Store& s, int number, const std::string& name, bool pump, std::int64_t firstDay,
                 std::int64_t today, const std::string& ausbaugroesse) {
    const std::string id = "@_ANL" + std::to_string(number);
    // A server that had not yet noticed an earlier removal of this number may
    // have stored a late day for it: the new plant starts empty all the same.
    s.removePlant(id);
    s.putPlant({id, name, firstDay, std::max(firstDay, today)});
    for (const auto& [file, bytes] : startingPlantFiles({name, pump, pump ? "0" : ausbaugroesse}))
        s.putFile(id, file, bytes);
    s.putFile(kServerScope, kServerIniFile, serverIniWithPlant(s.file(kServerScope, kServerIniFile), number, name));
}

void announceRestart(Store& s, const std::string& what) {
    s.addEvent("MELDUNG", what + "\nBitte ORVENTIX an allen Arbeitsplätzen neu starten.");
}

int cmdPlant(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    const Args a = parseArgs(args, 1, {"--ab", "--ausbaugroesse"}, {"--pumpwerk", "--ja"});
    const auto& p = a.positional;
    if (p.size() < 2) throw UsageError("anlage braucht ein Datenverzeichnis und eine Aktion.");
    Store s = openStore(p[0]);
    const std::string& action = p[1];
    auto plants = s.plants();
    std::sort(plants.begin(), plants.end(),
              [](const PlantInfo& x, const PlantInfo& y) { return plantNumber(x.id) < plantNumber(y.id); });
    const auto find = [&](int n) -> std::optional<PlantInfo> {
        for (const auto& pl : plants)
            if (plantNumber(pl.id) == n) return pl;
        return std::nullopt;
    };
    if (action == "liste") {
        if (p.size() != 2) throw UsageError("anlage DIR liste");
        for (const auto& pl : plants)
            out << plantNumber(pl.id) << " : " << pl.name << " (" << pl.id << ", Tagebuch " << dayText(pl.firstDay)
                << " bis " << dayText(pl.lastDay) << ")\n";
        return 0;
    }
    if (action == "anlegen") {
        if (p.size() != 3 && p.size() != 4) throw UsageError("anlage DIR anlegen [NUMMER] NAME [--pumpwerk] [--ab T.M.JJJJ]");
        int next = 1;
        while (next <= kMaxPlants && find(next)) ++next;
        if (next > kMaxPlants) throw AdminError("Es gibt bereits " + std::to_string(kMaxPlants) + " Anlagen.");
        if (p.size() == 4 && parseInt(p[2], 1, kMaxPlants, "Die Anlagennummer") != next)
            throw AdminError("Die nächste freie Anlagennummer ist " + std::to_string(next) +
                             " (die Anlagenauswahl endet an der ersten Lücke).");
        const std::string name = plantName(p.back());
        const std::int64_t today = todaySerial();
        const std::int64_t first = a.options.count("--ab") ? parseDay(a.options.at("--ab")) : today;
        if (first > today) throw AdminError("Das Tagebuch kann nicht in der Zukunft beginnen.");
        const bool pump = a.flags.count("--pumpwerk") > 0;
        const std::string capacity = pump ? "0" : designCapacity(a, in, out, err);
        Transaction tx(s.db());
        createPlant(s, next, name, pump, first, today, capacity);
        announceRestart(s, "Neue Anlage " + std::to_string(next) + " : " + name + ".");
        tx.commit();
        out << "Anlage " << next << " (@_ANL" << next << ") \"" << name << "\" angelegt, Tagebuch ab " << dayText(first)
            << "." << std::endl;
        return 0;
    }
    if (p.size() < 3) throw UsageError("anlage " + action + " braucht eine Anlagennummer.");
    const int n = parseInt(p[2], 1, kMaxPlants, "Die Anlagennummer");
    const auto plant = find(n);
    if (!plant) throw AdminError("Die Anlage " + std::to_string(n) + " existiert nicht.");
    if (action == "umbenennen") {
        if (p.size() != 4) throw UsageError("anlage DIR umbenennen NUMMER NAME");
        const std::string name = plantName(p[3]);
        Transaction tx(s.db());
        PlantInfo changed = *plant;
        changed.name = name;
        s.putPlant(changed);
        s.putFile(kServerScope, kServerIniFile, serverIniWithPlant(s.file(kServerScope, kServerIniFile), n, name));
        announceRestart(s, "Die Anlage " + std::to_string(n) + " heißt jetzt " + name + ".");
        tx.commit();
        out << "Anlage " << n << " heißt jetzt \"" << name << "\"." << std::endl;
        return 0;
    }
    if (action == "entfernen") {
        if (p.size() != 3) throw UsageError("anlage DIR entfernen NUMMER [--ja]");
        if (n == 1) throw AdminError("Die Anlage 1 kann nicht entfernt werden.");
        if (n != plantNumber(plants.back().id))
            throw AdminError("Nur die Anlage mit der höchsten Nummer (" + std::to_string(plantNumber(plants.back().id)) +
                             ") kann entfernt werden: die Anlagenauswahl endet an der ersten Lücke.");
        if (!a.flags.count("--ja") &&
            askLine(in, err, "Zur Bestätigung den Namen der Anlage eingeben (" + plant->name + ") : ") != plant->name)
            throw AdminError("Der Name stimmt nicht überein; nichts entfernt.");
        // The journal first goes beside the data directory, so nothing is lost by a slip.
        namespace fs = std::filesystem;
        const fs::path dataDir = fs::absolute(p[0]).lexically_normal();
        const fs::path base = (dataDir.has_filename() ? dataDir : dataDir.parent_path()).parent_path();
        const CivilDate d = decodeDate(static_cast<double>(todaySerial()));
        const std::string stem = "Anlage" + std::to_string(n) + "_entfernt_" + std::to_string(d.year) +
                                 (d.month < 10 ? "0" : "") + std::to_string(d.month) + (d.day < 10 ? "0" : "") +
                                 std::to_string(d.day);
        fs::path target = base / (stem + ".csv");
        for (int i = 2; fs::exists(target); ++i) target = base / (stem + "_" + std::to_string(i) + ".csv");
        {
            const std::string csv = exportCsv(s, plant->id, plant->firstDay, plant->lastDay);
            std::ofstream f(target, std::ios::binary | std::ios::trunc);
            f << csv;
            f.flush();
            if (!f) throw AdminError("Die Sicherung " + target.string() + " kann nicht geschrieben werden; nichts entfernt.");
        }
        Transaction tx(s.db());
        s.removePlant(plant->id);
        s.putFile(kServerScope, kServerIniFile, serverIniWithPlant(s.file(kServerScope, kServerIniFile), n, std::nullopt));
        announceRestart(s, "Die Anlage " + std::to_string(n) + " (" + plant->name + ") wurde entfernt.");
        tx.commit();
        out << "Anlage " << n << " entfernt; ihr Tagebuch steht in " << target.string() << "." << std::endl;
        return 0;
    }
    throw UsageError("Unbekannte Aktion \"" + action + "\" (liste, anlegen, umbenennen, entfernen).");
}

// A file no client writes (a plant's SELEKTION file, the server settings, ...),
// under its own name.
int cmdFile(const std::vector<std::string>& args, std::ostream& out) {
    const Args a = parseArgs(args, 1, {}, {});
    const auto& p = a.positional;
    if (p.size() != 3) throw UsageError("datei DIR ANLAGE DATEI   (ANLAGE 0 = @_ANL0)");
    Store s = openStore(p[0]);
    const std::string scope = p[1] == "0" || p[1] == kServerScope ? std::string(kServerScope) : requirePlant(s, p[1]).id;
    const std::string name = std::filesystem::path(p[2]).filename().string();
    if (!isPlainFileName(name)) throw AdminError("Der Dateiname \"" + name + "\" ist nicht zulässig.");
    for (const char* catalogue : {"XNAM32.BDV", "XGRUP.BDV", "JPARM32.BDV"})
        if (equalsIgnoreCase(name, catalogue))
            throw AdminError("Der Katalog wird mit \"orventix-server katalog DIR ANLAGE import VERZ\" geprüft und gespeichert.");
    if (equalsIgnoreCase(name, kRightsFile)) throw AdminError("Die Rechte werden mit \"orventix-server rechte\" geändert.");
    const std::string data = readWholeFile(p[2]);
    if (data.size() > kMaxReplyPayload)
        throw AdminError("Die Datei ist größer als " + std::to_string(kMaxReplyPayload) + " Bytes; kein Arbeitsplatz könnte sie lesen.");
    s.putFile(scope, name, toBytes(data));
    out << "Datei " << name << " für " << scope << " gespeichert." << std::endl;
    return 0;
}

// ---- catalogue

void writeText(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
    f.close();
    if (!f) throw AdminError("Die Datei " + path.string() + " kann nicht geschrieben werden.");
}

// The computed parameters of the days from..to, in date order, each day against
// the day before as it now stands. Locked days are left alone and counted.
struct Recomputed {
    int changed = 0, locked = 0;
};
Recomputed recomputeDays(Store& s, const PlantInfo& plant, const Catalogue& c, std::int64_t from, std::int64_t to) {
    Recomputed r;
    std::optional<DayRecord> previous;
    if (auto before = s.day(plant.id, from - 1); before && before->size() == kDayRecordSize)
        previous = DayRecord::decode(*before);
    for (const auto& [day, bytes] : s.days(plant.id, from, to)) {
        if (bytes.size() != kDayRecordSize) continue;
        DayRecord rec = DayRecord::decode(bytes);
        DayRecord prev;
        if (previous && previous->dateValue() && *previous->dateValue() == static_cast<double>(day - 1)) prev = *previous;
        else if (auto b = s.day(plant.id, day - 1); b && b->size() == kDayRecordSize) prev = DayRecord::decode(*b);
        if (rec.locked()) {
            ++r.locked;
            previous = rec;
            continue;
        }
        const DayRecord old = rec;
        FormulaFaults faults;
        // Like the journal: three passes, so a formula may use one computed later in the list.
        for (int pass = 0; pass < 3; ++pass)
            for (int slot = 1; slot <= c.slotCount(); ++slot) {
                const SlotEntry& e = c.slot(slot);
                if (isComputedFormula(e.formula)) evaluateFormula(e.index, e.formula, e.missingAsZero, rec, prev, faults);
            }
        if (!(rec == old)) {
            s.putDay(plant.id, day, rec.encode());
            ++r.changed;
        }
        previous = rec;
    }
    return r;
}

int cmdCatalogue(const std::vector<std::string>& args, std::ostream& out) {
    // "--neu-berechnen VON BIS" takes two values.
    std::vector<std::string> rest = args;
    std::optional<std::pair<std::int64_t, std::int64_t>> recompute;
    for (std::size_t i = 1; i < rest.size(); ++i) {
        if (rest[i] != "--neu-berechnen") continue;
        if (i + 2 >= rest.size()) throw UsageError("--neu-berechnen braucht VON und BIS.");
        recompute.emplace(parseDay(rest[i + 1]), parseDay(rest[i + 2]));
        if (recompute->second < recompute->first) throw AdminError("Das Ende des Zeitraums liegt vor seinem Anfang.");
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i), rest.begin() + static_cast<std::ptrdiff_t>(i) + 3);
        break;
    }
    const Args a = parseArgs(rest, 1, {}, {"--werte-verwerfen"});
    const auto& p = a.positional;
    if (p.size() != 4) throw UsageError("katalog DIR ANLAGE export|import VERZ");
    Store s = openStore(p[0]);
    const PlantInfo plant = requirePlant(s, p[1]);
    namespace fs = std::filesystem;
    const fs::path dir = p[3];
    const auto stored = [&](const char* name) {
        auto f = s.file(plant.id, name);
        return f ? *f : Bytes();
    };
    if (p[2] == "export") {
        const CatalogueTexts t = exportCatalogue({stored("XNAM32.BDV"), stored("XGRUP.BDV"), stored("JPARM32.BDV")});
        std::error_code ec;
        fs::create_directories(dir, ec);
        writeText(dir / kParameterCsv, t.parameter);
        writeText(dir / kGruppenCsv, t.gruppen);
        writeText(dir / kJahreszeilenCsv, t.jahreszeilen);
        out << "Katalog von " << plant.id << " nach " << dir.string() << " geschrieben (" << kParameterCsv << ", "
            << kGruppenCsv << ", " << kJahreszeilenCsv << ")." << std::endl;
        return 0;
    }
    if (p[2] != "import") throw UsageError("katalog DIR ANLAGE export|import VERZ");
    CatalogueTexts t;
    t.parameter = readWholeFile((dir / kParameterCsv).string());
    t.gruppen = readWholeFile((dir / kGruppenCsv).string());
    t.jahreszeilen = readWholeFile((dir / kJahreszeilenCsv).string());
    const auto limitsBytes = stored("LIMITS.INI");
    const IniFile limits = IniFile::fromText(std::string_view(reinterpret_cast<const char*>(limitsBytes.data()), limitsBytes.size()));
    CatalogueFiles files;
    try {
        files = importCatalogue(t, limits);
    } catch (const CatalogueError& e) {
        throw AdminError(std::string("Katalog nicht gespeichert. ") + e.what());
    }
    Transaction tx(s.db());
    // A parameter that goes must not take stored values silently with it.
    const auto kept = journalIndices(files.xnam);
    std::vector<int> gone;
    for (int i : journalIndices(stored("XNAM32.BDV")))
        if (std::find(kept.begin(), kept.end(), i) == kept.end()) gone.push_back(i);
    if (!gone.empty()) {
        std::map<int, int> daysWithValues;
        std::vector<std::pair<std::int64_t, DayRecord>> touched;
        for (const auto& [day, bytes] : s.days(plant.id, plant.firstDay, plant.lastDay)) {
            if (bytes.size() != kDayRecordSize) continue;
            DayRecord rec = DayRecord::decode(bytes);
            bool any = false;
            for (int i : gone)
                if (!isMissing(rec[i])) {
                    ++daysWithValues[i];
                    if (!rec.locked()) rec[i] = kMissing;
                    any = true;
                }
            if (any && !rec.locked()) touched.emplace_back(day, rec);
        }
        if (!daysWithValues.empty() && !a.flags.count("--werte-verwerfen")) {
            std::string list;
            for (const auto& [i, n] : daysWithValues)
                list += (list.empty() ? "" : ", ") + ("Index " + std::to_string(i) + " an " + std::to_string(n) + " Tagen");
            throw AdminError("Katalog nicht gespeichert. Entfernte Parameter haben Werte (" + list +
                             "). Mit --werte-verwerfen werden sie gelöscht.");
        }
        for (const auto& [day, rec] : touched) s.putDay(plant.id, day, rec.encode());
        if (!touched.empty()) out << touched.size() << " Tage: Werte entfernter Parameter gelöscht." << std::endl;
    }
    s.putFile(plant.id, "XNAM32.BDV", files.xnam);
    s.putFile(plant.id, "XGRUP.BDV", files.xgrup);
    s.putFile(plant.id, "JPARM32.BDV", files.jparm);
    if (recompute) {
        Catalogue c;
        CatalogueBuilder builder(c, limits, static_cast<int>(kMaxNameLimit));
        std::vector<std::string> messages;
        builder.readNames(files.xnam, messages);
        const Recomputed r = recomputeDays(s, plant, c, std::max(recompute->first, plant.firstDay),
                                           std::min(recompute->second, plant.lastDay));
        out << r.changed << " Tage neu berechnet gespeichert";
        if (r.locked) out << ", " << r.locked << " gesperrte Tage unverändert";
        out << "." << std::endl;
    }
    tx.commit();
    out << "Katalog von " << plant.id << " gespeichert." << std::endl;
    return 0;
}

// ---- backup

// Copies the whole database `from` into a new file `to` with SQLite's online
// backup: one read transaction, so a running server keeps storing meanwhile and
// the copy is the state of one moment.
void backupDatabase(sqlite3* from, const std::string& to) {
    const std::string tmp = to + ".tmp~";
    std::filesystem::remove(tmp);
    sqlite3* dst = nullptr;
    if (sqlite3_open_v2(tmp.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(dst);
        throw AdminError("Die Datei " + to + " kann nicht angelegt werden.");
    }
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", from, "main");
    int rc = SQLITE_ERROR;
    if (b) {
        for (int tries = 0; tries < 600; ++tries) {
            rc = sqlite3_backup_step(b, -1);
            if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
            ::usleep(100000);
        }
        sqlite3_backup_finish(b);
    }
    const std::string why = sqlite3_errmsg(dst);
    const bool ok = rc == SQLITE_DONE && sqlite3_errcode(dst) == SQLITE_OK &&
                    sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(dst);
    if (ok) {
        // On disk before it takes its name.
        const int fd = ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        std::error_code ec;
        if (synced) std::filesystem::rename(tmp, to, ec);
        if (synced && !ec) return;
    }
    std::filesystem::remove(tmp);
    throw AdminError("Die Sicherung nach " + to + " ist fehlgeschlagen: " + why);
}

int cmdBackup(const std::vector<std::string>& args, std::ostream& out) {
    const Args a = parseArgs(args, 1, {}, {});
    if (a.positional.size() != 2) throw UsageError("sicherung DIR DATEI");
    Store s = openStore(a.positional[0]);
    const std::string& file = a.positional[1];
    if (std::filesystem::exists(file)) throw AdminError("Die Datei " + file + " gibt es schon; nichts überschrieben.");
    backupDatabase(s.db().handle(), file);
    out << "Datenverzeichnis " << a.positional[0] << " nach " << file << " gesichert." << std::endl;
    return 0;
}

int cmdRestore(const std::vector<std::string>& args, std::ostream& out) {
    const Args a = parseArgs(args, 1, {}, {});
    if (a.positional.size() != 2) throw UsageError("wiederherstellen DATEI DIR");
    const std::string& file = a.positional[0];
    const std::string& dir = a.positional[1];
    if (!std::filesystem::is_regular_file(file)) throw AdminError("Die Sicherung " + file + " gibt es nicht.");
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw AdminError("Das Verzeichnis " + dir + " kann nicht angelegt werden: " + ec.message());
    // The lock a serving server holds on its directory.
    const std::string lockPath = (std::filesystem::path(dir) / "orventix-server.lock").string();
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        if (lock >= 0) ::close(lock);
        throw AdminError("Ein Server bedient " + dir + ": erst den Server beenden, dann wiederherstellen.");
    }
    struct Unlock {
        int fd;
        ~Unlock() { ::close(fd); }
    } unlock{lock};
    if (Store::isInitialised(dir))
        throw AdminError("Das Datenverzeichnis " + dir +
                         " ist bereits eingerichtet; bitte in ein neues Verzeichnis wiederherstellen.");
    sqlite3* src = nullptr;
    if (sqlite3_open_v2(file.c_str(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(src);
        throw AdminError("Die Sicherung " + file + " kann nicht geöffnet werden.");
    }
    struct Close {
        sqlite3* db;
        ~Close() { sqlite3_close(db); }
    } close{src};
    std::string check;
    sqlite3_exec(
        src, "PRAGMA integrity_check",
        [](void* p, int, char** v, char**) {
            *static_cast<std::string*>(p) += v[0] ? v[0] : "";
            return 0;
        },
        &check, nullptr);
    if (check != "ok") throw AdminError("Die Datei " + file + " ist keine unbeschädigte Sicherung.");
    backupDatabase(src, Store::databasePath(dir));
    if (!Store::isInitialised(dir)) {
        std::filesystem::remove(Store::databasePath(dir));
        throw AdminError("Die Datei " + file + " ist keine Sicherung eines ORVENTIX-Datenverzeichnisses.");
    }
    out << "Sicherung " << file << " nach " << dir << " wiederhergestellt." << std::endl;
    return 0;
}

void storeDemo(Store& s, std::int64_t today) {
    const DemoServer demo = buildDemo(static_cast<double>(today));
    if (demo.plants.empty()) throw AdminError("Die Demo-Anlagen sind in diesem Programm nicht enthalten.");
    s.putFile(kServerScope, kServerIniFile, demo.serverIni);
    for (const auto& [name, data] : demo.serverFiles) s.putFile(kServerScope, name, data);
    for (const DemoPlant& p : demo.plants) {
        const auto first = static_cast<std::int64_t>(std::floor(p.firstDate));
        const std::int64_t last =
            p.days.empty() ? today : std::max<std::int64_t>(today, first + static_cast<std::int64_t>(p.days.size()) - 1);
        s.putPlant({p.id, p.name, p.days.empty() ? today : first, last});
        for (const auto& [name, data] : p.files) s.putFile(p.id, name, data);
        for (std::size_t i = 0; i < p.days.size(); ++i)
            s.putDay(p.id, first + static_cast<std::int64_t>(i), p.days[i]);
    }
}

int cmdInit(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    const Args a = parseArgs(args, 1, {"--admin", "--passwort-datei", "--ausbaugroesse", "--name"}, {"--demo"});
    if (a.positional.size() != 1) throw UsageError("init braucht genau ein Datenverzeichnis.");
    const std::string dir = a.positional[0];
    if (Store::isInitialised(dir)) throw AdminError("Das Datenverzeichnis " + dir + " ist bereits eingerichtet.");
    const std::string admin = userName(a.options.count("--admin") ? a.options.at("--admin") : "ADMIN");
    const std::string pw = obtainPassword(a, in, err, admin);
    const bool demo = a.flags.count("--demo") > 0;
    const std::string firstName = plantName(a.options.count("--name") ? a.options.at("--name") : "Kläranlage");
    const std::string capacity = demo ? "" : designCapacity(a, in, out, err);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw AdminError("Das Verzeichnis " + dir + " kann nicht angelegt werden: " + ec.message());

    const std::string hash = hashPassword(pw);
    const std::int64_t today = todaySerial();
    Store s = Store::create(dir);
    Transaction tx(s.db());
    s.putFile(kServerScope, kRightsFile, encodeRights(defaultRights()));
    s.putUser({admin, 1, hash});
    if (demo) {
        storeDemo(s, today);
    } else {
        // A real plant 1 with its settings and a starting catalogue: a client opens it at once.
        s.putFile(kServerScope, kServerIniFile, toBytes(defaultServerIni(firstName)));
        createPlant(s, 1, firstName, false, today, today, capacity);
    }
    s.putMeta("erstellt", dayText(today));
    s.putMeta("schema", "1");
    tx.commit();
    out << "Datenverzeichnis " << dir << " eingerichtet; Administrator " << admin << " (Stufe 1)." << std::endl;
    return 0;
}

int cmdServe(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const Args a = parseArgs(args, 1,
                             {"--port", "--bind", "--max-verbindungen", "--max-pro-adresse", "--rahmen-zeitlimit",
                              "--leerlauf-zeitlimit", "--dateien-pro-anlage", "--speicher-pro-anlage"},
                             {});
    if (a.positional.size() != 1) throw UsageError("serve braucht genau ein Datenverzeichnis.");
    ServeOptions o;
    o.dir = a.positional[0];
    const auto number = [&](const char* option, int lo, int hi, const char* what, auto& target) {
        if (a.options.count(option)) target = static_cast<std::remove_reference_t<decltype(target)>>(
                                          parseInt(a.options.at(option), lo, hi, what));
    };
    number("--port", 0, 65535, "Der Port", o.port);
    if (a.options.count("--bind")) o.bind = a.options.at("--bind");
    number("--max-verbindungen", 1, 4096, "Die Zahl der Verbindungen", o.maxConnections);
    number("--max-pro-adresse", 1, 4096, "Die Zahl der Verbindungen je Adresse", o.maxPerAddress);
    number("--rahmen-zeitlimit", 1, 3600, "Das Zeitlimit eines Rahmens", o.frameTimeoutSeconds);
    number("--leerlauf-zeitlimit", 1, 86400, "Das Leerlauf-Zeitlimit", o.idleTimeoutSeconds);
    number("--dateien-pro-anlage", 1, 1000000, "Die Zahl der Dateien je Anlage", o.storage.filesPerPlant);
    std::int64_t megabytes = o.storage.bytesPerPlant / (1024 * 1024);
    number("--speicher-pro-anlage", 1, 1000000, "Der Speicher je Anlage (MB)", megabytes);
    o.storage.bytesPerPlant = megabytes * 1024 * 1024;
    return serve(o, out, err);
}

int cmdUsers(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    const Args a = parseArgs(args, 1, {"--passwort-datei"}, {});
    const auto& p = a.positional;
    if (p.size() < 2) throw UsageError("benutzer braucht ein Datenverzeichnis und eine Aktion.");
    Store s = openStore(p[0]);
    const std::string& action = p[1];
    const auto admins = [&] {
        int n = 0;
        for (const auto& u : s.users()) n += u.level == 1;
        return n;
    };
    if (action == "liste" || action == "list") {
        for (const auto& u : s.users()) out << u.name << " : Stufe " << u.level << "\n";
        return 0;
    }
    if (p.size() < 3) throw UsageError("benutzer " + action + " braucht einen Benutzernamen.");
    const std::string name = userName(p[2]);
    auto existing = s.user(name);
    if (action == "anlegen" || action == "add") {
        if (p.size() != 4) throw UsageError("benutzer anlegen NAME STUFE");
        if (existing) throw AdminError("Der Benutzer " + name + " existiert bereits.");
        const int level = parseInt(p[3], 1, 4, "Die Stufe");
        const std::string hash = hashPassword(obtainPassword(a, in, err, name, kMinAdminPassword));
        Transaction tx(s.db());
        s.putUser({name, level, hash});
        s.addEvent("USER", "");
        tx.commit();
        out << "Benutzer " << name << " mit Stufe " << level << " angelegt." << std::endl;
        return 0;
    }
    if (!existing) throw AdminError("Den Benutzer " + name + " gibt es nicht.");
    // Asked before the transaction: while the administrator types, the running
    // server must keep writing.
    std::string newHash;
    if (action == "passwort" || action == "password") newHash = hashPassword(obtainPassword(a, in, err, name, kMinAdminPassword));
    Transaction tx(s.db());
    if (action == "stufe" || action == "level") {
        if (p.size() != 4) throw UsageError("benutzer stufe NAME STUFE");
        const int level = parseInt(p[3], 1, 4, "Die Stufe");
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
    if (p.size() != 1 && p.size() != 3) throw UsageError("rechte DIR [EINTRAG STUFE]");
    Store s = openStore(p[0]);
    // Read and write in one transaction: two changes at once both count.
    std::optional<Transaction> tx;
    if (p.size() == 3) tx.emplace(s.db());
    auto file = s.file(kServerScope, kRightsFile);
    auto entries = file ? decodeRights(*file) : defaultRights();
    if (entries.size() < static_cast<std::size_t>(kRightsEntries)) entries.resize(kRightsEntries);
    if (tx) {
        const int entry = parseInt(p[1], 1, kRightsEntries, "Der Eintrag");
        const int level = parseInt(p[2], 0, 4, "Die Stufe");
        entries[static_cast<std::size_t>(entry - 1)].level = level;
        s.putFile(kServerScope, kRightsFile, encodeRights(entries));
        s.addEvent("USER", "");
        tx->commit();
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].name.empty())
            out << (i + 1) << " : " << entries[i].name << " = " << entries[i].level << "\n";
    return 0;
}

int cmdLock(const std::vector<std::string>& args, bool lock, std::ostream& out) {
    const Args a = parseArgs(args, 1, {}, {});
    const auto& p = a.positional;
    if (p.size() != 4) throw UsageError(std::string(lock ? "sperren" : "entsperren") + " DIR ANLAGE VON BIS");
    Store s = openStore(p[0]);
    const PlantInfo plant = requirePlant(s, p[1]);
    const std::int64_t from = std::max(parseDay(p[2]), plant.firstDay);
    const std::int64_t to = std::min(parseDay(p[3]), plant.lastDay);
    int changed = 0;
    Transaction tx(s.db());
    for (std::int64_t day = from; day <= to; ++day) {
        const auto bytes = s.day(plant.id, day);
        DayRecord r;
        if (bytes && bytes->size() == kDayRecordSize)
            r = DayRecord::decode(*bytes);
        else
            r.setDate(decodeDate(static_cast<double>(day)));
        if (r.locked() == lock) continue;
        r.setLocked(lock);
        s.putDay(plant.id, day, r.encode());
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
    Store s = openStore(p[0]);
    const PlantInfo plant = requirePlant(s, p[1]);
    const std::string text = readWholeFile(p[2]);
    ImportSummary sum;
    try {
        sum = importCsv(s, plant.id, text, todaySerial());
    } catch (const CsvError& e) {
        throw AdminError(std::string("Import abgebrochen, nichts gespeichert. ") + e.what());
    }
    for (const auto& note : sum.skipped) out << note << "\n";
    out << sum.daysWritten << " Tage eingelesen." << std::endl;
    return 0;
}

int cmdExport(const std::vector<std::string>& args, std::ostream& out) {
    const Args a = parseArgs(args, 1, {}, {});
    const auto& p = a.positional;
    if (p.size() != 3 && p.size() != 5) throw UsageError("export DIR ANLAGE DATEI [VON BIS]");
    Store s = openStore(p[0]);
    const PlantInfo plant = requirePlant(s, p[1]);
    std::int64_t from = plant.firstDay, to = plant.lastDay;
    if (p.size() == 5) {
        from = parseDay(p[3]);
        to = parseDay(p[4]);
        if (to < from) throw AdminError("Das Ende des Zeitraums liegt vor seinem Anfang.");
    }
    const std::string csv = exportCsv(s, plant.id, from, to);
    std::ofstream f(p[2], std::ios::binary | std::ios::trunc);
    f << csv;
    f.close();
    if (!f) throw AdminError("Die Datei " + p[2] + " kann nicht geschrieben werden.");
    out << (to - from + 1) << " Tage nach " << p[2] << " geschrieben." << std::endl;
    return 0;
}

// A message goes to every workplace's message box: line breaks stay, any other
// control character (CR, ESC, BEL, DEL, ...) becomes a blank.
std::string messageText(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        if (c == '\r' && i + 1 < in.size() && in[i + 1] == '\n') continue;  // CR LF is one break
        if (c == '\n') out += '\n';
        else if (c < 32 || c == 127) out += ' ';
        else out += static_cast<char>(c);
    }
    return out;
}

std::size_t characterCount(std::string_view utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
}

int cmdMessage(const std::vector<std::string>& args, std::ostream& out) {
    const Args a = parseArgs(args, 1, {}, {});
    const auto& p = a.positional;
    if (p.size() < 2) throw UsageError("nachricht DIR TEXT");
    std::string text;
    for (std::size_t i = 1; i < p.size(); ++i) text += (i > 1 ? " " : "") + p[i];
    text = messageText(text);
    if (trim(text).empty() || characterCount(text) > 4000)
        throw AdminError("Die Nachricht muss 1 bis 4000 Zeichen lang sein.");
    Store s = openStore(p[0]);
    s.addEvent("MELDUNG", text);
    out << "Nachricht an die angemeldeten Arbeitsplätze gesendet." << std::endl;
    return 0;
}

}  // namespace

std::string usageText() {
    return "Aufruf: orventix-server BEFEHL DATENVERZEICHNIS ...\n"
           "  init DIR [--demo] [--admin NAME] [--passwort-datei DATEI] [--name ANLAGE] [--ausbaugroesse EW]\n"
           "  serve DIR [--port 28160] [--bind ADRESSE] [--max-verbindungen 256] [--max-pro-adresse 64]\n"
           "            [--rahmen-zeitlimit 30] [--leerlauf-zeitlimit 300]\n"
           "            [--dateien-pro-anlage 5000] [--speicher-pro-anlage 256]   (MB)\n"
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
           "  wiederherstellen DATEI DIR\n";
}

int runCommandLine(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err) {
    if (args.empty() || args[0] == "--help" || args[0] == "hilfe") {
        (args.empty() ? err : out) << usageText();
        return args.empty() ? 2 : 0;
    }
    const std::string& cmd = args[0];
    try {
        if (cmd == "init") return cmdInit(args, in, out, err);
        if (cmd == "serve") return cmdServe(args, out, err);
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
        throw UsageError("Unbekannter Befehl \"" + cmd + "\".");
    } catch (const UsageError& e) {
        err << e.what() << "\n" << usageText();
        return 2;
    } catch (const AdminError& e) {
        err << e.what() << std::endl;
        return 1;
    } catch (const std::exception& e) {
        err << "Fehler: " << e.what() << std::endl;
        return 1;
    }
}

}  // namespace orv::server
