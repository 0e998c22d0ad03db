// The Store contract, one table of cases run against both stores: the
// directory's SQLite and a fresh PostgreSQL database of the test cluster.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "server/store.h"
#include "support/temp_dir.h"
#include "support/test_database.h"
#include "support/test_server.h"

namespace orv::server {
namespace {

using testing::createTestDatabase;
using testing::dropTestDatabase;

// The bool parameter picks the store: true fills where_.database with a newly created test
// database, false leaves it empty so the store works on the temporary directory given by
// where_.dir.
class StoreContract : public ::testing::TestWithParam<bool> {
protected:
    // The schema entry is written at once so that every case starts from a store at
    // kSchemaVersion, which the upgrade case below relies on.
    void SetUp() override {
        if (GetParam()) where_.database = createTestDatabase();
        where_.dir = temp_.path();
        store_ = createStore(where_);
        store_->putMeta("schema", std::to_string(kSchemaVersion));
    }
    // The store is closed before the database is dropped, since PostgreSQL refuses to drop a
    // database that still has an open connection.
    void TearDown() override {
        store_.reset();
        if (!where_.database.empty()) dropTestDatabase(where_.database);
    }
    // A second connection, as another process would have.
    std::unique_ptr<Store> other() { return openStore(where_); }
    // Builds a Bytes from a brace list so expected values can be written inline.
    static Bytes bytes(std::initializer_list<std::uint8_t> b) { return Bytes(b); }

