// Server logic without a process: password encoding, names, rights, CSV.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "core/bytes.h"
#include "core/clock.h"
#include "core/dates.h"
#include "net/dayrecord.h"
#include "net/assembler.h"
#include "server/csv.h"
#include "server/handshake_rate.h"
#include "server/protocol.h"
#include "server/security.h"
#include "server/sqlite_store.h"
#include "server/store.h"

namespace orv::server {
namespace {

// shiftEncode returns an optional string, so it is dereferenced wherever a plain string is needed.
// The 40-character round trip shows that decoding also restores the unshifted tail.
TEST(ServerSecurity, PasswordShiftAndChangeMarker) {
    EXPECT_EQ(shiftEncode("ABC"), "024");
    const std::string long40(40, 'Z');
    EXPECT_EQ(shiftDecode(*shiftEncode(long40)), long40);
    EXPECT_EQ(shiftEncode(long40)->substr(30), std::string(10, 'Z'));  // only 30 are shifted

    // A login payload holds the old password's encoding, one 0xFF byte, then the new password's
    // encoding. The parsed values come back upper-cased: "abc1" is read as "ABC1".
    const std::string wire = *shiftEncode("abc1") + '\xFF' + *shiftEncode("NEU2");
    const auto p = parseLoginPayload(std::vector<std::uint8_t>(wire.begin(), wire.end()));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->password, "ABC1");
    EXPECT_EQ(p->newPassword, "NEU2");
    // A byte that cannot be decoded (position 1: 5 - 1 + 18 is fine, 250 + 17 is not).
    EXPECT_FALSE(parseLoginPayload(std::vector<std::uint8_t>{250}));
}

// A burst at once, then the rate; each address on its own; a bucket full
// again is forgotten.
TEST(ServerSecurity, HandshakesPerAddressFollowATokenBucket) {
    using namespace std::chrono_literals;
    // With 50 and 100, the burst at one instant grants 100 handshakes, and the refill is one token
    // per 20 ms, which is 50 per second.
    server::HandshakeRate rate(50, 100);
    // The time point is fixed, so each take and forgetFull sees exactly the time the test gives it
    // and never the real clock.
    const auto t0 = server::HandshakeRate::Clock::time_point{} + 1h;
    int granted = 0;
    while (rate.take("10.0.0.1", t0)) ++granted;
    EXPECT_EQ(granted, 100);
    EXPECT_TRUE(rate.take("10.0.0.2", t0));
    // At 10 ms only half a token has refilled, so the drained address is still refused.
    EXPECT_FALSE(rate.take("10.0.0.1", t0 + 10ms));
    EXPECT_TRUE(rate.take("10.0.0.1", t0 + 20ms));  // one token per 20 ms
    EXPECT_FALSE(rate.take("10.0.0.1", t0 + 20ms));
    granted = 0;
    while (rate.take("10.0.0.1", t0 + 1s + 20ms)) ++granted;
    EXPECT_EQ(granted, 50);
    rate.forgetFull(t0 + 1s);
    EXPECT_EQ(rate.addresses(), 1u);  // 10.0.0.2 is full again; 10.0.0.1 is not
    rate.forgetFull(t0 + 10s);
    EXPECT_EQ(rate.addresses(), 0u);
}

// Names are refused for a path separator, "..", a control character, an empty name, a drive
// prefix, a reserved device name with or without extension or trailing space, a trailing dot or
// space, or a wildcard or quote character. COM10, NULL and a leading dot are accepted.
TEST(ServerSecurity, PlainFileNames) {
    const std::pair<const char*, bool> cases[] = {
        {"LIMITS.INI", true},  {"B_012024@_ANL1.BDV", true}, {"Auswahl März.CxP", true},
        {"../x", false},       {"a/b", false},               {"a\\b", false},
        {"x..y", false},       {"tab\there", false},         {"", false},
        {"C:AUTOEXEC", false},     {"CON", false},               {"nul.txt", false},
        {"COM1.CxP", false},       {"lpt9", false},              {"AUX .INI", false},
        {"A.CxP.", false},         {"A.CxP ", false},            {".", false},
        {"a*b", false},            {"a?b", false},               {"a<b>", false},
        {"a|b", false},            {"\"a\"", false},             {"CONFIG.INI", true},
        {"COM10.TXT", true},       {"NULL", true},               {".profil", true},
    };
    for (const auto& [name, ok] : cases) EXPECT_EQ(isPlainFileName(name), ok) << name;
    // 40 characters is the longest name accepted, and 41 is refused.
    EXPECT_TRUE(isPlainFileName(std::string(40, 'A')));
    EXPECT_FALSE(isPlainFileName(std::string(41, 'A')));
    EXPECT_TRUE(isProtectedFile("rechte.bdv"));
}

// Entry n sits at index n - 1, so entries[5] is entry 6. The encoded table is 640 bytes long.
TEST(ServerSecurity, RequiredLevelFromTheRightsTable) {
    auto entries = defaultRights();
    entries[5].level = 3;
    const auto table = encodeRights(entries);
    ASSERT_EQ(table.size(), 640u);
    EXPECT_EQ(requiredLevel(table, kRightValueEntry), 3);
    EXPECT_EQ(requiredLevel(table, kRightQuickEntry), 1);
    // A table the client would call faulty leaves only administrators.
    entries[0].name = "Irgendwas";
    // Renaming the first entry makes the table unrecognisable, and then every right falls back to
    // level 1.
    EXPECT_EQ(requiredLevel(encodeRights(entries), kRightValueEntry), 1);
    EXPECT_EQ(decodeRights(table)[2].name, "Grenzwerte ändern");
    // The entries the server enforces are the ones the client names so.
    const std::pair<int, const char*> enforced[] = {{kRightMonthReport, "Monatsprotokoll speichern"},
                                                    {kRightAnnualReport, "Jahresbericht speichern"},
                                                    {kRightValueEntry, "Messwerte eingeben"},
                                                    {kRightQuickEntry, "Schnelleingabe"},
                                                    {kRightOnlineData, "Online-Daten abrufen"}};
    for (const auto& [entry, name] : enforced) EXPECT_EQ(decodeRights(table)[entry - 1].name, name);
}

// Each test gets a fresh temporary directory with its own store and two plants, both with a
// journal from March 1 to March 31, 2020.
class ServerCsv : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/orv-csv-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        store_ = createStore({dir_, {}});
        store_->putMeta("schema", "1");
        store_->putPlant({"@_ANL1", "Eins", day(2020, 3, 1), day(2020, 3, 31)});
        store_->putPlant({"@_ANL2", "Zwei", day(2020, 3, 1), day(2020, 3, 31)});
    }
    void TearDown() override {
        // The store is released before the directory is removed, so its database is closed before
        // its files go away.
        store_.reset();
        std::filesystem::remove_all(dir_);
    }
    // A day number is the integer part of encodeDate's value, the form the store's range and day
    // keys use.
    static std::int64_t day(int y, int m, int d) { return static_cast<std::int64_t>(encodeDate(y, m, d)); }
    // put writes one record dated March d, 2020, setting only the given value indices, so every
    // other index keeps the record's default.
    void put(int d, std::vector<std::pair<int, double>> values, std::string_view plant = "@_ANL1") {
        DayRecord r;
        r.setDate(2020, 3, d);
        for (auto [i, v] : values) r[i] = v;
        store_->putDay(plant, day(2020, 3, d), r.encode());
    }
    // The SQLite engine under the store, to make it fail on purpose.
    Database& sqlite() { return dynamic_cast<SqliteStore&>(*store_).database(); }
    std::string dir_;
    std::unique_ptr<Store> store_;
};

