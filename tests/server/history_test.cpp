// The change history of the days: recorded with every change of a stored day,
// in the same transaction, as a hash chain per plant that a check can prove.
// The store cases run on both stores; the server cases once more under "pg.".
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <tuple>

#include "core/files.h"
#include "core/text.h"
#include "model/dayrecord.h"
#include "server/day_history.h"
#include "server/pg_store.h"
#include "server/server_fixture.h"
#include "server/sqlite_store.h"
#include "server/store.h"
#include "support/temp_dir.h"
#include "support/test_database.h"
#include "support/test_server.h"
#include "support/wire_client.h"

namespace orv::server {
namespace {

namespace fs = std::filesystem;

// Statements straight on the database, past the store's interface (as an
// intruder with write access, or a fault injected on purpose).
void rawSql(Store& s, const std::string& sql) {
    // Chooses the backend from the dynamic type. A store that is neither type makes the reference
    // dynamic_cast throw std::bad_cast.
    if (auto* pg = dynamic_cast<PostgresStore*>(&s))
        pg->execute(sql);
    else
        dynamic_cast<SqliteStore&>(s).database().exec(sql);
}

// The one day serial that all store cases use; record gives the same date to every record it
// builds.
constexpr std::int64_t kDay = 45000;
constexpr const char* kPlant = "@_ANL1";

// Indexes that are not given stay at the record's default, which the history shows as -999.
Bytes record(std::map<int, double> values, bool locked = false) {
    DayRecord r;
    r.setDate(decodeDate(static_cast<double>(kDay)));
    for (const auto& [i, v] : values) r[i] = v;
    r.setLocked(locked);
    return r.encode();
}

// "index old new user request" of each row, in chain order.
std::vector<std::string> summary(Store& s) {
    // Rows appear in the order history returns them, which the chain test below checks against
    // seq.
    std::vector<std::string> out;
    for (const HistoryRow& r : s.history(kPlant, kDay, kDay))
        out.push_back(std::to_string(r.index) + " " + r.oldValue + " " + r.newValue + " " + r.user + " " + r.request);
    return out;
}

// The parameter chooses the store: false is SQLite and true is PostgreSQL (see storeName).
class StoreHistory : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // Only the PostgreSQL run gets a fresh test database of its own; the directory is used in
        // both runs.
        if (GetParam()) where_.database = testing::createTestDatabase();
        where_.dir = temp_.path();
        store_ = createStore(where_);
        // Marks the new store as current, so no migration runs against it.
        store_->putMeta("schema", std::to_string(kSchemaVersion));
    }
    void TearDown() override {
        // The store is released before its database is dropped, so no connection to that database
        // is still open when the drop runs.
        store_.reset();
        if (!where_.database.empty()) testing::dropTestDatabase(where_.database);
    }
    // The write and its history rows share one transaction that commits only if writeDayRecorded
    // returns; a throw leaves the commit out.
    void save(std::map<int, double> values, bool locked = false, const ChangeOrigin& origin = {"MAYER", "192.0.2.7", "DW"}) {
        Transaction tx(*store_);
        writeDayRecorded(*store_, kPlant, kDay, record(std::move(values), locked), origin);
        tx.commit();
    }

    testing::TempDir temp_;
    StoreLocation where_;
    std::unique_ptr<Store> store_;
};

TEST_P(StoreHistory, OneRowPerChangedValueAndNoneForAnUnchangedSave) {
    save({{1, 5}, {2, 7}});
    // The same values again: the history gets no row.
    save({{1, 5}, {2, 7}});  // unchanged: nothing
    save({{1, 5.25}, {2, 7}}, false, {"HUBER", "192.0.2.8", "DZ"});
    // Locking the day records index 0 going from -999 to 999999. Dropping index 1 records index 1
    // going from 5.25 to -999, and that row comes after the index 0 row.
    save({{2, 7}}, true, {"sperren", "", "sperren"});
    EXPECT_EQ(summary(*store_), (std::vector<std::string>{
                                    "1 -999 5 MAYER DW",
                                    "2 -999 7 MAYER DW",
                                    "1 5 5.25 HUBER DZ",
                                    "0 -999 999999 sperren sperren",
                                    "1 5.25 -999 sperren sperren",
                                }));
    EXPECT_EQ(store_->day(kPlant, kDay), record({{2, 7}}, true));
    const auto rows = store_->history(kPlant, kDay, kDay);
    // rows[2] is the HUBER save, which carried its own address.
    EXPECT_EQ(rows[2].address, "192.0.2.8");
    EXPECT_EQ(rows[0].prev, kNoHash);
    // seq counts 1, 2, 3 and so on without gaps, and each row's prev is the hash of the row before
    // it.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].seq, static_cast<std::int64_t>(i + 1));
        if (i > 0) {
            EXPECT_EQ(rows[i].prev, rows[i - 1].hash);
        }
    }
    // Only the asked index; other days have none.
    ASSERT_EQ(store_->history(kPlant, kDay, kDay, 1).size(), 3u);
    EXPECT_TRUE(store_->history(kPlant, kDay + 1, kDay + 9).empty());
    const ChainCheck c = checkChain(*store_, kPlant);
    EXPECT_EQ(c.fault, "");
    EXPECT_EQ(c.rows, 5);
    // The check's head is the hash of the last row.
    EXPECT_EQ(c.head.hash, rows.back().hash);
}