    // Members are destroyed in reverse order, so store_ goes first and the temporary directory it
    // uses is removed last.
    testing::TempDir temp_;
    StoreLocation where_;
    std::unique_ptr<Store> store_;
};

TEST_P(StoreContract, DaysAreStoredWholeAndReadInOrder) {
    // 2024 bytes holding i * 7 wrapped to 8 bits, so a value spanning many distinct bytes must
    // come back unchanged.
    Bytes big(2024);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
    store_->putDay("@_ANL1", 40001, big);
    store_->putDay("@_ANL1", 40003, bytes({3}));
    store_->putDay("@_ANL1", 40002, bytes({2}));
    store_->putDay("@_ANL2", 40002, bytes({22}));
    store_->putDay("@_ANL1", 40003, bytes({33}));  // replaces
    EXPECT_EQ(store_->day("@_ANL1", 40001), big);
    // Day 40000 was never written, so no value is returned.
    EXPECT_FALSE(store_->day("@_ANL1", 40000));
    // The range includes both ends: it yields 40001, 40002 and 40003 sorted by day, although they
    // were written as 40001, 40003, 40002.
    const auto range = store_->days("@_ANL1", 40000, 40003);
    ASSERT_EQ(range.size(), 3u);
    EXPECT_EQ(range[0].first, 40001);
    EXPECT_EQ(range[1].second, bytes({2}));
    EXPECT_EQ(range[2].second, bytes({33}));
    EXPECT_TRUE(store_->days("@_ANL1", 40004, 50000).empty());
    std::vector<std::pair<std::string, std::int64_t>> seen;
    store_->forEachDay([&](std::string_view plant, std::int64_t day, std::span<const std::uint8_t>) {
        seen.emplace_back(plant, day);
    });
    // Three days of @_ANL1 plus one of @_ANL2; the replacement of day 40003 did not add a row.
    EXPECT_EQ(seen.size(), 4u);
    // Another connection reads the latest write at once.
    EXPECT_EQ(other()->day("@_ANL1", 40003), bytes({33}));
}

TEST_P(StoreContract, FileNamesAreComparedWithoutCaseAndCounted) {
    store_->putFile("@_ANL1", "limits.ini", bytes({1, 2, 3}));
    // Same name in another case: this replaces the first file rather than adding one.
    store_->putFile("@_ANL1", "LIMITS.INI", bytes({4, 5}));
    store_->putFile("@_ANL1", "Leer.txt", {});
    store_->putFile("@_ANL2", "limits.ini", bytes({9}));
    EXPECT_EQ(store_->file("@_ANL1", "Limits.Ini"), bytes({4, 5}));
    ASSERT_TRUE(store_->file("@_ANL1", "LEER.TXT"));  // empty is not absent
    EXPECT_TRUE(store_->file("@_ANL1", "leer.txt")->empty());
    EXPECT_FALSE(store_->file("@_ANL3", "limits.ini"));
    // Only @_ANL1 is counted: LIMITS.INI with 2 bytes and the empty Leer.txt give count 2 and
    // bytes 2; the replaced 3 bytes and @_ANL2's file do not count.
    const auto use = store_->fileUsage("@_ANL1");
    EXPECT_EQ(use.count, 2);
    EXPECT_EQ(use.bytes, 2);
}

TEST_P(StoreContract, PlantsResultsAndUsers) {
    store_->putPlant({"@_ANL10", "Zehn", 1, 2});
    store_->putPlant({"@_ANL2", "Zwei", 1, 2});
    store_->putPlant({"@_ANL1", "Kläranlage Ost", 10, 20});
    std::vector<std::string> ids;
    for (const auto& p : store_->plants()) ids.push_back(p.id);
    // Inserted as 10, 2, 1 but listed 1, 2, 10, which is not plain string order, where "@_ANL10"
    // sorts before "@_ANL2".
    EXPECT_EQ(ids, (std::vector<std::string>{"@_ANL1", "@_ANL2", "@_ANL10"}));
    EXPECT_EQ(store_->plant("@_ANL1")->name, "Kläranlage Ost");

    // Month and Year results with the same key 202403 are kept apart.
    store_->putResult("@_ANL2", ResultKind::Month, 202403, bytes({1}));
    store_->putResult("@_ANL2", ResultKind::Year, 202403, bytes({2}));
    EXPECT_EQ(store_->result("@_ANL2", ResultKind::Month, 202403), bytes({1}));
    EXPECT_EQ(store_->result("@_ANL2", ResultKind::Year, 202403), bytes({2}));
    store_->putDay("@_ANL2", 5, bytes({5}));
    store_->putFile("@_ANL2", "X.BDV", bytes({5}));
    // Removing a plant also removes its results, days and files, as the checks below show.
    store_->removePlant("@_ANL2");
    EXPECT_FALSE(store_->plant("@_ANL2"));
    EXPECT_FALSE(store_->result("@_ANL2", ResultKind::Month, 202403));
    EXPECT_FALSE(store_->day("@_ANL2", 5));
    EXPECT_FALSE(store_->file("@_ANL2", "X.BDV"));

    store_->putUser({"MEIER", 3, "h1"});
    store_->putUser({"ADMIN", 1, "h0"});
    // Writing a user name again replaces its level and hash instead of adding a second user.
    store_->putUser({"MEIER", 2, "h2"});
    EXPECT_EQ(store_->user("MEIER")->level, 2);
    EXPECT_EQ(store_->user("MEIER")->hash, "h2");
    ASSERT_EQ(store_->users().size(), 2u);
    // Users are listed by name, not in the order they were written.
    EXPECT_EQ(store_->users()[0].name, "ADMIN");
    // removeUser reports whether a user was there, so a second removal yields false.
    EXPECT_TRUE(store_->removeUser("MEIER"));
    EXPECT_FALSE(store_->removeUser("MEIER"));
}

// Events of other connections arrive in the order of their ids, the long ones whole.
TEST_P(StoreContract, EventsReachAnotherConnection) {
    // The reader connection is opened before the writes, and its event id and data version serve
    // as the baseline.
    const auto reader = other();
    const std::int64_t start = reader->lastEventId();
    const std::int64_t version = reader->dataVersion();
    const std::string longText(5000, 'x');
    const auto a = store_->addEvent("MELDUNG", "Hallo Kläranlage");
    // An event with empty text is still stored and delivered.
    const auto b = store_->addEvent("USER", "");
    const auto c = store_->addEvent("MELDUNG", longText);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_NE(reader->dataVersion(), version);
    const auto events = reader->eventsAfter(start);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].text, "Hallo Kläranlage");
    EXPECT_EQ(events[1].kind, "USER");
    EXPECT_EQ(events[2].text, longText);
    // eventsAfter excludes the id it is given, so asking after the last id returns nothing.
    EXPECT_TRUE(reader->eventsAfter(c).empty());
    EXPECT_EQ(reader->lastEventId(), c);
}

TEST_P(StoreContract, TransactionsCommitWholeOrNothing) {
    {
        // The transaction leaves scope without commit, which undoes both the day and the event.
        Transaction tx(*store_);
        store_->putDay("@_ANL1", 1, bytes({1}));
        store_->addEvent("DATE", "");
    }  // rolled back
    EXPECT_FALSE(other()->day("@_ANL1", 1));
    // With the event rolled back, the fresh store reports 0 as its last event id.
    EXPECT_EQ(other()->lastEventId(), 0);
    Transaction tx(*store_);
    store_->putDay("@_ANL1", 1, bytes({1}));
    store_->putFile("@_ANL1", "A", bytes({1}));
    tx.commit();
    EXPECT_EQ(other()->day("@_ANL1", 1), bytes({1}));
    // The file written as "A" is found as "a", since names compare without case.
    EXPECT_TRUE(other()->file("@_ANL1", "a"));
}

