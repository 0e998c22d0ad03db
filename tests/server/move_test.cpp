// `umziehen`: a data directory's journals into an empty PostgreSQL database.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "core/dates.h"
#include "core/files.h"
#include "server/server_fixture.h"
#include "support/test_database.h"
#include "support/test_server.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

// Every file below `dir` by its relative name.
std::map<std::string, std::string> filesBelow(const fs::path& dir) {
    // Keys are paths relative to `dir`, so two export directories in different places compare
    // equal when they hold the same files with the same bytes.
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = readWholeFile(e.path().string()).bytes;
    return out;
}

// Creates a fresh test database on construction and drops it when the test ends, even after a
// failed ASSERT; the destructor swallows any exception because throwing from a destructor would
// terminate the run.
struct DroppedAtEnd {
    std::string uri = createTestDatabase();
    ~DroppedAtEnd() {
        try {
            dropTestDatabase(uri);
        } catch (const std::exception&) {
        }
    }
};

TEST(StoreMove, TheMovedDemoExportsAndListsTheSameOnBothStores) {
    // The demo server is not started and has no PostgreSQL store, so every admin command below
    // works on its data directory directly, except where `--db` points it at the moved database.
    TestServer demo({.demo = true, .start = false, .postgres = false});
    DroppedAtEnd db;
    // The data directory's parent is scratch space for the mapping, the source directory, the
    // exports and the refused backup.
    const fs::path base = fs::path(demo.dataDir()).parent_path();
    std::string out;
    // Some history to carry: a lock and an unlock of the demo's last week.
    const CivilDate from = decodeDate(todayDate() - 7), to = decodeDate(todayDate());
    // Dates go to the admin commands as day.month.year without leading zeros, built from the
    // decoded civil dates.
    const std::string week[] = {std::to_string(from.day) + "." + std::to_string(from.month) + "." + std::to_string(from.year),
                                std::to_string(to.day) + "." + std::to_string(to.month) + "." + std::to_string(to.year)};
    // The whole week is locked and then only its first day unlocked, so the history holds both
    // kinds of entry to carry over.
    ASSERT_EQ(demo.admin("sperren", {"1", week[0], week[1]}, &out), 0) << out;
    ASSERT_EQ(demo.admin("entsperren", {"1", week[0], week[0]}, &out), 0) << out;
    // An online source with its mapping moves along.
    std::ofstream(base / "zuordnung.csv") << "Kennung;Index;Faktor;Versatz;Verdichtung;Ueberschreiben\r\nFT101;61;86,4;0;Mittel;Ja\r\n";
    ASSERT_EQ(demo.admin("online", {"quelle", "2", (base / "leitsystem").string(), "--art", "kanal"}, &out), 0) << out;
    ASSERT_EQ(demo.admin("online", {"zuordnung", "2", (base / "zuordnung.csv").string()}, &out), 0) << out;
    std::string sources;
    // The listing taken before the move is the reference: the listing read from the database must
    // match it byte for byte.
    ASSERT_EQ(demo.admin("online", {"liste"}, &sources), 0) << sources;
    ASSERT_EQ(demo.admin("umziehen", {"--db", db.uri}, &out), 0) << out;
    EXPECT_NE(out.find("Umgezogen."), std::string::npos) << out;
    EXPECT_NE(out.find("Verlauf            10 Zeilen"), std::string::npos) << out;
    ASSERT_EQ(demo.admin("verlauf", {"pruefen", "1", "--db", db.uri}, &out), 0) << out;
    EXPECT_NE(out.find("9 Einträge geprüft, Kette in Ordnung"), std::string::npos) << out;
    ASSERT_EQ(demo.admin("online", {"liste", "--db", db.uri}, &out), 0) << out;
    EXPECT_EQ(out, sources);
    EXPECT_NE(out.find("@_ANL2 kanal: " + (base / "leitsystem").string()), std::string::npos) << out;

    // For each plant, pg 0 exports from the files and pg 1 from the moved database into separate
    // directories, and the two sets of files must be identical.
    for (const char* plant : {"1", "2"}) {
        SCOPED_TRACE(plant);
        std::map<std::string, std::string> exported[2];
        for (int pg = 0; pg < 2; ++pg) {
            const fs::path dir = base / ("aus" + std::to_string(pg) + "-" + plant);
            fs::create_directories(dir);
            std::vector<std::string> csv{plant, (dir / "tage.csv").string()}, catalogue{plant, "export", (dir / "katalog").string()};
            if (pg) {
                csv.insert(csv.end(), {"--db", db.uri});
                catalogue.insert(catalogue.end(), {"--db", db.uri});
            }
            ASSERT_EQ(demo.admin("export", csv, &out), 0) << out;
            ASSERT_EQ(demo.admin("katalog", catalogue, &out), 0) << out;
            exported[pg] = filesBelow(dir);
        }
        // Guards the equality check below, which two empty or nearly empty exports would pass
        // trivially.
        ASSERT_GE(exported[0].size(), 5u);
        EXPECT_TRUE(exported[0].contains("tage_verlauf.txt"));
        EXPECT_GT(exported[0]["tage.csv"].size(), 100000u);
        EXPECT_TRUE(exported[0] == exported[1]);
    }

    // Only into an empty database: a second move finds this one filled.
    EXPECT_EQ(demo.admin("umziehen", {"--db", db.uri}, &out), 1);
    EXPECT_NE(out.find("ist nicht leer"), std::string::npos) << out;
    // PostgreSQL's own tools back it up; nothing is written.
    EXPECT_EQ(demo.admin("sicherung", {(base / "sicherung.db").string(), "--db", db.uri}, &out), 1);
    EXPECT_NE(out.find("pg_dump"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(base / "sicherung.db"));
}

}  // namespace
}  // namespace orv::testing