// A failure between the two writes, either way round: neither the day nor its
// history is stored, and the chain goes on from where it stood.
TEST_P(StoreHistory, AFailedWriteLeavesNeitherTheDayNorItsHistory) {
    save({{1, 1}});
    // PostgreSQL triggers need a function that raises the error; SQLite raises it inside the
    // trigger body, so there the string stays empty.
    const std::string fail = GetParam() ? "CREATE FUNCTION fail() RETURNS trigger LANGUAGE plpgsql AS "
                                          "$$BEGIN RAISE EXCEPTION 'erzwungen'; END$$;"
                                        : "";
    if (!fail.empty()) rawSql(*store_, fail);
    // A trigger on days fails the day write, and a trigger on history fails the history write, so
    // each order of failure is tried.
    for (const char* table : {"days", "history"}) {
        SCOPED_TRACE(table);
        const std::string trigger = std::string("CREATE TRIGGER fail_write BEFORE INSERT ON ") + table +
                                    (GetParam() ? " FOR EACH ROW EXECUTE FUNCTION fail()"
                                                : " BEGIN SELECT RAISE(ABORT, 'erzwungen'); END");
        rawSql(*store_, trigger);
        EXPECT_THROW(save({{1, 2}, {3, 3}}), DbError);
        // PostgreSQL's DROP TRIGGER needs the table name; SQLite's does not take one.
        rawSql(*store_, GetParam() ? std::string("DROP TRIGGER fail_write ON ") + table : "DROP TRIGGER fail_write");
        EXPECT_EQ(store_->day(kPlant, kDay), record({{1, 1}}));
        EXPECT_EQ(summary(*store_), std::vector<std::string>{"1 -999 1 MAYER DW"});
        // The failed attempts used no sequence number: the head still stands at 1.
        EXPECT_EQ(store_->chainHead(kPlant)->seq, 1);
    }
    // The next save gets seq 2 and the chain still checks, so the failures left no gap.
    save({{1, 4}});
    EXPECT_EQ(checkChain(*store_, kPlant).fault, "");
    EXPECT_EQ(store_->chainHead(kPlant)->seq, 2);
}

