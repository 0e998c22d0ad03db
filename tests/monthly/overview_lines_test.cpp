#include <gtest/gtest.h>

#include "core/log.h"
#include "monthly/overview_lines.h"
#include "month_fixture.h"

namespace orv::testing {
namespace {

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
    const Case cases[] = {
        {600, "10000 EW", "33,3 %  (Ausbaugröße=30000)"},
        {kMissing, "0 EW   (Keine BSB-Fracht !)", "0,0 %  (Ausbaugröße=30000)"},
    };
    FixturePlant plant;
    for (const Case& c : cases) {
        std::map<int, DayValuesMap> v;
        for (int d = 1; d <= 30; ++d) v[d] = {{kKey, d == 3 ? 1.0 : 4.0}, {kBsbLoad, c.bsbLoad}, {kTemp, 10.0 + d}};
        v[3][kQmin] = 20;
        auto records = buildMonth(2015, 6, 30, v, {{kQday, 5000}});
        MonthEvalInput in = makeInput(plant, records, 2015, 6);
        EvalIO io(EvalMode::BatchAll, nullptr, nullptr, nullptr);
        const MonthEvalOutput out = Monat_Auswerten(in, io);
        std::vector<std::string> log;
        OverviewInput ov{&out, &in,
                         parseExtraParams("5=Temperatur Zulauf;4\r\n5=Temperatur Zulauf\r\n",
                                          [&](const std::string& m) { log.push_back(m); })};
        const auto lines = overviewLines(ov);
        EXPECT_EQ(valueOf(lines, "Einwohnerwerte :"), c.ew);
        EXPECT_EQ(valueOf(lines, "Auslastung :"), c.utilisation);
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

}  // namespace
}  // namespace orv::testing
