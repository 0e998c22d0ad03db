/*
 * Checks the annual evaluation Jahr_berechnen and its helpers against an AnnualFixture year: the
 * monthly protocols, the annual statistics, limit exceedances, the annual wastewater (jsw) and the
 * lines written to the batch log. Each test edits the fixture's day values, settings or input,
 * then runs the evaluation through run, which returns the output together with the log. Edits to
 * day values are followed by rebuild. Edits made directly on f.input skip rebuild, since a rebuild
 * would replace them. The last groups call movingMinimum, weatherKey and SBNB_Jahr directly with
 * hand-built data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "annual/annual_cells.h"
#include "annual_fixture.h"

namespace orv::testing {
namespace {

// One evaluation's output paired with the batch log it produced, so a test can check figures and
// messages together.
struct Ran {
    AnnualOutput out;
    std::vector<std::string> log;
    // said needs a whole log line to match exactly, while saidPart accepts any line that contains
    // the fragment.
    bool said(const std::string& text) const { return std::find(log.begin(), log.end(), text) != log.end(); }
    bool saidPart(const std::string& part) const {
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
};

// Evaluates in EvalMode::BatchSingle with null for the other three IO arguments. The log is copied
// only after Jahr_berechnen has returned, so it holds every line the evaluation wrote.
Ran run(const AnnualFixture& f) {
    EvalIO io(EvalMode::BatchSingle, nullptr, nullptr, nullptr);
    Ran r{Jahr_berechnen(f.input, io), {}};
    r.log = io.batchLog();
    return r;
}

// The exact log line expected whenever the data do not cover the whole year and the year pass
// yields no jsw (the May and March cases below).
const char* kIncomplete = "Jahresdaten sind nicht komplett.\r\nJahresschmutzwasserberechnung wird nicht durchgeführt !";

// The fixture year has five non-dry days of 3000 m³ in every month, and every other day has 1000
// m³.
TEST(FixtureYear, FiguresAgreeWithTheHandCalculation) {
    AnnualFixture f;
    const Ran r = run(f);
    const AnnualOutput& o = r.out;
    ASSERT_FALSE(o.abort);
    EXPECT_FALSE(o.monthError);
    ASSERT_EQ(o.lastMonth, 12);
    // 305 dry days of 1000 m³: mean 1000 m³/d over 365 days.
    EXPECT_EQ(o.method, JswMethod::DryWeather);
    EXPECT_DOUBLE_EQ(o.jsw, 365000);
    for (int m = 1; m <= 12; ++m) {
        const JahrProto& p = o.months[static_cast<std::size_t>(m - 1)].proto;
        const int days = Tage_im_Monat(m, kYear);
        EXPECT_DOUBLE_EQ(p.MonthWastewater, 1000.0 * days) << m;
        EXPECT_DOUBLE_EQ(p.MaxDryInflow, 1000) << m;
        // Five non-dry days per month leave 23 dry days in February and 26 in a 31-day month.
        EXPECT_EQ(p.DryDaysWithInflow, days - 5) << m;
        // For January, 26 × 1000 + 5 × 3000 = 41000.
        EXPECT_DOUBLE_EQ(p.MonthInflowSum, 1000.0 * (days - 5) + 15000) << m;
        const ParamStat& s187 = p.stats[187];
        EXPECT_EQ(s187.Count, days - 5);
        EXPECT_DOUBLE_EQ(s187.Sum, 1000.0 * (days - 5));
        EXPECT_DOUBLE_EQ(s187.Mean, 1000);
        EXPECT_DOUBLE_EQ(s187.Max, 1000);
        EXPECT_DOUBLE_EQ(s187.Min, 99999);
        EXPECT_FALSE(o.months[static_cast<std::size_t>(m - 1)].estimated);
    }
    const StatTable& a = o.annual;
    EXPECT_EQ(a[kQday].Count, 365);
    // 305 dry days × 1000 plus 60 other days × 3000 gives 485000, the same sum that overview slot
    // 182 shows below.
    EXPECT_DOUBLE_EQ(a[kQday].Sum, 485000);
    EXPECT_DOUBLE_EQ(a[kQday].Min, 1000);
    EXPECT_DOUBLE_EQ(a[kQday].Max, 3000);
    EXPECT_EQ(a[kQday].MinDay, 0);  // day and month are not carried into the year
    // A meter reading beyond ±99999 keeps the extremes of 1 January and 31 December.
    EXPECT_DOUBLE_EQ(a[kMeter].Min, 1200000);
    EXPECT_DOUBLE_EQ(a[kMeter].Max, 1236400);
    EXPECT_EQ(a[kEmpty].Count, 0);
    EXPECT_DOUBLE_EQ(a[kEmpty].Mean, 0);
    // BSB 16, 20, 21 against permit 20 and declared 15.
    EXPECT_EQ(o.limits[kBsbOut].permitExceed, 1);
    EXPECT_EQ(o.limits[kBsbOut].declaredExceed, 3);
    EXPECT_EQ(a[kBsbOut].Exceed, 1);
    EXPECT_DOUBLE_EQ(a[kBsbOut].Mean, 19);
    // NH4-N 5 on 30 April and 1 May, season from May.
    EXPECT_EQ(a[kNh4Out].Exceed, 1);
    EXPECT_EQ(o.limits[kNh4Out].permitExceed, 1);
    // Overview slots.
    EXPECT_DOUBLE_EQ(a[182].Sum, 485000);
    EXPECT_DOUBLE_EQ(a[183].Sum, 365000);
    // Slot 185's annual mean and foreignShare must agree.
    EXPECT_NEAR(a[185].Mean, 43.2, 1e-9);
    // Slot 186 sums twelve monthly values of 1000, so its mean is 1000.
    EXPECT_DOUBLE_EQ(a[186].Sum, 12000);
    EXPECT_DOUBLE_EQ(a[186].Mean, 1000);
    EXPECT_NEAR(o.foreignShare, 43.2, 1e-9);
    // table is indexed by month number, as the missing-months test shows by marking rows 3 and 4.
    // This row belongs to March.
    const MonthTableRow& row = o.table[3];
    EXPECT_EQ(row.day, 5);
    EXPECT_DOUBLE_EQ(row.qForeign, 5);
    EXPECT_DOUBLE_EQ(row.aux[0], 5);  // the temperature on day 5
    EXPECT_DOUBLE_EQ(row.aux[1], -1);
    EXPECT_TRUE(o.missingMonths.empty());
    // A complete year writes neither the temporary-report notice nor any line containing
    // "Achtung".
    EXPECT_FALSE(r.saidPart("Temporärer Jahresbericht"));
    EXPECT_FALSE(r.saidPart("Achtung"));
}

// With ueberZeit off and a temperature of 12 on both sides of the season start, 30 April counts
// alongside 1 May. Both counters rise from the base case's 1 to 2.
TEST(FixtureYear, TemperatureRuleAtExactlyUeberTempCountsBothDays) {
    AnnualFixture f;
    f.settings.exceed.ueberZeit = false;
    // set changes one day's cell, and rebuild has to follow so the evaluated input picks up the
    // change.
    f.set(4, 30, kTemp, 12);
    f.set(5, 1, kTemp, 12);
    f.rebuild();
    const Ran r = run(f);
    EXPECT_EQ(r.out.annual[kNh4Out].Exceed, 2);
    EXPECT_EQ(r.out.limits[kNh4Out].permitExceed, 2);
}

// Three day edits in June drop out of the dry-day count, and an NH4-N value far above the limit is
// checked against a permit of 999.
TEST(FixtureYear, WeatherKeysMissingValuesAndLimitsOf999) {
    AnnualFixture f;
    f.set(6, 1, kKey, 2.7);  // dry
    f.set(6, 2, kKey, 8);    // no key
    f.set(6, 3, kKey, -1);   // no key
    f.set(6, 4, kQday, kMissing);
    f.set(6, 20, kNh4Out, 5000);
    f.settings.limits[kNh4Out].permit = 999;
    f.rebuild();
    const Ran r = run(f);
    const JahrProto& june = r.out.months[5].proto;
    // June has 30 days with 5 non-dry days, so it has 25 dry days. Two of them lose their weather
    // key and one loses its inflow, which leaves 22.
    EXPECT_EQ(june.DryDaysWithInflow, 25 - 2 - 1);  // 25 dry days, two without key, one without inflow
    // The missing inflow on 4 June leaves 29 of June's 30 Qday values counted.
    EXPECT_EQ(june.stats[kQday].Count, 29);
    EXPECT_EQ(r.out.limits[kNh4Out].permitExceed, 0);  // 999 never counts
    // The annual exceedance still uses the NH4 limit, so the permit value of 999 does not affect
    // it.
    EXPECT_EQ(r.out.annual[kNh4Out].Exceed, 2);         // 1 May and 20 June against NH4-Limit
    EXPECT_FALSE(r.saidPart("Achtung"));
}

TEST(FixtureYear, MissingDayInTheYearFileAborts) {
    AnnualFixture f;
    // Index 63 is the 64th record (31 + 28 + 5), so the file jumps from 4 to 6 March. The
    // evaluation aborts before building any month.
    f.year.erase(f.year.begin() + 63);  // 5 March
    f.rebuild();
    const Ran r = run(f);
    EXPECT_TRUE(r.out.abort);
    EXPECT_TRUE(r.said("Jahr_berechnen : Jahresdatei ist nicht kontinuierlich !"));
    EXPECT_TRUE(r.out.months.empty());
}

TEST(FixtureYear, ShortYearFileAndMissingYearFileAbort) {
    AnnualFixture f;
    // 300 records fall short of the year. This gives the "nicht vollständig" abort rather than the
    // continuity one.
    f.year.resize(300);
    f.rebuild();
    EXPECT_TRUE(run(f).said("Jahr_berechnen : Jahresdatei ist nicht vollständig !"));
    AnnualFixture g;
    // Without any year days the abort message names yearFileName.
    g.input.yearDays.reset();
    g.input.yearFileName = "JAHRDAT.ZZZ";
    const Ran r = run(g);
    EXPECT_TRUE(r.out.abort);
    EXPECT_TRUE(r.said("Jahr_berechnen : Jahresdatei JAHRDAT.ZZZ nicht gefunden !"));
}

// A 31-record April stops the month loop after March. monthError is set without abort, and the
// annual Qday count covers only 31 + 28 + 31 days.
TEST(FixtureYear, BadMonthFileEndsTheLoopWithTheMonthsBefore) {
    AnnualFixture f;
    f.rebuild();
    auto& april = f.months[4];
    april.insert(april.begin() + 15, april[14]);  // 15 April twice: 31 records
    // The span is pointed at the edited vector again because insert may have reallocated its
    // storage.
    f.input.months[4].records = std::span<const DayRecord>(april);
    const Ran r = run(f);
    EXPECT_FALSE(r.out.abort);
    EXPECT_TRUE(r.out.monthError);
    EXPECT_EQ(r.out.lastMonth, 3);
    EXPECT_EQ(r.out.months.size(), 3u);
    EXPECT_TRUE(r.said("Temporärer Jahresbericht erzeugt. Letzter Monat=3"));
    EXPECT_EQ(r.out.annual[kQday].Count, 31 + 28 + 31);
}

// A month with no records is logged but is not an error. Its protocol (index 7 for month 8) stays
// present with zero counts, and the loop still reaches 12.
TEST(FixtureYear, MissingMonthFileIsNoError) {
    AnnualFixture f;
    f.input.months[8].records.reset();
    const Ran r = run(f);
    EXPECT_FALSE(r.out.monthError);
    EXPECT_EQ(r.out.lastMonth, 12);
    EXPECT_TRUE(r.said("Lese_Monat : Monatsdatei M8 nicht gefunden !"));
    EXPECT_EQ(r.out.months[7].proto.stats[kQday].Count, 0);
}

TEST(FixtureYear, DataEndingInMayEvaluateToTheirLastDay) {
    AnnualFixture f;
    // The data now end on 15 May, so May is evaluated to day 15. lastMonth becomes 5, and the year
    // pass gives jsw 0 and names May as incomplete.
    f.input.lastDate = encodeDate(kYear, 5, 15) + 0.5;
    f.input.months[6].overview.reset();  // months after the data are not listed as missing
    const Ran r = run(f);
    EXPECT_FALSE(r.out.abort);
    EXPECT_EQ(r.out.lastMonth, 5);
    EXPECT_EQ(r.out.months[4].endDay, 15);
    EXPECT_EQ(r.out.months[4].proto.stats[kQday].Count, 15);
    EXPECT_TRUE(r.said("Temporärer Jahresbericht erzeugt. Letzter Monat=5"));
    EXPECT_TRUE(r.said(kIncomplete));
    EXPECT_DOUBLE_EQ(r.out.jsw, 0);
    EXPECT_FALSE(r.saidPart("fehlt!"));
    EXPECT_TRUE(r.saidPart("Monatsdaten 5/2013 nicht vollständig"));
}

TEST(FixtureYear, FirstYearStartingLaterSkipsTheYearPassOnly) {
    AnnualFixture f;
    // A first date of 1 March skips only the year pass: jsw is 0, yet all twelve months are still
    // evaluated.
    f.input.firstDate = encodeDate(kYear, 3, 1);
    const Ran r = run(f);
    EXPECT_FALSE(r.out.abort);
    EXPECT_TRUE(r.said(kIncomplete));
    EXPECT_DOUBLE_EQ(r.out.jsw, 0);
    EXPECT_EQ(r.out.lastMonth, 12);
}

TEST(FixtureYear, YearOutsideTheDataIsNoReport) {
    // One range lies entirely after the fixture year and one entirely before it. Both abort with
    // no months.
    for (const auto& [first, last] : {std::pair{encodeDate(2014, 1, 1), encodeDate(2015, 1, 1)},
                                      std::pair{encodeDate(2010, 1, 1), encodeDate(2012, 12, 31)}}) {
        AnnualFixture f;
        f.input.firstDate = first;
        f.input.lastDate = last;
        const Ran r = run(f);
        EXPECT_TRUE(r.out.abort);
        EXPECT_TRUE(r.said("Kein Jahresbericht möglich !"));
        EXPECT_TRUE(r.out.months.empty());
    }
}

TEST(FixtureYear, NoInflowRoleSkipsTheYearPass) {
    AnnualFixture f;
    // Clearing this Zulauf role leaves no inflow index. The method becomes None, jsw is 0 and the
    // monthly inflow sums stay 0.
    f.settings.roles.Zulauf[3] = 0;
    const Ran r = run(f);
    EXPECT_FALSE(r.out.abort);
    EXPECT_EQ(r.out.method, JswMethod::None);
    EXPECT_DOUBLE_EQ(r.out.jsw, 0);
    EXPECT_DOUBLE_EQ(r.out.months[0].proto.MonthInflowSum, 0);
    EXPECT_TRUE(r.saidPart("kein Index für den Gesamtzulauf"));
}

TEST(FixtureYear, NoDryDayGivesNoAnnualWastewater) {
    AnnualFixture f;
    // Key 3 on every day leaves no dry day, so neither dry weather nor any other method produces a
    // jsw.
    for (auto& d : f.year) d[kKey] = 3;
    f.rebuild();
    const Ran r = run(f);
    EXPECT_DOUBLE_EQ(r.out.jsw, 0);
    EXPECT_EQ(r.out.method, JswMethod::None);
    // Every month all rain: wastewater from the monthly report, marked "*".
    for (const AnnualMonth& m : r.out.months) {
        EXPECT_TRUE(m.estimated);
        EXPECT_DOUBLE_EQ(m.proto.MonthWastewater, 777);
        EXPECT_DOUBLE_EQ(m.proto.MaxDryInflow, 888);
        // Slot 187's minimum is 0 here, not the 99999 of the fixture year.
        EXPECT_DOUBLE_EQ(m.proto.stats[187].Min, 0);
    }
}

TEST(FixtureYear, MovingMinimumWithoutAcceptedDayGivesZero) {
    AnnualFixture f;
    f.input.options.movingMinimum = true;
    // The threshold is qs / 365 × 0.8, about 2.19 million m³ here, so no day is accepted and jsw
    // is 0.
    f.settings.qs = 1e9;  // threshold far above every inflow
    const Ran r = run(f);
    EXPECT_EQ(r.out.method, JswMethod::MovingMinimum);
    EXPECT_DOUBLE_EQ(r.out.jsw, 0);
    // 365000 / 365 × 0.8 = 800, which is below the dry days' 1000 and accepts them again.
    f.settings.qs = 365000;  // T = 800: the dry days of 1000 m³ are accepted, the rain days not
    EXPECT_DOUBLE_EQ(run(f).out.jsw, 365000);
}

// Months without a stored monthly record are joined with a trailing comma each. Their table rows
// are marked missing with aux -1, and ignoreMissing suppresses the log line.
TEST(FixtureYear, MissingMonthlyRecordsAreListed) {
    AnnualFixture f;
    f.input.months[3].overview.reset();
    f.input.months[4].overview.reset();
    const Ran r = run(f);
    EXPECT_EQ(r.out.missingMonths, "3,4,");
    EXPECT_TRUE(r.said("Fremdwasserwerte : Monatsdatei für Monat(e) 3,4, fehlt!"));
    EXPECT_TRUE(r.out.table[3].missing);
    EXPECT_DOUBLE_EQ(r.out.table[3].aux[0], -1);
    f.input.options.ignoreMissing = true;
    EXPECT_FALSE(run(f).saidPart("fehlt!"));
}

// A foreign flow of 2000 per day in every month drives the share above 100, so foreignShare is set
// to 0 and a rebuild of the monthly reports is requested.
TEST(FixtureYear, ShareAbove100IsReplacedByZero) {
    AnnualFixture f;
    for (int m = 1; m <= 12; ++m) f.input.months[static_cast<std::size_t>(m)].overview->foreignPerDay = 2000;
    const Ran r = run(f);
    EXPECT_DOUBLE_EQ(r.out.foreignShare, 0);
    EXPECT_TRUE(r.said("Das Jahresfremdwasser aus der Summe der \r\nEinzelzuläufe konnte nicht berechnet werden !\r\n"
                       "Sie müssen die Monatsberichte neu erstellen."));
}

// A minimum day of 40 and a NaN foreign flow are each stored as 0 with aux -1. The invalid value
// is logged, and the share stays finite.
TEST(FixtureYear, BadStoredRecordFieldsCountAsZero) {
    AnnualFixture f;
    auto& o = *f.input.months[2].overview;
    o.workWeekMinDay = 40;
    o.foreignPerDay = std::nan("");
    const Ran r = run(f);
    EXPECT_EQ(r.out.table[2].day, 0);
    EXPECT_DOUBLE_EQ(r.out.table[2].foreignPerDay, 0);
    EXPECT_DOUBLE_EQ(r.out.table[2].aux[0], -1);
    EXPECT_TRUE(r.saidPart("Monatsbericht 2/2013 : ungültiger Wert"));
    EXPECT_TRUE(std::isfinite(r.out.foreignShare));
}

// The pumping-station path counts 31 + 28 + 31 + 15 = 105 Qday values up to lastDate. The 99999 on
// 16 April is never read, so Max stays 3000, and no year pass runs.
TEST(FixtureYear, PumpingStationRunsTheSimpleStatisticsToItsLastDay) {
    AnnualFixture f;
    f.settings.month.Pumpstation = true;
    f.input.lastDate = encodeDate(kYear, 4, 15);
    f.set(4, 16, kQday, 99999);  // after the last day: never read
    f.rebuild();
    const Ran r = run(f);
    EXPECT_TRUE(r.out.pumpingStation);
    EXPECT_EQ(r.out.lastMonth, 4);
    EXPECT_EQ(r.out.annual[kQday].Count, 31 + 28 + 31 + 15);
    EXPECT_DOUBLE_EQ(r.out.annual[kQday].Max, 3000);
    EXPECT_DOUBLE_EQ(r.out.jsw, 0);
    EXPECT_FALSE(r.said(kIncomplete));  // no year pass
    EXPECT_TRUE(r.saidPart("Einfache_Statistik-Pumpstation"));
}

TEST(FixtureYear, CompatibilityAndEstimatedDryDaysOptions) {
    AnnualFixture f;
    f.input.months[2].overview->stats[182].Sum = 0;  // February's record without inflow sum
    f.input.options.estimateMissingDryDays = true;
    Ran r = run(f);
    // February: 23 dry days × 1000 plus 15000 from the five other days gives 38000.
    const double feb = 1000.0 * 23 + 15000;
    // Without compatibility the year's 182 sums the monthly records' own sums (February's 0).
    EXPECT_DOUBLE_EQ(r.out.annual[182].Sum, 485000 - feb);
    f.input.options.compatibility = true;
    r = run(f);
    EXPECT_DOUBLE_EQ(r.out.annual[182].Sum, 485000);  // February from its day values
    // 181 without a count in the record: the dry days with inflow count instead.
    EXPECT_EQ(r.out.annual[181].Count, 365 - 60);
    AnnualOptions compat;
    compat.compatibility = true;
    JparmRow dry;
    dry.index = 181;
    dry.statistic = "Anz";
    JparmRow inflow = dry;
    inflow.index = 182;
    inflow.statistic = "Sum";
    // The column months are zero-based: index 1 is February, as index 0's 26 January dry days
    // confirm.
    const auto cols = annualColumns({dry, inflow}, {&r.out, &compat, &f.catalogue, &f.settings.roles, kYear, nullptr});
    EXPECT_EQ(cols[0].months[1].value, 23.0);
    EXPECT_EQ(cols[1].months[1].value, feb);
    EXPECT_EQ(cols[1].months[0].value, 1000.0 * 26 + 15000);
}

// ---- Moving minimum ---------------------------------------------------------

TEST(MovingMinimum, ThresholdOf800ExcludesA790Day) {
    // The threshold is 365000 / 365 × 0.8 = 800. Day 10 at 790 falls below it and is marked -1,
    // and the remaining 364 days of 1000 still give a jsw of 365000.
    std::vector<double> q(365, 1000);
    q[9] = 790;
    const MovingMinimumResult r = movingMinimum(q, 365000.0 / 365 * 0.8);
    EXPECT_DOUBLE_EQ(r.days[9].qa, -1);
    EXPECT_DOUBLE_EQ(r.days[9].accepted, -1);
    EXPECT_EQ(r.acceptedDays, 364);
    EXPECT_DOUBLE_EQ(r.jsw, 365000);
}

// With threshold 0, a 1300 day is judged against its window minimum: 1300 / 1000 = 130 % is
// rejected, while 1300 / 1100 ≈ 118 % is accepted.
TEST(MovingMinimum, AcceptanceUpTo120PercentOfTheWindowMinimum) {
    struct Case {
        double base;
        bool accepted;
    };
    for (const Case c : {Case{1000, false}, Case{1100, true}}) {
        std::vector<double> q(365, c.base);
        q[99] = 1300;
        const MovingMinimumResult r = movingMinimum(q, 0);
        EXPECT_DOUBLE_EQ(r.days[99].windowMin, c.base);
        EXPECT_EQ(r.days[99].accepted == 1300, c.accepted) << c.base;
    }
}

// Windows span 21 days and are clamped at the ends of the year. Day 5 sees days 1 to 21 and day
// 360 sees days 345 to 365, so day 344 is outside. An all-missing year gives windowMin -1 and jsw
// 0.
TEST(MovingMinimum, WindowsAtTheEndsOfTheYear) {
    std::vector<double> q(365, 1000);
    q[20] = 900;   // day 21: inside day 5's window 1..21
    q[344] = 950;  // day 345: inside day 360's window 345..365
    MovingMinimumResult r = movingMinimum(q, 0);
    EXPECT_DOUBLE_EQ(r.days[4].windowMin, 900);
    EXPECT_DOUBLE_EQ(r.days[359].windowMin, 950);
    q[344] = 1000;
    q[343] = 950;  // day 344: outside it
    r = movingMinimum(q, 0);
    EXPECT_DOUBLE_EQ(r.days[359].windowMin, 1000);
    std::vector<double> none(365, kMissing);
    r = movingMinimum(none, 0);
    EXPECT_DOUBLE_EQ(r.days[0].windowMin, -1);
    EXPECT_DOUBLE_EQ(r.jsw, 0);
}

TEST(WeatherKey, IntegerPartInsideOneToSeven) {
    // Only an integer part from 1 to 7 counts as a key: 2.7 gives 2 and 7.9 gives 7, while 8, -1,
    // 0.5 and kMissing all give 0.
    const std::pair<double, int> cases[] = {{2.7, 2}, {1, 1}, {7.9, 7}, {8, 0}, {-1, 0}, {0.5, 0}, {kMissing, 0}};
    for (auto [v, k] : cases) EXPECT_EQ(weatherKey(v), k) << v;
}

// ---- Levels ------------------------------------------------------------------

TEST(SBNBJahr, DefaultTablesAndARoleWithoutParameter) {
    MonthRoles roles;
    roles.MesAbl = {0, 36, 39, 42, 0, 0, 51, 154};
    StatTable t;
    t[36].Mean = 12;
    t[39].Mean = 60;
    t[42].Mean = 0.8;
    t[51].Mean = 0.6;
    t[154].Mean = 20;
    std::vector<std::string> said;
    // Empty LevelTableTexts select the default tables. The MesAbl entries name the slots whose
    // means are turned into the sb and nb levels.
    Levels l = SBNB_Jahr(t, roles, {}, [&](const std::string& s) { said.push_back(s); });
    EXPECT_EQ(l.sb, (std::array<double, 4>{3, 3, 1, 2}));
    EXPECT_EQ(l.nb, (std::array<double, 3>{4, 2, 3}));
    EXPECT_TRUE(said.empty());
    roles.MesAbl[1] = 0;  // BSB without parameter: mean 0, level 1
    l = SBNB_Jahr(t, roles, {}, [](const std::string&) {});
    EXPECT_EQ(l.sb[0], 1);

    // A failure inside the level computation is reported under the annual name.
    LevelTableTexts broken;
    // A malformed BSB table text makes the level computation report through the callback.
    broken.bsb = "|5|10|20|30";
    bool thrown = false;
    said.clear();
    SBNB_Jahr(t, roles, broken, [&](const std::string& s) {
        // std::exchange makes only the first callback throw. The test then checks that SBNB_Jahr
        // catches the failure and reports it once, under its own name, through the same callback.
        if (!std::exchange(thrown, true)) throw std::runtime_error(s);
        said.push_back(s);
    });
    EXPECT_EQ(said, std::vector<std::string>{"Fehler in SBNB_Jahr"});
}

}  // namespace
}  // namespace orv::testing
