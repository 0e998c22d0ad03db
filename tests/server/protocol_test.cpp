// The server as the desktop client sees it: real orventix-server, real frames.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>

#include "core/bytes.h"

#include "server/server_fixture.h"
#include "support/wire_client.h"
#include "support/test_server.h"

namespace orv::testing {
namespace {

constexpr const char* kPlant = "@_ANL1";

// A single TestServer, held in a static pointer, serves every test of the suite. The tests
// therefore use separate days of January 2024 (16, 17, 18, 19, 22) and separate users, so their
// writes do not meet.
class ServerProtocol : public ::testing::Test {
protected:
    // One server for the suite: journal from 15.1.2024 (a value on that day),
    // 20.1.2024 locked, users MEIER (level 3).
    static void SetUpTestSuite() {
        // The server is created without starting, so the import and the lock run against it while
        // it is stopped.
        server_ = new TestServer({.start = false});
        const std::string csv = server_->dataDir() + "/../start.csv";
        {
            FILE* f = std::fopen(csv.c_str(), "wb");
            std::fputs("Datum;1\r\n15.1.2024;5\r\n", f);
            std::fclose(f);
        }
        std::string out;
        ASSERT_EQ(server_->admin("import", {"1", csv}, &out), 0) << out;
        // The lock range runs from 20.1.2024 to 20.1.2024, which is one single day.
        ASSERT_EQ(server_->admin("sperren", {"1", "20.1.2024", "20.1.2024"}, &out), 0) << out;
        // Started after the import: the journal's first day is known from the start.
        server_->start();
        server_->addUser("MEIER", 3, "MEIER333");
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    // client() returns a connection that is not logged in. admin() logs in using EXPECT rather
    // than ASSERT, so on failure the test keeps going with an unlogged connection.
    std::unique_ptr<WireClient> client() { return std::make_unique<WireClient>(server_->host(), server_->port()); }
    std::unique_ptr<WireClient> admin() {
        auto c = client();
        EXPECT_EQ(c->login("ADMIN", "GEHEIM12").header.status, "OK");
        return c;
    }
    static TestServer* server_;
};
TestServer* ServerProtocol::server_ = nullptr;

TEST_F(ServerProtocol, DayWrittenIsReadBackWithValueChecksumAndPosition) {
    auto c = admin();
    // The value -1e-9 checks that small negative values come back as exactly the same bytes.
    const auto rec = dayBytes(2024, 1, 16, {2, 3.25, -1e-9});
    const Frame w = c->request("DW", kPlant, "16.01.2024", {}, rec);
    EXPECT_EQ(w.header.status, "OK");
    EXPECT_EQ(w.header.command, "DW");
    EXPECT_EQ(w.header.plant, kPlant);
    EXPECT_EQ(w.header.date, "16.01.2024");

    const Frame r = c->request("DR", kPlant, "16.01.2024");
    EXPECT_EQ(r.header.status, "OK");
    EXPECT_EQ(r.payload, rec);
    EXPECT_TRUE(checksumMatches(valueChecksum(rec), r.header.checksum));
    // The header name gives the day's position in the journal. The journal starts on 15.01, so
    // 15.01 is "0" and 16.01 is "1".
    EXPECT_EQ(r.header.name, "1");  // the second day of the journal
    EXPECT_EQ(c->request("DR", kPlant, "15.01.2024").header.name, "0");

    const Frame h = c->request("HR", kPlant, "15.01.2024");
    EXPECT_EQ(DayRecord::decode(h.payload)[1], 5.0);
}

TEST_F(ServerProtocol, WritesNeedALoginAndSucceedAfterIt) {
    struct Case {
        const char* command;
        const char* plant;
        const char* date;
        const char* name;
        std::vector<std::uint8_t> payload;
    };
    // Each command writes a different date or file, so no case overwrites another. A write must be
    // refused without a login and accepted with one.
    const std::vector<Case> cases = {
        {"DW", kPlant, "17.01.2024", "", dayBytes(2024, 1, 17, {1})},
        {"DZ", kPlant, "18.01.2024", "", dayBytes(2024, 1, 18, {2})},
        {"WM", kPlant, "01.01.2024", "", std::vector<std::uint8_t>(11881, 7)},
        {"WX", kPlant, "01.01.2024", "Zulauf.CxP", std::vector<std::uint8_t>(253, 1)},
        {"WB", kPlant, "01.01.2024", "B_012024@_ANL1.BDV", bytesOf("{\\rtf1 Regen}")},
    };
    auto anonymous = client();
    auto logged = admin();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const Frame refused = anonymous->request(c.command, c.plant, c.date, c.name, c.payload);
        EXPECT_NE(refused.header.status, "OK");
        EXPECT_TRUE(wholeSentence(refused.header.name)) << refused.header.name;
        EXPECT_EQ(logged->request(c.command, c.plant, c.date, c.name, c.payload).header.status, "OK");
    }
    // What was written comes back.
    EXPECT_EQ(anonymous->request("RB", kPlant, "09.01.2024").payload, cases[4].payload);
    const Frame rm = anonymous->request("RM", kPlant, "01.01.2024");
    EXPECT_EQ(rm.header.name, "RM");
    EXPECT_EQ(rm.payload, cases[2].payload);
    const Frame cx = anonymous->request("CX", kPlant, "01.01.2024", "Zulauf.CxP");
    EXPECT_EQ(cx.header.name, "Zulauf.CxP");
    EXPECT_EQ(cx.payload, cases[3].payload);
    // Uploading the unchanged file again (the client does so at every close) is no write.
    EXPECT_EQ(anonymous->request("WX", kPlant, "01.01.2024", "Zulauf.CxP", cases[3].payload).header.status, "OK");
}

TEST_F(ServerProtocol, WritesFollowTheUsersCurrentLevelNotTheOneAtLogin) {
    server_->addUser("CHEF", 1, "CHEF1111");
    auto c = client();
    ASSERT_EQ(c->login("CHEF", "CHEF1111").header.status, "OK");
    // Every call makes a new request on the same session. The rights are checked on each request,
    // so changes take effect without logging in again.
    const auto write = [&] {
        return c->request("DW", kPlant, "22.01.2024", {}, dayBytes(2024, 1, 22, {1})).header.status;
    };
    EXPECT_EQ(write(), "OK");
    ASSERT_EQ(server_->admin("benutzer", {"stufe", "CHEF", "3"}), 0);
    EXPECT_NE(write(), "OK");
    ASSERT_EQ(server_->admin("benutzer", {"stufe", "CHEF", "1"}), 0);
    EXPECT_EQ(write(), "OK");
    // After the user is removed, even the open session's writes are refused.
    ASSERT_EQ(server_->admin("benutzer", {"entfernen", "CHEF"}), 0);
    EXPECT_NE(write(), "OK");
}

TEST_F(ServerProtocol, AnnualRecordIsStoredOnceByAnyoneAndOverwrittenOnlyWithRights) {
    auto anonymous = client();
    const std::vector<std::uint8_t> first(11132, 1), second(11132, 2);
    // A year of the journal (it begins in 2024 and runs up to today).
    const std::string year = formatDate(encodeDate(decodeDate(todayDate()).year - 1, 1, 1));
    EXPECT_EQ(anonymous->request("RJ", kPlant, year).header.name, "RL");
    EXPECT_EQ(anonymous->request("WJ", kPlant, year, {}, first).header.status, "OK");
    EXPECT_NE(anonymous->request("WJ", kPlant, year, {}, second).header.status, "OK");
    EXPECT_EQ(anonymous->request("RJ", kPlant, year).payload, first);
    EXPECT_EQ(admin()->request("WJ", kPlant, year, {}, second).header.status, "OK");
    const Frame rj = anonymous->request("RJ", kPlant, year);
    EXPECT_EQ(rj.header.name, "RJ");
    EXPECT_EQ(rj.payload, second);
}

TEST_F(ServerProtocol, LoginAnswersTheLevelOrRefuses) {
    struct Case {
        const char* user;
        const char* password;
        int level;  // 0 = refused
    };
    // A login is accepted with the user name and password in lower case too. On success the
    // payload is a single byte holding the level.
    const Case cases[] = {
        {"ADMIN", "GEHEIM12", 1}, {"admin", "geheim12", 1}, {"MEIER", "MEIER333", 3},
        {"ADMIN", "GEHEIM2", 0}, {"MEIER", "GEHEIM12", 0}, {"NIEMAND", "GEHEIM12", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        const Frame f = client()->login(c.user, c.password);
        if (c.level == 0) {
            EXPECT_NE(f.header.status, "OK");
        } else {
            EXPECT_EQ(f.header.status, "OK");
            EXPECT_EQ(f.payload, std::vector<std::uint8_t>{static_cast<std::uint8_t>(c.level)});
        }
    }
}

TEST_F(ServerProtocol, PasswordChangeTakesEffectAndBadNewPasswordsAreRefused) {
    server_->addUser("KARL", 2, "ALTALT11");
    auto c = client();
    // The rule of every account: eight characters A..Z, 0..9.
    for (const char* bad : {"A-B", "X", "ÄB", "NEU1234", "NEU-1234"}) {
        SCOPED_TRACE(bad);
        const Frame f = c->login("KARL", "ALTALT11", std::string(bad));
        EXPECT_NE(f.header.status, "OK");
        EXPECT_EQ(f.header.name, "Kennwort: mind. 8 Zeichen A..Z, 0..9 !");
    }
    EXPECT_EQ(c->login("KARL", "ALTALT11").header.status, "OK");
    // The third argument is the new password. A successful change still answers with the level,
    // here 2.
    const Frame changed = c->login("KARL", "ALTALT11", std::string("NEU12345"));
    EXPECT_EQ(changed.header.status, "OK");
    EXPECT_EQ(changed.payload, std::vector<std::uint8_t>{2});
    EXPECT_NE(c->login("KARL", "ALTALT11").header.status, "OK");
    EXPECT_EQ(c->login("KARL", "NEU12345").header.status, "OK");
}

TEST_F(ServerProtocol, RefusedDayWritesLeaveTheStoredDay) {
    auto c = admin();
    ASSERT_EQ(c->request("DW", kPlant, "19.01.2024", {}, dayBytes(2024, 1, 19, {4})).header.status, "OK");
    // Builds a record dated 19.1.2024 with a single slot set to the given value.
    auto withValue = [](int index, double v) {
        DayRecord r;
        r.setDate(2024, 1, 19);
        r[index] = v;
        return r.encode();
    };
    struct Case {
        const char* what;
        const char* date;
        std::vector<std::uint8_t> payload;
    };
    const Case cases[] = {
        {"date slots differ from the frame", "19.01.2024", dayBytes(2024, 1, 21, {9})},
        {"NaN", "19.01.2024", withValue(5, std::nan(""))},
        {"+infinity", "19.01.2024", withValue(1, HUGE_VAL)},
        {"-infinity in the date", "19.01.2024", withValue(253, -HUGE_VAL)},
        {"short record", "19.01.2024", std::vector<std::uint8_t>(2023, 0)},
        {"locking by a client", "19.01.2024", withValue(250, 999999.0)},
        {"locked day", "20.01.2024", dayBytes(2024, 1, 20, {9})},
        {"after today", "01.01.2999", dayBytes(2999, 1, 1, {9})},
        {"not a date", "31.02.2024", dayBytes(2024, 2, 29, {9})},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const Frame f = c->request("DW", kPlant, k.date, {}, k.payload);
        EXPECT_NE(f.header.status, "OK");
        EXPECT_TRUE(wholeSentence(f.header.name)) << f.header.name;
    }
    // A payload that does not match its checksum was damaged on the way.
    const std::tuple<const char*, const char*, std::vector<std::uint8_t>> damaged[] = {
        {"DW", "19.01.2024", dayBytes(2024, 1, 19, {9})},
        {"DZ", "19.01.2024", dayBytes(2024, 1, 19, {9})},
        {"WM", "01.03.2024", std::vector<std::uint8_t>(11881, 9)}};
    // Builds a correct header, raises its checksum by 1, and sends the raw frame. Exactly one
    // answer frame is expected.
    for (const auto& [cmd, date, payload] : damaged) {
        SCOPED_TRACE(cmd);
        FrameHeader h = requestHeader(cmd, kPlant, date, {}, payload);
        h.checksum += 1;
        c->sendRaw(encodeFrame(h, payload));
        const auto f = c->readFrame();
        ASSERT_TRUE(f);
        EXPECT_NE(f->header.status, "OK");
        EXPECT_TRUE(wholeSentence(f->header.name)) << f->header.name;
    }
    // The WM write for 01.03.2024 was refused, so March still has no month record.
    EXPECT_EQ(c->request("RM", kPlant, "01.03.2024").header.name, "RL");
    EXPECT_EQ(c->request("DR", kPlant, "19.01.2024").payload, dayBytes(2024, 1, 19, {4}));
    EXPECT_TRUE(DayRecord::decode(c->request("DR", kPlant, "20.01.2024").payload).locked());
    // The day 21 payload was sent under the 19th and refused. The 21st still equals an empty
    // record dated the 21st, so nothing was stored there.
    EXPECT_TRUE(DayRecord::decode(c->request("DR", kPlant, "21.01.2024").payload) ==
                DayRecord::decode(dayBytes(2024, 1, 21)));
}

TEST_F(ServerProtocol, FileNamesWithPathsOrControlCharactersAreRefused) {
    auto c = admin();
    for (const char* name : {"../x", "..", "sub/x", "a\\b", "C:x", "a\x01z", ""}) {
        SCOPED_TRACE(name);
        const Frame cx = c->request("CX", kPlant, "01.01.2024", name);
        EXPECT_NE(cx.header.status, "OK");
        EXPECT_TRUE(wholeSentence(cx.header.name)) << cx.header.name;
        EXPECT_NE(c->request("WX", kPlant, "01.01.2024", name, bytesOf("x")).header.status, "OK");
    }
    for (const char* name : {"RECHTE.BDV", "SERVER.INI", "server.ini"}) {
        SCOPED_TRACE(name);
        const Frame wx = c->request("WX", "@_ANL0", "01.01.2024", name, bytesOf("x"));
        EXPECT_NE(wx.header.status, "OK");
        EXPECT_TRUE(wholeSentence(wx.header.name)) << wx.header.name;
    }
    // The rights table is still the one `init` wrote.
    const Frame rights = c->request("CX", "@_ANL0", "01.01.2024", "RECHTE.BDV");
    // The rights table must still be 20 × 32 = 640 bytes, with bytes 1 to 25 holding the text
    // shown.
    ASSERT_EQ(rights.payload.size(), 20u * 32u);
    EXPECT_EQ(std::string(rights.payload.begin() + 1, rights.payload.begin() + 26), "Monatsprotokoll speichern");
}

TEST_F(ServerProtocol, UnknownPlantIsAnsweredNo) {
    auto c = admin();
    for (const char* cmd : {"DR", "DI", "CA", "CX", "RX", "WX", "DW"}) {
        SCOPED_TRACE(cmd);
        // Every command is sent with the name LIMITS.INI and no payload. Each answer must be "NO"
        // and must name the unknown scope.
        const Frame f = c->request(cmd, "@_ANL9", "15.01.2024", "LIMITS.INI");
        EXPECT_EQ(f.header.status, "NO");
        EXPECT_NE(f.header.name.find("@_ANL9"), std::string::npos);
    }
    // The server scope has no journal.
    const Frame scope = c->request("DR", "@_ANL0", "15.01.2024");
    EXPECT_EQ(scope.header.status, "NO");
    EXPECT_TRUE(wholeSentence(scope.header.name)) << scope.header.name;
}

TEST_F(ServerProtocol, MissingFilesAndResultsAreEmptyOk) {
    auto c = client();
    // None of these requests logs in. Missing files and results come back as "OK" with an empty
    // payload, not as an error.
    EXPECT_EQ(c->request("CN", kPlant, "15.01.2024").header.status, "OK");
    EXPECT_TRUE(c->request("CX", kPlant, "15.01.2024", "GIBTESNICHT.BDV").payload.empty());
    const Frame rm = c->request("RM", kPlant, "01.06.2019");
    EXPECT_EQ(rm.header.status, "OK");
    EXPECT_EQ(rm.header.name, "RL");
    EXPECT_TRUE(rm.payload.empty());
    const Frame ca = c->request("CA", "@_ANL0", "15.01.2024");
    EXPECT_NE(std::string(ca.payload.begin(), ca.payload.end()).find("[Multi]"), std::string::npos);
}

TEST_F(ServerProtocol, MalformedFramesCostOnlyTheirConnection) {
    auto good = client();
    // A well-formed header whose length field says something else.
    const auto withLength = [](const char* length) {
        // Sets the byte at kLength to 8 and copies the eight given characters right after it. This
        // gives a value that is far too large, a value that disagrees with the frame, or a value
        // that is not a number.
        auto b = encodeFrame(requestHeader("DR", kPlant, "15.01.2024", {}, {}), {});
        b[frame_layout::kLength] = 8;
        std::memcpy(&b[frame_layout::kLength + 1], length, 8);
        return b;
    };
    std::vector<std::uint8_t> garbage(300);
    // The garbage bytes are i × 37, truncated to a byte, so every run sends the same stream.
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 37);
    const std::vector<std::vector<std::uint8_t>> streams = {garbage, withLength("99999999"),
                                                            withLength("00164000"), withLength("12x45678")};
    for (std::size_t i = 0; i < streams.size(); ++i) {
        SCOPED_TRACE(i);
        auto bad = client();
        bad->sendRaw(streams[i]);
        // Each bad stream must close only its own connection. The good connection is served after
        // every one of them.
        EXPECT_TRUE(bad->closedByServer());
        EXPECT_EQ(good->request("DR", kPlant, "15.01.2024").header.status, "OK");
    }
    // A request dribbled in byte by byte is still understood.
    const auto bytes = encodeFrame(requestHeader("DI", kPlant, "15.01.2024", {}, {}), {});
    for (std::uint8_t b : bytes) good->sendRaw(std::span<const std::uint8_t>(&b, 1));
    EXPECT_EQ(good->readFrame()->payload.size(), 21u);
}

TEST_F(ServerProtocol, MonthFileOfTheFirstPartMonthStartsOnDayOne) {
    auto c = client();
    const Frame f = c->request("RX", kPlant, "01.01.2024");
    ASSERT_EQ(f.header.status, "OK");
    EXPECT_TRUE(checksumMatches(byteChecksum(f.payload), f.header.checksum));
    // January 2024 has 31 records of 2024 bytes each. The days before the journal's first day (1
    // to 14) hold a missing value at index 1, and day 15, at offset 14 × 2024, holds the imported
    // 5.
    ASSERT_EQ(f.payload.size(), 31u * 2024u);
    for (int day = 1; day <= 31; ++day) {
        const DayRecord r = DayRecord::decodeAt(f.payload.data() + (day - 1) * 2024);
        ASSERT_EQ(r.date(), (CivilDate{2024, 1, day}));
        if (day < 15) {
            EXPECT_TRUE(isMissing(r[1])) << day;
        }
    }
    EXPECT_EQ(DayRecord::decodeAt(f.payload.data() + 14 * 2024)[1], 5.0);

    // The current month ends with today; a month before the journal is empty.
    const CivilDate t = decodeDate(todayDate());
    const Frame now = c->request("RX", kPlant, formatDate(encodeDate(t.year, t.month, 1)));
    // The current month ends with today, so on the 9th the payload is 9 × 2024 = 18216 bytes.
    // December 2023 lies before the journal and comes back empty.
    EXPECT_EQ(now.payload.size(), static_cast<std::size_t>(t.day) * 2024u);
    EXPECT_TRUE(c->request("RX", kPlant, "01.12.2023").payload.empty());
}

TEST_F(ServerProtocol, DataInfoCoversTheJournalUpToToday) {
    const Frame f = client()->request("DI", kPlant, todayText());
    // The 21 bytes are two f64 dates (16 bytes), one byte that is skipped, and an i32 count (4
    // bytes).
    ASSERT_EQ(f.payload.size(), 21u);
    ByteReader r(f.payload);
    const double first = r.f64(), last = r.f64();
    r.u8();
    EXPECT_EQ(first, encodeDate(2024, 1, 15));
    EXPECT_EQ(last, todayDate());
    // The count is the number of days from the first to today, both included. If today were
    // 15.2.2024, that would be 32 days.
    EXPECT_EQ(r.i32(), static_cast<std::int32_t>(last - first + 1));
}

}  // namespace
}  // namespace orv::testing
