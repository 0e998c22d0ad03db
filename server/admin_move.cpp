// `umziehen DIR --db URI`: the journals of a data directory's SQLite into an
// empty PostgreSQL database. One transaction on each side: the source is held
// still while it is read, and nothing is committed to the target before every
// table has been read back there with the same rows and the same checksum.
#include <sodium.h>

#include <array>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>

#include "admin_common.h"
#include "pg_store.h"

namespace orv::server::admin {

namespace {

// Rows of a table and the sum of a hash of each row: the same for two stores
// holding the same rows, whatever order they keep them in.
struct TableDigest {
    // Number of rows added; two digests are equal only when this count and the sum both match.
    std::int64_t rows = 0;
    // Sum of the 8-byte row hashes, wrapping modulo 2^64 as unsigned arithmetic does. Addition
    // ignores order, so either store may yield its rows in any order, but a duplicated row adds
    // its hash twice and so shows.
    std::uint64_t sum = 0;

    void add(std::initializer_list<std::string_view> fields) {
        crypto_generichash_state state;
        // Unkeyed generic hash (null key, length 0) with an 8-byte output, exactly the width of
        // the uint64 it becomes below.
        crypto_generichash_init(&state, nullptr, 0, 8);
        for (std::string_view f : fields) {
            // Each field with its length first, so that no two rows read alike.
            const std::uint64_t n = f.size();
            // For example, the rows {"ab","c"} and {"a","bc"} would otherwise feed the same bytes
            // "abc". The length goes in in host byte order, which is the same for both digests
            // because one process computes them.
            crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(&n), sizeof n);
            crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(f.data()), f.size());
        }
        std::array<unsigned char, 8> h{};
        crypto_generichash_final(&state, h.data(), h.size());
        std::uint64_t v = 0;
        // The 8 hash bytes become v in host byte order; only the equality of sums matters, so byte
        // order does not affect the comparison.
        std::memcpy(&v, h.data(), h.size());
        ++rows;
        sum += v;
    }
    bool operator==(const TableDigest&) const = default;
};

