// orventix-cli monatsbericht --kurz: the designer monthly report of a demo
// month against a real server, as data and as PDF.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/cli_run.h"
#include "support/test_server.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

TEST(MonthShortReport, DemoFebruaryFillsEveryTableOfTheShippedTemplate) {
    TestServer server{{.demo = true}};
    const fs::path dir = fs::path(server.dataDir()).parent_path() / ("kurz-" + std::to_string(server.port()));
    fs::create_directories(dir);
    const fs::path pdf = dir / "kurz.pdf";
    const CliRun r = runCliOn(server, dir.string(), {"--json", "monatsbericht", "2", "2011", "--kurz", "--pdf", pdf.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out.substr(r.out.find('{')), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    const auto& b = j["bericht"];
    EXPECT_EQ(b["variablen"]["Zeitraum"], "Februar 2011");
    EXPECT_EQ(b["variablen"]["Text1"],
              "Die Unterzeichner bestätigen die Kenntnisnahme der maschinell erstellten Protokolle bis Seite {Seiten}.");
    const auto& t = b["tabellen"];
    ASSERT_EQ(t["TT_Frachten"].size(), 4u);
    EXPECT_EQ(t["TT_Frachten"][3]["Fracht_Name"], "Nges");
    // Seven effluent roles always, then the total levels.
    ASSERT_EQ(t["TT_Mess_Ablauf"].size(), 8u);
    EXPECT_EQ(t["TT_Mess_Ablauf"][0]["Mess_Name"], "BSB Ablauf");
    EXPECT_EQ(t["TT_Mess_Ablauf"][7]["Mess_Name"], "Gesamtbedarfsstufen");
    EXPECT_EQ(t["TT_Mess_Ablauf"][7]["Mess_Max"], "");
    for (const auto& row : t["TT_Messungen"]) EXPECT_EQ(row["Mess_SB"].get<std::string>().size(), 1u);
    // One row per configured inflow role, named by the plant's measuring point
    // (RGM1 0: inflow; RGM2..RGM4 1: primary-clarifier outflow).
    std::vector<std::string> names;
    for (const auto& row : t["TT_Messungen"]) names.push_back(row["Mess_Name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"BSB", "CSB Biol.", "Pges Biol.", "Nges Biol."}));
    // No internal missing marker anywhere in what the report prints.
    EXPECT_EQ(b.dump().find("-999"), std::string::npos);
    EXPECT_FALSE(t["TT_Einzelwerte"].empty());
    const std::string text = shellOutput("pdftotext '" + pdf.string() + "' -");
    EXPECT_NE(text.find("Monatsbericht Februar 2011"), std::string::npos);
    EXPECT_NE(text.find("Gesamtbedarfsstufen"), std::string::npos);
    EXPECT_EQ(text.find("{Seiten}"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace orv::testing
