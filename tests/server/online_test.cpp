// Online data against a real server: a source with its mapping set up by the
// admin command, export files dropped into its directory, the days as a
// workplace reads them, "AKTU" and "DE".
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/dates.h"
#include "net/dayrecord.h"
#include "server/online_import.h"
#include "server/server_fixture.h"
#include "server/store.h"
#include "support/temp_dir.h"
#include "support/test_database.h"
#include "support/test_server.h"
#include "support/wire_client.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPlant = "@_ANL1";

// Demo plant 1: 61 "Zulauf gesamt" (hard 0..40000, warning 2500..15552),
// 34 "BSB5 Zulauf" (hard 0..2000), 3 "Lufttemperatur" (hard -40..45),
// 138 = W34*W61/1000 computed.
constexpr const char* kMapping =
    "Kennung;Index;Faktor;Versatz;Verdichtung;Ueberschreiben\r\n"
    "ZULAUF;61;1;0;Summe;Ja\r\n"
    "BSB;34;1;0;Mittel;Nein\r\n"
    "TEMP;3;1;0;Mittel;Nein\r\n";

void writeText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string day(int back) { return formatDate(todayDate() - back); }

DayRecord readDay(WireClient& c, int back) {
    const Frame f = c.request("DR", kPlant, day(back));
    EXPECT_EQ(f.header.status, "OK") << f.header.name;
    return DayRecord::decode(f.payload);
}

