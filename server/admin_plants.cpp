/*
 * Administers the numbered plants of a data directory and single files stored under a plant's or
 * the server's scope. Plant numbers stay without gaps: anlegen takes the lowest free number,
 * entfernen accepts only the highest, and plant 1 is never removed. Each change to plants runs in
 * one transaction that also rewrites that plant's entry in SERVER.INI and adds a MELDUNG event
 * asking for a restart. Before removing a plant, its journal is exported as CSV and its change
 * history is written beside the data directory. datei stores one file and refuses the catalogue
 * and rights files, which have their own commands.
 */
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

#include "admin_common.h"
#include "core/dates.h"
#include "core/numtext.h"
#include "core/text.h"
#include "csv.h"
#include "day_history.h"
#include "net/frame.h"
#include "plant_setup.h"
#include "security.h"

namespace orv::server::admin {
// ---- plants

static constexpr int kMaxPlants = 20;

// An id of "@_ANL" followed by a whole number from 1 to 20 gives that number; anything else gives
// 0. "@_ANL7" gives 7, while "@_ANL7.5", "@_ANL0" and "@_ANL21" give 0.
static int plantNumber(const std::string& id) {
    if (!id.starts_with("@_ANL")) return 0;
    const auto v = parseNumber(id.substr(5));
    return v && *v >= 1 && *v <= kMaxPlants && *v == std::floor(*v) ? static_cast<int>(*v) : 0;
}

// A plant's display name: what SERVER.INI and every report head can carry.
std::string plantName(const std::string& arg) {
    const std::string name = trim(arg);
    // The name is trimmed and must convert to Windows-1252 without loss; only the lossy flag is
    // used, and the converted text is dropped. It must also contain no byte below 32 or equal to
    // 127, and count 1 to 40 characters by characterCount.
    bool lossy = false;
    utf8ToCp1252(name, &lossy);
    const bool control = std::any_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 32 || c == 127;
    });
    if (name.empty() || lossy || control || characterCount(name) > 40)
        throw AdminError("Der Anlagenname muss 1 bis 40 Zeichen lang sein (Zeichensatz Windows-1252, ohne Steuerzeichen).");
    return name;
}

static std::string askLine(std::istream& in, std::ostream& err, const std::string& prompt) {
    // The prompt goes to err so it stays out of the command's output. End of input is an error,
    // and a trailing carriage return from CRLF input is dropped.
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
    // Asks only when in is std::cin itself and stdin is a terminal; otherwise 30000 is returned
    // unchecked with a note. A given or typed value must be an integer from 1 to 100000000 and
    // comes back as its decimal text.
    if (auto given = a.value("--ausbaugroesse"))
        text = *given;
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
    // lastDay is at least firstDay: a journal starting today has first and last day today, and one
    // starting ten days back spans up to today.
    s.putPlant({id, name, firstDay, std::max(firstDay, today)});
    // A pump station gets capacity "0" whatever was passed in.
    for (const auto& [file, bytes] : startingPlantFiles({name, pump, pump ? "0" : ausbaugroesse}))
        s.putFile(id, file, bytes);
    s.putFile(kServerScope, kServerIniFile, serverIniWithPlant(s.file(kServerScope, kServerIniFile), number, name));
}

static void announceRestart(Store& s, const std::string& what) {
    s.addEvent("MELDUNG", what + "\nBitte ORVENTIX an allen Arbeitsplätzen neu starten.");
}

