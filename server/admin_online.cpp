// `online`: the online-data sources of the plants, their tag mappings, the
// per-source report and the trial of a file. A running server learns of a
// changed source through an event and looks at it at once.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "admin_common.h"
#include "core/clock.h"
#include "core/dates.h"
#include "core/numtext.h"
#include "net/dayrecord.h"
#include "online_file.h"
#include "online_import.h"

namespace orv::server::admin {

namespace {

// Printed with each usage error, including the one for an unknown action.
constexpr const char* kOnlineUsage =
    "online DIR quelle ANLAGE VERZEICHNIS [--muster GLOB] [--art qualidat|kanal] [--tagesende HH]\n"
    "online DIR zuordnung ANLAGE DATEI | --export DATEI [--art ART]\n"
    "online DIR liste | entfernen ANLAGE | bericht ANLAGE | pruefen ANLAGE DATEI [--art ART]";

// Returns the argument unchanged when it is one of the two kind names; anything else is a
// UsageError.
std::string kindArg(const std::string& text) {
    if (text == kOnlinePlantValues || text == kOnlineSewerValues) return text;
    throw UsageError("--art erwartet qualidat oder kanal, nicht \"" + text + "\".");
}

// The source a command names: by --art, else the plant's only one.
OnlineSource requireSource(Store& s, const PlantInfo& plant, const Args& a) {
    std::vector<OnlineSource> found;
    const auto kind = a.value("--art");
    for (auto& src : s.onlineSources())
        if (src.plant == plant.id && (!kind || src.kind == kindArg(*kind))) found.push_back(src);
    if (found.empty())
        throw AdminError("Für die Anlage " + plant.id + " ist keine Online-Quelle" +
                         (kind ? " der Art " + *kind : std::string()) + " eingerichtet.");
    // Several matches are refused rather than picking one; the message asks for --art.
    if (found.size() > 1)
        throw AdminError("Die Anlage " + plant.id + " hat zwei Online-Quellen: bitte --art qualidat oder --art kanal angeben.");
    return found.front();
}

std::string valueText(double v) { return isMissing(v) ? "-" : formatShortest(v); }

// Seconds become days at 86400 per day for formatDateTime: 129600 seconds give 1.5.
std::string timeText(std::int64_t seconds) { return formatDateTime(static_cast<double>(seconds) / 86400.0); }

void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
    // Closing before the check lets a failed flush of the buffered bytes show in the stream state,
    // as does a file that could not be opened.
    f.close();
    if (!f) throw AdminError("Die Datei " + path + " kann nicht geschrieben werden.");
}

void describe(const OnlineSource& src, std::ostream& out) {
    out << src.plant << " " << src.kind << ": " << src.directory << ", Muster " << src.pattern << ", Tagesende "
        << src.dayEndsAtHour << " Uhr, ";
    if (src.mapping.empty()) {
        out << "keine Zuordnung";
    } else {
        // The mapping is parsed only to count its tags; an unreadable one is named in the line
        // instead of stopping the listing.
        try {
            out << parseMapping(src.mapping).tags.size() << " Kennungen";
        } catch (const MappingError&) {
            out << "Zuordnung unlesbar";
        }
    }
    out << "\n";
}

}  // namespace

