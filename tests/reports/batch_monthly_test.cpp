// orventix-cli monatsberichte: "Alle Monate" of a demo year against a real
// server, the year table of the internal variables as TAB file and CSV.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/cli_run.h"
#include "support/test_server.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

TEST(BatchMonthly, AllMonthsOfADemoYearWithTheYearTable) {
    TestServer server{{.demo = true}};
    const fs::path dir = fs::path(server.dataDir()).parent_path() / ("alle-" + std::to_string(server.port()));
    fs::create_directories(dir);
    const fs::path tab = dir / "Monatstabelle_2011.TXT", csv = dir / "jahr.csv";
    const CliRun r = runCliOn(server, dir.string(), {"--json", "monatsberichte", "2011", "--tabelle", tab.string(),
                                                     "--csv", csv.string(), "--details"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out.substr(r.out.find('{')), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    ASSERT_EQ(j["monate"].size(), 12u);
    for (const auto& m : j["monate"]) {
        EXPECT_TRUE(m["gelesen"].get<bool>()) << m;
        EXPECT_FALSE(m["gespeichert"].get<bool>());  // nothing stored without --speichern
        EXPECT_TRUE(m["details"].get<bool>()) << m;
    }
    ASSERT_FALSE(j["tabelle"].empty());
    EXPECT_EQ(j["tabelle"][0]["werte"].size(), 12u);
    // Some variable has a value in every month (e.g. the population the evaluation always sets).
    EXPECT_TRUE(std::any_of(j["tabelle"].begin(), j["tabelle"].end(), [](const auto& row) {
        return std::none_of(row["werte"].begin(), row["werte"].end(), [](const auto& v) { return v.is_null(); });
    })) << j["tabelle"].dump();
    const auto& log = j["protokoll"];
    EXPECT_EQ(std::count(log.begin(), log.end(), "********* Monat 3/2011"), 1);

    std::stringstream t;
    t << std::ifstream(tab, std::ios::binary).rdbuf();
    std::string first;
    std::getline(t, first);
    EXPECT_NE(first.find("\tJanuar\tFebruar\t"), std::string::npos);  // Windows-1252 file, "März" not compared
    EXPECT_TRUE(fs::file_size(csv) > 0);

    // February's details: 4 heading rows, 28 days, an empty row, 6 statistics rows.
    std::ifstream feb(dir / "ORVENTIX_EXPORT" / "Monatsdetails-2011_2.txt", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string l; std::getline(feb, l);) lines.push_back(l.substr(0, l.find('\t')));
    ASSERT_EQ(lines.size(), 39u);
    EXPECT_EQ(lines[0], "Gruppe");
    EXPECT_EQ(lines[3], "Einheit");
    EXPECT_EQ(lines[4], "Di,1.2");
    EXPECT_EQ(lines[31], "Mo,28.2");
    EXPECT_EQ(lines[32], "");
    EXPECT_EQ(lines[33], "Minimum");
    EXPECT_EQ(lines[38], "\xDC" "berschreit");  // Windows-1252, no full stop
    fs::remove_all(dir);
}

// A plant with days of March to May only: the months before have no month
// file, so they are neither stored nor exported; the stored months come back
// with "RM" (a second run finds their records).
TEST(BatchMonthly, OnlyMonthsWithDaysAreStoredAndExported) {
    TestServer server;
    const fs::path dir = fs::path(server.dataDir()).parent_path() / ("teil-" + std::to_string(server.port()));
    fs::create_directories(dir);
    {
        std::ofstream csv(dir / "tage.csv");
        csv << "Datum;2\n";
        for (int m = 3; m <= 5; ++m)
            for (int d = 1; d <= 30; ++d) csv << d << "." << m << ".2011;" << d << ",5\n";
    }
    ASSERT_EQ(server.admin("import", {"1", (dir / "tage.csv").string()}), 0);
    std::ofstream(dir / "pw.txt") << server.options().adminPassword << "\n";
    auto run = [&] {
        const CliRun r = runCliOn(server, dir.string(),
                                  {"--json", "monatsberichte", "2011", "--details", "--speichern", "--benutzer",
                                   server.options().adminName, "--passwort-datei", (dir / "pw.txt").string()});
        EXPECT_EQ(r.status, 0) << r.err;
        return nlohmann::json::parse(r.out.substr(r.out.find('{')), nullptr, false);
    };
    const auto j = run();
    ASSERT_FALSE(j.is_discarded());
    for (int m = 1; m <= 5; ++m) {
        const auto& line = j["monate"][std::size_t(m - 1)];
        EXPECT_EQ(line["gespeichert"].get<bool>(), m >= 3) << line;
        EXPECT_EQ(line["details"].get<bool>(), m >= 3) << line;
        EXPECT_EQ(fs::exists(dir / "ORVENTIX_EXPORT" / ("Monatsdetails-2011_" + std::to_string(m) + ".txt")), m >= 3);
    }
    const auto& log = j["protokoll"];
    EXPECT_EQ(std::count(log.begin(), log.end(), "Keine Detaildaten für 1/2011 : die Monatsdaten fehlen."), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Keine Detaildaten für 3/2011 : die Monatsdaten fehlen."), 0);
    // March is stored now: April's run finds its previous month.
    const auto again = run();
    const auto& log2 = again["protokoll"];
    const auto april = std::find(log2.begin(), log2.end(), "********* Monat 4/2011");
    ASSERT_NE(april, log2.end());
    EXPECT_NE(*(april + 1), "Übersicht des Vormonats konnte nicht gelesen werden !");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace orv::testing