// The journal grows at midnight: the first request of the new day, or the
// server's periodic check, extends the range and asks for a "DATE" push.
using ServerJournal = ServerCsv;
// The same scenario runs twice, once letting a request trigger the extension and once letting
// extendRanges do it, to show both paths reach the same state.
TEST_F(ServerJournal, NewDayExtendsTheJournalAtMidnight) {
    const auto ask = [](Protocol& p, Session& s, const char* cmd, const std::string& date) {
        const HandleResult res = p.handle(s, Frame{requestHeader(cmd, "@_ANL1", date, {}, {}), {}});
        std::vector<Frame> frames;
        FrameAssembler a;
        EXPECT_EQ(a.feed(res.reply, frames), AssemblyError::None);
        EXPECT_EQ(frames.size(), 1u);
        return std::make_pair(res, frames.empty() ? Frame{} : frames[0]);
    };
    for (const bool byRequest : {true, false}) {
        SCOPED_TRACE(byRequest ? "first request" : "periodic check");
        store_->setRange("@_ANL1", day(2020, 3, 1), day(2020, 3, 31));
        // 0.9999 of a day is about 8.6 seconds before midnight, so March 31 is still today.
        FakeClock clock(static_cast<double>(day(2020, 3, 31)) + 0.9999);
        Protocol p(*store_, clock);
        Session s;
        // While today is still inside the range, extendRanges reports that nothing was changed.
        EXPECT_FALSE(p.extendRanges());
        EXPECT_NE(ask(p, s, "DR", "01.04.2020").second.header.status, "OK");
        // Sixty seconds later the clock has crossed into April 1, but the journal has not yet
        // followed.
        clock.advanceSeconds(60);
        ASSERT_NE(p.today(), p.extendedDay());
        if (byRequest) {
            const auto [res, dr] = ask(p, s, "DR", "01.04.2020");
            EXPECT_TRUE(res.rangeChanged);
            EXPECT_EQ(dr.header.status, "OK");
            // The name 31 is the span from the first day, March 1, to the new last day, April 1.
            EXPECT_EQ(dr.header.name, "31");
            EXPECT_EQ(DayRecord::decode(dr.payload).date(), (CivilDate{2020, 4, 1}));
        } else {
            EXPECT_TRUE(p.extendRanges());
        }
        // The "DI" payload holds two f64 values, the first and the last day, so the first one is
        // skipped.
        const Frame di = ask(p, s, "DI", "01.04.2020").second;
        ByteReader r(di.payload);
        r.f64();
        EXPECT_EQ(r.f64(), static_cast<double>(day(2020, 4, 1)));
        EXPECT_EQ(store_->plant("@_ANL1")->lastDay, day(2020, 4, 1));
        // The extension happens only once per day, so a second request on the same day reports no
        // range change.
        EXPECT_FALSE(ask(p, s, "DR", "01.04.2020").first.rangeChanged);
    }
}