int cmdOnline(const std::vector<std::string>& args, std::ostream& out) {
    const Args a = parseArgs(args, 1, {"--muster", "--art", "--tagesende", "--export"}, {});
    const auto& p = a.positional;
    if (p.size() < 2) throw UsageError(kOnlineUsage);
    auto store = openStore(a, p[0]);
    Store& s = *store;
    const std::string& action = p[1];
    // liste needs no plant, so it is handled before the plant argument is required.
    if (action == "liste") {
        if (p.size() != 2) throw UsageError(kOnlineUsage);
        const auto sources = s.onlineSources();
        if (sources.empty()) out << "Keine Online-Quellen eingerichtet.\n";
        for (const auto& src : sources) describe(src, out);
        return 0;
    }
    if (p.size() < 3) throw UsageError(kOnlineUsage);
    const PlantInfo plant = requirePlant(s, p[2]);

    if (action == "quelle") {
        if (p.size() != 4) throw UsageError(kOnlineUsage);
        const std::string kind = kindArg(a.value("--art").value_or(std::string(kOnlinePlantValues)));
        std::error_code ec;
        // A relative directory is resolved against the current working directory and normalised,
        // so the stored path does not depend on where the command was run.
        const std::string dir = std::filesystem::absolute(p[3], ec).lexically_normal().string();
        Transaction tx(s);
        OnlineSource src;
        src.plant = plant.id;
        src.kind = kind;
        // An existing source of this plant and kind is the base, so its mapping, pattern and day
        // end survive unless given again; a new source starts from OnlineSource's defaults.
        for (const auto& old : s.onlineSources())
            if (old.plant == plant.id && old.kind == kind) src = old;
        src.directory = dir;
        if (auto m = a.value("--muster")) {
            // The pattern must be a plain file name: nonempty and without a slash.
            if (m->empty() || m->find('/') != std::string::npos)
                throw AdminError("Das Muster \"" + *m + "\" ist kein Dateiname (z. B. *.csv).");
            src.pattern = *m;
        }
        if (auto h = a.value("--tagesende")) src.dayEndsAtHour = parseInt(*h, 0, 23, "Das Tagesende");
        s.putOnlineSource(src);
        // The event is added in the same transaction as the change, so both are committed
        // together.
        s.addEvent(kOnlineSourceEvent, plant.id);
        tx.commit();
        describe(src, out);
        // Checked after the commit: a missing directory only earns a hint, and the source is saved
        // all the same.
        if (!std::filesystem::is_directory(dir, ec))
            out << "Hinweis: das Verzeichnis " << dir << " gibt es (noch) nicht; der Server sieht nach, sobald es da ist.\n";
        if (src.mapping.empty()) out << "Noch keine Zuordnung: erst mit \"online DIR zuordnung\" werden Dateien eingelesen.\n";
        return 0;
    }
    if (action == "zuordnung") {
        const auto exportTo = a.value("--export");
        // With --export the target file is the option's value, so there are three positionals;
        // otherwise the mapping file is the fourth.
        if (p.size() != (exportTo ? 3u : 4u)) throw UsageError(kOnlineUsage);
        if (exportTo) {
            const OnlineSource src = requireSource(s, plant, a);
            if (src.mapping.empty()) throw AdminError("Die Quelle " + src.plant + " " + src.kind + " hat noch keine Zuordnung.");
            // The export is the stored mapping, parsed and written out again in canonical form.
            writeFile(*exportTo, writeMapping(parseMapping(src.mapping)));
            out << "Zuordnung von " << src.plant << " " << src.kind << " nach " << *exportTo << " geschrieben.\n";
            return 0;
        }
        // The file is read and parsed before the transaction opens; a MappingError becomes an
        // AdminError, and nothing is saved.
        const std::string text = readWholeFile(p[3]);
        OnlineMapping m;
        try {
            m = parseMapping(toBytes(text));
        } catch (const MappingError& e) {
            throw AdminError(std::string("Zuordnung nicht gespeichert. ") + e.what());
        }
        // The store keeps writeMapping's output, not the bytes of the file as given.
        const std::string canonical = writeMapping(m);
        Transaction tx(s);
        // The source is looked up inside the transaction, so the new mapping is put on the row as
        // it stands at that moment.
        OnlineSource src = requireSource(s, plant, a);
        src.mapping = toBytes(canonical);
        s.putOnlineSource(src);
        s.addEvent(kOnlineSourceEvent, plant.id);
        tx.commit();
        out << "Zuordnung von " << src.plant << " " << src.kind << " gespeichert: " << m.tags.size() << " Kennungen.\n";
        return 0;
    }
    if (action == "entfernen") {
        if (p.size() != 3) throw UsageError(kOnlineUsage);
        Transaction tx(s);
        const OnlineSource src = requireSource(s, plant, a);
        s.removeOnlineSource(src.plant, src.kind);
        s.addEvent(kOnlineSourceEvent, plant.id);
        tx.commit();
        out << "Online-Quelle " << src.plant << " " << src.kind << " entfernt; die eingelesenen Werte bleiben.\n";
        return 0;
    }
    if (action == "bericht") {
        if (p.size() != 3) throw UsageError(kOnlineUsage);
        const OnlineSource src = requireSource(s, plant, a);
        describe(src, out);
        const auto files = s.onlineFiles(src.plant, src.kind);
        if (files.empty()) out << "Noch keine Datei eingelesen.\n";
        for (const auto& f : files) {
            out << f.name << ": ";
            // An entry not marked done is shown as being read since its time stamp.
            if (!f.done) {
                out << "wird seit " << timeText(f.at) << " eingelesen\n";
                continue;
            }
            out << "eingelesen " << timeText(f.at) << ", " << f.lines << " Zeilen, " << f.values
                << " Werte gespeichert (" << f.changed << " geändert), " << f.warned << " außerhalb der Warngrenzen, "
                << f.kept << " gespeicherte Werte behalten, " << f.skipped << " übersprungen\n";
        }
        for (const auto& pr : s.onlineProblems(src.plant, src.kind))
            out << "  " << problemText(pr) << "\n";
        return 0;
    }
    if (action == "pruefen") {
        if (p.size() != 4) throw UsageError(kOnlineUsage);
        const OnlineSource src = requireSource(s, plant, a);
        if (src.mapping.empty()) throw AdminError("Die Quelle " + src.plant + " " + src.kind + " hat noch keine Zuordnung.");
        const std::string text = readWholeFile(p[3]);
        const std::string name = std::filesystem::path(p[3]).filename().string();
        // Unlike the actions that change sources, pruefen opens no transaction and adds no event.
        // It prints the changes and problems that applyOnlineFile reports for the file, called
        // with its last argument true.
        const OnlineFileImport r = applyOnlineFile(s, src, name, toBytes(text), 0, todaySerial(), true);
        for (const auto& c : r.changes)
            out << dayText(c.day) << " Index " << c.index << " (" << c.tag << "): " << valueText(c.before) << " -> "
                << valueText(c.after) << "\n";
        for (const auto& pr : r.problems) out << problemText(pr) << "\n";
        out << r.file.values << " Werte würden übernommen (" << r.file.changed << " geändert), " << r.file.kept
            << " gespeicherte Werte behalten, " << r.problems.size() << " übersprungen. Nichts gespeichert.\n";
        return 0;
    }
    throw UsageError("Unbekannte Aktion \"" + action + "\" (quelle, zuordnung, liste, entfernen, bericht, pruefen).\n" +
                     kOnlineUsage);
}

}  // namespace orv::server::admin