// Until `ok` holds, at most 15 s (the import runs within seconds).
template <class Pred>
bool eventually(Pred ok) {
    for (int i = 0; i < 300; ++i) {
        if (ok()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// A demo server whose plant 1 takes QUALIDAT files from a directory of its own,
// with the days three to one before today emptied by the administrator's workplace.
class OnlineData : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(server_.dataDir()).parent_path() / "leitsystem";
        fs::create_directories(dir_);
        writeText(dir_.parent_path() / "zuordnung.csv", kMapping);
        admin("quelle", {"1", dir_.string()});
        admin("zuordnung", {"1", (dir_.parent_path() / "zuordnung.csv").string()});
        operator_ = std::make_unique<WireClient>(server_.host(), server_.port());
        ASSERT_EQ(operator_->login("ADMIN", "GEHEIM12").header.status, "OK");
        for (int back = 1; back <= 3; ++back) save(back, {});
    }
    std::string admin(const std::string& action, std::vector<std::string> args, int expect = 0) {
        args.insert(args.begin(), action);
        std::string out;
        EXPECT_EQ(server_.admin("online", args, &out), expect) << out;
        return out;
    }
    std::string report() { return admin("bericht", {"1"}); }
    // The day as the operator saves it: `values` index -> value, the rest missing.
    void save(int back, const std::map<int, double>& values) {
        DayRecord r;
        r.setDate(decodeDate(todayDate() - back));
        for (const auto& [i, v] : values) r[i] = v;
        ASSERT_EQ(operator_->request("DW", kPlant, day(back), {}, r.encode()).header.status, "OK");
    }

    TestServer server_{{.demo = true, .demoReports = false}};
    fs::path dir_;
    std::unique_ptr<WireClient> operator_;
};

TEST_F(OnlineData, DroppedFileFillsTheDaysWithinLimitsKeepsTypedAndLockedValuesAndTellsTheReaders) {
    save(2, {{34, 250}});  // typed by hand; the mapping says "Nein" for BSB
    std::string out;
    ASSERT_EQ(server_.admin("sperren", {"1", day(1), day(1)}, &out), 0) << out;
    WireClient reader(server_.host(), server_.port());
    readDay(reader, 3);
    WireClient other(server_.host(), server_.port());
    ASSERT_EQ(other.request("DR", "@_ANL2", day(1)).header.status, "OK");

    const auto range = [&] { return *decodeDataRange(reader.request("DI", kPlant, todayText()).payload); };
    const double first = range().firstDate;
    writeText(dir_ / "tag.csv", "Datum;ZULAUF;BSB;TEMP\r\n" +
                                    day(3) + ";20000;300;50\r\n" +  // 50 °C beyond the hard limit, flow beyond the warning
                                    day(2) + ";8000;310;12\r\n" +
                                    day(1) + ";9000;320;13\r\n" +   // locked
                                    "kein Datum;1;2;3\r\n" +
                                    formatDate(first - 1) + ";3000;;\r\n" +  // grows the journal
                                    day(-1) + ";3000;;\r\n");             // tomorrow
    const Frame aktu = nextPush(reader, "AKTU");
    EXPECT_EQ(aktu.header.command, "XX");

    const DayRecord d3 = readDay(reader, 3);
    EXPECT_EQ(d3[61], 20000.0);
    EXPECT_EQ(d3[34], 300.0);
    EXPECT_TRUE(isMissing(d3[3]));
    EXPECT_EQ(d3[138], 6000.0);  // computed by the client's formula
    const DayRecord d2 = readDay(reader, 2);
    EXPECT_EQ(d2[61], 8000.0);
    EXPECT_EQ(d2[34], 250.0);    // the typed value stays
    EXPECT_EQ(d2[3], 12.0);
    EXPECT_EQ(d2[138], 2000.0);
    EXPECT_EQ(range().firstDate, first - 1);
    EXPECT_EQ(DayRecord::decode(reader.request("DR", kPlant, formatDate(first - 1)).payload)[61], 3000.0);
    const DayRecord d1 = readDay(reader, 1);
    EXPECT_TRUE(d1.locked());
    EXPECT_TRUE(isMissing(d1[61]));

    // Only the workplace that asked for plant 1 heard of it.
    ASSERT_EQ(other.request("DI", "@_ANL2", todayText()).header.status, "OK");
    for (const Frame& f : other.pushed) EXPECT_NE(f.header.name, "AKTU");

    const std::string r = report();
    EXPECT_NE(r.find("tag.csv: eingelesen"), std::string::npos) << r;
    EXPECT_NE(r.find("5 Werte gespeichert (5 geändert), 1 außerhalb der Warngrenzen, 1 gespeicherte Werte behalten"),
              std::string::npos) << r;
    EXPECT_NE(r.find("Wert 50 liegt nicht innerhalb der Grenzen von -40 bis 45"), std::string::npos) << r;
    EXPECT_NE(r.find("tag.csv: Der " + day(1) + " ist gesperrt"), std::string::npos) << r;
    EXPECT_NE(r.find("tag.csv, Zeile 5: "), std::string::npos) << r;
    EXPECT_NE(r.find("tag.csv: Der " + day(-1) + " liegt in der Zukunft"), std::string::npos) << r;
}

TEST_F(OnlineData, ChangedFileStoresItsDifferencesAndFetchAgainStartsAtTheDate) {
    const auto valueOf = [&](int back, int index) { return readDay(*operator_, back)[index]; };
    writeText(dir_ / "a.csv", "Datum;ZULAUF;BSB\r\n" + day(3) + ";5000;100\r\n" + day(2) + ";6000;110\r\n" +
                                  day(1) + ";7000;120\r\n");
    ASSERT_TRUE(eventually([&] { return valueOf(1, 61) == 7000.0; }));

    // What the changed file would do, nothing stored.
    const fs::path changed = dir_.parent_path() / "a.csv";
    writeText(changed, "Datum;ZULAUF;BSB\r\n" + day(3) + ";5000;105\r\n" + day(2) + ";6000;110\r\n" + day(1) +
                           ";7000;120\r\n");
    const std::string trial = admin("pruefen", {"1", changed.string()});
    EXPECT_NE(trial.find(day(3) + " Index 34 (BSB): 100 -> 105"), std::string::npos) << trial;
    EXPECT_NE(trial.find("(1 geändert)"), std::string::npos) << trial;
    EXPECT_EQ(valueOf(3, 34), 100.0);

    // The changed file comes again: its one difference is stored, even for a
    // "Nein" tag, as the stored value was the file's own.
    fs::rename(changed, dir_ / "a.csv");
    ASSERT_TRUE(eventually([&] { return valueOf(3, 34) == 105.0; }));
    EXPECT_EQ(valueOf(3, 138), 525.0);
    ASSERT_TRUE(eventually([&] { return report().find("(1 geändert)") != std::string::npos; }));

    // The operator empties two days; "DE" from the second one refills it and
    // leaves the day before it empty.
    save(3, {});
    save(1, {});
    struct Refusal {
        const char* who;
        const char* text;
    };
    server_.addUser("KLEIN", 3, "KLEIN333");
    for (const Refusal& c : {Refusal{nullptr, "Bitte zuerst anmelden !"},
                             Refusal{"KLEIN", "Sie haben keine ausreichenden Rechte !"}}) {
        WireClient w(server_.host(), server_.port());
        if (c.who) {
            ASSERT_EQ(w.login(c.who, "KLEIN333").header.status, "OK");
        }
        const Frame f = w.request("DE", kPlant, day(2));
        EXPECT_NE(f.header.status, "OK");
        EXPECT_EQ(f.header.name, c.text);
    }
    EXPECT_EQ(operator_->request("DK", kPlant, day(2)).header.name, "Keine Quelle für Kanal-Daten !");
    const Frame de = operator_->request("DE", kPlant, day(2));
    ASSERT_EQ(de.header.status, "OK") << de.header.name;
    EXPECT_EQ(valueOf(1, 61), 7000.0);  // answered once the import is done
    EXPECT_EQ(valueOf(2, 61), 6000.0);
    EXPECT_TRUE(isMissing(valueOf(3, 61)));
    EXPECT_TRUE(isMissing(valueOf(3, 34)));
}

}  // namespace
}  // namespace orv::testing