// Rows changed, removed or cut off behind the store's back: the check names
// the first row that does not match.
TEST_P(StoreHistory, TheCheckNamesTheFirstRowThatDoesNotMatch) {
    save({{1, 1}, {2, 2}});
    // The anchor is the head after the first save, which is the hash of row 2.
    const std::string anchor = store_->chainHead(kPlant)->hash;
    save({{1, 3}, {2, 4}});
    const ChainCheck sound = checkChain(*store_, kPlant, anchor);
    EXPECT_EQ(sound.fault, "");
    ASSERT_TRUE(sound.anchorRow);
    EXPECT_EQ(sound.anchorRow->seq, 2);
    // An unknown hash gives no anchorRow.
    EXPECT_FALSE(checkChain(*store_, kPlant, std::string(64, 'a')).anchorRow);

    // With firstBad of 0, no particular row is expected and only the fault text is checked.
    struct Case {
        const char* sql;
        std::int64_t firstBad;  // 0: no row, the end of the chain
        const char* text;
    };
    // Deleting row 2 makes row 3 the first bad row, because its prev no longer matches. Deleting
    // the last row, row 4, leaves every remaining row consistent, and only the head shows that
    // rows are missing.
    const Case cases[] = {
        {"UPDATE history SET new_value = '6' WHERE seq = 3", 3, "Eintrag Nr. 3"},
        {"UPDATE history SET user_name = 'HUBER' WHERE seq = 2", 2, "Eintrag Nr. 2"},
        {"DELETE FROM history WHERE seq = 2", 3, "davor fehlt Nr. 2"},
        {"DELETE FROM history WHERE seq = 4", 0, "Einträge fehlen"},
        {"DELETE FROM history_heads", 0, "Der Kopf der Kette fehlt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // The transaction is never committed, so each edit is rolled back before the next case;
        // the check after the loop confirms the chain is intact again.
        Transaction tx(*store_);  // rolled back after each case
        rawSql(*store_, c.sql);
        const ChainCheck check = checkChain(*store_, kPlant);
        EXPECT_NE(check.fault.find(c.text), std::string::npos) << check.fault;
        if (c.firstBad) {
            ASSERT_TRUE(check.firstBad);
            EXPECT_EQ(check.firstBad->seq, c.firstBad);
        }
    }
    EXPECT_EQ(checkChain(*store_, kPlant).fault, "");
}

// Two writers (as two server processes) append to one plant's chain at once:
// each append waits for the other's transaction, so the chain never forks.
TEST_P(StoreHistory, TwoWritersAtOnceKeepOneChain) {
    // Each writer opens its own store on the same location and writes its own day of the same
    // plant, so only the plant's chain is shared between them.
    const auto writer = [&](int who) {
        const auto s = openStore(where_);
        for (int k = 1; k <= 25; ++k) {
            Transaction tx(*s);
            writeDayRecorded(*s, kPlant, kDay + who, record({{1, k}, {2, who}}), {"W" + std::to_string(who), "", "DW"});
            tx.commit();
        }
    };
    std::thread a(writer, 1), b(writer, 2);
    a.join();
    b.join();
    const ChainCheck c = checkChain(*store_, kPlant);
    EXPECT_EQ(c.fault, "");
    // Each writer records both indexes on its first save and only index 1 on the other 24, so 26
    // rows each and 52 in all. A head seq equal to the row count means no number was skipped or
    // used twice.
    EXPECT_EQ(c.rows, 2 * (25 + 1));  // 25 values of index 1, and index 2 once
    EXPECT_EQ(c.head.seq, c.rows);
}

// A store of the version before the history gets it on open; its days stay,
// and the first change of one records the stored value as the old one.
TEST_P(StoreHistory, AVersionOneStoreIsUpgradedOnOpen) {
    testing::TempDir dir;
    StoreLocation old{dir.path(), GetParam() ? testing::createTestDatabase() : std::string()};
    {
        std::unique_ptr<Store> v1;
        // The store is built directly, with no migrations run for it, so that the old state can be
        // set up by hand.
        if (GetParam())
            v1 = std::make_unique<PostgresStore>(old.database);
        else
            v1 = std::make_unique<SqliteStore>(old.dir, true);
        v1->runMigration(v1->migrations()[0]);
        // Only the first migration has run, so putDay stores a day with no history at all.
        v1->putDay(kPlant, kDay, record({{1, 8}}));
        v1->putMeta("schema", "1");
    }
    {
        // Opening the store at schema 1 must upgrade it to kSchemaVersion.
        const auto s = openStore(old);
        EXPECT_EQ(schemaVersion(*s), kSchemaVersion);
        Transaction tx(*s);
        writeDayRecorded(*s, kPlant, kDay, record({{1, 9}}), {"MAYER", "", "DW"});
        tx.commit();
        // The old value 8 comes from the stored day, which had no history row of its own.
        EXPECT_EQ(summary(*s), std::vector<std::string>{"1 8 9 MAYER DW"});
    }
    if (GetParam()) testing::dropTestDatabase(old.database);
}

// A store of version 3 (history in a table beside its key index) keeps its
// rows, its cut point and its head across the upgrade, and goes on appending.
TEST_P(StoreHistory, AVersionThreeStoreKeepsItsChainOnUpgrade) {
    testing::TempDir dir;
    StoreLocation old{dir.path(), GetParam() ? testing::createTestDatabase() : std::string()};
    ChainHead before;
    {
        std::unique_ptr<Store> v3;
        if (GetParam())
            v3 = std::make_unique<PostgresStore>(old.database);
        else
            v3 = std::make_unique<SqliteStore>(old.dir, true);
        // Runs migrations 0 to 2 by hand, giving the version-three layout.
        for (std::size_t step = 0; step < 3; ++step) v3->runMigration(v3->migrations()[step]);
        v3->putMeta("schema", "3");
        // The three saves give rows 1 (-999 to 1), 2 (1 to 2) and 3 (2 to 3).
        for (double v : {1.0, 2.0, 3.0}) {
            Transaction tx(*v3);
            writeDayRecorded(*v3, kPlant, kDay, record({{1, v}}), {"MAYER", "", "DW"});
            tx.commit();
        }
        // A cut before row 2, as `verlauf kuerzen` leaves it.
        Transaction tx(*v3);
        // Locks the plant's chain within the transaction; the row-1 hash taken next becomes the
        // base that row 2's prev is checked against.
        ChainHead head = v3->lockChain(kPlant);
        const std::string firstHash = v3->history(kPlant, kDay, kDay).front().hash;
        // Removing the rows before seq 2 removes exactly row 1.
        ASSERT_EQ(v3->removeHistoryBefore(kPlant, 2), 1);
        head.baseSeq = 1;
        head.baseHash = firstHash;
        v3->putChainHead(kPlant, head);
        tx.commit();
        before = head;
    }
    const auto s = openStore(old);
    EXPECT_EQ(schemaVersion(*s), kSchemaVersion);
    const auto head = s->chainHead(kPlant);
    ASSERT_TRUE(head);
    // All four head fields must survive the upgrade unchanged.
    EXPECT_EQ(std::tie(head->seq, head->hash, head->baseSeq, head->baseHash),
              std::tie(before.seq, before.hash, before.baseSeq, before.baseHash));
    {
        Transaction tx(*s);
        writeDayRecorded(*s, kPlant, kDay, record({{1, 4}}), {"HUBER", "", "DW"});
        tx.commit();
    }
    // Row 1 is gone with the cut, so only rows 2 and 3 remain, followed by the new row.
    EXPECT_EQ(summary(*s), (std::vector<std::string>{"1 1 2 MAYER DW", "1 2 3 MAYER DW", "1 3 4 HUBER DW"}));
    const ChainCheck c = checkChain(*s, kPlant);
    EXPECT_EQ(c.fault, "");
    // The check counts only the three rows after the cut.
    EXPECT_EQ(c.rows, 3);
    if (GetParam()) testing::dropTestDatabase(old.database);
}

// The hash is the one an auditor computes from the text the header documents
// (here: printf '1\t2026-12-14\t0\t-999\t999999\tsperren\t\t2026-12-14T14:25:50Z\tsperren\t<64 zeros>\n' | sha256sum).
TEST(HistoryChain, RowHashIsTheDocumentedCanonicalText) {
    HistoryRow r;
    r.seq = 1;
    r.day = static_cast<std::int64_t>(encodeDate(2026, 12, 14));
    r.index = 0;
    r.oldValue = "-999";
    r.newValue = "999999";
    r.user = "sperren";
    // Seconds since the Unix epoch.
    r.time = 1797258350;  // 2026-12-14T14:25:50Z
    r.request = "sperren";
    r.prev = kNoHash;
    EXPECT_EQ(isoTime(r.time), "2026-12-14T14:25:50Z");
    EXPECT_EQ(rowHash(r), "7ec9cbad3fb8d8b94b696c0593d398da973dfa15396d7f7ca4bee6d80620666b");
    // The value texts that go into the hashed line.
    EXPECT_EQ(historyValue(-999), "-999");
    EXPECT_EQ(historyValue(0.1), "0.1");
    EXPECT_EQ(historyValue(1e-5), "1e-05");
}

// Turns the bool parameter into a readable test name suffix.
std::string storeName(const ::testing::TestParamInfo<bool>& p) { return p.param ? "PostgreSQL" : "SQLite"; }
// Each StoreHistory test runs once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(BothStores, StoreHistory, ::testing::Values(false, true), storeName);

}  // namespace
}  // namespace orv::server

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPlant = "@_ANL1";

