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
    const CliRun r = runCliOn(server, dir.string(),
                              {"--json", "monatsberichte", "2011", "--tabelle", tab.string(), "--csv", csv.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out.substr(r.out.find('{')), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    ASSERT_EQ(j["monate"].size(), 12u);
    for (const auto& m : j["monate"]) {
        EXPECT_TRUE(m["gelesen"].get<bool>()) << m;
        EXPECT_FALSE(m["gespeichert"].get<bool>());  // nothing stored without --speichern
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
    fs::remove_all(dir);
}

}  // namespace
}  // namespace orv::testing