int cmdPlant(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    const Args a = parseArgs(args, 1, {"--ab", "--ausbaugroesse"}, {"--pumpwerk", "--ja"});
    const auto& p = a.positional;
    if (p.size() < 2) throw UsageError("anlage braucht ein Datenverzeichnis und eine Aktion.");
    auto store = openStore(a, p[0]);
    Store& s = *store;
    const std::string& action = p[1];
    // Sorted by number, so plants.back() is the highest; ids that give no number sort first as 0.
    // find returns the first plant with number n.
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
        // A number given explicitly only confirms next; any other number is refused.
        if (p.size() == 4 && parseInt(p[2], 1, kMaxPlants, "Die Anlagennummer") != next)
            throw AdminError("Die nächste freie Anlagennummer ist " + std::to_string(next) +
                             " (die Anlagenauswahl endet an der ersten Lücke).");
        const std::string name = plantName(p.back());
        const std::int64_t today = todaySerial();
        const std::int64_t first = a.value("--ab") ? parseDay(*a.value("--ab")) : today;
        if (first > today) throw AdminError("Das Tagebuch kann nicht in der Zukunft beginnen.");
        const bool pump = a.flag("--pumpwerk");
        // The capacity may be asked on the terminal, so this happens before the transaction opens.
        const std::string capacity = pump ? "0" : designCapacity(a, in, out, err);
        Transaction tx(s);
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
        Transaction tx(s);
        PlantInfo changed = *plant;
        changed.name = name;
        s.putPlant(changed);
        // The plant record, SERVER.INI and the restart message change in one transaction.
        s.putFile(kServerScope, kServerIniFile, serverIniWithPlant(s.file(kServerScope, kServerIniFile), n, name));
        announceRestart(s, "Die Anlage " + std::to_string(n) + " heißt jetzt " + name + ".");
        tx.commit();
        out << "Anlage " << n << " heißt jetzt \"" << name << "\"." << std::endl;
        return 0;
    }
    if (action == "entfernen") {
        if (p.size() != 3) throw UsageError("anlage DIR entfernen NUMMER [--ja]");
        if (n == 1) throw AdminError("Die Anlage 1 kann nicht entfernt werden.");
        // plants is not empty here because find succeeded, so back() holds the highest number.
        if (n != plantNumber(plants.back().id))
            throw AdminError("Nur die Anlage mit der höchsten Nummer (" + std::to_string(plantNumber(plants.back().id)) +
                             ") kann entfernt werden: die Anlagenauswahl endet an der ersten Lücke.");
        // Without --ja, the trimmed answer must equal the plant's name exactly.
        if (!a.flag("--ja") &&
            askLine(in, err, "Zur Bestätigung den Namen der Anlage eingeben (" + plant->name + ") : ") != plant->name)
            throw AdminError("Der Name stimmt nicht überein; nichts entfernt.");
        // The journal first goes beside the data directory, so nothing is lost by a slip.
        namespace fs = std::filesystem;
        const fs::path dataDir = fs::absolute(p[0]).lexically_normal();
        // The backup goes to the parent of the data directory. A path ending in a slash normalises
        // to one with an empty file name, so its parent_path is taken first: /srv/data/ and
        // /srv/data both give /srv.
        const fs::path base = (dataDir.has_filename() ? dataDir : dataDir.parent_path()).parent_path();
        const CivilDate d = decodeDate(static_cast<double>(todaySerial()));
        // The stem is Anlage<n>_entfernt_ followed by year, month and day, with month and day
        // padded to two digits.
        const std::string stem = "Anlage" + std::to_string(n) + "_entfernt_" + std::to_string(d.year) +
                                 (d.month < 10 ? "0" : "") + std::to_string(d.month) + (d.day < 10 ? "0" : "") +
                                 std::to_string(d.day);
        fs::path target = base / (stem + ".csv");
        // An existing backup is never overwritten: if stem.csv exists, stem_2.csv is tried, then
        // stem_3.csv, and so on.
        for (int i = 2; fs::exists(target); ++i) target = base / (stem + "_" + std::to_string(i) + ".csv");
        {
            // The CSV is written and flushed before anything is removed, and a failed write stops
            // the removal; the file closes at the end of the block.
            const std::string csv = exportCsv(s, plant->id, plant->firstDay, plant->lastDay);
            std::ofstream f(target, std::ios::binary | std::ios::trunc);
            f << csv;
            f.flush();
            if (!f) throw AdminError("Die Sicherung " + target.string() + " kann nicht geschrieben werden; nichts entfernt.");
        }
        const std::string historyFile = historyFileBeside(target.string());
        // The history file is also written before the transaction opens.
        writeHistoryFile(s, plant->id, historyFile);
        Transaction tx(s);
        s.removePlant(plant->id);
        // Passes no name for number n.
        s.putFile(kServerScope, kServerIniFile, serverIniWithPlant(s.file(kServerScope, kServerIniFile), n, std::nullopt));
        announceRestart(s, "Die Anlage " + std::to_string(n) + " (" + plant->name + ") wurde entfernt.");
        tx.commit();
        out << "Anlage " << n << " entfernt; ihr Tagebuch steht in " << target.string() << ", ihr Änderungsverlauf in "
            << historyFile << "." << std::endl;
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
    auto store = openStore(a, p[0]);
    Store& s = *store;
    // "0" and the server scope name both mean the server scope; any other value must name an
    // existing plant.
    const std::string scope = p[1] == "0" || p[1] == kServerScope ? std::string(kServerScope) : requirePlant(s, p[1]).id;
    // Only the file-name part of the path becomes the stored name: a/b/X.INI is stored as X.INI.
    const std::string name = std::filesystem::path(p[2]).filename().string();
    if (!isPlainFileName(name)) throw AdminError("Der Dateiname \"" + name + "\" ist nicht zulässig.");
    // The catalogue files and the rights file are refused in any letter case; they have their own
    // commands.
    for (const char* catalogue : {"XNAM32.BDV", "XGRUP.BDV", "JPARM32.BDV"})
        if (equalsIgnoreCase(name, catalogue))
            throw AdminError("Der Katalog wird mit \"orventix-server katalog DIR ANLAGE import VERZ\" geprüft und gespeichert.");
    if (equalsIgnoreCase(name, kRightsFile)) throw AdminError("Die Rechte werden mit \"orventix-server rechte\" geändert.");
    const std::string data = readWholeFile(p[2]);
    if (data.size() > kMaxReplyPayload)
        throw AdminError("Die Datei ist größer als " + std::to_string(kMaxReplyPayload) + " Bytes; kein Arbeitsplatz könnte sie lesen.");
    // Stored directly: this command opens no Transaction and adds no event.
    s.putFile(scope, name, toBytes(data));
    out << "Datei " << name << " für " << scope << " gespeichert." << std::endl;
    return 0;
}

}  // namespace orv::server::admin