// Reinterprets the bytes as characters without copying. The view lives only as long as the data
// behind b, and every caller passes it straight on to add.
std::string_view text(std::span<const std::uint8_t> b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

struct StoreDigest {
    // The tables in the order they are reported, by what they hold.
    static constexpr std::array<const char*, 9> kTables = {"Anlagen",  "Dateien",    "Tage",      "Ergebnisse",
                                                           "Benutzer", "Ereignisse", "Metadaten", "Verlauf",
                                                           "Online"};
    // tables[i] belongs to kTables[i]. digestOf binds the nine entries by position in this order,
    // and cmdMove takes the table name for its messages by the same index.
    std::array<TableDigest, kTables.size()> tables;
};

// The online sources with their files, report rows and imported days, each
// row as its fields (the imported days are those of the plant's journal).
template <class Visit>
void forEachOnlineRow(Store& s, Visit visit) {
    for (const OnlineSource& src : s.onlineSources()) {
        // The source itself is one row, with its mapping bytes taken as text.
        visit({src.plant, src.kind, src.directory, src.pattern, std::to_string(src.dayEndsAtHour), text(src.mapping)});
        for (const OnlineFileState& f : s.onlineFiles(src.plant, src.kind))
            visit({src.plant, src.kind, f.name, std::to_string(f.size), f.hash, std::to_string(f.done), f.owner,
                   std::to_string(f.at), std::to_string(f.firstDay), std::to_string(f.lastDay), std::to_string(f.lines),
                   std::to_string(f.values), std::to_string(f.changed), std::to_string(f.warned),
                   std::to_string(f.kept), std::to_string(f.skipped)});
        for (const OnlineProblem& p : s.onlineProblems(src.plant, src.kind))
            visit({src.plant, src.kind, p.file, std::to_string(p.line), p.reason});
        // Only days from the plant's firstDay to lastDay, both included, are asked for, and days
        // without online data are skipped; without a plant record no day is visited. copyOnline
        // walks the same range, so the copy and the digest cover the same days.
        if (const auto plant = s.plant(src.plant))
            for (std::int64_t day = plant->firstDay; day <= plant->lastDay; ++day)
                if (const auto data = s.onlineDay(src.plant, src.kind, day))
                    visit({src.plant, src.kind, std::to_string(day), text(*data)});
    }
}

void copyOnline(Store& from, Store& to) {
    for (const OnlineSource& src : from.onlineSources()) {
        to.putOnlineSource(src);
        for (const OnlineFileState& f : from.onlineFiles(src.plant, src.kind)) to.putOnlineFile(src.plant, src.kind, f);
        // putOnlineProblems takes one file's rows per call, so the problems are grouped by file
        // first; the map visits files in sorted order.
        std::map<std::string, std::vector<OnlineProblem>> byFile;
        for (const OnlineProblem& p : from.onlineProblems(src.plant, src.kind)) byFile[p.file].push_back(p);
        for (const auto& [file, rows] : byFile) to.putOnlineProblems(src.plant, src.kind, file, rows);
        if (const auto plant = from.plant(src.plant))
            for (std::int64_t day = plant->firstDay; day <= plant->lastDay; ++day)
                if (const auto data = from.onlineDay(src.plant, src.kind, day)) to.putOnlineDay(src.plant, src.kind, day, *data);
    }
}

StoreDigest digestOf(Store& s) {
    StoreDigest d;
    // Positional binding in kTables order: plants is tables[0] (Anlagen) and online is tables[8]
    // (Online).
    auto& [plants, files, days, results, users, events, meta, history, online] = d.tables;
    for (const PlantInfo& p : s.plants())
        plants.add({p.id, p.name, std::to_string(p.firstDay), std::to_string(p.lastDay)});
    s.forEachFile([&](std::string_view scope, std::string_view name, std::span<const std::uint8_t> data) {
        files.add({scope, name, text(data)});
    });
    s.forEachDay([&](std::string_view plant, std::int64_t day, std::span<const std::uint8_t> data) {
        days.add({plant, std::to_string(day), text(data)});
    });
    s.forEachResult([&](std::string_view plant, ResultKind kind, std::int64_t period, std::span<const std::uint8_t> data) {
        results.add({plant, std::to_string(static_cast<int>(kind)), std::to_string(period), text(data)});
    });
    for (const UserInfo& u : s.users()) users.add({u.name, std::to_string(u.level), u.hash});
    // The event id is part of the row, so the target must keep the source's ids for the Ereignisse
    // digests to match.
    for (const ServerEvent& e : s.eventsAfter(0)) events.add({std::to_string(e.id), e.kind, e.text});
    for (const auto& [key, value] : s.allMeta()) meta.add({key, value});
    // The chains with their heads: the rows as stored, hashes included.
    for (const auto& [plant, head] : s.chainHeads()) {
        history.add({plant, std::to_string(head.seq), head.hash, std::to_string(head.baseSeq), head.baseHash});
        s.forEachHistory(plant, [&](const HistoryRow& r) {
            history.add({plant, std::to_string(r.seq), std::to_string(r.day), std::to_string(r.index), r.oldValue,
                         r.newValue, r.user, r.address, std::to_string(r.time), r.request, r.prev, r.hash});
        });
    }
    forEachOnlineRow(s, [&](std::initializer_list<std::string_view> row) { online.add(row); });
    return d;
}

// Writes the contents of from into to. In cmdMove this runs inside both open transactions. Each
// plant's chain head follows its history rows, and the metadata comes last.
void copyStore(Store& from, Store& to, std::ostream& out) {
    for (const PlantInfo& p : from.plants()) to.putPlant(p);
    from.forEachFile([&](std::string_view scope, std::string_view name, std::span<const std::uint8_t> data) {
        to.putFile(scope, name, data);
    });
    std::int64_t days = 0;
    from.forEachDay([&](std::string_view plant, std::int64_t day, std::span<const std::uint8_t> data) {
        to.putDay(plant, day, data);
        // Prints a progress line every 100000 days; std::endl flushes it so that it shows while
        // the copy runs.
        if (++days % 100000 == 0) out << "  " << days << " Tage kopiert ..." << std::endl;
    });
    from.forEachResult([&](std::string_view plant, ResultKind kind, std::int64_t period, std::span<const std::uint8_t> data) {
        to.putResult(plant, kind, period, data);
    });
    for (const UserInfo& u : from.users()) to.putUser(u);
    for (const ServerEvent& e : from.eventsAfter(0)) to.putEvent(e);
    for (const auto& [plant, head] : from.chainHeads()) {
        std::vector<HistoryRow> rows;
        // History goes to putHistory in batches of at most 500 rows: 1234 rows give calls with
        // 500, 500 and 234. The flush after the loop sends the remainder, which is an empty vector
        // when the count is a multiple of 500 or the chain has no rows.
        const auto flush = [&] {
            to.putHistory(plant, rows);
            rows.clear();
        };
        from.forEachHistory(plant, [&](const HistoryRow& r) {
            rows.push_back(r);
            if (rows.size() == 500) flush();
        });
        flush();
        to.putChainHead(plant, head);
    }
    copyOnline(from, to);
    // The schema version with the rest: the target's tables are those of this program.
    for (const auto& [key, value] : from.allMeta()) to.putMeta(key, value);
}

// Sixteen zero-padded hex digits: 255 gives 00000000000000ff.
std::string hex(std::uint64_t v) {
    std::ostringstream s;
    s << std::hex << std::setw(16) << std::setfill('0') << v;
    return s.str();
}

}  // namespace

