/*
 * Checks the text produced from an evaluated month. overviewLines yields labelled values:
 * population equivalents, utilisation, total inflow, extraneous water and the extra parameters
 * that parseExtraParams reads from a list. parseExtraParams stops at the first bad line and logs
 * it. loadTableLines builds the load table's numbered rows with fixed-width cells, text styles and
 * anchors; these checks use the fixture month with several settings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/log.h"
#include "monthly/overview_lines.h"
#include "monthly/overview_loads.h"
#include "month_fixture.h"

namespace orv::testing {
namespace {

// Returns "<fehlt>" when no line has the label, so a missing line fails with a readable value.
std::string valueOf(const std::vector<OverviewLine>& lines, const std::string& label) {
    for (const auto& l : lines)
        if (l.label == label) return l.value;
    return "<fehlt>";
}

TEST(OverviewLines, PopulationEquivalentsUtilisationAndExtraParameters) {
    struct Case {
        double bsbLoad;  // on every day; kMissing = no load values
        std::string ew;
        std::string utilisation;
    };
    // A load of 600 kg/d gives 600 × 1000 / 60 = 10000 EW, which is 33.3 % of 30000. Without load
    // values, the line reads 0 EW with a note, and utilisation is 0,0 %.
    const Case cases[] = {
        {600, "10000 EW", "33,3 %  (Ausbaugröße=30000)"},
        {kMissing, "0 EW   (Keine BSB-Fracht !)", "0,0 %  (Ausbaugröße=30000)"},
    };
    FixturePlant plant;
    for (const Case& c : cases) {
        std::map<int, DayValuesMap> v;
        // Only day 3 has key 1, so it is the single dry day. Temperatures 11..40 give a mean of
        // 25.5 and a maximum of 40.
        for (int d = 1; d <= 30; ++d) v[d] = {{kKey, d == 3 ? 1.0 : 4.0}, {kBsbLoad, c.bsbLoad}, {kTemp, 10.0 + d}};
        // Day 3's Qmin of 20 l/s is the minimum dry inflow. The expected 6.9 % equals (20 − 16) ×
        // 86.4 / 5000 × 100.
        v[3][kQmin] = 20;
        auto records = buildMonth(2015, 6, 30, v, {{kQday, 5000}});
        MonthEvalInput in = makeInput(plant, records, 2015, 6);
        EvalIO io(EvalMode::BatchAll, nullptr, nullptr, nullptr);
        const MonthEvalOutput out = Monat_Auswerten(in, io);
        std::vector<std::string> log;
        // Index 5 is listed twice, once with type 4 and once without a type. Neither line logs an
        // error.
        OverviewInput ov{&out, &in,
                         parseExtraParams("5=Temperatur Zulauf;4\r\n5=Temperatur Zulauf\r\n",
                                          [&](const std::string& m) { log.push_back(m); })};
        const auto lines = overviewLines(ov);
        EXPECT_EQ(valueOf(lines, "Einwohnerwerte :"), c.ew);
        EXPECT_EQ(valueOf(lines, "Auslastung :"), c.utilisation);
        // The total inflow is 30 days × 5000 m³.
        EXPECT_EQ(valueOf(lines, "Gesamtzulauf :"), "150000 m³");
        EXPECT_EQ(valueOf(lines, "Fremdwasserzufluß :"),
                  "6,9 % bei 16,00 l/s Nachtzufluß (EW+Ind.) u. min. TW-Zulauf 20,00 l/s am 3.6.2015");
        EXPECT_EQ(valueOf(lines, "Temperatur Zulauf                (Mit.) :"), "25,50 °C");
        EXPECT_EQ(valueOf(lines, "Temperatur Zulauf                (Max.) :"), "40,00 °C");
        EXPECT_TRUE(log.empty());
    }
}

TEST(OverviewLines, ExtraParameterListStopsAtABadLine) {
    std::vector<std::string> log;
    const auto list = parseExtraParams("12=Name;4\r\n300=Zu gross;1\r\n13=Nie gelesen\r\n",
                                       [&](const std::string& m) { log.push_back(m); });
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].index, 12);
    EXPECT_EQ(list[0].type, 4);
    EXPECT_EQ(log, std::vector<std::string>{"Fehler bei Berechnung mit Zusatzparametern !"});
}

// The load table of the fixture month: BSB inflow 200/150/100 mg/l, BSB effluent
// 10/16/15 mg/l (level 3), NH4-N effluent configured without values, BSB inflow
// load 600/540 kg/d; no P, N or CSB roles.
TEST(OverviewLines, LoadTableOfTheFixtureMonth) {
    struct Case {
        const char* what;
        std::function<void(MonthSettings&)> tweak;
        int line;
        bool shown;  // false: the line is not in the table at all
        std::string leftLabel, leftValue, rightLabel;
        std::array<std::string, kLoadTableCells> cells;
    };
    // Nine-character cell used when a value or role is absent.
    const std::string none = "   ---   ";
    // Row 2: BSB load 570 kg/d; max 200, mean 150 and count 3 of the inflow concentrations. RGM1 =
    // 1 switches the right side to the biology inflow, which has no role here, so it shows dashes.
    // Row 7: effluent BSB max 16, mean 13.7, count 3 and level 3. Row 9: NH4 has count 0 and level
    // 1. Row 15 holds the totals 2 and 1. Row 17 appears only with CB15. RG14 = 0 changes the unit
    // caption of row 1.
    const Case cases[] = {
        {"BSB inflow load and concentrations", {}, 2, true, "BSB Zulauf :", "570 kg/d", "BSB Zulauf :",
         {"  200,0  ", "  150,0  ", "    3    ", "", ""}},
        {"biology inflow chosen but not configured", [](MonthSettings& s) { s.RGM1 = 1; }, 2, true,
         "BSB Zulauf :", "570 kg/d", "BSB Zul.Biologie :", {none, none, none, "", ""}},
        {"effluent BSB with its SB level; P load not configured", {}, 7, true, "P-Ges Zulauf :",
         "Nicht vorhanden", "BSB Ablauf :", {"  16,0   ", "  13,7   ", "    3    ", "    3    ", ""}},
        {"NH4-N effluent without values", {}, 9, true, "P-ges Abl.Vorfluter :", "Nicht vorhanden",
         "NH4-N Ablauf :", {none, "   0,0   ", "    0    ", "    1    ", ""}},
        {"efficiency row switched off, concentration row stays", [](MonthSettings& s) { s.CB11 = false; }, 5,
         true, "", "", "P-Ges Zul.Biol. :", {none, none, none, "", ""}},
        {"efficiency of a role that is not configured", {}, 15, true, "N-ges Abbauleistung :", "0,0 %",
         "Gesamtbedarfsstufen :", {"", "", "", "    2    ", "    1    "}},
        {"CSB load block hidden by default", {}, 17, false, "", "", "", {}},
        {"CSB load block with CB15", [](MonthSettings& s) { s.CB15 = true; }, 17, true, "CSB Zulauf :",
         "Nicht vorhanden", "", {}},
        {"unit caption after RG14", [](MonthSettings& s) { s.RG14 = 0; }, 1, true, "", "", "<mg/l> (nur TW)", {}},
    };
    FixturePlant plant;
    for (const Case& c : cases) {
        const auto records = fixtureJune2015();
        MonthEvalInput in = makeInput(plant, records, 2015, 6);
        if (c.tweak) c.tweak(in.settings);
        EvalIO io(EvalMode::BatchAll, nullptr, nullptr, nullptr);
        const MonthEvalOutput out = Monat_Auswerten(in, io);
        const auto table = loadTableLines(OverviewInput{&out, &in, {}});
        const auto it = std::find_if(table.begin(), table.end(), [&](const auto& l) { return l.line == c.line; });
        // A case with shown false expects the row number to be absent from the table.
        ASSERT_EQ(it != table.end(), c.shown) << c.what;
        if (!c.shown) continue;
        EXPECT_EQ(it->leftLabel.text, c.leftLabel) << c.what;
        EXPECT_EQ(it->leftValue, c.leftValue) << c.what;
        EXPECT_EQ(it->rightLabel.text, c.rightLabel) << c.what;
        for (std::size_t j = 0; j < kLoadTableCells; ++j)
            EXPECT_EQ(it->cells[j].text, c.cells[j]) << c.what << " cell " << j;
    }
}

// Checks the bold and underlined header row 0, the right-side anchors of rows 1, 6 and 15, and
// that without CB15 the table ends at row 15.
TEST(OverviewLines, LoadTablePlacesItsSpecialRows) {
    FixturePlant plant;
    const auto records = fixtureJune2015();
    MonthEvalInput in = makeInput(plant, records, 2015, 6);
    EvalIO io(EvalMode::BatchAll, nullptr, nullptr, nullptr);
    const MonthEvalOutput out = Monat_Auswerten(in, io);
    const auto table = loadTableLines(OverviewInput{&out, &in, {}});
    ASSERT_GE(table.size(), 16u);
    const LoadTableLine& head = table.front();
    EXPECT_EQ(head.line, 0);
    EXPECT_EQ(head.leftLabel, (StyledText{"Tagesfrachten", kTextBold | kTextUnderline}));
    EXPECT_EQ(head.rightLabel, (StyledText{"Messungen", kTextBold | kTextUnderline}));
    EXPECT_EQ(head.cells[1], (StyledText{" Mittel  ", kTextBold}));
    auto line = [&](int n) {
        // Dereferences without an end check, so the table must contain rows 1, 6 and 15.
        return *std::find_if(table.begin(), table.end(), [&](const auto& l) { return l.line == n; });
    };
    EXPECT_EQ(line(1).rightAt, (TableAnchor{1.5, -120, false}));
    EXPECT_EQ(line(6).rightAt, (TableAnchor{1.5, 0, true}));
    EXPECT_EQ(line(15).rightAt, (TableAnchor{0, 600, true}));
    EXPECT_EQ(line(15).rightLabel.style, kTextBold);
    EXPECT_EQ(table.back().line, 15) << "nothing after the N-Ges rows without CB15";
}

}  // namespace
}  // namespace orv::testing
