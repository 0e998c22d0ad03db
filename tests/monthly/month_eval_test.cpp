/*
 * Runs Monat_Auswerten on the fixture month June 2015 and on variants of it. evaluateFixture
 * builds the input with makeInput and applies an optional tweak. It then evaluates in the chosen
 * mode and keeps the output together with the batch log. The tests check the statistics slots,
 * derived results, internal variables, error handling for damaged month data, reuse of a stored
 * overview record, the summary text and the extremes of large readings against hand-calculated
 * values.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/bytes.h"
#include "core/log.h"
#include "monthly/month_eval.h"
#include "month_fixture.h"

namespace orv::testing {
namespace {

// Holds the records together with the output, because the evaluation input only spans the record
// vector.
struct Evaluated {
    std::vector<DayRecord> records;
    MonthEvalOutput out;
    std::vector<std::string> batchLog;
};

Evaluated evaluateFixture(EvalMode mode = EvalMode::BatchAll,
                          const std::function<void(MonthEvalInput&)>& tweak = {}) {
    // The input keeps a pointer to this plant's catalogue, so the plant must outlive the call.
    // Being static, it is built once and shared by every call.
    static FixturePlant plant;
    Evaluated e;
    e.records = fixtureJune2015();
    MonthEvalInput in = makeInput(plant, e.records, 2015, 6);
    // The tweak runs after makeInput, so it can override settings, options or the stored record
    // before evaluation.
    if (tweak) tweak(in);
    ScriptedPrompter prompter;
    // No foreign-water dialog is passed here. Prompts go to the scripted prompter, and messages go
    // to the shared log.
    EvalIO io(mode, &prompter, nullptr, &messageLog());
    e.out = Monat_Auswerten(in, io);
    e.batchLog = io.batchLog();
    return e;
}

TEST(MonthEvaluation, FixtureMonthMatchesHandCalculation) {
    // With Sunday counted as 1, Monday returns 2.
    ASSERT_EQ(weekdaySunday1(2015, 6, 1), 2);  // the fixture relies on 1 June 2015 being a Monday
    const Evaluated e = evaluateFixture();
    const MonthEvalOutput& o = e.out;
    const MonthResults& r = o.results;
    const StatTable& s = o.stats;
    ASSERT_FALSE(o.errorFlag);
    EXPECT_TRUE(o.storable);
    struct Case {
        const char* what;
        double actual;
        double expected;
    };
    // The dry days are 1, 3 and 6 (key 1) and day 2 (key 2.7). The other days are day 5 and days
    // 8..30. The inflow sum is 171300: days 1..6 give 33300, and the 23 days from 7 to 30
    // (skipping day 10) give 6000 each. Slot 184: the dry mean is 17300/4 = 4325, and only day 1's
    // 5000 exceeds the 4600 dry-day limit. Slot 186: 55 l/s × 3.6 = 198 m³/h is the only value
    // above 190. Slot 188: days 5 and 9 reach 100 × 3.6 = 360 > 300. Its sum 154000 is 7000 + 9000
    // + 23 × 6000.
    const Case cases[] = {
        {"dry days (keys 1, 2.7)", double(r.dryDays), 4},
        {"other days (keys 3..7)", double(r.otherDays), 24},
        {"days without key (0.5, 8)", double(r.noKeyDays), 2},
        {"slot 181 sum = other days", s[181].Sum, 24},
        {"slot 181 count = dry days", double(s[181].Count), 4},
        {"inflow values (day 10 has none)", double(r.inflowValues), 29},
        {"total inflow extrapolated", s[kQday].Sum, 171300.0 / 29 * 30},
        {"daily inflow mean = mean of the days", s[kQday].Mean, 171300.0 / 29},
        {"slot 182 sum", s[182].Sum, 171300.0 / 29 * 30},
        {"slot 182 count", double(s[182].Count), 29},
        {"slot 182 mean", s[182].Mean, 171300.0 / 29},
        {"slot 183 = 30 days x dry mean", s[183].Sum, 30 * 4325.0},
        {"slot 184 min", s[184].Min, 3800},
        {"slot 184 max", s[184].Max, 5000},
        {"slot 184 sum", s[184].Sum, 17300},
        {"slot 184 count", double(s[184].Count), 4},
        {"slot 184 mean", s[184].Mean, 4325},
        {"slot 184 exceedances: only day 1 is above 4600", double(s[184].Exceed), 1},
        {"slot 186 count", double(s[186].Count), 4},
        {"slot 186 max [m³/h]", s[186].Max, 55 * 3.6},
        {"slot 186 exceedances above 190 m³/h", double(s[186].Exceed), 1},
        {"slot 188 lowest minimum inflow", s[188].Min, 25},
        {"slot 188 highest hourly inflow", s[188].Max, 360},
        {"slot 188 count", double(s[188].Count), 3},
        {"slot 188 exceedances above 300 m³/h", double(s[188].Exceed), 2},
        {"slot 188 sum of other daily inflows", s[188].Sum, 154000},
        {"slot 185 mean = extraneous percentage", s[185].Mean, 2 * 8640.0 / 4500},
        {"Qmax min", s[kQmax].Min, 40},
        {"Qmax min day", double(s[kQmax].MinDay), 3},
        {"Qmax max (tie on days 5 and 9)", s[kQmax].Max, 100},
        {"Qmax max day keeps the first", double(s[kQmax].MaxDay), 5},
        {"Qmax max month", double(s[kQmax].MaxMonth), 6},
        {"Qmax mean", s[kQmax].Mean, 470.0 / 7},
        {"BSB effluent: 16 above the permit limit, 15 equal", double(s[kBsbOut].Exceed), 1},
        {"temperature: 30 and 4 outside 5..25", double(s[kTemp].Exceed), 2},
        {"weather key gets no mean", s[kKey].Mean, 0},
        {"NH4 effluent without values keeps its max", s[kNh4Out].Max, -99999.0},
        {"NH4 effluent without values keeps its min", s[kNh4Out].Min, 99999.0},
        {"working-week minimum: tie on days 2/3, larger inflow wins", r.workWeek.value, 18},
        {"working-week minimum day", double(r.workWeek.day), 3},
        {"working-week inflow", r.workWeek.inflow, 4500},
        {"overall minimum is the Saturday", r.overall.value, 15},
        {"overall minimum day", double(r.overall.day), 6},
        {"dry daily mean", r.dryDailyMean, 4325},
        {"highest dry daily inflow", r.dryMaxDaily, 5000},
        {"highest dry maximum inflow [l/s]", r.dryMaxInflowLs, 55},
        {"its day", double(r.dryMaxInflowDay), 2},
        {"extraneous water per day", r.foreignPerDay, 2 * 86.4},
        {"population equivalents", r.populationEq, 570 * 1000.0 / 60},
        {"utilisation", r.utilisation, 570 * 1000.0 / 60 / 30000 * 100},
        {"SB level BSB (13,67)", r.levels.sb[0], 3},
        {"SB total (3+1+1)/3", r.levels.sb[3], 2},
        {"NB total", r.levels.nb[2], 1},
        {"inflow on the BSB effluent maximum day", r.effMaxDayInflow[0], 4000},
        {"BSB performance mean over all days", r.perfMeans[0], 150},
        {"its count", double(r.perfCounts[0]), 3},
        {"internal variable 84", *o.intVars[84], 1},
        {"internal variable 85", *o.intVars[85], 1},
        {"internal variable 86", *o.intVars[86], 2},
        {"internal variable 4 [m³/h]", *o.intVars[4], 198},
        {"NH4 effluent configured without values: count 0", *o.intVars[63], 0},
    };
    // The tolerance absorbs rounding in extrapolations such as 171300/29*30. Qmax mean:
    // 50+55+40+80+100+45+100 = 470 over 7 values. BSB load mean: (600+540)/2 = 570.
    for (const Case& c : cases) EXPECT_NEAR(c.actual, c.expected, 1e-9) << c.what;
    // A role the plant has not configured leaves its variables empty: no -999 and no 0.
    EXPECT_FALSE(o.intVars[27]) << "CSB inflow load not configured";
    EXPECT_FALSE(o.intVars[60]) << "NH4 inflow not configured";
    // The write-back text is the dry daily mean 4325 formatted without decimals.
    EXPECT_EQ(o.estimateWriteBack, std::optional<std::string>("4325"));
}

// A dry day without a daily inflow does not count toward slot 184. A month with no dry day yields
// a mean of 0 and a count of 0, without an error.
TEST(MonthEvaluation, DryInflowMeanUsesTheValuesThatExist) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, double>> dryDays;  // day, daily inflow (kMissing = none)
        double mean;
        int count;
    };
    const Case cases[] = {
        {"two dry days, one without inflow", {{2, 4000}, {3, kMissing}}, 4000, 1},
        {"no dry day at all", {}, 0, 0},
    };
    static FixturePlant plant;
    for (const Case& c : cases) {
        std::map<int, DayValuesMap> v;
        // Key 5 on every day makes each day an "other" day unless the next line overrides it.
        for (int d = 1; d <= 30; ++d) v[d][kKey] = 5;
        // This replaces the day's whole map with key 1 and the given inflow, so kMissing leaves
        // that dry day without an inflow value.
        for (auto [day, inflow] : c.dryDays) v[day] = {{kKey, 1}, {kQday, inflow}};
        auto records = buildMonth(2015, 6, 30, v);
        EvalIO io(EvalMode::BatchAll, nullptr, nullptr, nullptr);
        const MonthEvalOutput out = Monat_Auswerten(makeInput(plant, records, 2015, 6), io);
        EXPECT_DOUBLE_EQ(out.stats[184].Mean, c.mean) << c.what;
        EXPECT_EQ(out.stats[184].Count, c.count) << c.what;
        EXPECT_FALSE(out.errorFlag) << c.what;
    }
}

// RG14 decides which days feed the BSB performance mean. With 0 or 1, only day 1 counts (200,
// count 1). With 2, all three inflow values count: (200+150+100)/3 = 150.
TEST(MonthEvaluation, PerformanceMeansFollowRG14) {
    struct Case {
        int rg14;
        double mean;
        int count;
    };
    for (const Case& c : {Case{0, 200, 1}, Case{1, 200, 1}, Case{2, 150, 3}}) {
        const Evaluated e = evaluateFixture(EvalMode::BatchAll, [&](MonthEvalInput& in) {
            in.settings.RG14 = c.rg14;
            // CB16 makes the evaluation copy the performance mean into the BSB inflow statistic,
            // as the third check below shows.
            in.settings.CB16 = true;
        });
        EXPECT_DOUBLE_EQ(e.out.results.perfMeans[0], c.mean) << c.rg14;
        EXPECT_EQ(e.out.results.perfCounts[0], c.count) << c.rg14;
        EXPECT_DOUBLE_EQ(e.out.stats[kBsbIn].Mean, c.mean) << "CB16 copies the mean";
        // Whatever the RG14 setting, the missing CSB biology inflow is logged exactly once per
        // evaluation.
        EXPECT_EQ(std::count(e.batchLog.begin(), e.batchLog.end(), "Nicht vorhanden : CSB-Bio-Zulauf !"), 1)
            << c.rg14;
    }
}

// Each damage turns the fixture into broken month data. The evaluation must then set errorFlag and
// status -1, refuse storage and write-back, and show the expected text through the prompter.
TEST(MonthEvaluation, BrokenMonthFilesStopWithAMessageAndStoreNothing) {
    struct Case {
        const char* what;
        std::function<void(std::vector<DayRecord>&, MonthEvalInput&)> damage;
        std::string message;
    };
    const std::string file = "localhost_@_ANL1_DATA_6_2015.zzz";
    // Setting the day-index field to 1e300 leaves record 5 without a valid date. Dating record 16
    // as 1 July makes the month end after day 15.
    const Case cases[] = {
        {"missing file", [](auto&, MonthEvalInput& in) { in.records.reset(); },
         "Monat_Auswerten : Monatsdatei " + file + " nicht gefunden !"},
        {"29 of 30 records", [](auto& recs, auto&) { recs.pop_back(); },
         "Monat_Auswerten : Monatsdaten sind nicht vollständig !"},
        {"record 12 dated the 13th", [](auto& recs, auto&) { recs[11].setDate(2015, 6, 13); },
         "Monat_Auswerten : Tagessatz 12 ist vom 13.6.2015 statt vom 12.6.2015 !"},
        {"record 5 without a date", [](auto& recs, auto&) { recs[4][kDayIndex] = 1e300; },
         "Monat_Auswerten : Tagessatz 5 hat kein gültiges Datum !"},
        {"month ends after day 15", [](auto& recs, auto&) { recs[15].setDate(2015, 7, 1); },
         "Monatsdaten für6/2015 nicht vollständig."},
        {"trailing bytes", [](auto&, MonthEvalInput& in) { in.trailingBytes = true; },
         "Monat_Auswerten : Monatsdatei " + file + " ist beschädigt (unvollständiger Tagessatz) !"},
    };
    static FixturePlant plant;
    for (const Case& c : cases) {
        std::vector<DayRecord> recs = fixtureJune2015();
        MonthEvalInput in = makeInput(plant, recs, 2015, 6);
        c.damage(recs, in);
        // makeInput's span still has the old length and data, so it is rebuilt after damage. Only
        // the missing-file case, whose span was reset, stays empty.
        if (in.records) in.records = std::span<const DayRecord>(recs);
        ScriptedPrompter prompter;
        // Report mode is used so that the messages reach the prompter and can be searched.
        EvalIO io(EvalMode::Report, &prompter, nullptr, &messageLog());
        const MonthEvalOutput out = Monat_Auswerten(in, io);
        EXPECT_TRUE(out.errorFlag) << c.what;
        EXPECT_FALSE(out.storable) << c.what;
        EXPECT_EQ(out.status, -1) << c.what;
        EXPECT_FALSE(out.estimateWriteBack) << c.what;
        const auto shown = prompter.messages();
        EXPECT_NE(std::find(shown.begin(), shown.end(), c.message), shown.end()) << c.what;
    }
}

// A dialog that fails like a broken window would.
struct ThrowingDialog : TFo_Fremd {
    // Failing inside choose checks that an exception during evaluation ends as errorFlag without
    // being storable. It does not escape Monat_Auswerten.
    std::optional<std::size_t> choose(const std::vector<DryDayRow>&, const DryDayChoice&) override {
        throw std::runtime_error("dialog failed");
    }
};

TEST(MonthEvaluation, UnexpectedFailureIsNeverStorable) {
    static FixturePlant plant;
    std::vector<DayRecord> recs = fixtureJune2015();
    MonthEvalInput in = makeInput(plant, recs, 2015, 6);
    // Turning off the automatic choice makes the evaluation call the dialog, which then throws.
    in.options.foreignWaterAutomatic = false;  // shows the dialog
    ScriptedPrompter prompter;
    ThrowingDialog dialog;
    EvalIO io(EvalMode::Report, &prompter, &dialog, &messageLog());
    const MonthEvalOutput out = Monat_Auswerten(in, io);
    EXPECT_TRUE(out.errorFlag);
    EXPECT_FALSE(out.storable);
    EXPECT_FALSE(out.estimateWriteBack);
}

// A month evaluated in report mode is encoded. It is then offered back as the stored overview,
// with showStoredOverview on. The result must come from the record, be refused for storage, and
// reproduce the statistics and all but one internal variable.
TEST(MonthEvaluation, StoredReportIsTakenBackAndNotStoredAgain) {
    const Evaluated first = evaluateFixture(EvalMode::Report);
    ASSERT_FALSE(first.out.errorFlag);
    const auto bytes = encodeMonthOverviewRecord(first.out.record);
    const Evaluated shown = evaluateFixture(EvalMode::Report, [&](MonthEvalInput& in) {
        in.options.showStoredOverview = true;
        in.storedRecord = bytes;
    });
    EXPECT_TRUE(shown.out.fromStored);
    EXPECT_FALSE(shown.out.storable);
    EXPECT_FALSE(shown.out.estimateWriteBack);
    EXPECT_EQ(shown.out.stats, first.out.stats);
    for (int v = 1; v <= 100; ++v) {
        if (v == 14) continue;  // the stored minimum stands for both the overall and the working-week one
        EXPECT_EQ(shown.out.intVars[v], first.out.intVars[v]) << "variable " << v;
    }
    // The day list is rebuilt from the record as well: day 6 is dry with its 3800 m³ inflow.
    EXPECT_TRUE(shown.out.days.dryDay[6]);
    EXPECT_EQ(shown.out.days.days[6][kQday], 3800);

    // A record that cannot be taken over: the month is evaluated normally.
    auto damaged = bytes;
    // Byte 633 holds the count of days evaluated. An implausible 200 makes the record unusable, so
    // the evaluation falls back to the normal path and is storable again.
    damaged[633] = 200;  // days evaluated
    const Evaluated normal = evaluateFixture(EvalMode::Report, [&](MonthEvalInput& in) {
        in.options.showStoredOverview = true;
        in.storedRecord = damaged;
    });
    EXPECT_FALSE(normal.out.fromStored);
    EXPECT_TRUE(normal.out.storable);
    EXPECT_EQ(normal.out.stats, first.out.stats);
}

// Checks the stored overview record and the motxt summary. motxt is tab-separated with comma
// decimals and CRLF line ends. Its rows hold the inflow mean for parameter 34 (150,00), the
// effluent means for 36 (13,67) and 42 (0,00), the inflow count 3 and the 29 inflow measurements.
TEST(MonthEvaluation, RecordAndSummaryOfTheFixtureMonth) {
    const Evaluated e = evaluateFixture();
    const MonthOverviewRecord& rec = e.out.record;
    EXPECT_EQ(rec.dryDays, 4);
    EXPECT_DOUBLE_EQ(rec.totalInflow, 171300.0 / 29 * 30);
    // The dry month volume is 30 days × the 4325 m³ dry daily mean.
    EXPECT_DOUBLE_EQ(rec.dryMonthVolume, 129750);
    EXPECT_EQ(rec.overallMinDay, 6);
    EXPECT_EQ(rec.workWeekMinDay, 3);
    // Effluent slot 2 is NH4, which is configured without values. Its max keeps the start value,
    // while mean and max-day inflow are stored as 0.
    EXPECT_EQ(rec.effCount[2], 0);
    EXPECT_DOUBLE_EQ(rec.effMax[2], -99999.0);
    EXPECT_DOUBLE_EQ(rec.effMean[2], 0);
    EXPECT_DOUBLE_EQ(rec.effMaxDayInflow[2], 0);
    EXPECT_DOUBLE_EQ(rec.bsbInflowLoad, 570);
    EXPECT_DOUBLE_EQ(rec.effCsbLoad, 0) << "a load that is not configured is stored as 0";
    EXPECT_EQ(e.out.motxt,
              "Zulauf-Mittel_[mg/l]\t34\t150,00\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n"
              "Abl.Vorkl\xE4r.Mit_[mg/l]\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n"
              "Ablauf-Mittel_[mg/l]\t36\t13,67\t0\t0\t42\t0,00\t0\t0\t0\t0\t0\t0\t0\t0\r\n"
              "Zulauf-Anzahl\t34\t3\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n"
              "Abl.Vorkl\xE4r.-Anz.\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n"
              "Zulauf-Messungen\t29\r\n"
              "Strom_Gesamt/Bio\t0\t0\t0\t0\r\n");
}

TEST(MonthEvaluation, MissingPreviousMonthKeepsDefaults) {
    // The log is cleared so that only lines from this evaluation are searched.
    messageLog().reset();
    const Evaluated e = evaluateFixture(EvalMode::Report);
    // With no overview for the previous month, the defaults 5000 and 20 remain and a message is
    // logged.
    EXPECT_DOUBLE_EQ(e.out.previousDryMean, 5000.0);
    EXPECT_DOUBLE_EQ(e.out.previousWorkWeekMin, 20.0);
    const auto& lines = messageLog().lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("Monatsbericht: Übersicht des Vormonats ist nicht vorhanden !") != std::string::npos;
    }));
}

// Checks that minimum and maximum follow real values past the ±99999 start values. On a tie, the
// first day is kept. A parameter without values keeps the start values with day and month 0.
TEST(MonthEvaluation, ExtremesOfReadingsBeyondTheStartValues) {
    constexpr int kMeter = 70;
    struct Case {
        const char* what;
        std::vector<std::pair<int, double>> values;  // day, value
        double min;
        int minDay;
        double max;
        int maxDay;
    };
    std::vector<std::pair<int, double>> meter;
    // Meter readings climb by 1000 a day from 6,701,000, so day 1 holds the minimum and day 30 the
    // maximum.
    for (int d = 1; d <= 30; ++d) meter.emplace_back(d, 6'700'000.0 + 1000.0 * d);
    const Case cases[] = {
        {"meter readings in the millions", meter, 6'701'000, 1, 6'730'000, 30},
        {"values below -99999", {{2, -150000}, {5, -120000}, {9, -150000}}, -150000, 2, -120000, 5},
        {"one value above 99999", {{7, 123456}}, 123456, 7, 123456, 7},
        {"no value keeps the start values", {}, 99999.0, 0, -99999.0, 0},
    };
    // A local plant is used, because the catalogue gains parameter 70 with range 0..1e9 only for
    // this test.
    FixturePlant plant;
    plant.catalogue[kMeter] = ParamInfo{true, "Stromzähler Gesamt", "kWh", 0, 0, 1e9};
    for (const Case& c : cases) {
        std::map<int, DayValuesMap> v;
        // Key 4 on every day keeps all days in the same weather class.
        for (int d = 1; d <= 30; ++d) v[d][kKey] = 4;
        for (auto [day, value] : c.values) v[day][kMeter] = value;
        const auto records = buildMonth(2015, 6, 30, v);
        EvalIO io(EvalMode::BatchAll, nullptr, nullptr, nullptr);
        const MonthEvalOutput out = Monat_Auswerten(makeInput(plant, records, 2015, 6), io);
        const ParamStat& st = out.stats[kMeter];
        EXPECT_EQ(st.Min, c.min) << c.what;
        EXPECT_EQ(st.MinDay, c.minDay) << c.what;
        EXPECT_EQ(st.MinMonth, c.values.empty() ? 0 : 6) << c.what;
        EXPECT_EQ(st.Max, c.max) << c.what;
        EXPECT_EQ(st.MaxDay, c.maxDay) << c.what;
        EXPECT_EQ(st.MaxMonth, c.values.empty() ? 0 : 6) << c.what;
    }
}

}  // namespace
}  // namespace orv::testing
