// Commands of the plant data model: katalog, gruppen, monatsdatei, einstellungen.
#include <ostream>
#include <sstream>

#include "cli/context.h"
#include "core/dates.h"
#include "core/files.h"
#include "core/ini.h"
#include "core/numtext.h"
#include "core/text.h"
#include "cli/model_session.h"
#include "model/monthfile.h"
#include "model/plant_model.h"
#include "model/role_indices.h"
#include "model/value_text.h"
#include "net/link.h"

namespace orv::cli {
namespace {

// Shortest text form of a number, used only by the tab-separated branch of katalog; the JSON
// branch writes numbers through jsonNumber instead.
std::string number(double v) { return formatShortest(v); }

// Prints one entry per catalogue slot by joining the slot with the index entry it names. Name,
// unit, hard limits and formula come from the slot; group, warning limits, decimals and precision
// come from the index entry.
int runKatalog(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args = parseArgs(argv, {"--anlage"});
    expectPositionals(args, 0, "katalog [--anlage N]");
    ModelSession s(ctx, plantNumber(args));
    // The session is loaded before catalogue() is read, because the catalogue is taken from the
    // loaded model.
    s.load(ctx);
    const Catalogue& c = s.model.catalogue();
    std::ostream& out = ctx.out();
    if (ctx.json()) out << "[";
    // Slots are numbered from 1 up to and including slotCount. With no slots, JSON mode prints
    // just "[]".
    for (int slot = 1; slot <= c.slotCount(); ++slot) {
        const SlotEntry& e = c.slot(slot);
        // The slot number is not the parameter index. Output always shows e.index, and that index
        // is what selects the index entry.
        const IndexEntry& x = c.index(e.index);
        if (ctx.json()) {
            // The ",\n " separator is written before every object except slot 1, which keeps the
            // array valid JSON. Name and unit are trimmed, but the formula is written as it is
            // stored.
            out << (slot > 1 ? ",\n " : "") << "{\"index\": " << e.index << ", \"gruppe\": " << x.group
                << ", \"name\": " << jsonString(trim(e.name)) << ", \"einheit\": " << jsonString(trim(e.unit))
                << ", \"harte_grenzen\": [" << jsonNumber(e.hardLow) << ", " << jsonNumber(e.hardHigh)
                << "], \"warngrenzen\": [" << jsonNumber(x.warnLow) << ", " << jsonNumber(x.warnHigh)
                << "], \"nachkommastellen\": " << x.decimals << ", \"stellen\": " << x.precision
                << ", \"formel\": " << jsonString(e.rawFormula) << "}";
        } else {
            // Ranges are written as low..high. For example, hard limits 0 and 14 print as "0..14".
            out << e.index << "\t" << x.group << "\t" << trim(e.name) << "\t" << trim(e.unit) << "\t"
                << number(e.hardLow) << ".." << number(e.hardHigh) << "\t" << number(x.warnLow) << ".."
                << number(x.warnHigh) << "\t" << x.decimals << "\t" << x.precision << "\t" << e.rawFormula << "\n";
        }
    }
    // The opening "[" and this "]" are written only in JSON mode; text mode has no framing.
    if (ctx.json()) out << "]\n";
    return 0;
}

// Walks every group number from 0 to highestGroup. A group is printed when it has member
// parameters or when Such_LGrInd finds it in the group list.
int runGruppen(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args = parseArgs(argv, {"--anlage"});
    expectPositionals(args, 0, "gruppen [--anlage N]");
    ModelSession s(ctx, plantNumber(args));
    s.load(ctx);
    const Catalogue& c = s.model.catalogue();
    std::ostream& out = ctx.out();
    if (ctx.json()) out << "[";
    bool first = true;
    for (int g = 0; g <= c.highestGroup(); ++g) {
        const auto& members = c.members(g);
        // Any non-negative result from Such_LGrInd counts as listed, which prints as "angezeigt"
        // or true.
        const bool listed = c.Such_LGrInd(g) >= 0;
        // A group number with no members and no list entry is skipped. A listed group with no
        // members still prints, with an empty parameter list.
        if (members.empty() && !listed) continue;
        std::ostringstream list;
        // The member indices are joined with ", ". The same text serves as the JSON array body and
        // as the last text column.
        for (std::size_t i = 0; i < members.size(); ++i) list << (i ? ", " : "") << members[i];
        if (ctx.json()) {
            // The separator depends on `first` rather than on g, because skipped group numbers
            // mean that g > 0 does not imply an earlier object was written.
            out << (first ? "" : ",\n ") << "{\"nummer\": " << g << ", \"name\": " << jsonString(c.groupName(g))
                << ", \"angezeigt\": " << (listed ? "true" : "false") << ", \"parameter\": [" << list.str() << "]}";
        } else {
            out << g << "\t" << c.groupName(g) << "\t" << (listed ? "angezeigt" : "nicht in der Gruppenliste")
                << "\t" << list.str() << "\n";
        }
        // first is cleared only after a group has been printed, so skipped groups never count as
        // the first entry.
        first = false;
    }
    if (ctx.json()) out << "]\n";
    return 0;
}

// Checks month and year, has the month cache fetch the month file, then reads that file from the
// program directory and prints one entry per day record.
int runMonatsdatei(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args = parseArgs(argv, {"--anlage"});
    expectPositionals(args, 2, "monatsdatei MONAT JAHR [--anlage N]");
    const int month = parseIntArg(args.positional[0], "Monat");
    const int year = parseIntArg(args.positional[1], "Jahr");
    // Both range checks run before the ModelSession is created, so invalid arguments fail before
    // any session work starts.
    if (month < 1 || month > 12) throw CliError("Monat außerhalb 1..12 : " + args.positional[0]);
    if (year < 1901 || year > 9999) throw CliError("Jahr ungültig : " + args.positional[1]);
    ModelSession s(ctx, plantNumber(args));
    MonthCache cache = s.model.monthCache();
    // Any non-zero return from Hole_Monatsdatei is treated as failure.
    if (cache.Hole_Monatsdatei(month, year) != 0)
        throw CliError("Fehler beim Lesen der Monatsdaten von " + Monatsname(month) + " " + std::to_string(year));
    // The local path is built from the name the cache requested, and readMonthFile then reads the
    // file from that path.
    const std::string path = ctx.programPath(cache.requestedName());
    const RecordFile f = readMonthFile(path);
    // Each status other than Ok becomes a CliError with its own message, so only Ok reaches the
    // printing below.
    switch (f.status) {
        case RecordFileStatus::Ok: break;
        case RecordFileStatus::NotFound: throw CliError("Monatsdatei " + path + " nicht gefunden !");
        case RecordFileStatus::BadSize:
            throw CliError("Monatsdatei " + path + " ist beschädigt (Größe kein Vielfaches von 2024) !");
        case RecordFileStatus::TooManyRecords:
            throw CliError("Monatsdatei " + path + " : " + std::string(kMoreThan31Days));
        case RecordFileStatus::ReadError: throw CliError("Monatsdatei " + path + " ist nicht lesbar !");
    }
    std::ostream& out = ctx.out();
    if (ctx.json()) out << "[";
    for (std::size_t i = 0; i < f.records.size(); ++i) {
        const DayRecord& r = f.records[i];
        const auto date = r.dateValue();
        int values = 0;
        // Counts the non-missing values over indices 1..kMaxJournalIndex. Index 1, the weather
        // key, is included in this count.
        for (int k = 1; k <= kMaxJournalIndex; ++k) values += !isMissing(r[k]);
        // A record whose date cannot be decoded is still listed, shown as "Fehlerhaftes Datum"
        // instead of being dropped.
        const std::string dateText = date ? formatDate(*date) : "Fehlerhaftes Datum";
        // The weather text is used only in text mode. JSON writes the raw number for index 1, or
        // null when it is missing.
        const std::string weather = valueText(r[1], 14, 0);
        if (ctx.json()) {
            out << (i ? ",\n " : "") << "{\"datum\": " << jsonString(dateText) << ", \"wetter\": "
                << (isMissing(r[1]) ? std::string("null") : jsonNumber(r[1])) << ", \"werte\": " << values
                << ", \"gesperrt\": " << (r.locked() ? "true" : "false") << "}";
        } else {
            // Locked days get a fourth column, "gesperrt"; all other days have three columns.
            out << dateText << "\t" << weather << "\t" << values << (r.locked() ? "\tgesperrt" : "") << "\n";
        }
    }
    if (ctx.json()) out << "]\n";
    return 0;
}

// Fetches LIMITS.INI and lists every known setting key and then every role-index key. Each row
// shows its value and whether it came from the file ("Datei") or the default ("Vorgabe").
int runEinstellungen(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args = parseArgs(argv, {"--anlage"});
    expectPositionals(args, 0, "einstellungen [--anlage N]");
    ModelSession s(ctx, plantNumber(args));
    // Any result other than LimitsFetch::Ok aborts before the local file is read.
    if (s.model.fetchLimits() != LimitsFetch::Ok)
        throw CliError("LIMITS.INI von " + s.model.plant() + " konnte nicht geholt werden !");
    // Read a copy in memory: nothing is written back to the fetched file.
    IniFile ini = IniFile::fromText(readWholeFile(ctx.programPath("LIMITS.INI")).bytes);
    struct Row { std::string section, key, value; bool fromFile; std::string note; };
    std::vector<Row> rows;
    // When the file lacks a key, readString falls back to the key's default k.value. hasKey
    // records which of the two cases applied.
    for (const auto& k : limits::kKeys)
        rows.push_back({std::string(k.section), std::string(k.key), ini.readString(k.section, k.key, k.value),
                        ini.hasKey(k.section, k.key), ""});
    // Indizes_lesen runs on a separate copy built from ini's text, while the rows keep reading
    // from ini itself.
    IniFile probe = IniFile::fromText(ini.text());
    RoleIndices roles;
    // The return value is reported as "konfigurationscode". roles holds the parsed index of each
    // role.
    const unsigned code = Indizes_lesen(probe, roles);
    for (int id = 0; id < limits::kRoleArrayCount; ++id) {
        const auto& a = limits::kRoleArrays[id];
        // Role keys are numbered from 1 to a.count within each role array, and roleKey builds each
        // key's name.
        for (int n = 1; n <= a.count; ++n) {
            const std::string key = limits::roleKey(limits::RoleArrayId(id), n);
            // The note depends on the parsed value v, but the displayed value comes from the raw
            // file with default "-1". A missing key therefore shows -1 with the note "nicht
            // konfiguriert".
            const int v = roles.get(limits::RoleArrayId(id), n);
            rows.push_back({std::string(a.section), key, ini.readString(a.section, key, "-1"),
                            ini.hasKey(a.section, key), v < 0 ? "nicht konfiguriert" : ""});
        }
    }
    std::ostream& out = ctx.out();
    // JSON mode prints a single object and returns early, so the text lines below appear only
    // without --json.
    if (ctx.json()) {
        out << "{\"anlage\": " << jsonString(s.model.plant()) << ", \"konfigurationscode\": " << code
            << ", \"schluessel\": [";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Row& r = rows[i];
            out << (i ? ",\n " : "") << "{\"abschnitt\": " << jsonString(r.section) << ", \"schluessel\": "
                << jsonString(r.key) << ", \"wert\": " << jsonString(r.value) << ", \"quelle\": "
                << jsonString(r.fromFile ? "Datei" : "Vorgabe");
            // The hinweis member is present only for rows that carry a note.
            if (!r.note.empty()) out << ", \"hinweis\": " << jsonString(r.note);
            out << "}";
        }
        out << "]}\n";
        return 0;
    }
    out << "Anlage " << s.model.plant() << ", Konfigurationscode " << code << "\n";
    for (const Row& r : rows)
        out << "[" << r.section << "] " << r.key << " = " << r.value << "\t(" << (r.fromFile ? "Datei" : "Vorgabe")
            << (r.note.empty() ? "" : ", " + r.note) << ")\n";
    return 0;
}

// Each registration binds a command name, its usage line and its help text to the handler function
// above.
ORV_CLI_COMMAND({"katalog", "katalog [--anlage N]",
                 "Lädt den Parameterkatalog der Anlage N (Vorgabe 1) wie der Client und gibt je Parameter\n"
                 "eine Zeile aus: Index, Gruppe, Name, Einheit, harte Grenzen, Warngrenzen,\n"
                 "Nachkommastellen, signifikante Stellen, Formel (durch TAB getrennt).",
                 &runKatalog});
ORV_CLI_COMMAND({"gruppen", "gruppen [--anlage N]",
                 "Zeigt die Parametergruppen der Anlage N: Nummer, Name, ob die Gruppe in der Gruppenliste\n"
                 "angezeigt wird, und ihre Parameter-Indizes.",
                 &runGruppen});
ORV_CLI_COMMAND({"monatsdatei", "monatsdatei MONAT JAHR [--anlage N]",
                 "Holt die Monatsdatei wie der Client und listet ihre Tagessätze: Datum, Wetterschlüssel,\n"
                 "Anzahl der Werte (gesperrte Tage sind markiert).",
                 &runMonatsdatei});
ORV_CLI_COMMAND({"einstellungen", "einstellungen [--anlage N]",
                 "Holt LIMITS.INI der Anlage N und zeigt jede Einstellung und jeden Rollen-Index mit Wert\n"
                 "und Herkunft (Datei oder Vorgabe).",
                 &runEinstellungen});

}  // namespace
}  // namespace orv::cli
