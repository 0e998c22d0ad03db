/*
 * Drives the extraneous-water part of Monat_Auswerten with a one-month fixture. evaluate() builds
 * June 2015 with one dry day, applies the case's night inflow and manual flag, and runs the
 * evaluation with a scripted prompter and an optional day-choice dialog. It keeps the output, the
 * prompts and the batch log in an FwRun. Report-mode tests script the operator's answers and check
 * the percentage, night inflow and texts shown, while batch tests expect no prompts and read the
 * batch log. Expected percentages follow (minimum - night) x 8640 / daily inflow, e.g. (20 - 16) x
 * 8640 / 5000 = 6.912.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/log.h"
#include "monthly/month_eval.h"
#include "month_fixture.h"

namespace orv::testing {
namespace {

// June 2015, other weather except the dry Wednesday the 3rd with the given
// minimum inflow and daily inflow (kMissing = no value).
struct OneDryDay {
    // Minimum inflow in l/s and daily inflow in m³ of the dry day, as the messages print them.
    double minimum = 20;
    double inflow = 5000;
    // Goes to options.estNightInflow; above the minimum it leads to the night question or to the
    // batch rule.
    double night = 16;
    // Goes to settings.CB61. When set, report mode asks for the minimum, its day and the inflow
    // instead of taking them from the records.
    bool manual = false;
    int day = 3;
};

// Holds one run's output, the prompter whose record tests inspect afterwards, and the batch log
// copied from EvalIO.
struct FwRun {
    MonthEvalOutput out;
    ScriptedPrompter prompter;
    std::vector<std::string> batchLog;
    // Both filters keep the prompter's record in order and select by prompt kind.
    std::vector<std::string> inputsAsked() const {
        std::vector<std::string> v;
        for (const auto& p : prompter.asked)
            if (p.kind == PromptRecord::Input) v.push_back(p.text);
        return v;
    }
    std::vector<std::string> questions() const {
        std::vector<std::string> v;
        for (const auto& p : prompter.asked)
            if (p.kind == PromptRecord::Question) v.push_back(p.text);
        return v;
    }
    bool shown(const std::string& text) const {
        auto m = prompter.messages();
        return std::find(m.begin(), m.end(), text) != m.end();
    }
};

// Picks the first row.
struct FirstRowDialog : TFo_Fremd {
    int calls = 0;
    // Counts its calls and picks row 0, or nothing when there are no rows.
    std::optional<std::size_t> choose(const std::vector<DryDayRow>& rows, const DryDayChoice&) override {
        ++calls;
        return rows.empty() ? std::nullopt : std::optional<std::size_t>(0);
    }
};

void evaluate(FwRun& run, EvalMode mode, const OneDryDay& d, std::deque<bool> yesNo,
              std::deque<std::optional<std::string>> inputs, TFo_Fremd* dialog = nullptr) {
    // Built on the first call and shared by every later run.
    static FixturePlant plant;
    std::map<int, DayValuesMap> v;
    // Every day of June carries weather key 4. The dry day is then replaced by key 1 with only its
    // minimum and daily inflow, so it is the month's only dry-weather day.
    for (int day = 1; day <= 30; ++day) v[day][kKey] = 4;
    v[d.day] = {{kKey, 1}, {kQmin, d.minimum}, {kQday, d.inflow}};
    auto records = buildMonth(2015, 6, 30, v);
    MonthEvalInput in = makeInput(plant, records, 2015, 6);
    in.options.estNightInflow = d.night;
    in.settings.CB61 = d.manual;
    run.prompter.yesNoAnswers = std::move(yesNo);
    run.prompter.inputAnswers = std::move(inputs);
    // Scripted answers are consumed in order, and the loop test checks that both queues end empty.
    EvalIO io(mode, &run.prompter, dialog, &messageLog());
    run.out = Monat_Auswerten(in, io);
    run.batchLog = io.batchLog();
}

TEST(ForeignWater, ExampleTwentySixteenFiveThousand) {
    FwRun run;
    // One Yes keeps the first result. (20 - 16) l/s x 86.4 gives 345.6 m³ per day, which is 6.912
    // % of 5000 m³; the same figure is found in stats[185].
    evaluate(run, EvalMode::Report, {}, {true}, {});
    EXPECT_NEAR(run.out.results.foreignPerDay, 345.6, 1e-9);
    EXPECT_NEAR(run.out.results.foreignPercent, 6.912, 1e-12);
    EXPECT_NEAR(run.out.stats[185].Mean, 6.912, 1e-12);
    ASSERT_EQ(run.questions().size(), 1u);
    EXPECT_EQ(run.questions()[0],
              "Fremdwasser = 6,9 % bei TW-Zulauf 20,00 l/s\r\nund Gesamtzulauf 5000,0 m³ am 3.6.\r\n"
              "Wollen Sie diesen Wert beibehalten ?");
}

TEST(ForeignWater, OnlyWeekendDryDaysGiveTheWorkingWeekMinimum) {
    FwRun run;
    // June 6, 2015 is a Saturday. With no dry day in the working week, the same minimum is still
    // used after a notice.
    evaluate(run, EvalMode::Report, {20, 5000, 16, false, 6}, {true}, {});  // Saturday 6 June
    EXPECT_TRUE(run.shown("TW-Tage gefunden, aber nicht in der Arbeitswoche !"));
    EXPECT_EQ(run.out.results.workWeek.day, 6);
    EXPECT_NEAR(run.out.results.foreignPercent, 6.912, 1e-12);
}

TEST(ForeignWater, OperatorLoopWithScriptedAnswers) {
    struct Case {
        const char* what;
        OneDryDay day;
        std::deque<bool> yesNo;
        std::deque<std::optional<std::string>> inputs;
        double percent;
        double night;
        std::vector<std::string> messages;  // each must have been shown
        bool gaveUp = false;
    };
    // Shown when the night estimate of 30 exceeds the 20 l/s minimum.
    const std::string nightTooBig =
        "Der geschätzte Nachtzufluß (EW+Ind = 30,00 l/s) ist \r\ngrößer als der minimale TW-Zulauf (20,00 l/s) !";
    const Case cases[] = {
        {"night equal to the minimum: 0 % without the night question", {20, 5000, 20}, {true}, {}, 0, 20, {}},
        {"Cancel at the night question", {20, 5000, 20.01}, {true}, {std::nullopt}, 0, 20,
         {"Der geschätzte Nachtzufluß (EW+Ind = 20,01 l/s) ist \r\ngrößer als der minimale TW-Zulauf (20,00 l/s) !"}},
        {"the way out: No to a percentage that cannot be right",
         {20, 5000, 30},
         {false},
         {"25", "3", "12,5,3", "19"},
         0,
         25,
         {nightTooBig,
          "Achtung ! Fremdwasserberechnung ergibt -8,6 %  !\r\nBitte ändern Sie den Wert für min. TW-Zulauf. "
          "(EW+Ind=25,00 l/s)",
          "Falsche Eingabe !"},
         true},
        {"Yes to a wrong percentage asks again",
         {20, 5000, 30},
         {true, true},
         {"25", "3", "19", "10"},
         (19 - 10) * 8640.0 / 5000,
         10,
         {nightTooBig}},
        {"working-week inflow missing: the divisor is guarded",
         {20, kMissing, 16},
         {true},
         {},
         0,
         16,
         {"Gesamter Zulauf bei TW = 0  !\r\nFremdwasser wird auf 0 gesetzt."}},
    };
    // Case three answers No; its -8,6 % message matches (20 - 25) x 8640 / 5000 = -8.64, and the
    // log then says the share could not be computed. Case four keeps (19 - 10) x 8640 / 5000 =
    // 15.552. A cancelled input at the night question leaves 0 % with the night at the minimum.
    for (const Case& c : cases) {
        // The log is reset so that the give-up check sees only this case's lines.
        messageLog().reset();
        FwRun run;
        evaluate(run, EvalMode::Report, c.day, c.yesNo, c.inputs);
        EXPECT_NEAR(run.out.results.foreignPercent, c.percent, 1e-9) << c.what;
        EXPECT_NEAR(run.out.results.nightInflow, c.night, 1e-9) << c.what;
        for (const auto& m : c.messages) EXPECT_TRUE(run.shown(m)) << c.what << ": " << m;
        const auto& lines = messageLog().lines();
        const bool gaveUp = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("Fremdwasseranteil konnte nicht berechnet werden.") != std::string::npos;
        });
        EXPECT_EQ(gaveUp, c.gaveUp) << c.what;
        // Every scripted answer must have been used; an answer left over means a question was not
        // asked.
        EXPECT_TRUE(run.prompter.yesNoAnswers.empty()) << c.what << ": unused answers";
        EXPECT_TRUE(run.prompter.inputAnswers.empty()) << c.what << ": unused inputs";
    }
}

TEST(ForeignWater, NoLeadsToTheDayChoiceAndAskedAgain) {
    FwRun run;
    FirstRowDialog dialog;
    // No to the first result opens the day choice once. The expected 6 x 8640 / 5000 = 10.368
    // corresponds to a minimum of 22 against a night inflow of 16, on day 3.
    evaluate(run, EvalMode::Report, {}, {false, true}, {"3", "22"}, &dialog);
    EXPECT_EQ(dialog.calls, 1);
    EXPECT_TRUE(run.shown("Fremdwasserberechnung ergibt 6,9 % bei\r\nbei min. TW-Zulauf 20,00 l/s (EW+Ind=16,00 l/s)"));
    EXPECT_NEAR(run.out.results.foreignPercent, 6 * 8640.0 / 5000, 1e-9);
    EXPECT_EQ(run.out.results.workWeek.day, 3);
}

TEST(ForeignWater, ManualEntryAsksMinimumDayAndInflow) {
    FwRun run;
    // "12,5" is read with a decimal comma, giving (12.5 - 10) x 8640 / 4000 = 5.4 %.
    evaluate(run, EvalMode::Report, {20, 5000, 10, true}, {true}, {"12,5", "3", "4000"});
    EXPECT_EQ(run.inputsAsked(), (std::vector<std::string>{"Min. TW-Zulauf [Liter/s] ?",
                                                           "Min. Zulauf war an welchem Tag des Monats ?",
                                                           "Gesamtzulauf [m³/Tag] ?"}));
    EXPECT_DOUBLE_EQ(run.out.results.workWeek.value, 12.5);
    EXPECT_DOUBLE_EQ(run.out.results.workWeek.inflow, 4000);
    EXPECT_NEAR(run.out.results.foreignPercent, 2.5 * 8640 / 4000, 1e-9);
}

TEST(ForeignWater, BatchRulesWithoutQuestions) {
    struct Case {
        const char* what;
        OneDryDay day;
        double percent;
        std::vector<std::string> lines;  // each must be in the batch log
    };
    const Case cases[] = {
        {"percentage above 100 becomes 20 %",
         {100, 1000, 16},
         20,
         {"*** Fremdwasser falsch ! Wird auf 20% gesetzt.",
          "Fremdwasseranteil 20 % ist ein Schätzwert (berechnet: 725,8 %)"}},
        {"night above the minimum",
         {20, 5000, 30},
         0,
         {"Min.TW-Zulauf 20,0 l/s bei 5000,0 m³/d am 3.6.\r\nGeschätzter Nachtzufluß > Min. TW-Zulauf !"
          "\r\nNachtzufluß wird auf min.TW-Zulauf gesetzt."}},
        {"no inflow on the minimum day", {20, kMissing, 16}, 0,
         {"Gesamter Zulauf bei TW = 0  !\r\nFremdwasser wird auf 0 gesetzt."}},
        {"manual entry takes the estimates",
         {20, 5000, 16, true},
         (25 - 16) * 8640.0 / 3000,
         {"*** Eingabe für Min. TW-Zulauf wurde erwartet !", "*** Eingabe für Min.Zulauf-Tag wurde erwartet !",
          "*** Eingabe für Fremdwasser/Gesamtzulauf wurde erwartet !"}},
    };
    // In BatchAll, above 100 % the share is set to 20: for example (100 - 16) x 8640 / 1000 =
    // 725.76, logged as 725,8. A night inflow above the minimum is set to the minimum, giving 0 %.
    // The manual case expects (25 - 16) x 8640 / 3000 = 25.92 from the estimates.
    for (const Case& c : cases) {
        FwRun run;
        evaluate(run, EvalMode::BatchAll, c.day, {}, {});
        // No prompt of any kind is recorded in batch mode.
        EXPECT_TRUE(run.prompter.asked.empty()) << c.what;
        EXPECT_NEAR(run.out.results.foreignPercent, c.percent, 1e-9) << c.what;
        for (const auto& l : c.lines)
            EXPECT_NE(std::find(run.batchLog.begin(), run.batchLog.end(), l), run.batchLog.end())
                << c.what << ": " << l;
    }
}

}  // namespace
}  // namespace orv::testing

namespace orv::testing {
namespace {

// Manual extraneous water in a batch run of a month without a working-week
// minimum day (no minimum inflow role): the day is raised to 1 and stays, so
// the measured dry-weather daily mean is kept instead of becoming 5555.
TEST(ForeignWater, ManualEntryWithoutMinimumDayKeepsTheDryWeatherMean) {
    FixturePlant plant;
    // Setting slot 1 of the Zulauf role to -1 leaves the month without a working-week minimum day.
    plant.roles.Zulauf[1] = -1;
    const auto records = fixtureJune2015();
    auto run = [&](bool manual) {
        MonthEvalInput in = makeInput(plant, records, 2015, 6);
        in.settings.CB61 = manual;
        EvalIO io(EvalMode::BatchAll, nullptr, nullptr, nullptr);
        return Monat_Auswerten(in, io);
    };
    // The automatic run supplies the measured dry-weather mean that the manual run must keep.
    const MonthEvalOutput automatic = run(false);
    const MonthEvalOutput manual = run(true);
    ASSERT_FALSE(manual.errorFlag);
    EXPECT_GT(automatic.results.dryDailyMean, 0);
    EXPECT_NE(manual.results.dryDailyMean, 5555.0);
    EXPECT_DOUBLE_EQ(manual.results.dryDailyMean, automatic.results.dryDailyMean);
    EXPECT_EQ(manual.results.workWeek.day, 1);
}

}  // namespace
}  // namespace orv::testing
