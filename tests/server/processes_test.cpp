// Two serve processes on one PostgreSQL database, as behind a balancer: what
// one process stores or an admin command announces reaches the other's clients.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orv::testing