// A write the database refuses (disk full, busy beyond the timeout) is never
// acknowledged, and a failed midnight extension is tried again.
TEST_F(ServerJournal, FailedStoringIsNeverAcknowledged) {
    // The session is marked as logged in directly, so the "-" stored for the password is never
    // checked.
    store_->putUser({"ADMIN", 1, "-"});
    FakeClock clock(static_cast<double>(day(2020, 3, 31)) + 0.5);
    Protocol p(*store_, clock);
    Session s;
    s.loggedIn = true;
    s.user = "ADMIN";
    s.level = 1;
    const auto send = [&](const char* cmd, const char* date, const char* name, std::vector<std::uint8_t> payload) {
        const HandleResult res = p.handle(s, Frame{requestHeader(cmd, "@_ANL1", date, name, payload), payload});
        std::vector<Frame> frames;
        FrameAssembler a;
        a.feed(res.reply, frames);
        return frames.at(0);
    };
    // A BEFORE INSERT trigger that raises FAIL makes every insert into that table fail the way a
    // full disk would. It is dropped after each case so the next case starts clean.
    const auto failOn = [&](const char* table, bool fail) {
        const std::string trigger = std::string("fail_") + table;
        sqlite().exec(fail ? "CREATE TRIGGER " + trigger + " BEFORE INSERT ON " + table +
                                     " BEGIN SELECT RAISE(FAIL, 'database or disk is full'); END"
                               : "DROP TRIGGER " + trigger);
    };
    DayRecord rec;
    rec.setDate(2020, 3, 10);
    rec[1] = 42;
    struct Case {
        const char* table;
        const char* command;
        const char* date;
        const char* name;
        std::vector<std::uint8_t> payload;
    };
    const Case cases[] = {
        {"days", "DW", "10.03.2020", "", rec.encode()},
        {"days", "DZ", "10.03.2020", "", rec.encode()},
        {"results", "WM", "01.03.2020", "", std::vector<std::uint8_t>(kMonthOverviewSize, 1)},
        {"results", "WJ", "01.01.2020", "", std::vector<std::uint8_t>(kAnnualStatSize, 1)},
        {"files", "WX", "10.03.2020", "LIMITS.INI", {'x'}},
        {"files", "WB", "10.03.2020", "B_032020@_ANL1.BDV", {'x'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        failOn(c.table, true);
        // Each write whose insert fails must not answer "OK".
        EXPECT_NE(send(c.command, c.date, c.name, c.payload).header.status, "OK");
        failOn(c.table, false);
    }
    // After all the failed "DW" and "DZ" writes, value 1 of March 10 is still missing.
    EXPECT_TRUE(isMissing(DayRecord::decode(send("DR", "10.03.2020", "", {}).payload)[1]));
    EXPECT_TRUE(send("RM", "01.03.2020", "", {}).payload.empty());

    // This trigger makes the range update on plants fail, so the midnight extension throws.
    sqlite().exec("CREATE TRIGGER fail_range BEFORE UPDATE ON plants BEGIN SELECT RAISE(FAIL, 'busy'); END");
    // One day later, April 1 lies outside the range that ends on March 31.
    clock.advanceSeconds(86400);
    EXPECT_ANY_THROW(p.extendRanges());
    // Because the failed extension did not record the new day, the next call tries it again.
    EXPECT_NE(p.today(), p.extendedDay());
    sqlite().exec("DROP TRIGGER fail_range");
    EXPECT_TRUE(p.extendRanges());
    EXPECT_EQ(store_->plant("@_ANL1")->lastDay, day(2020, 4, 1));
}

// Another writer of the database (an admin command, another server process)
// changes a day or a plant: the very next request of a running protocol answers
// from what is stored now, not from what it read before the change.
TEST_F(ServerJournal, EveryAnswerFollowsTheLatestWriteOfAnyWriter) {
    FakeClock clock(static_cast<double>(day(2020, 3, 31)) + 0.5);
    Protocol p(*store_, clock);
    Session s;
    // A second handle on the same directory acts as the other writer, and protocol p never sees
    // its calls.
    const auto otherStore = openStore({dir_, {}});
    Store& other = *otherStore;
    const auto lockedDay = [](bool locked) {
        DayRecord r;
        r.setDate(2020, 3, 10);
        r[1] = 3;
        r.setLocked(locked);
        return r.encode();
    };
    struct Case {
        const char* what;
        const char* plant;
        const char* date;
        std::function<void()> change;
        const char* status;  // of the "DR" after the change
        bool locked;         // of the day it answers
    };
    // The cases build on one another: unlocked after locked, and lengthened after shortened. March
    // 2 lies outside March 5–31, so "FE" is expected there. Their order must be kept.
    const Case cases[] = {
        {"day locked", "@_ANL1", "10.03.2020", [&] { other.putDay("@_ANL1", day(2020, 3, 10), lockedDay(true)); },
         "OK", true},
        {"day unlocked", "@_ANL1", "10.03.2020", [&] { other.putDay("@_ANL1", day(2020, 3, 10), lockedDay(false)); },
         "OK", false},
        {"journal shortened", "@_ANL1", "02.03.2020", [&] { other.setRange("@_ANL1", day(2020, 3, 5), day(2020, 3, 31)); },
         "FE", false},
        {"journal lengthened", "@_ANL1", "02.03.2020", [&] { other.setRange("@_ANL1", day(2020, 3, 1), day(2020, 3, 31)); },
         "OK", false},
        {"plant removed", "@_ANL2", "10.03.2020", [&] { other.removePlant("@_ANL2"); }, "NO", false},
        {"plant added", "@_ANL3", "10.03.2020",
         [&] { other.putPlant({"@_ANL3", "Drei", day(2020, 3, 1), day(2020, 3, 31)}); }, "OK", false},
    };
    const auto read = [&](const Case& c) {
        const HandleResult res = p.handle(s, Frame{requestHeader("DR", c.plant, c.date, {}, {}), {}});
        std::vector<Frame> frames;
        FrameAssembler a;
        a.feed(res.reply, frames);
        return frames.at(0);
    };
    // The day starts unlocked, so the first case's "before" answer differs from its locked
    // "after".
    store_->putDay("@_ANL1", day(2020, 3, 10), lockedDay(false));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Frame before = read(c);
        c.change();
        const Frame after = read(c);
        EXPECT_EQ(after.header.status, c.status);
        if (after.header.status == "OK") {
            EXPECT_EQ(DayRecord::decode(after.payload).locked(), c.locked);
        }
        // The change shows in the answer.
        EXPECT_TRUE(before.header.status != after.header.status || before.payload != after.payload);
    }
}

// Guessing one user's password delays only that user from that address, with
// a delay that grows and is capped; everybody else, the administrator on the
// same terminal server included, logs in at once.
TEST_F(ServerJournal, FailedLoginsDelayOnlyThatUserFromThatAddress) {
    store_->putUser({"ADMIN", 1, hashPassword("GEHEIM12")});
    store_->putUser({"MEIER", 3, hashPassword("MEIER333")});
    FakeClock clock(static_cast<double>(day(2020, 3, 31)) + 0.5);
    Protocol p(*store_, clock);
    // A new Session for every attempt shows that the delay belongs to the user and the address,
    // not to the connection. The lambda returns "OK" or the reply header's name, which carries the
    // message.
    const auto login = [&](const char* address, const char* user, const char* password) {
        Session s;  // a fresh connection each time
        s.address = address;
        const std::string wire = *shiftEncode(password);
        const std::vector<std::uint8_t> payload(wire.begin(), wire.end());
        const auto res = p.handle(s, Frame{requestHeader("PP", "@_ANL0", "31.03.2020", user, payload), payload});
        return s.loggedIn ? std::string("OK") : decodeHeader(res.reply.data()).name;
    };
    const std::string wrong = "Benutzername oder Kennwort falsch !", wait = "Zu viele Fehlversuche ! Bitte warten.";
    // The first kFreeLoginFailures wrong attempts get only the plain refusal, with no delay yet.
    for (int i = 0; i < kFreeLoginFailures; ++i) EXPECT_EQ(login("192.0.2.7", "MEIER", "RATEN"), wrong) << i;
    // Within the delay even the right password is refused, without a check.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(login("192.0.2.7", "MEIER", "MEIER333"), wait);
    EXPECT_EQ(login("192.0.2.7", "ADMIN", "GEHEIM12"), "OK");
    EXPECT_EQ(login("192.0.2.8", "MEIER", "MEIER333"), "OK");
    // The delay doubles with every failure: 1 s, 2 s, 4 s, ...
    double delay = 1;
    // Each round waits half a second less than the delay and is refused unchecked. Then it waits
    // 0.1 s beyond the delay, and that failure doubles the delay. For delay 1 this is "wait" at
    // +0.5 s and "wrong" at +1.1 s, and the next delay is 2.
    for (int i = 0; i < 4; ++i, delay *= 2) {
        clock.advanceSeconds(delay - 0.5);
        EXPECT_EQ(login("192.0.2.7", "MEIER", "RATEN"), wait) << delay;
        clock.advanceSeconds(0.6);
        EXPECT_EQ(login("192.0.2.7", "MEIER", "RATEN"), wrong) << delay;
    }
    // ... up to a minute.
    for (int i = 0; i < 10; ++i) {
        // Waiting just beyond kMaxLoginDelaySeconds is always enough from here on, so the delay
        // stops growing at that cap.
        clock.advanceSeconds(kMaxLoginDelaySeconds + 0.1);
        EXPECT_EQ(login("192.0.2.7", "MEIER", "RATEN"), wrong);
    }
    clock.advanceSeconds(kMaxLoginDelaySeconds + 0.1);
    EXPECT_EQ(login("192.0.2.7", "MEIER", "MEIER333"), "OK");
    // A success forgets the failures; a clock set back does not prolong a delay.
    for (int i = 0; i < kFreeLoginFailures + 1; ++i) login("192.0.2.7", "MEIER", "RATEN");
    EXPECT_EQ(login("192.0.2.7", "MEIER", "MEIER333"), wait);
    // Setting the clock back an hour does not stretch the delay, and the right password is taken
    // at once.
    clock.advanceSeconds(-3600);
    EXPECT_EQ(login("192.0.2.7", "MEIER", "MEIER333"), "OK");
    // An empty "PP" (logging out on the server) is no failure.
    Session s;
    s.address = "192.0.2.9";
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(decodeHeader(p.handle(s, Frame{requestHeader("PP", "@_ANL0", "31.03.2020", "", {}), {}})
                                        .reply.data())
                      .name,
                  "Abgemeldet.");
    // An empty user name that comes with a password counts as a failed login, not as a logout.
    EXPECT_EQ(login("192.0.2.9", "", "X"), wrong);
}

TEST_F(ServerCsv, ExportFormat) {
    // Only the columns holding a value appear in the header, here 1 and 7. -999 counts as missing,
    // so day 2's column 1 is an empty cell.
    put(1, {{1, 12.5}});
    put(2, {{7, 0.1}, {1, -999.0}});
    // The export uses a decimal comma, dates without leading zeros and CRLF line ends. March 3,
    // which has no record, still gets a row of empty cells.
    EXPECT_EQ(exportCsv(*store_, "@_ANL1", day(2020, 3, 1), day(2020, 3, 3)),
              "Datum;1;7\r\n1.3.2020;12,5;\r\n2.3.2020;;0,1\r\n3.3.2020;;\r\n");
}

TEST_F(ServerCsv, RoundTripKeepsEveryBit) {
    // The values include negative zero, the smallest subnormal and values with no short decimal
    // form, so the text has to keep every bit.
    const double tricky[] = {0.1, 1.0 / 3.0, -0.0, 1e-300, 123456789.123456789, -999.0000001, 999999.0,
                             -1e15, 5e-324};
    for (int d = 1; d <= 9; ++d) put(d, {{d, tricky[d - 1]}, {250, d == 7 ? 999999.0 : -999.0}});
    const std::string csv = exportCsv(*store_, "@_ANL1", day(2020, 3, 1), day(2020, 3, 9));
    // The last argument is the latest date the import accepts. A row dated 1.1.2025 is refused
    // against 2024-01-01.
    const auto sum = importCsv(*store_, "@_ANL2", csv, day(2024, 1, 1));
    EXPECT_EQ(sum.daysWritten, 9);
    for (int d = 1; d <= 9; ++d)
        EXPECT_EQ(store_->day("@_ANL2", day(2020, 3, d)), store_->day("@_ANL1", day(2020, 3, d))) << d;
}

TEST_F(ServerCsv, ImportMergesColumnsSkipsLockedDaysAndExtendsTheRange) {
    put(5, {{1, 1}, {2, 2}});
    // A value of 999999 in column 250 marks day 6 as locked, so the import skips it and leaves its
    // column 2 missing.
    put(6, {{1, 1}, {250, 999999}});
    const auto sum =
        importCsv(*store_, "@_ANL1", "Datum;2;3\r\n5.3.2020;20;30\r\n6.3.2020;20;30\r\n20.2.2020;;4,5\r\n",
                  day(2024, 1, 1));
    // Two days are written: March 5, merged so that its column 1 stays, 2 becomes 20 and 3 is
    // added, and February 20.
    EXPECT_EQ(sum.daysWritten, 2);
    EXPECT_EQ(sum.skipped.size(), 1u);
    const DayRecord d5 = DayRecord::decode(*store_->day("@_ANL1", day(2020, 3, 5)));
    EXPECT_EQ(d5[1], 1.0);
    EXPECT_EQ(d5[2], 20.0);
    EXPECT_EQ(d5[3], 30.0);
    EXPECT_TRUE(isMissing(DayRecord::decode(*store_->day("@_ANL1", day(2020, 3, 6)))[2]));
    // February 20 lies before the journal's March 1, so the range's first day moves back to cover
    // it.
    EXPECT_EQ(store_->plant("@_ANL1")->firstDay, day(2020, 2, 20));
    EXPECT_EQ(DayRecord::decode(*store_->day("@_ANL1", day(2020, 2, 20))).date(), (CivilDate{2020, 2, 20}));
}

TEST_F(ServerCsv, FaultyImportStoresNothing) {
    const std::pair<const char*, const char*> cases[] = {
        {"Datum;1\r\n1.3.2020;1\r\n2.3.2020;zwei\r\n", "Zeile 3"},
        {"Datum;1\r\n1.3.2020;1;2\r\n", "Zeile 2"},
        {"Datum;1\r\n31.2.2020;1\r\n", "Zeile 2"},
        {"Datum;251\r\n1.3.2020;1\r\n", "Zeile 1"},
        {"Datum;1;1\r\n1.3.2020;1;1\r\n", "Zeile 1"},
        {"Tag;1\r\n1.3.2020;1\r\n", "Zeile 1"},
        {"Datum;1\r\n1.3.2020;nan\r\n", "Zeile 2"},
        {"Datum;1\r\n1.3.2020;1\r\n1.3.2020;2\r\n", "Zeile 3"},
        {"Datum;1\r\n1.1.2025;1\r\n", "Zeile 2"},
        // Two such values would overflow the day's checksum.
        {"Datum;1;2\r\n1.3.2020;1;1\r\n2.3.2020;1e308;1e308\r\n", "Zeile 3"},
        {"Datum;1\r\n1.3.2020;-1000000000000001\r\n", "Zeile 2"},
    };
    for (const auto& [csv, where] : cases) {
        SCOPED_TRACE(csv);
        try {
            importCsv(*store_, "@_ANL1", csv, day(2024, 1, 1));
            ADD_FAILURE() << "accepted";
        } catch (const CsvError& e) {
            EXPECT_NE(std::string(e.what()).find(where), std::string::npos) << e.what();
        }
        // Several cases have a valid March 1 row before the faulty line, and none of it may be
        // stored: an import is all or nothing.
        EXPECT_FALSE(store_->day("@_ANL1", day(2020, 3, 1)));
    }
}

}  // namespace
}  // namespace orv::server