std::string readText(const fs::path& p) { return readWholeFile(p.string()).bytes; }
void writeText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Builds the day.month.year form without leading zeros, so 5 March 2024 becomes "5.3.2024";
// formatDate, by contrast, gives "05.03.2024".
std::string dayArg(double date) {
    const CivilDate d = decodeDate(date);
    return std::to_string(d.day) + "." + std::to_string(d.month) + "." + std::to_string(d.year);
}

// Every row "VH" gives for the day, all pages, with the time checked and left out.
std::vector<std::string> historyRows(WireClient& c, const std::string& plant, const std::string& date,
                                     const std::string& index = {}) {
    // name starts as the index filter; an empty filter asks for every index.
    std::vector<std::string> rows;
    std::string name = index;
    while (true) {
        const Frame f = c.request("VH", plant, date, name);
        EXPECT_EQ(f.header.status, "OK") << f.header.name;
        if (f.header.status != "OK") break;
        // Each page must stay under 160000 bytes and end at a whole row.
        EXPECT_LT(f.payload.size(), 160000u);
        const std::string text(f.payload.begin(), f.payload.end());
        EXPECT_TRUE(text.empty() || text.back() == '\n');
        for (std::size_t from = 0, nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1) {
            const std::string line = text.substr(from, nl - from);
            const auto tab = line.find('\t');
            // 2026-03-14T09:12:03Z
            EXPECT_EQ(tab, 20u) << line;
            EXPECT_EQ(line[tab - 1], 'Z') << line;
            rows.push_back(line.substr(tab + 1));
        }
        // An empty header name means no more pages. Otherwise, the next request's name is the
        // index followed by the server's continuation text.
        if (f.header.name.empty()) break;
        name = index + f.header.name;
    }
    return rows;
}

