// Two serve processes on one PostgreSQL database, as behind a balancer: what
// one process stores or an admin command announces reaches the other's clients.
// And the database itself going away under a running server.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/text.h"
#include "server/server_fixture.h"
#include "support/test_server.h"
#include "support/wire_client.h"

namespace orv::testing {
namespace {

constexpr const char* kPlant = "@_ANL1";

struct TwoProcesses : ::testing::Test {
    TestServer a{{.postgres = true}};
    TestServer b{{.postgres = true, .sameStoreAs = &a}};
};

TEST_F(TwoProcesses, ADayWrittenThroughOneIsReadThroughTheOther) {
    ASSERT_EQ(a.database(), b.database());
    WireClient writer(a.host(), a.port()), reader(b.host(), b.port());
    ASSERT_EQ(writer.login("ADMIN", "GEHEIM12").header.status, "OK");
    const auto date = decodeDate(todayDate());
    // Read through B first, so that any cache of B would hold the old day.
    const Frame before = reader.request("DR", kPlant, todayText());
    for (double value : {4.25, 7.5}) {
        SCOPED_TRACE(value);
        const auto day = dayBytes(date.year, date.month, date.day, {value});
        ASSERT_NE(before.payload, day);
        ASSERT_EQ(writer.request("DW", kPlant, todayText(), {}, day).header.status, "OK");
        EXPECT_EQ(reader.request("DR", kPlant, todayText()).payload, day);
    }
}

TEST_F(TwoProcesses, AdminChangesReachTheClientsOfEveryProcess) {
    a.addUser("MEIER", 3, "MEIER333");
    WireClient onA(a.host(), a.port()), onB(b.host(), b.port());
    ASSERT_EQ(onB.login("MEIER", "MEIER333").header.status, "OK");

    // The longest message, more bytes than a notification may carry: the text
    // comes from the table.
    std::string text = "Wartung läuft ";
    for (int i = 0; i < 3986; ++i) text += "€";  // 4000 characters in all
    ASSERT_GT(text.size(), 8000u);
    std::string out;
    ASSERT_EQ(b.admin("nachricht", {text}, &out), 0) << out;
    for (WireClient* c : {&onB, &onA}) {
        const Frame msg = nextPush(*c, "MELDUNG");
        EXPECT_EQ(cp1252ToUtf8(std::string(msg.payload.begin(), msg.payload.end())), text);
    }

    ASSERT_EQ(a.admin("benutzer", {"stufe", "MEIER", "2"}, &out), 0) << out;
    EXPECT_EQ(nextPush(onB, "USER").header.command, "XX");
    EXPECT_EQ(nextPush(onA, "USER").header.command, "XX");
}

// An event added while a process was away from the database is caught up
// from the table once it is back: only the listening connection cut, or every
// connection of the processes (as in a database restart, where the store's own
// connection fails its first call after the reconnect).
TEST_F(TwoProcesses, EventsMissedWhileDisconnectedArriveAfterTheReconnect) {
    WireClient onB(b.host(), b.port());
    const std::string others = "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                               "WHERE datname = current_database() AND pid <> pg_backend_pid()";
    for (const std::string& cut : {others + " AND query LIKE 'LISTEN%'", others}) {
        SCOPED_TRACE(cut);
        execOnDatabase(a.database(), cut);
        std::string out;
        ASSERT_EQ(a.admin("nachricht", {"Nach der Unterbrechung"}, &out), 0) << out;
        const Frame msg = nextPush(onB, "MELDUNG");
        EXPECT_EQ(cp1252ToUtf8(std::string(msg.payload.begin(), msg.payload.end())), "Nach der Unterbrechung");
    }
}

// "OK" means stored: a process killed the moment it answered has lost none
// of the days it acknowledged, as the other process reads them.
TEST_F(TwoProcesses, AProcessKilledRightAfterOkHasLostNothing) {
    WireClient writer(a.host(), a.port());
    ASSERT_EQ(writer.login("ADMIN", "GEHEIM12").header.status, "OK");
    const double today = todayDate();
    std::vector<std::vector<std::uint8_t>> written;
    for (int i = 0; i < 20; ++i) {
        const auto d = decodeDate(today);
        written.push_back(dayBytes(d.year, d.month, d.day, {1.0 + i, 0.25 * i}));
        ASSERT_EQ(writer.request("DW", kPlant, todayText(), {}, written.back()).header.status, "OK");
    }
    a.kill();
    WireClient reader(b.host(), b.port());
    EXPECT_EQ(reader.request("DR", kPlant, todayText()).payload, written.back());
}

// A restart of PostgreSQL under a connected client (a cluster of this test's
// own): while it is down every request is refused at once with the reason,
// afterwards the same connection is served and pushes arrive again.
TEST(DatabaseRestart, RefusedWhileDownServedAfterPushesResume) {
    OwnPostgres pg;
    TestServer server({.postgres = true, .database = pg.createDatabase()});
    WireClient c(server.host(), server.port());
    ASSERT_EQ(c.login("ADMIN", "GEHEIM12").header.status, "OK");
    const auto d = decodeDate(todayDate());
    const auto day = dayBytes(d.year, d.month, d.day, {3.5});
    ASSERT_EQ(c.request("DW", kPlant, todayText(), {}, day).header.status, "OK");

    pg.halt();
    for (const char* command : {"DR", "DW", "RX"}) {
        SCOPED_TRACE(command);
        const Frame refused = std::string(command) == "DW" ? c.request(command, kPlant, todayText(), {}, day)
                                                           : c.request(command, kPlant, todayText());
        EXPECT_EQ(refused.header.status, "FE");
        EXPECT_EQ(refused.header.name, "Datenbank nicht erreichbar !");
    }
    EXPECT_EQ(c.login("ADMIN", "GEHEIM12").header.name, "Datenbank nicht erreichbar !");

    pg.resume();
    // The operator asks again until the server has its connection back.
    Frame served;
    for (int i = 0; i < 200; ++i) {
        served = c.request("DR", kPlant, todayText());
        if (served.header.status == "OK") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(served.header.status, "OK") << served.header.name;
    EXPECT_EQ(served.payload, day);
    ASSERT_EQ(c.login("ADMIN", "GEHEIM12").header.status, "OK");

    std::string out;
    ASSERT_EQ(server.admin("nachricht", {"Nach dem Neustart"}, &out), 0) << out;
    const Frame msg = nextPush(c, "MELDUNG");
    EXPECT_EQ(cp1252ToUtf8(std::string(msg.payload.begin(), msg.payload.end())), "Nach dem Neustart");
}

}  // namespace
}  // namespace orv::testing