// Checks the arguments, locks the directory, opens both stores and refuses a target that already
// has tables. It then migrates, copies and compares inside one transaction on each side. commit is
// reached only after all nine digests match, so any exception before that leaves the target
// uncommitted.
int cmdMove(const std::vector<std::string>& args, std::ostream& out) {
    const Args a = parseArgs(args, 1, {}, {});
    if (a.positional.size() != 1 || !a.value("--db")) throw UsageError("umziehen DIR --db URI");
    const std::string& dir = a.positional[0];
    const StoreLocation target = storeLocation(a, dir), source{dir, {}};
    // The lock object lives until the function returns, so it covers the copy and the check.
    const DirectoryLock lock(dir, "Ein Server bedient " + dir + ": erst den Server beenden, dann umziehen.");
    if (!storeInitialised(source)) throw AdminError(source.notSetUp());
    const auto from = server::openStore(source);
    PostgresStore to(target.database);
    // Checked before any migration runs, so a target holding tables of any kind is refused
    // untouched.
    if (to.tableCount() > 0)
        throw AdminError(target.describe() + " ist nicht leer; umgezogen wird nur in eine leere Datenbank.");

    // Nobody writes the source meanwhile (an admin command waits).
    Transaction reading(*from);
    Transaction writing(to);
    // The schema is created inside the write transaction, so it is committed only together with
    // the data.
    for (const auto step : to.migrations()) to.runMigration(step);
    out << "Kopiere " << dir << " nach " << target.database << " ..." << std::endl;
    copyStore(*from, to, out);
    // Both digests are taken after the copy. The target's digest is read through the same
    // connection while its transaction is still open, so it sees the uncommitted rows.
    const StoreDigest expected = digestOf(*from), found = digestOf(to);
    for (std::size_t i = 0; i < StoreDigest::kTables.size(); ++i) {
        const TableDigest &e = expected.tables[i], &f = found.tables[i];
        // The first table in kTables order that differs stops the move, reporting both counts and
        // checksums; later tables are not reported.
        if (e != f)
            throw AdminError(std::string("Prüfung fehlgeschlagen, nichts umgezogen: ") + StoreDigest::kTables[i] +
                             " mit " + std::to_string(e.rows) + " Zeilen (Prüfsumme " + hex(e.sum) + "), in der Datenbank " +
                             std::to_string(f.rows) + " (Prüfsumme " + hex(f.sum) + ").");
    }
    writing.commit();
    // Printed only after the commit: the name is left-aligned in 11 columns and the count
    // right-aligned in 10, and every line says gleich because every table matched.
    for (std::size_t i = 0; i < StoreDigest::kTables.size(); ++i)
        out << "  " << std::left << std::setw(11) << StoreDigest::kTables[i] << std::right << std::setw(10)
            << expected.tables[i].rows << " Zeilen, Prüfsumme " << hex(expected.tables[i].sum) << ": gleich" << std::endl;
    out << "Umgezogen. Den Server künftig mit \"orventix-server serve " << dir << " --db " << target.database
        << "\" starten; " << dir << "/orventix.db bleibt unverändert liegen." << std::endl;
    return 0;
}

}  // namespace orv::server::admin
