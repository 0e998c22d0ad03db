// The server against broken and hostile peers: poison records, anonymous
// writes, names and texts, storage bounds. Driven over the wire.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "core/text.h"
#include "server/server_fixture.h"
#include "server/store.h"
#include "support/test_server.h"
#include "support/wire_client.h"

namespace orv::testing {
namespace {

constexpr const char* kPlant = "@_ANL1";

std::string readLog(const TestServer& s) {
    std::ifstream f(std::filesystem::path(s.dataDir()).parent_path() / "server.log", std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class ServerHostile : public ::testing::Test {
protected:
    // Journal from 15.1.2024 (one value on that day).
    static void SetUpTestSuite() {
        server_ = new TestServer({.start = false});
        const std::string csv = server_->dataDir() + "/../start.csv";
        {
            std::ofstream f(csv, std::ios::binary);
            f << "Datum;1\r\n15.1.2024;5\r\n";
        }
        std::string out;
        ASSERT_EQ(server_->admin("import", {"1", csv}, &out), 0) << out;
        server_->start();
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    std::unique_ptr<WireClient> client() { return std::make_unique<WireClient>(server_->host(), server_->port()); }
    std::unique_ptr<WireClient> admin() {
        auto c = client();
        EXPECT_EQ(c->login("ADMIN", "GEHEIM12").header.status, "OK");
        return c;
    }
    static TestServer* server_;
};
TestServer* ServerHostile::server_ = nullptr;

// Two values of 1e308 are each finite, but their sum is not: every client
// would refuse the day ("Checksumme falsch") and could not even correct it.
TEST_F(ServerHostile, DayWhoseChecksumOverflowsIsRefusedAndTheStoredDayStaysReadable) {
    auto c = admin();
    const auto good = dayBytes(2024, 1, 16, {7, 8});
    ASSERT_EQ(c->request("DW", kPlant, "16.01.2024", {}, good).header.status, "OK");
    const std::pair<const char*, std::vector<double>> poison[] = {
        {"two huge values", {1e308, 1e308}},
        {"one value beyond 1e15", {1.0000001e15}},
        {"negative beyond -1e15", {0, -2e15}},
    };
    for (const char* cmd : {"DW", "DZ"}) {
        for (const auto& [what, values] : poison) {
            SCOPED_TRACE(std::string(cmd) + ": " + what);
            const Frame f = c->request(cmd, kPlant, "16.01.2024", {}, dayBytes(2024, 1, 16, values));
            EXPECT_NE(f.header.status, "OK");
            EXPECT_EQ(f.header.name, "Wert außerhalb des zulässigen Bereichs !");
        }
    }
    const Frame r = c->request("DR", kPlant, "16.01.2024");
    EXPECT_EQ(r.payload, good);
    EXPECT_TRUE(checksumMatches(valueChecksum(r.payload), r.header.checksum));
    // The limit itself is a value.
    const auto edge = dayBytes(2024, 1, 17, {1e15, -1e15});
    EXPECT_EQ(c->request("DW", kPlant, "17.01.2024", {}, edge).header.status, "OK");
    EXPECT_EQ(c->request("DR", kPlant, "17.01.2024").payload, edge);
}

// An anonymous first annual record only for a year the client would store one
// for: from the journal's first year up to this year.
TEST_F(ServerHostile, AnonymousAnnualRecordOnlyForAJournalYear) {
    auto anonymous = client();
    const int thisYear = decodeDate(todayDate()).year;
    const auto jan1 = [](int year) { return formatDate(encodeDate(year, 1, 1)); };
    const std::vector<std::uint8_t> rec(11132, 3), other(11132, 4);
    for (int year : {1900, 2023, thisYear + 1, 9999}) {
        SCOPED_TRACE(year);
        const Frame f = anonymous->request("WJ", kPlant, jan1(year), {}, rec);
        EXPECT_NE(f.header.status, "OK");
        EXPECT_EQ(f.header.name, "Bitte zuerst anmelden !");
        EXPECT_EQ(anonymous->request("RJ", kPlant, jan1(year)).header.name, "RL");
    }
    // A wrong size is refused as before.
    EXPECT_NE(anonymous->request("WJ", kPlant, jan1(thisYear - 1), {}, std::vector<std::uint8_t>(11131, 3))
                  .header.status,
              "OK");
    EXPECT_EQ(anonymous->request("WJ", kPlant, jan1(thisYear - 1), {}, rec).header.status, "OK");
    EXPECT_NE(anonymous->request("WJ", kPlant, jan1(thisYear - 1), {}, other).header.status, "OK");
    EXPECT_EQ(anonymous->request("RJ", kPlant, jan1(thisYear - 1)).payload, rec);
    // Logged in, any year may be stored.
    EXPECT_EQ(admin()->request("WJ", kPlant, jan1(1900), {}, rec).header.status, "OK");
}

// A saved selection is named in the plant's list in the same write, once:
// the client fetches the list afresh at every load.
TEST_F(ServerHostile, SavedSelectionIsAddedToThePlantsListOnce) {
    auto c = admin();
    const std::vector<std::uint8_t> flags(253, 1), graph(253 * 28, 0);
    const auto list = [&](const char* cmd) {
        const Frame f = c->request(cmd, kPlant, "15.01.2024");
        EXPECT_EQ(f.header.status, "OK");
        return std::string(f.payload.begin(), f.payload.end());
    };
    ASSERT_EQ(c->request("WX", kPlant, "15.01.2024", "Zulauf.CxP", flags).header.status, "OK");
    EXPECT_EQ(list("C1"), "Zulauf\r\n");
    ASSERT_EQ(c->request("WX", kPlant, "15.01.2024", "Zulauf.CxP", flags).header.status, "OK");
    ASSERT_EQ(c->request("WX", kPlant, "15.01.2024", "Ablauf März.cxp", flags).header.status, "OK");
    EXPECT_EQ(list("C1"), "Zulauf\r\n" + utf8ToCp1252("Ablauf März\r\n"));
    // A list the administrator stored without a final line break is continued on a new line.
    const std::string listFile = server_->dataDir() + "/../CxG.TXT";
    std::ofstream(listFile, std::ios::binary) << "Schlamm";
    std::string out;
    ASSERT_EQ(server_->admin("datei", {"1", listFile}, &out), 0) << out;
    ASSERT_EQ(c->request("WX", kPlant, "15.01.2024", "Gas.CxG", graph).header.status, "OK");
    ASSERT_EQ(c->request("WX", kPlant, "15.01.2024", "schlamm.CxG", graph).header.status, "OK");
    EXPECT_EQ(list("C2"), "Schlamm\r\nGas\r\n");
    // The selection itself is stored as sent; other files leave the lists alone.
    EXPECT_EQ(c->request("CX", kPlant, "15.01.2024", "Zulauf.CxP").payload, flags);
    ASSERT_EQ(c->request("WX", kPlant, "15.01.2024", "EKVO_Hessen.BDV", bytesOf("x")).header.status, "OK");
    EXPECT_EQ(list("C2"), "Schlamm\r\nGas\r\n");
}

// Names a Windows client would read as another file, or as a device.
TEST_F(ServerHostile, FileNamesThatAliasOnWindowsAreRefused) {
    auto c = admin();
    for (const char* name : {"CON", "nul.txt", "Com1.CxP", "LPT9", "AUX .INI", "A.CxP.", "A.CxP ", ".", "a*b", "a?b",
                             "a<b", "a>b", "a|b", "a\"b"}) {
        SCOPED_TRACE(name);
        const Frame wx = c->request("WX", kPlant, "15.01.2024", name, bytesOf("x"));
        EXPECT_EQ(wx.header.name, "Ungültiger Dateiname !");
        EXPECT_NE(c->request("CX", kPlant, "15.01.2024", name).header.status, "OK");
    }
    for (const char* name : {"CONFIG.CxP", "COM10.CxP", "NULL.CxG", "Auswahl 1.CxP", "LPT.CxP"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(c->request("WX", kPlant, "15.01.2024", name, bytesOf("x")).header.status, "OK");
    }
}

// A 40-character name with an umlaut is 41 bytes in UTF-8 but 40 on the wire:
// what the admin command creates must also log in.
TEST_F(ServerHostile, UserNameIsMeasuredInWireCharactersByLoginAndAdminAlike) {
    const std::string forty = "MÜLLER" + std::string(34, 'X');
    const std::string fortyOne = forty + "Y";
    server_->addUser(forty, 2, "UMLAUT40");
    auto c = client();
    const Frame ok = c->login(forty, "UMLAUT40");
    EXPECT_EQ(ok.header.status, "OK");
    ASSERT_EQ(ok.payload.size(), 1u);
    EXPECT_EQ(ok.payload[0], 2);
    std::string out;
    EXPECT_NE(server_->admin("benutzer", {"anlegen", fortyOne, "2"}, &out), 0) << out;
}

// The message of `nachricht` reaches every connection, logged in or not,
// without control characters; a line break stays.
TEST_F(ServerHostile, MessageArrivesWithoutControlCharacters) {
    auto c = client();
    ASSERT_EQ(c->request("DI", kPlant, todayText()).header.status, "OK");
    std::string out;
    ASSERT_EQ(server_->admin("nachricht", {"Achtung\x1b[2J\rPumpe\x07 aus\nHeute\x7f"}, &out), 0) << out;
    std::optional<Frame> push;
    for (int i = 0; i < 5 && (!push || push->header.name != "MELDUNG"); ++i) push = c->readFrame();
    ASSERT_TRUE(push);
    EXPECT_EQ(push->header.command, "XX");
    EXPECT_EQ(push->header.name, "MELDUNG");
    EXPECT_EQ(std::string(push->payload.begin(), push->payload.end()), "Achtung [2J Pumpe  aus\nHeute ");
    // Characters count, not bytes: 4000 umlauts are a message, 4001 are not.
    std::string umlauts;
    for (int i = 0; i < 4000; ++i) umlauts += "ä";
    EXPECT_EQ(server_->admin("nachricht", {umlauts}, &out), 0) << out;
    EXPECT_NE(server_->admin("nachricht", {umlauts + "ä"}, &out), 0);
    EXPECT_NE(server_->admin("nachricht", {"\x1b\r"}, &out), 0);
}

// Refusals fit the 40 characters of the name field whole, and what a peer
// sent is echoed back only with printable characters.
TEST_F(ServerHostile, RefusalTextsFitAndEchoOnlyPrintableCharacters) {
    auto c = client();
    const Frame plant = c->request("DR", "@\x1b_AN\x07", "15.01.2024");
    EXPECT_EQ(plant.header.status, "NO");
    EXPECT_EQ(plant.header.name, "Die Anlage @_AN existiert nicht.");
    const Frame date = c->request("DR", kPlant, "1\x1b.1.2024");
    EXPECT_EQ(date.header.name, "Ungültiges Datum 1.1.2024 !");
    auto logged = admin();
    // A new password that breaks the rule, and a protected file with a long name.
    const Frame pw = client()->login("ADMIN", "GEHEIM12", std::string("ab"));
    EXPECT_TRUE(wholeSentence(pw.header.name)) << pw.header.name;
    const Frame prot = logged->request("WX", "@_ANL0", "15.01.2024", "rechte.bdv", bytesOf("x"));
    EXPECT_TRUE(wholeSentence(prot.header.name)) << prot.header.name;
    const Frame unknown = logged->request("Q\x1b", kPlant, "15.01.2024");
    EXPECT_EQ(unknown.header.name, "Unbekannter Befehl : Q");
}

// A level-4 user cannot fill the disk: files per plant are bounded in count
// and size; replacing a file within the bounds still works.
TEST(ServerStorage, FilesPerPlantAreBoundedInCountAndSize) {
    TestServerOptions o;
    o.serveArgs = {"--dateien-pro-anlage", "8", "--speicher-pro-anlage", "1"};
    TestServer server(o);
    server.addUser("VIER", 4, "VIERVIER");
    WireClient c(server.host(), server.port());
    ASSERT_EQ(c.login("VIER", "VIERVIER").header.status, "OK");
    const std::vector<std::uint8_t> small(100, 1), big(160000, 2);
    const std::string today = todayText();
    int stored = 0;
    for (int i = 0; i < 10; ++i)
        stored += c.request("WX", kPlant, today, "EigUebOnline200" + std::to_string(i) + ".TXT", small).header.status == "OK";
    // The plant holds LIMITS.INI and its catalogue (four files) from `init`.
    EXPECT_EQ(stored, 4);
    const Frame full = c.request("WX", kPlant, today, "EigUebOnline2009.TXT", small);
    EXPECT_EQ(full.header.name, "Speicherplatz der Anlage erschöpft !");
    EXPECT_TRUE(c.request("CX", kPlant, today, "EigUebOnline2009.TXT").payload.empty());
    // Replacing an existing file is no new file.
    EXPECT_EQ(c.request("WX", kPlant, today, "EigUebOnline2000.TXT", bytesOf("neu")).header.status, "OK");
    // In the server scope a client writes only the internal variables file:
    // however often, it is one file.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(c.request("WX", "@_ANL0", today, "ORVENTIX_VARIABLE.BDV", big).header.status, "OK");
    EXPECT_EQ(c.request("WX", "@_ANL0", today, "G0.BIN", big).header.name, "Dateiname nicht zulässig");
}

// Passwords the administrator sets have at least eight characters.
TEST_F(ServerHostile, AdministratorSetsPasswordsOfAtLeastEightCharacters) {
    const std::string file = server_->dataDir() + "/../pw-kurz";
    const auto withPassword = [&](const char* pw, std::vector<std::string> args) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << pw << "\n";
        args.insert(args.end(), {"--passwort-datei", file});
        std::string out;
        const int rc = server_->admin("benutzer", args, &out);
        return std::make_pair(rc, out);
    };
    const auto [shortRc, shortOut] = withPassword("KURZ123", {"anlegen", "KURZ", "3"});
    EXPECT_NE(shortRc, 0);
    EXPECT_NE(shortOut.find("mindestens 8 Zeichen"), std::string::npos) << shortOut;
    EXPECT_EQ(withPassword("LANG1234", {"anlegen", "KURZ", "3"}).first, 0);
    EXPECT_NE(withPassword("NEU12", {"passwort", "KURZ"}).first, 0);
    EXPECT_EQ(client()->login("KURZ", "LANG1234").header.status, "OK");
}

// Days stored before the server refused such values are named in the log at start.
TEST(ServerStartScan, StoredDaysWithAnOverflowingChecksumAreLogged) {
    TestServer server({.start = false});
    {
        const auto opened = server::openStore({server.dataDir(), server.database()});
        server::Store& store = *opened;
        const auto plant = store.plant(kPlant);
        ASSERT_TRUE(plant);
        DayRecord r;
        r.setDate(decodeDate(static_cast<double>(plant->lastDay)));
        r[1] = 1e308;
        r[2] = 1e308;
        store.putDay(kPlant, plant->lastDay, r.encode());
    }
    server.start();
    EXPECT_NE(readLog(server).find("Checksumme der Werte nicht endlich"), std::string::npos) << readLog(server);
    EXPECT_NE(readLog(server).find(todayText()), std::string::npos);
}

}  // namespace
}  // namespace orv::testing
