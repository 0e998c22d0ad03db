// The designer annual report ("Jahresbericht kurz"): figures of a small year
// on the shipped template's recording, and orventix-cli jahresbericht --kurz
// of the demo plant against a real server.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "annual/annual_pages.h"
#include "annual/jahr_berechnen.h"
#include "model/plant_settings.h"
#include "reports/annual_short_report.h"
#include "reportdesigner/job_schemas.h"
#include "reportdesigner/report_job.h"
#include "reportdesigner/report_template.h"
#include "support/cli_run.h"
#include "support/test_server.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

// One variant of the short report. name labels the SCOPED_TRACE, an empty mayor means none is set,
// extraneousWater is passed to the report input, and text4 is the Text4 expected for that variant.
struct Case {
    const char* name;
    std::string mayor;
    bool extraneousWater;
    const char* text4;
};

// Builds a fixed year 2012 with one annual column and one effluent parameter and prints the short
// report on the shipped template. It stores the job's page count through pages and returns the
// job's data as JSON. in holds pointers to locals here, which stay valid only because the job is
// printed before returning.
nlohmann::json shortReport(const Case& c, int* pages) {
    AnnualReportData data;
    data.year = 2012;
    data.head.plantName = "Musterstadt";
    // Three names with matching positions. Without a mayor, Text4 ends with the third pair,
    // "Jürgen Hartmann  - Dienstvorgesetzter".
    data.head.names = {"Klaus Becker", "Anna Schulte", "Jürgen Hartmann"};
    data.head.positions = {"Betriebsleiter", "Gewässerschutzbeauftragter", "Dienstvorgesetzter"};
    data.head.mayor = c.mayor;
    AnnualColumn col;
    col.row.index = 183;
    col.row.statistic = "Sum";
    col.row.unit = "m³";
    // The first value shows up below as JahrTab_4 "2180698", with no decimals.
    col.year = {2180698.0, 0, " ²"};
    data.columns = {col};
    EffluentBlock block;
    block.columns[0].index = 5;   // BSB with a permit limit of 20
    block.columns[0].permit = 20;
    // The exceed count 2 is printed as Bescheidswerte_Überschreit1 "2".
    block.columns[0].permitExceed = 2;
    block.columns[0].mean = 4.92;
    // CSB (column 1) has no parameter: limits "-----", counts "fehlt".
    data.effluent = block;
    AnnualOutput out;
    // out.table is indexed by month from 1. Day 0 in January must print "----", while day 29 in
    // February prints "29. Februar" and 37.14 prints as "37,1".
    out.table[1].missing = false;  // January with an estimated minimum: no day
    out.table[1].day = 0;
    out.table[2].missing = false;
    out.table[2].day = 29;
    out.table[2].qMinTw = 37.14;
    PlantSettings settings;
    // The town starts Text4: "Musterstadt, den ___________, ...".
    settings.betreiber.ort = "Musterstadt";

    rd::AnnualShortInput in;
    in.data = &data;
    in.out = &out;
    in.settings = &settings;
    in.extraneousWater = c.extraneousWater;
    // Text1 cites these 3 pages of the printed report, not the page count of the job printed here.
    in.printPages = 3;
    const rd::JobSchema& schema = *rd::findJobSchema("jahresbericht");
    // The job is built from the schema's default template text parsed in memory, so no template
    // file is read or written.
    rd::ReportJob job(*rd::parseTemplate(rd::defaultTemplateText(schema)).tpl, schema.defaultFile, schema.title);
    rd::printAnnualShortReport(job, in);
    *pages = job.pageCount();
    return nlohmann::json::parse(job.dataJson());
}

