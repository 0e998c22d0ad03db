// `verlauf`: the change history of the days for the administrator: check the
// hash chains, print a head to anchor outside the database, list, shorten.
#include <algorithm>
#include <cctype>
#include <ctime>
#include <fstream>
#include <iostream>

#include "admin_common.h"
#include "core/dates.h"
#include "core/numtext.h"
#include "core/text.h"
#include "day_history.h"

namespace orv::server::admin {

namespace {

// Identifies a history row for the reader by its sequence number and local time.
std::string rowPlace(const HistoryRow& r) {
    return "Nr. " + std::to_string(r.seq) + " vom " + localTime(r.time);
}

// A value as a German reader expects it ("12,5"); missing stays -999.
std::string shownValue(const std::string& v) {
    const auto d = parseExact(v);
    // Text that parseExact cannot read is shown unchanged.
    return d ? formatExact(*d) : v;
}

std::string csvField(const std::string& v) {
    // Only fields containing ';' or '"' are quoted, with inner quotes doubled: a"b becomes "a""b".
    if (v.find_first_of(";\"") == std::string::npos) return v;
    std::string out = "\"";
    for (char c : v) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Midnight of the day in local time, as UTC seconds.
std::int64_t localMidnight(std::int64_t day) {
    const CivilDate d = decodeDate(static_cast<double>(day));
    std::tm tm{};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    // A value of -1 lets mktime decide whether daylight saving time applies on that day; the
    // zeroed time fields give midnight.
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

int checkCommand(Store& s, const std::vector<std::string>& p, const Args& a, std::ostream& out) {
    if (p.size() > 3) throw UsageError("verlauf DIR pruefen [ANLAGE] [--anker HASH]");
    std::string anchor = a.value("--anker").value_or("");
    // The anchor is lowercased before checkChain, so an upper-case hash is accepted.
    for (char& ch : anchor) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (!anchor.empty() && p.size() != 3) throw UsageError("--anker gehört zu einer Anlage: verlauf DIR pruefen ANLAGE --anker HASH");
    std::vector<std::string> plants;
    if (p.size() == 3) {
        plants.push_back(requirePlant(s, p[2]).id);
    } else {
        // Without a plant argument, all plants are checked.
        for (const PlantInfo& pl : s.plants()) plants.push_back(pl.id);
        // A chain whose plant is gone is checked all the same.
        for (const auto& [plant, head] : s.chainHeads())
            if (std::find(plants.begin(), plants.end(), plant) == plants.end()) plants.push_back(plant);
    }
    // Broken chains and anchors not found each count as a fault; any fault gives exit code 1.
    int faults = 0;
    for (const std::string& plant : plants) {
        const ChainCheck c = checkChain(s, plant, anchor);
        if (!c.fault.empty()) {
            out << plant << ": FEHLER nach " << c.rows << " Einträgen. " << c.fault << std::endl;
            ++faults;
            continue;
        }
        // No checked rows and a head at number 0 mean the plant has no history yet.
        if (c.rows == 0 && c.head.seq == 0) {
            out << plant << ": noch kein Änderungsverlauf." << std::endl;
        } else {
            out << plant << ": " << c.rows << " Einträge geprüft, Kette in Ordnung (Kopf Nr. " << c.head.seq << ", "
                << c.head.hash << ")";
            // A shortened chain can only be verified from the row after its base.
            if (c.head.baseSeq > 0) out << "; gekürzt, geprüft ab Nr. " << c.head.baseSeq + 1;
            out << "." << std::endl;
        }
        if (!anchor.empty()) {
            if (c.anchorRow) {
                out << "Anker " << anchor << " gefunden: Eintrag " << rowPlace(*c.anchorRow) << "." << std::endl;
            } else {
                out << "Der Anker " << anchor << " ist nicht in der Kette von " << plant << " enthalten";
                if (c.head.baseSeq > 0) out << " (oder lag vor der Kürzung bei Nr. " << c.head.baseSeq + 1 << ")";
                out << "." << std::endl;
                ++faults;
            }
        }
    }
    return faults == 0 ? 0 : 1;
}

// Refuses a broken or empty chain. The hash is printed alone on its own line so it can be copied
// and kept outside the database.
int anchorCommand(Store& s, const std::vector<std::string>& p, std::ostream& out) {
    if (p.size() != 3) throw UsageError("verlauf DIR anker ANLAGE");
    const PlantInfo plant = requirePlant(s, p[2]);
    const ChainCheck c = checkChain(s, plant.id);
    if (!c.fault.empty()) throw AdminError(plant.id + ": die Kette ist nicht in Ordnung, kein Anker. " + c.fault);
    if (!c.last) throw AdminError(plant.id + " hat noch keinen Änderungsverlauf.");
    out << plant.id << " (" << plant.name << "): Kopf der Kette Nr. " << c.head.seq << " vom " << localTime(c.last->time)
        << " (" << isoTime(c.last->time) << ")" << std::endl;
    out << c.head.hash << std::endl;
    return 0;
}

int listCommand(Store& s, const std::vector<std::string>& p, const Args& a, std::ostream& out) {
    const char* usage = "verlauf DIR liste ANLAGE --von T.M.JJJJ --bis T.M.JJJJ [--benutzer NAME] [--csv DATEI]";
    // Both --von and --bis are required; rows are selected by their day within that range.
    if (p.size() != 3 || !a.value("--von") || !a.value("--bis")) throw UsageError(usage);
    const PlantInfo plant = requirePlant(s, p[2]);
    const std::int64_t from = parseDay(*a.value("--von")), to = parseDay(*a.value("--bis"));
    if (to < from) throw AdminError("Das Ende des Zeitraums liegt vor seinem Anfang.");
    const auto user = a.value("--benutzer");
    std::vector<HistoryRow> rows;
    for (HistoryRow& r : s.history(plant.id, from, to))
        if (!user || equalsIgnoreCase(r.user, *user)) rows.push_back(std::move(r));
    if (auto file = a.value("--csv")) {
        std::string csv = "Zeit;Tag;Index;Alt;Neu;Benutzer;Quelle;Adresse";
        csv += kCrLf;
        for (const HistoryRow& r : rows) {
            csv += localTime(r.time) + ";" + dayText(r.day) + ";" + std::to_string(r.index) + ";" + shownValue(r.oldValue) +
                   ";" + shownValue(r.newValue) + ";" + csvField(r.user) + ";" + csvField(r.request) + ";" +
                   csvField(r.address);
            csv += kCrLf;
        }
        std::ofstream f(*file, std::ios::binary | std::ios::trunc);
        // The CSV is written with CRLF line ends and converted from UTF-8 to CP1252.
        f << utf8ToCp1252(csv);
        f.close();
        if (!f) throw AdminError("Die Datei " + *file + " kann nicht geschrieben werden.");
        out << rows.size() << " Änderungen nach " << *file << " geschrieben." << std::endl;
        return 0;
    }
    for (const HistoryRow& r : rows) {
        out << localTime(r.time) << "  Tag " << dayText(r.day) << "  ";
        // Index 0 marks a change of the whole day record.
        if (r.index == 0)
            out << "ganzer Tag";
        else
            out << "Index " << r.index;
        out << "  " << shownValue(r.oldValue) << " -> " << shownValue(r.newValue) << "  " << r.user << "  " << r.request;
        if (!r.address.empty()) out << "  " << r.address;
        out << "\n";
    }
    out << rows.size() << " Änderungen." << std::endl;
    return 0;
}

// Removes the rows changed before the day (local midnight), as one
// contiguous start of the chain: what stays still verifies from the cut, and
// the cut itself is the newest row.
int cutCommand(Store& s, const std::vector<std::string>& p, const Args& a, std::ostream& out) {
    if (p.size() != 3 || !a.value("--vor")) throw UsageError("verlauf DIR kuerzen ANLAGE --vor T.M.JJJJ");
    const PlantInfo plant = requirePlant(s, p[2]);
    const std::int64_t day = parseDay(*a.value("--vor"));
    const std::int64_t cut = localMidnight(day);
    // The check runs inside the transaction, before the chain is locked and changed, so nothing is
    // cut from a broken chain.
    Transaction tx(s);
    const ChainCheck c = checkChain(s, plant.id);
    if (!c.fault.empty()) throw AdminError(plant.id + ": die Kette ist nicht in Ordnung, nichts gekürzt. " + c.fault);
    ChainHead head = s.lockChain(plant.id);
    // keepFrom = head.seq + 1 means nothing is kept. The first row visited at or after the cut
    // moves it to that row, and its prev hash becomes the new base. For rows 1 to 10 with rows 7
    // onward after the cut, rows 1 to 6 go, keepFrom is 7 and the base sequence becomes 6. If no
    // row reaches the cut, every row goes and the base stays the head hash.
    std::int64_t keepFrom = head.seq + 1;
    std::string base = head.hash;
    s.forEachHistory(plant.id, [&](const HistoryRow& r) {
        if (keepFrom == head.seq + 1 && r.time >= cut) {
            keepFrom = r.seq;
            base = r.prev;
        }
    });
    const std::int64_t removed = s.removeHistoryBefore(plant.id, keepFrom);
    // Returns without commit() when nothing was removed.
    if (removed == 0) {
        out << "Keine Einträge vor dem " << dayText(day) << "; nichts gekürzt." << std::endl;
        return 0;
    }
    // The head records where verification now starts and the hash it starts from.
    head.baseSeq = keepFrom - 1;
    head.baseHash = base;
    s.putChainHead(plant.id, head);
    recordChainEvent(s, plant.id, day, std::to_string(removed), "0", {"kuerzen", "", "kuerzen"});
    tx.commit();
    out << removed << " Einträge vor dem " << dayText(day) << " entfernt; die Kette ist ab Nr. " << keepFrom
        << " prüfbar." << std::endl;
    return 0;
}

}  // namespace

void writeHistoryFile(Store& s, std::string_view plant, const std::string& file) {
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f << historyFileText(s, plant);
    f.close();
    // The stream is checked after close(), so a failed final flush is also reported.
    if (!f) throw AdminError("Die Datei " + file + " kann nicht geschrieben werden.");
}

int cmdHistory(const std::vector<std::string>& args, std::ostream& out) {
    const Args a = parseArgs(args, 1, {"--anker", "--von", "--bis", "--benutzer", "--csv", "--vor"}, {});
    const auto& p = a.positional;
    if (p.size() < 2) throw UsageError("verlauf braucht ein Datenverzeichnis und eine Aktion.");
    auto store = openStore(a, p[0]);
    Store& s = *store;
    const std::string& action = p[1];
    // Each action is accepted with or without umlaut.
    if (action == "pruefen" || action == "prüfen") return checkCommand(s, p, a, out);
    if (action == "anker") return anchorCommand(s, p, out);
    if (action == "liste") return listCommand(s, p, a, out);
    if (action == "kuerzen" || action == "kürzen") return cutCommand(s, p, a, out);
    throw UsageError("Unbekannte Aktion \"" + action + "\" (pruefen, anker, liste, kuerzen).");
}

}  // namespace orv::server::admin