// Sends the record under the given command (DW or DZ) for the date; indexes that are not given
// stay missing.
Frame saveDay(WireClient& c, const char* command, double date, std::map<int, double> values) {
    DayRecord r;
    r.setDate(decodeDate(date));
    for (const auto& [i, v] : values) r[i] = v;
    return c.request(command, kPlant, formatDate(date), {}, r.encode());
}

// Each source of a change leaves exactly its rows: user, index, old, new,
// request, address.
TEST(ServerHistory, EverySourceLeavesExactlyItsRows) {
    TestServer server;
    WireClient c(server.host(), server.port());
    ASSERT_EQ(c.login("ADMIN", "GEHEIM12").header.status, "OK");
    const double today = todayDate();
    const fs::path work = fs::path(server.dataDir()).parent_path();
    std::string out;
    const auto admin = [&](const std::string& command, std::vector<std::string> args) {
        // A fatal assertion inside the lambda leaves only the lambda, so the case goes on to
        // compare its rows.
        ASSERT_EQ(server.admin(command, args, &out), 0) << out;
    };
    struct Case {
        const char* source;
        std::function<void()> change;
        std::vector<std::string> rows;
    };
    // Each case lists the tab-separated user, index, old, new, request and address of exactly the
    // rows it adds. The import changes only index 2, because 61 is already 1000. Index 62 gets
    // 1000 + 9 = 1009.
    const std::vector<Case> cases = {
        {"DW", [&] { ASSERT_EQ(saveDay(c, "DW", today, {{2, 7}, {61, 1000}}).header.status, "OK"); },
         {"ADMIN\t2\t-999\t7\tDW\t127.0.0.1", "ADMIN\t61\t-999\t1000\tDW\t127.0.0.1"}},
        {"DW unverändert", [&] { ASSERT_EQ(saveDay(c, "DW", today, {{2, 7}, {61, 1000}}).header.status, "OK"); }, {}},
        {"DZ", [&] { ASSERT_EQ(saveDay(c, "DZ", today, {{2, 7.5}, {61, 1000}}).header.status, "OK"); },
         {"ADMIN\t2\t7\t7.5\tDZ\t127.0.0.1"}},
        {"import",
         [&] {
             writeText(work / "werte.csv", "Datum;2;61\r\n" + dayArg(today) + ";9;1000\r\n");
             admin("import", {"1", (work / "werte.csv").string()});
         },
         {"IMPORT\t2\t7.5\t9\timport werte.csv\t"}},
        {"katalog import --neu-berechnen",
         [&] {
             admin("katalog", {"1", "export", (work / "katalog").string()});
             std::string params = cp1252ToUtf8(readText(work / "katalog" / "parameter.csv"));
             params += "62;2;Zulauf bereinigt;m³/d;Zulauf;ber.;;0;100000;0;100000;1;6;1;0;W61+W2\r\n";
             writeText(work / "katalog" / "parameter.csv", utf8ToCp1252(params));
             admin("katalog", {"1", "import", (work / "katalog").string(), "--neu-berechnen", dayArg(today), dayArg(today)});
         },
         {"katalog\t62\t-999\t1009\tkatalog import\t"}},
        {"sperren", [&] { admin("sperren", {"1", dayArg(today), dayArg(today)}); },
         {"sperren\t0\t-999\t999999\tsperren\t"}},
        {"DW auf gesperrtem Tag", [&] { EXPECT_EQ(saveDay(c, "DW", today, {{2, 1}}).header.status, "FE"); }, {}},
        {"entsperren", [&] { admin("entsperren", {"1", dayArg(today), dayArg(today)}); },
         {"entsperren\t0\t999999\t-999\tentsperren\t"}},
    };
    // seen counts the rows found so far; each case compares only the rows past that point.
    std::size_t seen = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.source);
        k.change();
        const auto rows = historyRows(c, kPlant, todayText());
        ASSERT_GE(rows.size(), seen);
        EXPECT_EQ(std::vector<std::string>(rows.begin() + static_cast<std::ptrdiff_t>(seen), rows.end()), k.rows);
        seen = rows.size();
    }
    // Index 2 has exactly three rows: 7 from DW, 7.5 from DZ and 9 from the import.
    EXPECT_EQ(historyRows(c, kPlant, todayText(), "2").size(), 3u);
    ASSERT_EQ(server.admin("verlauf", {"pruefen"}, &out), 0) << out;
    // seen now holds 2 + 1 + 1 + 1 + 1 + 1 = 7 rows.
    EXPECT_NE(out.find("@_ANL1: " + std::to_string(seen) + " Einträge geprüft, Kette in Ordnung"), std::string::npos) << out;

    // The administrator's list, for one user, and as CSV.
    ASSERT_EQ(server.admin("verlauf", {"liste", "1", "--von", dayArg(today), "--bis", dayArg(today), "--benutzer", "admin"}, &out), 0)
        << out;
    // The list prints the decimal comma, and the user filter "admin" matches ADMIN's rows.
    EXPECT_NE(out.find("Index 2  7 -> 7,5  ADMIN  DZ  127.0.0.1"), std::string::npos) << out;
    // ADMIN made 3 changes: two with DW and one with DZ.
    EXPECT_NE(out.find("3 Änderungen."), std::string::npos) << out;
    ASSERT_EQ(server.admin("verlauf", {"liste", "1", "--von", dayArg(today), "--bis", dayArg(today), "--csv",
                                       (work / "verlauf.csv").string()},
                           &out),
              0)
        << out;
    const std::string csv = readText(work / "verlauf.csv");
    EXPECT_TRUE(csv.starts_with("Zeit;Tag;Index;Alt;Neu;Benutzer;Quelle;Adresse\r\n")) << csv;
    // The katalog row ends with an empty address.
    EXPECT_NE(csv.find(";" + formatDate(today) + ";62;-999;1009;katalog;katalog import;\r\n"), std::string::npos) << csv;
}

