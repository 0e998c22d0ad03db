// Plant administration and the upload table, against the real orventix-server
// binary: a plant set up from scratch opens in a client at once, and a client
// uploads only the files it has a reason to write, under the right it needs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "model/dayrecord.h"
#include "server/server_fixture.h"
#include "support/cli_run.h"
#include "support/test_server.h"
#include "support/wire_client.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;
// Request scope of plant 1 in the upload table. A plant's scope is "@_ANL" followed by its number,
// as the "Anlage 2 (@_ANL2)" output below shows.
constexpr const char* kPlant = "@_ANL1";

// Temporary directory for one test process, named with the process id so that test binaries
// running at the same time do not share it. The constructor creates it and the destructor removes
// it with all its contents, so every program directory handed to a CLI run disappears when the
// Scratch goes out of scope.
struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("orv-plant-admin-" + std::to_string(::getpid()));
    Scratch() { fs::create_directories(dir); }
    ~Scratch() { fs::remove_all(dir); }
    // Creates the named subdirectory if it is missing and returns its path. Each CLI run gets a
    // directory of its own, and calling this twice with the same name yields the same directory.
    std::string sub(const std::string& name) const {
        fs::create_directories(dir / name);
        return (dir / name).string();
    }
};

// Encodes a record that has only today's date set. The first test compares this byte for byte with
// what a freshly created plant returns for today.
std::vector<std::uint8_t> emptyDayBytes() {
    DayRecord r;
    const CivilDate t = decodeDate(todayDate());
    r.setDate(t.year, t.month, t.day);
    return r.encode();
}