TEST(AnnualShortReport, VariablesAndTablesFromTheYearsFigures) {
    const Case cases[] = {
        {"mayor, extraneous water", "Petra Lindner", true,
         "Musterstadt, den ___________, Petra Lindner  - Bürgermeister : ______________________"},
        {"no mayor, CB6 off", "", false,
         "Musterstadt, den ___________, Jürgen Hartmann  - Dienstvorgesetzter : ______________________"},
    };
    // Each case stores its page count here for the comparison after the loop.
    int pagesWith = 0, pagesWithout = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int pages = 0;
        const auto j = shortReport(c, &pages);
        (c.extraneousWater ? pagesWith : pagesWithout) = pages;
        const auto& v = j["variablen"];
        EXPECT_EQ(v["Zeitraum"], "2012");
        // P of the printed report, not the short report's own pages.
        EXPECT_EQ(v["Text1"], "Die Unterzeichner bestätigen die Kenntnisnahme der maschinell erstellten Protokolle "
                              "bis Seite 3.");
        EXPECT_EQ(v["Text4"], c.text4);
        const auto& t = j["tabellen"];
        const auto& permit = t["TT_Bescheidswerte"];
        // Seven permit rows in both variants, even though only one parameter is configured.
        ASSERT_EQ(permit.size(), 7u);
        EXPECT_EQ(permit[0]["Bescheidswerte_Text"], "   BSB   ");
        EXPECT_EQ(permit[0]["Bescheidswerte__Grenzwert1"], "20,00");
        EXPECT_EQ(permit[0]["Bescheidswerte__Grenzwert2"], "-----");  // 999: no declared limit
        EXPECT_EQ(permit[0]["Bescheidswerte_Überschreit1"], "2");
        EXPECT_EQ(permit[1]["Bescheidswerte__Grenzwert1"], "-----");
        EXPECT_EQ(permit[1]["Bescheidswerte_Überschreit1"], "fehlt");
        EXPECT_EQ(permit[3]["Bescheidswerte_NB_SB"], "-----");  // NO3-N has no level
        EXPECT_EQ(permit[5]["Bescheidswerte_Text"], "  P-ges  ");
        // Both extraneous-water tables appear in the data only when the flag is set.
        EXPECT_EQ(t.contains("TT_Fremdwasser"), c.extraneousWater);
        EXPECT_EQ(t.contains("TT_FremdwasserQuer"), c.extraneousWater);
        if (c.extraneousWater) {
            ASSERT_EQ(t["TT_Fremdwasser"].size(), 12u);
            EXPECT_EQ(t["TT_Fremdwasser"][0]["Fremdw_1"], "----");  // never "0. Januar"
            EXPECT_EQ(t["TT_Fremdwasser"][1]["Fremdw_1"], "29. Februar");
            EXPECT_EQ(t["TT_Fremdwasser"][1]["Fremdw_2"], "37,1");
            EXPECT_EQ(t["TT_FremdwasserQuer"][1]["Fremdw_8_Name"], "----");  // no additional index
        }
        const auto& years = t["TT_Jahresparameter"];
        ASSERT_EQ(years.size(), 1u);
        EXPECT_EQ(years[0]["JahrTab_1"], "Jahresschmutzwasser");
        EXPECT_EQ(years[0]["JahrTab_3"], "Summe");
        EXPECT_EQ(years[0]["JahrTab_4"], "2180698");
        // The zero in the column's year data must not show as a number.
        EXPECT_EQ(years[0]["JahrTab_5"], " n.v.");  // no previous year: never "0.00"
    }
    // The extraneous-water tables take pages of their own.
    EXPECT_GE(pagesWith, pagesWithout + 2);
}

TEST(AnnualShortReport, CliPrintsTheDemoYear) {
    TestServer server{{.demo = true}};
    // The directory sits beside the server's data directory and is named by port, so parallel
    // servers do not share it.
    const fs::path dir = fs::path(server.dataDir()).parent_path() / ("jkurz-" + std::to_string(server.port()));
    fs::create_directories(dir);
    const fs::path pdf = dir / "kurz.pdf";
    const CliRun r = runCliOn(server, dir.string(), {"--json", "jahresbericht", "2012", "--kurz", "--pdf", pdf.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // Parsing starts at the first '{', since the output may carry text before the JSON. With
    // exceptions off, a parse failure yields a discarded value instead of throwing.
    const auto j = nlohmann::json::parse(r.out.substr(r.out.find('{')), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    const auto& b = j["bericht"];
    // One TT_Jahresparameter row for each entry the CLI reports in "spalten".
    EXPECT_EQ(b["tabellen"]["TT_Jahresparameter"].size(), j["spalten"].size());
    EXPECT_EQ(b["tabellen"]["TT_Bescheidswerte"].size(), 7u);
    // For the demo year, Text1 cites 2 pages.
    EXPECT_EQ(b["variablen"]["Text1"],
              "Die Unterzeichner bestätigen die Kenntnisnahme der maschinell erstellten Protokolle bis Seite 2.");
    const std::string text = shellOutput("pdftotext '" + pdf.string() + "' -");
    EXPECT_NE(text.find("Jahresbericht 2012"), std::string::npos);
    EXPECT_NE(text.find("Jahresschmutzwasser"), std::string::npos);
    // Storing is no part of the short report.
    const CliRun refused = runCliOn(server, dir.string(), {"jahresbericht", "2012", "--kurz", "--speichern"});
    // --speichern together with --kurz must end with a non-zero status.
    EXPECT_NE(refused.status, 0);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace orv::testing