// "VH": a login first; its name and date checked; long histories in pages that
// end at whole rows.
TEST(ServerHistory, ReadOnlyLoggedInCheckedAndInPages) {
    TestServer server;
    WireClient c(server.host(), server.port());
    // Without a login, VH is refused and the payload stays empty.
    const Frame anonymous = c.request("VH", kPlant, todayText());
    EXPECT_EQ(anonymous.header.status, "FE");
    EXPECT_EQ(anonymous.header.name, "Bitte zuerst anmelden !");
    EXPECT_TRUE(anonymous.payload.empty());
    ASSERT_EQ(c.login("ADMIN", "GEHEIM12").header.status, "OK");
    server.addUser("LESER", 4, "LESER444");
    const double today = todayDate();
    // 14 saves of all 249 values: 3486 rows, more than one page holds.
    for (int k = 0; k < 14; ++k) {
        std::map<int, double> values;
        for (int i = 1; i <= kMaxJournalIndex; ++i) values[i] = 1000.125 * i + k;
        ASSERT_EQ(saveDay(c, "DW", today, values).header.status, "OK");
    }
    WireClient reader(server.host(), server.port());
    ASSERT_EQ(reader.login("LESER", "LESER444").header.status, "OK");
    // A non-empty name on the first reply shows that the rows span more than one page.
    EXPECT_NE(reader.request("VH", kPlant, todayText()).header.name, "");
    const auto rows = historyRows(reader, kPlant, todayText());
    ASSERT_EQ(rows.size(), 14u * 249u);
    EXPECT_EQ(rows[0], "ADMIN\t1\t-999\t1000.125\tDW\t127.0.0.1");
    // Index 249 is 1000.125 × 249 = 249031.125, plus k; k = 12 gives the old value 249043.125 and
    // k = 13 the new value 249044.125.
    EXPECT_EQ(rows.back(), "ADMIN\t249\t249043.125\t249044.125\tDW\t127.0.0.1");
    EXPECT_EQ(historyRows(reader, kPlant, todayText(), "17").size(), 14u);
    EXPECT_TRUE(historyRows(reader, kPlant, formatDate(today - 1)).empty());
    // Continuing at a row: the rest from there.
    const Frame tail = reader.request("VH", kPlant, todayText(), "17;13");
    EXPECT_EQ(tail.header.name, "");
    EXPECT_EQ(std::count(tail.payload.begin(), tail.payload.end(), '\n'), 1);

    // Each of these is refused: a non-number, index 0, index 250, an empty row part, a negative
    // row, three parts, and a trailing space.
    for (const char* name : {"x", "0", "250", "17;", ";-1", "1;2;3", "17 "}) {
        SCOPED_TRACE(name);
        const Frame f = reader.request("VH", kPlant, todayText(), name);
        EXPECT_EQ(f.header.status, "FE");
        EXPECT_EQ(f.header.name, "Ungültiger Parameter !");
    }
    EXPECT_EQ(reader.request("VH", kPlant, "31.02.2024").header.name, "Ungültiges Datum 31.02.2024 !");
    // An unknown plant gets the status NO rather than FE.
    EXPECT_EQ(reader.request("VH", "@_ANL9", todayText()).header.status, "NO");
}

