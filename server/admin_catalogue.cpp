/*
 * Implements the `katalog` command, which writes a plant's stored catalogue files out as three CSV
 * texts in a directory or reads those texts back in, and the `sicherung` and `wiederherstellen`
 * commands. An import turns the texts into catalogue files, checked against the plant's stored
 * LIMITS.INI. Inside one transaction it then refuses, or with a flag clears, stored values of
 * parameters the new catalogue drops, stores the three files, and can recompute the computed
 * parameters over a day range. Every day record it rewrites goes through writeDayRecorded with
 * kCatalogueOrigin. Backup copies the open store to a file; restore only rebuilds a data
 * directory, and only while no server holds its lock.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>

#include "admin_common.h"
#include "catalogue_admin.h"
#include "day_history.h"
#include "core/ini.h"
#include "model/catalogue.h"
#include "model/dayrecord.h"
#include "recompute.h"
#include "sqlite_store.h"

namespace orv::server::admin {
// ---- catalogue

// Values the catalogue import changes (recomputed, or of removed parameters).
static const ChangeOrigin kCatalogueOrigin{"katalog", "", "katalog import"};

// The stream state is checked only after close(), so a failure while flushing the last bytes is
// also reported.
static void writeText(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
    f.close();
    if (!f) throw AdminError("Die Datei " + path.string() + " kann nicht geschrieben werden.");
}

// The computed parameters of the days from..to, in date order, each day against
// the day before as it now stands. Locked days are left alone and counted.
struct Recomputed {
    // `changed` counts days written because recomputation altered them; `locked` counts locked
    // days that were skipped.
    int changed = 0, locked = 0;
};
// The predecessor of each day is the record handled just before it, after its own recomputation,
// so changes carry forward through the range. When that record is not exactly day - 1, it is read
// from the store instead, and a default DayRecord is used if none is stored. For example, with
// stored days 10, 11 and 13, day 13 does not use 11 but reads day 12 and falls back to a default
// record.
static Recomputed recomputeDays(Store& s, const PlantInfo& plant, const Catalogue& c, std::int64_t from, std::int64_t to) {
    Recomputed r;
    std::optional<DayRecord> previous;
    // Seeds the chain with the stored day before the range, so the first day is computed against
    // its real predecessor; a record of the wrong size is ignored.
    if (auto before = s.day(plant.id, from - 1); before && before->size() == kDayRecordSize)
        previous = DayRecord::decode(*before);
    for (const auto& [day, bytes] : s.days(plant.id, from, to)) {
        // Records of the wrong size are skipped without becoming `previous`, so the next day falls
        // back to the store.
        if (bytes.size() != kDayRecordSize) continue;
        DayRecord rec = DayRecord::decode(bytes);
        DayRecord prev;
        if (previous && previous->dateValue() && *previous->dateValue() == static_cast<double>(day - 1)) prev = *previous;
        else if (auto b = s.day(plant.id, day - 1); b && b->size() == kDayRecordSize) prev = DayRecord::decode(*b);
        // A locked day keeps its values but still serves as the predecessor of the next day.
        if (rec.locked()) {
            ++r.locked;
            previous = rec;
            continue;
        }
        const DayRecord old = rec;
        recomputeDay(c, rec, prev);
        // Only days whose recomputed record differs from the stored one are written and counted.
        if (!(rec == old)) {
            writeDayRecorded(s, plant.id, day, rec.encode(), kCatalogueOrigin);
            ++r.changed;
        }
        previous = rec;
    }
    return r;
}

// The option "--neu-berechnen" takes two values, which parseArgs cannot express. It is therefore
// found and removed by hand, scanning from index 1 past the command name, before the rest is
// parsed. Only its first occurrence is taken; a second one reaches parseArgs as an unknown option
// and becomes a UsageError.
int cmdCatalogue(const std::vector<std::string>& args, std::ostream& out) {
    // "--neu-berechnen VON BIS" takes two values.
    std::vector<std::string> rest = args;
    std::optional<std::pair<std::int64_t, std::int64_t>> recompute;
    for (std::size_t i = 1; i < rest.size(); ++i) {
        if (rest[i] != "--neu-berechnen") continue;
        // Both values must exist: for a size of 4 and i = 1, indices 2 and 3 are needed, so i + 2
        // must stay below the size.
        if (i + 2 >= rest.size()) throw UsageError("--neu-berechnen braucht VON und BIS.");
        recompute.emplace(parseDay(rest[i + 1]), parseDay(rest[i + 2]));
        if (recompute->second < recompute->first) throw AdminError("Das Ende des Zeitraums liegt vor seinem Anfang.");
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i), rest.begin() + static_cast<std::ptrdiff_t>(i) + 3);
        break;
    }
    const Args a = parseArgs(rest, 1, {}, {"--werte-verwerfen"});
    const auto& p = a.positional;
    // Positionals: data directory, plant, action and the CSV directory.
    if (p.size() != 4) throw UsageError("katalog DIR ANLAGE export|import VERZ");
    auto store = openStore(a, p[0]);
    Store& s = *store;
    const PlantInfo plant = requirePlant(s, p[1]);
    namespace fs = std::filesystem;
    const fs::path dir = p[3];
    // A file the plant does not have counts as empty bytes, so export and the index comparison
    // below still work.
    const auto stored = [&](const char* name) {
        auto f = s.file(plant.id, name);
        return f ? *f : Bytes();
    };
    if (p[2] == "export") {
        const CatalogueTexts t = exportCatalogue({stored("XNAM32.BDV"), stored("XGRUP.BDV"), stored("JPARM32.BDV")});
        std::error_code ec;
        // A failure here is ignored; it surfaces as the write error of writeText.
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
    // All three texts must be readable before anything is changed.
    t.parameter = readWholeFile((dir / kParameterCsv).string());
    t.gruppen = readWholeFile((dir / kGruppenCsv).string());
    t.jahreszeilen = readWholeFile((dir / kJahreszeilenCsv).string());
    const auto limitsBytes = stored("LIMITS.INI");
    // The stored LIMITS.INI bytes are read as text; a plant without one gets an empty file.
    const IniFile limits = IniFile::fromText(std::string_view(reinterpret_cast<const char*>(limitsBytes.data()), limitsBytes.size()));
    CatalogueFiles files;
    // A conversion error stops the import before the transaction starts.
    try {
        files = importCatalogue(t, limits);
    } catch (const CatalogueError& e) {
        throw AdminError(std::string("Katalog nicht gespeichert. ") + e.what());
    }
    // All day-record and file writes from here until commit() belong to this transaction; the
    // refusal below throws before commit().
    Transaction tx(s);
    // A parameter that goes must not take stored values silently with it.
    const auto kept = journalIndices(files.xnam);
    std::vector<int> gone;
    // Indices in the stored catalogue but not in the new one are gone; for example, old {1, 2, 5}
    // against new {1, 2} gives {5}.
    for (int i : journalIndices(stored("XNAM32.BDV")))
        if (std::find(kept.begin(), kept.end(), i) == kept.end()) gone.push_back(i);
    if (!gone.empty()) {
        std::map<int, int> daysWithValues;
        std::vector<std::pair<std::int64_t, DayRecord>> touched;
        // The whole plant range is scanned. Locked days count towards the refusal but are never
        // cleared or rewritten, so they keep their values even with --werte-verwerfen.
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
        // Refuses before any day or file is written and names each index with its number of days.
        if (!daysWithValues.empty() && !a.flag("--werte-verwerfen")) {
            std::string list;
            for (const auto& [i, n] : daysWithValues)
                list += (list.empty() ? "" : ", ") + ("Index " + std::to_string(i) + " an " + std::to_string(n) + " Tagen");
            throw AdminError("Katalog nicht gespeichert. Entfernte Parameter haben Werte (" + list +
                             "). Mit --werte-verwerfen werden sie gelöscht.");
        }
        for (const auto& [day, rec] : touched) writeDayRecorded(s, plant.id, day, rec.encode(), kCatalogueOrigin);
        if (!touched.empty()) out << touched.size() << " Tage: Werte entfernter Parameter gelöscht." << std::endl;
    }
    s.putFile(plant.id, "XNAM32.BDV", files.xnam);
    s.putFile(plant.id, "XGRUP.BDV", files.xgrup);
    s.putFile(plant.id, "JPARM32.BDV", files.jparm);
    if (recompute) {
        // Recomputation uses the catalogue just built and the same limits bytes, over the
        // requested range clipped to the plant's first and last day.
        const Catalogue c = catalogueOf(files.xnam, limitsBytes);
        const Recomputed r = recomputeDays(s, plant, c, std::max(recompute->first, plant.firstDay),
                                           std::min(recompute->second, plant.lastDay));
        out << r.changed << " Tage neu berechnet gespeichert";
        if (r.locked) out << ", " << r.locked << " gesperrte Tage unverändert";
        out << "." << std::endl;
    }
    // The commit comes after recomputation, so the import and the recomputed days are committed
    // together.
    tx.commit();
    out << "Katalog von " << plant.id << " gespeichert." << std::endl;
    return 0;
}

// ---- backup

int cmdBackup(const std::vector<std::string>& args, std::ostream& out) {
    const Args a = parseArgs(args, 1, {}, {});
    if (a.positional.size() != 2) throw UsageError("sicherung DIR DATEI");
    auto store = openStore(a, a.positional[0]);
    Store& s = *store;
    const std::string& file = a.positional[1];
    // PostgreSQL's own tools back its database up: the store says which.
    if (!a.value("--db") && std::filesystem::exists(file))
        throw AdminError("Die Datei " + file + " gibt es schon; nichts überschrieben.");
    try {
        s.backupTo(file);
    } catch (const DbError& e) {
        throw AdminError(e.what());
    }
    out << "Datenverzeichnis " << a.positional[0] << " nach " << file << " gesichert." << std::endl;
    return 0;
}

// Restore works only for a data directory. The file must exist, the directory is created if
// needed, and it must not already be set up. The DirectoryLock stays held until the function
// returns, so no server can start on the directory during the restore.
int cmdRestore(const std::vector<std::string>& args, std::ostream& out) {
    const Args a = parseArgs(args, 1, {}, {});
    if (a.positional.size() != 2) throw UsageError("wiederherstellen DATEI DIR");
    const std::string& file = a.positional[0];
    const std::string& dir = a.positional[1];
    if (a.value("--db"))
        throw AdminError("Eine PostgreSQL-Datenbank wird mit den Werkzeugen von PostgreSQL wiederhergestellt "
                         "(pg_restore aus einer pg_dump-Sicherung, oder eine Basissicherung mit WAL-Archiv).");
    if (!std::filesystem::is_regular_file(file)) throw AdminError("Die Sicherung " + file + " gibt es nicht.");
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw AdminError("Das Verzeichnis " + dir + " kann nicht angelegt werden: " + ec.message());
    const DirectoryLock lock(dir, "Ein Server bedient " + dir + ": erst den Server beenden, dann wiederherstellen.");
    if (storeInitialised({dir, {}}))
        throw AdminError("Das Datenverzeichnis " + dir +
                         " ist bereits eingerichtet; bitte in ein neues Verzeichnis wiederherstellen.");
    try {
        restoreSqliteBackup(file, dir);
    } catch (const DbError& e) {
        throw AdminError(e.what());
    }
    out << "Sicherung " << file << " nach " << dir << " wiederhergestellt." << std::endl;
    return 0;
}

}  // namespace orv::server::admin
