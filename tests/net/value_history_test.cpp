// The change history of a day: the rows of a "VH" reply, and reading all pages
// of a day through the real link from a scripted server.
#include "net/value_history.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>

#include "link_fixture.h"

namespace orv::testing {
namespace {

// Seconds for a UTC date and time: the encodeDate day number is shifted by 25569 days and scaled
// to seconds. llround makes a floating-point day number land on a whole second; the time of day is
// then added.
std::int64_t utc(int y, int mo, int d, int h, int mi, int s) {
    return static_cast<std::int64_t>(std::llround((encodeDate(y, mo, d) - 25569) * 86400)) + h * 3600 + mi * 60 + s;
}

// Each line is parsed on its own with a newline appended. A good line must give one row and no
// malformed count, a bad one no row and a count of one. The formatter must give back exactly the
// 20-character timestamp the line started with.
TEST(ValueHistoryCodec, RowsOfAPayload) {
    struct Case {
        const char* name;
        std::string line;
        bool row;
        HistoryRow want;
    };
    // Seven tab-separated fields: time, user, index, old value, new value, source, address. -999
    // in either value column becomes kMissing. The index must lie in 0..249, and values need a
    // decimal point and must be finite and non-empty. The time needs a trailing Z, a real calendar
    // date and an hour below 24. The byte \xfc in a user name comes out as UTF-8 "ü".
    const Case cases[] = {
        {"value changed", "2026-03-14T09:12:03Z\tMAYER\t17\t12.5\t13\tDW\t192.0.2.7", true,
         {utc(2026, 3, 14, 9, 12, 3), "MAYER", 17, 12.5, 13, "DW", "192.0.2.7"}},
        {"new value was missing", "2026-03-14T23:59:59Z\tSCHULZ\t249\t-999\t0.1\tDZ\t::1", true,
         {utc(2026, 3, 14, 23, 59, 59), "SCHULZ", 249, kMissing, 0.1, "DZ", "::1"}},
        {"deleted, exponent", "2024-02-29T00:00:00Z\tONLINE\t5\t1e-05\t-999\tONLINE Q.TXT\t", true,
         {utc(2024, 2, 29, 0, 0, 0), "ONLINE", 5, 1e-05, kMissing, "ONLINE Q.TXT", ""}},
        {"whole day, admin command", "2026-03-14T10:00:00Z\tsperren\t0\t0\t999999\tsperren\t", true,
         {utc(2026, 3, 14, 10, 0, 0), "sperren", 0, 0, 999999, "sperren", ""}},
        {"Windows-1252 user", "2026-03-14T10:00:00Z\tM\xfcller\t1\t1\t2\tDW\t", true,
         {utc(2026, 3, 14, 10, 0, 0), "Müller", 1, 1, 2, "DW", ""}},
        {"six fields", "2026-03-14T09:12:03Z\tMAYER\t17\t12.5\t13\tDW", false, {}},
        {"eight fields", "2026-03-14T09:12:03Z\tMAYER\t17\t12.5\t13\tDW\tx\ty", false, {}},
        {"index 250", "2026-03-14T09:12:03Z\tMAYER\t250\t1\t2\tDW\t", false, {}},
        {"negative index", "2026-03-14T09:12:03Z\tMAYER\t-1\t1\t2\tDW\t", false, {}},
        {"decimal comma", "2026-03-14T09:12:03Z\tMAYER\t17\t12,5\t13\tDW\t", false, {}},
        {"not finite", "2026-03-14T09:12:03Z\tMAYER\t17\tinf\t13\tDW\t", false, {}},
        {"empty value", "2026-03-14T09:12:03Z\tMAYER\t17\t\t13\tDW\t", false, {}},
        {"no Z", "2026-03-14T09:12:03\tMAYER\t17\t1\t13\tDW\t", false, {}},
        {"30 February", "2026-02-30T09:12:03Z\tMAYER\t17\t1\t13\tDW\t", false, {}},
        {"hour 24", "2026-03-14T24:00:00Z\tMAYER\t17\t1\t13\tDW\t", false, {}},
        {"empty line", "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HistoryPage page = parseHistoryPayload(c.line + "\n");
        // ASSERT ends this case before rows[0] is read when the count is wrong.
        ASSERT_EQ(page.rows.size(), c.row ? 1u : 0u);
        EXPECT_EQ(page.malformed, c.row ? 0 : 1);
        if (!c.row) continue;
        const HistoryRow& r = page.rows[0];
        EXPECT_EQ(r.zeitUtc, c.want.zeitUtc);
        EXPECT_EQ(r.benutzer, c.want.benutzer);
        EXPECT_EQ(r.index, c.want.index);
        EXPECT_EQ(r.alt, c.want.alt);
        EXPECT_EQ(r.neu, c.want.neu);
        EXPECT_EQ(r.quelle, c.want.quelle);
        EXPECT_EQ(r.adresse, c.want.adresse);
        // For example, "2026-03-14T09:12:03Z" is 10 date characters, T, 8 time characters and Z,
        // which makes 20.
        EXPECT_EQ(formatHistoryTimeUtc(r.zeitUtc), c.line.substr(0, 20));
    }
}

// The two bad lines in the middle ("Müll" and an empty line) are each counted as malformed, and
// the good rows keep their order around them. An empty payload gives no rows at all.
TEST(ValueHistoryCodec, BadLinesAreSkippedAndCountedAmongGoodOnes) {
    const std::string payload =
        "2026-03-14T09:12:03Z\tA\t1\t1\t2\tDW\t\n"
        "Müll\n"
        "\n"
        "2026-03-14T09:13:03Z\tB\t2\t2\t3\tDW\t\n"
        "2026-03-14T09:14:03Z\tC\t3\t3\t4\tDW\t";  // the last line without its "\n" still counts
    const HistoryPage page = parseHistoryPayload(payload);
    ASSERT_EQ(page.rows.size(), 3u);
    EXPECT_EQ(page.malformed, 2);
    EXPECT_EQ(page.rows[0].benutzer, "A");
    EXPECT_EQ(page.rows[1].benutzer, "B");
    EXPECT_EQ(page.rows[2].benutzer, "C");
    EXPECT_TRUE(parseHistoryPayload("").rows.empty());
}

// TZ is set for the call and then restored, or removed if it was unset, with tzset after each
// change. Berlin is UTC+1 in March, so 09:12 becomes 10:12. It is UTC+2 in July, so 22:30 rolls
// over to 00:30 on the next day.
TEST(ValueHistoryCodec, LocalTimeFollowsTheZoneAndItsSummerTime) {
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    EXPECT_EQ(formatHistoryTimeLocal(utc(2026, 3, 14, 9, 12, 3)), "14.03.2026 10:12:03");
    EXPECT_EQ(formatHistoryTimeLocal(utc(2026, 7, 1, 22, 30, 0)), "02.07.2026 00:30:00");
    if (before)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// Index 0 adds no text of its own; a page number follows a ";", so (0, 250) gives ";250" and (249,
// 3) gives "249;3".
TEST(ValueHistoryCodec, RequestNames) {
    EXPECT_EQ(historyRequestName(0), "");
    EXPECT_EQ(historyRequestName(17), "17");
    EXPECT_EQ(historyRequestName(0, 250), ";250");
    EXPECT_EQ(historyRequestName(249, 3), "249;3");
}

// n becomes the seconds, zero-padded below 10, so it must stay within 0..59. The user is "U<n>",
// the old value n, the new value n+1 and the address 127.0.0.1.
std::string rowLine(int n, int index) {
    return "2026-03-14T09:12:" + std::string(n < 10 ? "0" : "") + std::to_string(n) + "Z\tU" + std::to_string(n) +
           "\t" + std::to_string(index) + "\t" + std::to_string(n) + "\t" + std::to_string(n + 1) + "\tDW\t127.0.0.1\n";
}

// Answers "VH" from a table: name asked for -> (status, name, payload).
struct Reply {
    const char* status;
    std::string name;
    std::string payload;
};
// The table is captured by value and frames are served until readFrame yields nothing. Any name
// not in the table gets an FE reply with a parameter error, so an unexpected request shows up as a
// failed fetch.
ScriptedPeer::Script answerHistory(std::map<std::string, Reply> replies) {
    return [replies](PeerConn& conn) {
        while (auto req = conn.readFrame()) {
            const auto it = replies.find(req->header.name);
            const Reply r = it == replies.end() ? Reply{"FE", "Ungültiger Parameter !", ""} : it->second;
            const std::vector<std::uint8_t> bytes(r.payload.begin(), r.payload.end());
            conn.send(replyTo(req->header, r.status, r.name, bytes));
        }
    };
}

// Each OK reply names the next page (";2", ";3"), and the next request name is the index followed
// by it. The empty name on page three ends the loop. That gives 4 rows, with "kaputt" counted as
// the one malformed line.
TEST_F(LinkTest, HistoryOfADayIsReadPageAfterPage) {
    ScriptedPeer peer({answerHistory({
        {"17", {"OK", ";2", rowLine(1, 17) + rowLine(2, 17)}},
        {"17;2", {"OK", ";3", rowLine(3, 17) + "kaputt\n"}},
        {"17;3", {"OK", "", rowLine(4, 17)}},
    })});
    connectTo(peer.port());
    const HistoryResult result = fetchValueHistory(*link, "@_ANL1", day, 17);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.rows.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(result.rows[i].benutzer, "U" + std::to_string(i + 1));
    EXPECT_EQ(result.malformed, 1);
    const auto sent = peer.requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].header.name, "17");
    EXPECT_EQ(sent[1].header.name, "17;2");
    EXPECT_EQ(sent[2].header.name, "17;3");
    for (const Frame& f : sent) {
        EXPECT_EQ(f.header.command, "VH");
        EXPECT_EQ(f.header.plant, "@_ANL1");
        // The header date comes from the fixture's day; every page request repeats the command,
        // plant and date and sends no payload.
        EXPECT_EQ(f.header.date, "03.07.2012");
        EXPECT_TRUE(f.payload.empty());
    }
}

// An FE status ends the fetch with the server's own text after one request. A next page that is
// not beyond the current one (";1" after ";2") is rejected after the second request. A reply name
// that is not ";<number>" is rejected at once. restart() gives each case a fresh link.
TEST_F(LinkTest, HistoryRefusedOrOutOfStepEndsWithAMessage) {
    struct Case {
        const char* name;
        std::map<std::string, Reply> replies;
        const char* error;
        std::size_t requests;
    };
    const Case cases[] = {
        {"anonymous", {{"", {"FE", "Bitte zuerst anmelden !", ""}}}, "Bitte zuerst anmelden !", 1},
        {"bad date", {{"", {"FE", "Ungültiges Datum dd.mm.yyyy !", ""}}}, "Ungültiges Datum dd.mm.yyyy !", 1},
        // A next page that does not lie beyond the last one would never end.
        {"next page backwards", {{"", {"OK", ";2", rowLine(1, 3)}}, {";2", {"OK", ";1", rowLine(2, 3)}}},
         "Fehlerhafte Antwort des Servers auf \"VH\" !", 2},
        {"name not a page", {{"", {"OK", "weiter", rowLine(1, 3)}}}, "Fehlerhafte Antwort des Servers auf \"VH\" !", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer({answerHistory(c.replies)});
        connectTo(peer.port());
        const HistoryResult result = fetchValueHistory(*link, "@_ANL1", day, 0);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(peer.requests().size(), c.requests);
        restart();
    }
}

}  // namespace
}  // namespace orv::testing