// The chain as the administrator proves it: checked, anchored outside, edited
// behind the server's back, and shortened.
TEST(ServerHistory, CheckAnchorAndCutThroughTheAdminCommand) {
    TestServer server;
    WireClient c(server.host(), server.port());
    ASSERT_EQ(c.login("ADMIN", "GEHEIM12").header.status, "OK");
    const double today = todayDate();
    std::string out;
    // Before any change, there is no head to anchor to, and the command exits with 1.
    ASSERT_EQ(server.admin("verlauf", {"anker", "1"}, &out), 1);
    EXPECT_NE(out.find("noch keinen Änderungsverlauf"), std::string::npos) << out;
    ASSERT_EQ(saveDay(c, "DW", today, {{1, 1}, {2, 2}}).header.status, "OK");
    ASSERT_EQ(server.admin("verlauf", {"anker", "1"}, &out), 0) << out;
    EXPECT_NE(out.find("Kopf der Kette Nr. 2 vom "), std::string::npos) << out;
    // The anchor is the first 64 characters of the output's second line.
    const std::string anchor = out.substr(out.find('\n') + 1, 64);
    ASSERT_EQ(anchor.find_first_not_of("0123456789abcdef"), std::string::npos) << out;
    ASSERT_EQ(saveDay(c, "DW", today, {{1, 3}, {2, 4}}).header.status, "OK");
    // Two more rows have been added since, and the anchor is found as row 2.
    ASSERT_EQ(server.admin("verlauf", {"pruefen", "1", "--anker", anchor}, &out), 0) << out;
    EXPECT_NE(out.find("Anker " + anchor + " gefunden: Eintrag Nr. 2 vom"), std::string::npos) << out;
    ASSERT_EQ(server.admin("verlauf", {"pruefen", "1", "--anker", std::string(64, 'b')}, &out), 1) << out;
    EXPECT_NE(out.find("ist nicht in der Kette von @_ANL1 enthalten"), std::string::npos) << out;

    // Shortened before tomorrow: every row goes, the cut is recorded, and what
    // follows still verifies; the old anchor lies before the cut.
    ASSERT_EQ(server.admin("verlauf", {"kuerzen", "1", "--vor", dayArg(today + 1)}, &out), 0) << out;
    EXPECT_NE(out.find("4 Einträge vor dem " + formatDate(today + 1) + " entfernt"), std::string::npos) << out;
    ASSERT_EQ(saveDay(c, "DW", today, {{1, 5}, {2, 4}}).header.status, "OK");
    // Only index 1 changed (3 to 5); index 2 stayed at 4.
    EXPECT_EQ(historyRows(c, kPlant, todayText(), "1"), std::vector<std::string>{"ADMIN\t1\t3\t5\tDW\t127.0.0.1"});
    // The cut itself is recorded as a row on tomorrow's day.
    EXPECT_EQ(historyRows(c, kPlant, formatDate(today + 1)), std::vector<std::string>{"kuerzen\t0\t4\t0\tkuerzen\t"});
    ASSERT_EQ(server.admin("verlauf", {"pruefen", "1"}, &out), 0) << out;
    // The cut row is seq 5 and the new save is seq 6; only these two rows are checked.
    EXPECT_NE(out.find("2 Einträge geprüft, Kette in Ordnung (Kopf Nr. 6"), std::string::npos) << out;
    EXPECT_NE(out.find("gekürzt, geprüft ab Nr. 5"), std::string::npos) << out;
    ASSERT_EQ(server.admin("verlauf", {"pruefen", "1", "--anker", anchor}, &out), 1) << out;
    EXPECT_NE(out.find("vor der Kürzung"), std::string::npos) << out;

    // A value changed in the database: the check names the row and fails.
    {
        // A separate store on the same location, closed at the end of the block, edits row 6
        // behind the server's back.
        const auto store = server::openStore({server.dataDir(), server.database()});
        server::rawSql(*store, "UPDATE history SET old_value = '2' WHERE seq = 6");
    }
    ASSERT_EQ(server.admin("verlauf", {"pruefen"}, &out), 1) << out;
    EXPECT_NE(out.find("@_ANL1: FEHLER nach 2 Einträgen. Eintrag Nr. 6 (Tag "), std::string::npos) << out;
    // A chain that fails its check is not shortened.
    ASSERT_EQ(server.admin("verlauf", {"kuerzen", "1", "--vor", dayArg(today + 2)}, &out), 1) << out;
    EXPECT_NE(out.find("nichts gekürzt"), std::string::npos) << out;
}