namespace orv::server {
namespace {

// Exactly one importer per source and one claim per file version, whichever
// connection (process) asks: on both stores.
class OnlineClaims : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) where_.database = testing::createTestDatabase();
        where_.dir = temp_.path();
        a_ = createStore(where_);
        a_->putMeta("schema", std::to_string(kSchemaVersion));
        b_ = openStore(where_);
        OnlineSource src;
        src.plant = "@_ANL1";
        src.kind = "qualidat";
        src.directory = "/srv/leitsystem";
        a_->putOnlineSource(src);
    }
    void TearDown() override {
        a_.reset();
        b_.reset();
        if (!where_.database.empty()) testing::dropTestDatabase(where_.database);
    }
    testing::TempDir temp_;
    StoreLocation where_;
    std::unique_ptr<Store> a_, b_;
};

TEST_P(OnlineClaims, OneImporterPerSourceAndEachFileVersionOnce) {
    ASSERT_TRUE(leaseOnlineSource(*a_, "@_ANL1", "qualidat", "A"));
    EXPECT_FALSE(leaseOnlineSource(*b_, "@_ANL1", "qualidat", "B"));
    EXPECT_TRUE(leaseOnlineSource(*a_, "@_ANL1", "qualidat", "A"));  // renewed
    releaseOnlineSource(*a_, "@_ANL1", "qualidat", "A");
    EXPECT_TRUE(leaseOnlineSource(*b_, "@_ANL1", "qualidat", "B"));

    ASSERT_TRUE(claimOnlineFile(*a_, "@_ANL1", "qualidat", "x.csv", 10, "h1", "A", false));
    EXPECT_FALSE(claimOnlineFile(*b_, "@_ANL1", "qualidat", "x.csv", 10, "h1", "B", false));  // claimed by A
    OnlineFileImport done;
    done.file.name = "x.csv";
    done.file.size = 10;
    done.file.hash = "h1";
    done.file.values = 3;
    done.problems.push_back({"x.csv", 4, "Unbekannte Kennung \"FT101\""});
    finishOnlineFile(*a_, "@_ANL1", "qualidat", done);
    EXPECT_FALSE(claimOnlineFile(*b_, "@_ANL1", "qualidat", "x.csv", 10, "h1", "B", false));  // imported
    EXPECT_TRUE(claimOnlineFile(*b_, "@_ANL1", "qualidat", "x.csv", 10, "h1", "B", true));   // fetched again
    EXPECT_TRUE(claimOnlineFile(*a_, "@_ANL1", "qualidat", "y.csv", 10, "h1", "A", false));
    // A changed file is a new version.
    finishOnlineFile(*b_, "@_ANL1", "qualidat", done);
    EXPECT_TRUE(claimOnlineFile(*a_, "@_ANL1", "qualidat", "x.csv", 11, "h2", "A", false));

    const auto problems = b_->onlineProblems("@_ANL1", "qualidat");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, 4);
    EXPECT_EQ(problems[0].reason, "Unbekannte Kennung \"FT101\"");
    // The plant's events carry the AKTU only for an import that changed values.
    for (const auto& e : b_->eventsAfter(0)) EXPECT_NE(e.kind, kOnlineDataEvent);
    a_->removeOnlineSource("@_ANL1", "qualidat");
    EXPECT_TRUE(b_->onlineFiles("@_ANL1", "qualidat").empty());
    EXPECT_FALSE(claimOnlineFile(*b_, "@_ANL1", "qualidat", "z.csv", 1, "h", "B", false));  // no source
}

INSTANTIATE_TEST_SUITE_P(Stores, OnlineClaims, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "PostgreSQL" : "SQLite"; });

}  // namespace
}  // namespace orv::server