// The catalogue as a client loads it: no message box, every parameter listed.
void expectCatalogueLoads(const TestServer& server, const std::string& programDir, int plant) {
    SCOPED_TRACE("Anlage " + std::to_string(plant));
    // The catalogue counts as loaded only when the CLI exits with status 0, prints nothing on
    // stderr, and lists every parameter name below in its stdout.
    const CliRun run = runCliOn(server, programDir, {"katalog", "--anlage", std::to_string(plant)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (const char* name : {"Wetterschlüssel", "Niederschlag", "Zulauf gesamt", "BSB5 Ablauf", "CSB Ablauf",
                             "NH4-N Ablauf", "Pges Ablauf"})
        EXPECT_NE(run.out.find(name), std::string::npos) << name << "\n" << run.out;
}

// Takes plant 2 through its life: creating it, passing the option checks, opening it in the CLI,
// writing a day, removing it under its rules, and creating it again under the same number.
TEST(PlantAdministration, PlantCreatedFromScratchOpensAndTakesDays) {
    TestServer server;
    Scratch scratch;
    // `init` without demo data already made plant 1 usable.
    expectCatalogueLoads(server, scratch.sub("p1"), 1);

    std::string out;
    ASSERT_EQ(server.admin("anlage", {"anlegen", "Kläranlage Ost", "--ausbaugroesse", "12000"}, &out), 0) << out;
    EXPECT_NE(out.find("Anlage 2 (@_ANL2)"), std::string::npos) << out;
    // Only the next free number; names must fit SERVER.INI.
    EXPECT_NE(server.admin("anlage", {"anlegen", "4", "Lücke"}, &out), 0);
    EXPECT_NE(out.find("nächste freie Anlagennummer ist 3"), std::string::npos) << out;
    // Only the exit status is checked for the overlong name, not the message.
    EXPECT_NE(server.admin("anlage", {"anlegen", std::string(41, 'x')}, &out), 0);
    // Options as the CLI takes them ("--ab 1.1.2020" or "--ab=1.1.2020"); wrong ones show the usage (2).
    struct ArgCase {
        std::vector<std::string> args;
        int status;
        const char* text;
    };
    // Status 2 is expected for a usage error (an unknown option, or an option with no value).
    // Status 1 is expected for an option whose value fails validation, such as a date that does
    // not parse.
    const ArgCase argCases[] = {
        {{"liste", "--alle"}, 2, "Unbekannte Option --alle."},
        {{"anlegen", "Klärwerk", "--ab"}, 2, "Die Option --ab braucht einen Wert."},
        {{"anlegen", "Klärwerk", "--ab=gestern"}, 1, "Ungültiges Datum \"gestern\""},
    };
    for (const ArgCase& a : argCases) {
        EXPECT_EQ(server.admin("anlage", a.args, &out), a.status) << out;
        EXPECT_NE(out.find(a.text), std::string::npos) << out;
    }

    // This connection stays open through the rest of the test. It waits for the plant to appear,
    // writes the day, and later sees the plant go and come back.
    WireClient c(server.host(), server.port());
    waitForPlant(c, "@_ANL2", "OK");
    const CliRun info = runCliOn(server, scratch.sub("info"), {"info", "--anlage", "2"});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("Kläranlage Ost"), std::string::npos) << info.out;
    expectCatalogueLoads(server, scratch.sub("p2"), 2);
    const CliRun settings = runCliOn(server, scratch.sub("p2s"), {"einstellungen", "--anlage", "2"});
    // The settings output must show the size passed at creation, with "(Datei)" as its source, and
    // configuration code 0.
    EXPECT_NE(settings.out.find("[Anlage] Ausbaugroesse = 12000\t(Datei)"), std::string::npos) << settings.out;
    EXPECT_NE(settings.out.find("Konfigurationscode 0"), std::string::npos) << settings.out;

    // A day written after login reads back from the new plant.
    ASSERT_EQ(c.login("ADMIN", "GEHEIM12").header.status, "OK");
    const CivilDate t = decodeDate(todayDate());
    // A day with the values 2 and 4.5. The read on the next lines must return exactly these bytes.
    const auto day = dayBytes(t.year, t.month, t.day, {2, 4.5});
    EXPECT_EQ(c.request("DW", "@_ANL2", todayText(), {}, day).header.status, "OK");
    EXPECT_EQ(c.request("DR", "@_ANL2", todayText()).payload, day);

    // Removing: never plant 1, only the highest, with its journal saved beside the data.
    EXPECT_NE(server.admin("anlage", {"entfernen", "1", "--ja"}, &out), 0);
    // Without the name typed as confirmation nothing goes.
    EXPECT_EQ(server.admin("anlage", {"entfernen", "2"}, &out), 1);
    EXPECT_EQ(c.request("DR", "@_ANL2", todayText()).payload, day);
    ASSERT_EQ(server.admin("anlage", {"entfernen", "2", "--ja"}, &out), 0) << out;
    // Searches the parent of the data directory for any entry whose name starts with
    // "Anlage2_entfernt_". The rest of the name is not checked.
    bool saved = false;
    for (const auto& e : fs::directory_iterator(fs::path(server.dataDir()).parent_path()))
        saved = saved || e.path().filename().string().starts_with("Anlage2_entfernt_");
    EXPECT_TRUE(saved) << out;
    // After removal the plant answers "NO" instead of "OK".
    EXPECT_TRUE(waitForPlant(c, "@_ANL2", "NO"));
    ASSERT_EQ(server.admin("anlage", {"liste"}, &out), 0);
    EXPECT_EQ(out.find("Kläranlage Ost"), std::string::npos) << out;
    // The number is free again, and a new plant under it starts empty.
    ASSERT_EQ(server.admin("anlage", {"anlegen", "2", "Pumpwerk Süd", "--pumpwerk"}, &out), 0) << out;
    ASSERT_TRUE(waitForPlant(c, "@_ANL2", "OK"));
    // The new plant's today reads as an empty dated record, so none of the removed plant's days
    // carried over.
    EXPECT_EQ(c.request("DR", "@_ANL2", todayText()).payload, emptyDayBytes());
}

// Every name a client uploads, with the rights entry of its function; every
// other name refused with a German text and nothing stored.
TEST(PlantAdministration, UploadsFollowTheTable) {
    // VIER is the level-4 user. Before the rights change it may upload only the files whose entry
    // is 0.
    TestServer server;
    server.addUser("VIER", 4, "VIERVIER");
    // The anonymous connection never logs in. It is used both to check the login refusal and to
    // read back what was stored.
    WireClient admin(server.host(), server.port()), four(server.host(), server.port()),
        anonymous(server.host(), server.port());
    ASSERT_EQ(admin.login("ADMIN", "GEHEIM12").header.status, "OK");
    ASSERT_EQ(four.login("VIER", "VIERVIER").header.status, "OK");
    const std::string date = todayText();
    const std::vector<std::uint8_t> limits = admin.request("CX", kPlant, date, "LIMITS.INI").payload;

    struct Allowed {
        const char* command;
        const char* scope;
        const char* name;
        int entry;  // 0 = a login
    };
    const Allowed allowed[] = {
        {"WX", kPlant, "LIMITS.INI", 0},
        {"WX", kPlant, "Monat_Opt_1.bdv", 4},
        {"WX", kPlant, "MOTXT_3_2024.txt", 1},
        {"WX", "@_ANL0", "ORVENTIX_VARIABLE.BDV", 0},
        {"WX", kPlant, "Gas.cxg", 0},
        {"WB", kPlant, "B_032024@_ANL1.BDV", 6},
        {"WX", kPlant, "EKVO_Hessen.BDV", 5},
        {"WX", kPlant, "AQS32_2024.BDV", 8},
        {"WX", kPlant, "aqs32_2024.txt", 8},
        {"WX", kPlant, "AQS2024_6.TXT", 8},
        {"WX", kPlant, "AQS_2024.BDS", 8},
        {"WX", kPlant, "EigUebOnline2024.TXT", 0},
        {"WX", kPlant, "EIGENUEB_BINDUNG.BDV", 0},
        {"WX", kPlant, "DABAY_ALLSTAT_@_ANL1_2024.BDS", 0},
    };
    // Reads a file back without logging in. Remarks (WB) are read through RB with a March 2024
    // date; every other file is read through CX by name.
    const auto stored = [&](const Allowed& a) {
        const std::string cmd = std::string(a.command) == "WB" ? "RB" : "CX";
        const Frame f = cmd == "RB" ? anonymous.request("RB", a.scope, "01.03.2024")
                                    : anonymous.request("CX", a.scope, date, a.name);
        return std::string(f.payload.begin(), f.payload.end());
    };
    // Remarks go with a date of their month.
    const auto dateOf = [&](const Allowed& a) { return std::string(a.command) == "WB" ? "15.03.2024" : date; };
    // For each name, three things are checked. The anonymous upload is refused with the login
    // text. VIER succeeds only where the entry is 0. The admin always succeeds, and the stored
    // content becomes "admin".
    for (const Allowed& a : allowed) {
        SCOPED_TRACE(a.name);
        EXPECT_EQ(anonymous.request(a.command, a.scope, dateOf(a), a.name, bytesOf("anonym")).header.name,
                  "Bitte zuerst anmelden !");
        const Frame byFour = four.request(a.command, a.scope, dateOf(a), a.name, bytesOf("vier"));
        if (a.entry == 0) {
            EXPECT_EQ(byFour.header.status, "OK") << byFour.header.name;
            EXPECT_EQ(stored(a), "vier");
        } else {
            EXPECT_EQ(byFour.header.name, "Sie haben keine ausreichenden Rechte !");
        }
        EXPECT_EQ(admin.request(a.command, a.scope, dateOf(a), a.name, bytesOf("admin")).header.status, "OK");
        EXPECT_EQ(stored(a), "admin");
    }
    // With the entries opened to level 4 the same user may.
    std::string out;
    // These are exactly the nonzero entries used in the allowed table. Once all five are opened to
    // level 4, VIER passes every row.
    for (const char* entry : {"1", "4", "5", "6", "8"}) ASSERT_EQ(server.admin("rechte", {entry, "4"}, &out), 0) << out;
    for (const Allowed& a : allowed) {
        SCOPED_TRACE(a.name);
        EXPECT_EQ(four.request(a.command, a.scope, dateOf(a), a.name, bytesOf("vier")).header.status, "OK");
        EXPECT_EQ(stored(a), "vier");
    }

    struct Refused {
        const char* command;
        const char* scope;
        const char* name;
        const char* text;
    };
    // A name can be refused for several reasons. The plant in the name may differ from the scope
    // (@_ANL2 under @_ANL1). A remark may be sent with WX instead of WB. The month may be 13, or
    // the year may have two digits. A name may be allowed only in the other scope, as
    // ORVENTIX_VARIABLE.BDV is under @_ANL0.
    const Refused refused[] = {
        {"WX", kPlant, "XNAM32.BDV", "XNAM32.BDV nur am Server änderbar !"},
        {"WX", kPlant, "xgrup.bdv", "xgrup.bdv nur am Server änderbar !"},
        {"WX", kPlant, "JPARM32.BDV", "JPARM32.BDV nur am Server änderbar !"},
        {"WX", kPlant, "CxP.TXT", "CxP.TXT nur am Server änderbar !"},
        {"WX", kPlant, "SELEKTION@_ANL1.BDV", "Datei nur am Server änderbar !"},
        {"WX", "@_ANL0", "SERVER.INI", "SERVER.INI nur am Server änderbar !"},
        {"WX", "@_ANL0", "RECHTE.BDV", "RECHTE.BDV nur am Server änderbar !"},
        {"WB", kPlant, "XNAM32.BDV", "XNAM32.BDV nur am Server änderbar !"},
        {"WB", kPlant, "B_032024@_ANL2.BDV", "Dateiname nicht zulässig"},
        {"WX", kPlant, "B_032024@_ANL1.BDV", "Dateiname nicht zulässig"},
        {"WB", kPlant, "B_132024@_ANL1.BDV", "Dateiname nicht zulässig"},
        {"WB", kPlant, "B_032024@_ANL1.BDV", "Dateiname passt nicht zum Datum"},  // sent with today's date
        {"WX", kPlant, "MOTXT_13_2024.txt", "Dateiname nicht zulässig"},
        {"WX", kPlant, "MOTXT_3_24.txt", "Dateiname nicht zulässig"},
        {"WX", kPlant, "AQS2024_7.TXT", "Dateiname nicht zulässig"},
        {"WX", kPlant, "DABAY_ALLSTAT_@_ANL2_2024.BDS", "Dateiname nicht zulässig"},
        {"WX", kPlant, "ORVENTIX_VARIABLE.BDV", "Dateiname nicht zulässig"},
        {"WX", "@_ANL0", "Gas.CxG", "Dateiname nicht zulässig"},
        {"WX", kPlant, ".CxP", "Dateiname nicht zulässig"},
        {"WX", kPlant, "Notiz.TXT", "Dateiname nicht zulässig"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        // The content is read before and after the refused upload. Equal payloads show that
        // nothing was stored, whether the file existed before or not.
        const Frame before = admin.request("CX", r.scope, date, r.name);
        const Frame f = admin.request(r.command, r.scope, date, r.name, bytesOf("fremd"));
        EXPECT_NE(f.header.status, "OK");
        EXPECT_EQ(f.header.name, r.text);
        EXPECT_EQ(admin.request("CX", r.scope, date, r.name).payload, before.payload);
    }
    // The catalogue is still the one `init` stored: a client loads it.
    ASSERT_EQ(admin.request("WX", kPlant, date, "LIMITS.INI", limits).header.status, "OK");
    Scratch scratch;
    expectCatalogueLoads(server, scratch.sub("cat"), 1);
}

}  // namespace
}  // namespace orv::testing