// Two writers extend one journal at once: it only grows, ends at the latest
// day, and every growth is reported to exactly one of them.
TEST_P(StoreContract, RangeGrowsAtomicallyUnderTwoWriters) {
    // The journal starts with first and last day both at 100.
    store_->putPlant({"@_ANL1", "Eins", 100, 100});
    std::atomic<int> grew{0};
    const auto writer = [&] {
        // Each writer uses its own connection; both ask for every day from 101 to 160, 120 calls
        // in all.
        const auto s = other();
        for (std::int64_t day = 101; day <= 160; ++day)
            if (s->extendRangeTo("@_ANL1", day)) ++grew;
    };
    std::thread a(writer), b(writer);
    a.join();
    b.join();
    EXPECT_EQ(store_->plant("@_ANL1")->lastDay, 160);
    EXPECT_EQ(store_->plant("@_ANL1")->firstDay, 100);
    // Each of the 60 days grew the range exactly once, so exactly half of the 120 calls report
    // growth.
    EXPECT_EQ(grew.load(), 60);
    // A day inside the range does not shrink it and reports no growth.
    EXPECT_FALSE(store_->extendRangeTo("@_ANL1", 150));
    EXPECT_EQ(store_->plant("@_ANL1")->lastDay, 160);
}

TEST_P(StoreContract, OlderSchemaIsUpgradedInOneTransaction) {
    std::vector<std::string_view> steps(store_->migrations().begin(), store_->migrations().end());
    // The probe step adds a table and a row; the next step fails on purpose at its second
    // statement.
    steps.push_back("CREATE TABLE probe(x INTEGER); INSERT INTO probe VALUES(7)");
    steps.push_back("CREATE TABLE probe2(x INTEGER); THIS IS NO STATEMENT");
    // A step that fails leaves the version and every earlier step of the run undone.
    EXPECT_THROW(upgradeSchema(*store_, steps), DbError);
    // After the failed run the version is still the one SetUp wrote.
    EXPECT_EQ(schemaVersion(*store_), kSchemaVersion);
    steps.pop_back();
    // The return value is the version found before the run: kSchemaVersion here, after which the
    // store is at kSchemaVersion + 1.
    EXPECT_EQ(upgradeSchema(*store_, steps), kSchemaVersion);
    EXPECT_EQ(schemaVersion(*store_), kSchemaVersion + 1);
    EXPECT_THROW(store_->runMigration("CREATE TABLE probe(x INTEGER)"), DbError);  // it is there
    EXPECT_NO_THROW(store_->runMigration("CREATE TABLE probe2(x INTEGER)"));      // it was undone
    // A second run finds the store already at kSchemaVersion + 1 and returns that.
    EXPECT_EQ(upgradeSchema(*store_, steps), kSchemaVersion + 1);                 // nothing to do
}

// Gives the two instances readable names in test output.
std::string storeName(const ::testing::TestParamInfo<bool>& p) { return p.param ? "PostgreSQL" : "SQLite"; }

INSTANTIATE_TEST_SUITE_P(BothStores, StoreContract, ::testing::Values(false, true), storeName);

// A store written by a newer program: serve and the admin commands refuse it
// with a message and change nothing.
class NewerSchema : public ::testing::TestWithParam<bool> {};

TEST_P(NewerSchema, ServeAndAdminCommandsRefuseIt) {
    // The server is created without starting so the store can be marked newer before serve runs.
    testing::TestServer server({.start = false, .postgres = GetParam()});
    openStore({server.dataDir(), server.database()})->putMeta("schema", std::to_string(kSchemaVersion + 1));
    std::string out;
    for (const char* command : {"benutzer", "anlage"}) {
        SCOPED_TRACE(command);
        // Each admin command must exit with status 1 and name the found schema version in its
        // output.
        EXPECT_EQ(server.admin(command, {"liste"}, &out), 1);
        EXPECT_NE(out.find("Schemaversion " + std::to_string(kSchemaVersion + 1)), std::string::npos) << out;
        // No user list is printed, so nothing was read from the refused store.
        EXPECT_EQ(out.find("ADMIN"), std::string::npos) << out;
    }
    try {
        // Starting must throw; reaching the next line means serve accepted the newer schema.
        server.start();
        ADD_FAILURE() << "serve started on a newer schema";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Bitte eine neuere Version"), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(BothStores, NewerSchema, ::testing::Values(false, true), storeName);

}  // namespace
}  // namespace orv::server