// export writes the history beside the journal CSV; an import brings it into
// another plant's chain, re-anchored by a recorded row; an altered file is
// refused whole; removing a plant keeps its history beside its journal.
TEST(ServerHistory, ExportImportAndRemovalCarryTheHistory) {
    TestServer server;
    WireClient c(server.host(), server.port());
    ASSERT_EQ(c.login("ADMIN", "GEHEIM12").header.status, "OK");
    const double today = todayDate();
    ASSERT_EQ(saveDay(c, "DW", today, {{1, 1.5}}).header.status, "OK");
    ASSERT_EQ(saveDay(c, "DW", today, {{1, 2.5}}).header.status, "OK");
    const fs::path work = fs::path(server.dataDir()).parent_path();
    std::string out;
    ASSERT_EQ(server.admin("export", {"1", (work / "eins.csv").string()}, &out), 0) << out;
    const std::string history = readText(work / "eins_verlauf.txt");
    EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 3) << history;
    ASSERT_EQ(server.admin("anlage", {"anlegen", "Zwei", "--ausbaugroesse", "100"}, &out), 0) << out;

    std::string altered = history;
    // Changes row 1's new value, so that row's hash no longer matches.
    altered.replace(altered.find("\t1.5\t"), 5, "\t1.6\t");
    writeText(work / "eins_verlauf.txt", altered);
    ASSERT_EQ(server.admin("import", {"2", (work / "eins.csv").string()}, &out), 1) << out;
    EXPECT_NE(out.find("Import abgebrochen, nichts gespeichert. " + (work / "eins_verlauf.txt").string() +
                       ", Zeile 2: Eintrag Nr. 1 passt nicht zu seinem Hash"),
              std::string::npos)
        << out;

    writeText(work / "eins_verlauf.txt", history);
    ASSERT_EQ(server.admin("import", {"2", (work / "eins.csv").string()}, &out), 0) << out;
    EXPECT_NE(out.find("2 Einträge des Änderungsverlaufs"), std::string::npos) << out;
    ASSERT_TRUE(waitForPlant(c, "@_ANL2", "OK"));
    // The two imported rows keep their recorded users and addresses; the import's own rows follow.
    EXPECT_EQ(historyRows(c, "@_ANL2", todayText()), (std::vector<std::string>{
                                                         "ADMIN\t1\t-999\t1.5\tDW\t127.0.0.1",
                                                         "ADMIN\t1\t1.5\t2.5\tDW\t127.0.0.1",
                                                         "IMPORT\t0\t-999\t2\timport eins.csv\t",
                                                         "IMPORT\t1\t-999\t2.5\timport eins.csv\t",
                                                     }));
    ASSERT_EQ(server.admin("verlauf", {"pruefen", "2"}, &out), 0) << out;

    ASSERT_EQ(server.admin("anlage", {"entfernen", "2", "--ja"}, &out), 0) << out;
    const std::string lead = "ihr Änderungsverlauf in ";
    const auto at = out.find(lead);
    ASSERT_NE(at, std::string::npos) << out;
    const auto from = at + lead.size();
    // Cuts the path out of the output, from after the lead text up to and including ".txt".
    const std::string kept = out.substr(from, out.find(".txt", from) + 4 - from);
    const std::string keptText = readText(kept);
    // The header plus the plant's four rows.
    EXPECT_EQ(std::count(keptText.begin(), keptText.end(), '\n'), 5) << kept;
    EXPECT_NE(keptText.find("import eins.csv"), std::string::npos) << keptText;
}

}  // namespace
}  // namespace orv::testing
