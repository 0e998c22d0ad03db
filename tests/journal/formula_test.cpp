/*
 * Checks evaluateFormula row by row. Each FormulaCase seeds today's and yesterday's records and
 * puts a sentinel into the target. The formula is wrapped with storedFormulaText and evaluated
 * once with the row's missing-as-zero flag. The test then compares the target's value and the
 * exact list of reported fault texts. The table runs as one parameterised suite named after each
 * row, so a failure names the rule it covers. Two separate tests pin down the stored text's
 * opening and closing marks, and the collector that shows each distinct fault only once until it
 * is reset.
 */
#include "journal/formula.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/log.h"
#include "core/prompter.h"

namespace orv {
namespace {

using Values = std::vector<std::pair<int, double>>;

// One row of the table. Day and month default to 15 June so the first-of-month and
// first-of-January rules stay out of the way unless a row sets them. RunningSumFirstOfMonth does
// that with day 1, month 6, and DifferenceMode3NewYear with day 1, month 1.
struct FormulaCase {
    const char* name;
    const char* formula;  // as typed in the catalogue, suffix appended
    int target;
    // Passed as evaluateFormula's missing-as-zero flag. In MissingOperandFlagOn, W12*2+W13 with
    // W13 absent gives 1,5*2 = 3 instead of kMissing. A zero divisor still yields kMissing even
    // with the flag set.
    bool computeWithMissing;
    Values today;
    // Feeds the D and S formulas. In RunningSum, yesterday's target 20 plus today's W12 of 5 gives
    // 25. In DifferenceMode1, 1500 today minus 1200 yesterday gives 300.
    Values yesterday;
    double expected;                  // value of the target afterwards
    // Compared as an exact ordered sequence, so an extra or a missing report fails the row just as
    // a wrong value does.
    std::vector<const char*> faults;  // texts reported, in order
    int day = 15, month = 6;
};

// A row expecting kOld proves the target was left untouched, as for the reserved index 185 or a
// formula that cannot be parsed. A row expecting kMissing proves the target was overwritten with
// the missing value.
constexpr double kOld = 42.0;  // the target's value before the evaluation

// Built once into a function-local static, so the vector outlives the instantiation that reads it
// through ValuesIn.
const std::vector<FormulaCase>& cases() {
    // Worked values from the rows: W1/3*3 with W1 = 1 gives 0,33333*3 = 0,99999, because the
    // intermediate text keeps five decimals. 99999*9999999 = 999989900001 still fits the fixed
    // text, while 1e7*1e6+5 does not and reports a fault. The V rows compare W12 with 0,5 and
    // yield 1 at or above it (0,7 and 0,5) and 0 below it (0,2). Decimal separators are commas; a
    // point is a formula error.
    static const std::vector<FormulaCase> c = {
        // The journal's classic examples.
        {"ProductPlusReference", "w12*2+w13", 100, false, {{12, 1.5}, {13, 4}}, {}, 7, {}},
        {"MissingOperandFlagOff", "W12*2+W13", 100, false, {{12, 1.5}}, {}, kMissing, {}},
        {"MissingOperandFlagOn", "W12*2+W13", 100, true, {{12, 1.5}}, {}, 3, {}},
        {"DivisionByZeroFlagOff", "(W1+W2)/W3", 100, false, {{1, 2}, {2, 4}, {3, 0}}, {}, kMissing, {}},
        {"DivisionByZeroFlagOnIsStillMissing", "(W1+W2)/W3", 100, true, {{1, 2}, {2, 4}, {3, 0}}, {}, kMissing, {}},
        {"TinyDivisor", "W1/0,000001", 100, true, {{1, 2}}, {}, kMissing, {}},
        {"MissingDivisorCountsAsOne", "W1/W3", 100, true, {{1, 6}}, {}, 6, {}},
        {"ConstantsOnly", "2*3", 100, false, {}, {}, kMissing, {}},
        {"CompareAbove", "V12*-999,0|0,5:1/0", 100, false, {{12, 0.7}}, {}, 1, {}},
        {"CompareBelow", "V12*-999,0|0,5:1/0", 100, false, {{12, 0.2}}, {}, 0, {}},
        {"CompareEqualIsAbove", "V12*-999,0|0,5:1/0", 100, false, {{12, 0.5}}, {}, 1, {}},
        {"CompareMissing", "V12*-999,0|0,5:1/0", 100, false, {}, {}, kMissing, {}},
        {"DifferenceMode1", "D30*1", 100, false, {{30, 1500}}, {{30, 1200}}, 300, {}},
        {"DifferenceMeterRestart", "D30*1", 100, false, {{30, 1500}}, {{30, 1600}}, 1500, {}},
        {"DifferenceNoYesterday", "D30*1", 100, false, {{30, 1500}}, {}, 0, {}},
        {"DifferenceNoToday", "D30*1", 100, false, {}, {{30, 1200}}, kMissing, {}},
        {"DifferenceMode0", "D30", 100, false, {{30, 1500}}, {{30, 1600}}, -100, {}},
        {"DifferenceMode2", "D30*2", 100, false, {{30, 1500}}, {{30, 1500}}, 0, {}},
        {"DifferenceMode3", "D30*3", 100, false, {{30, 1500}}, {{30, 1200}}, 1500, {}},
        {"DifferenceMode3NewYear", "D30*3", 100, false, {{30, 1500}}, {{30, 1200}}, 0, {}, 1, 1},
        {"DifferenceUnknownMode", "D30*7", 100, false, {{30, 1500}}, {{30, 1200}}, kMissing, {}},
        {"RunningSum", "S12*1", 40, false, {{12, 5}}, {{40, 20}}, 25, {}},
        {"RunningSumFirstOfMonth", "S12*1", 40, false, {{12, 5}}, {{40, 20}}, 5, {}, 1, 6},
        {"RunningSumYearlyKeepsOnFirstOfMonth", "S12*2", 40, false, {{12, 5}}, {{40, 20}}, 25, {}, 1, 6},
        {"RunningSumYearlyRestarts", "S12*2", 40, false, {{12, 5}}, {{40, 20}}, 5, {}, 1, 1},
        {"RunningSumNoYesterday", "S12", 40, false, {{12, 5}}, {}, 5, {}},
        {"PresenceNWhenMissing", "N7", 100, false, {}, {}, 1, {}},
        {"PresenceNWithValue", "N7", 100, false, {{7, 3}}, {}, 0, {}},
        {"PresenceJWithValue", "J7", 100, false, {{7, 3}}, {}, 1, {}},
        {"PresenceJWhenMissing", "J7", 100, false, {}, {}, 0, {}},
        {"ReservedIndexNeverEvaluated", "W1+W2", 185, true, {{1, 2}, {2, 4}}, {}, kOld, {}},
        {"DoubleMinusIsFormulaError", "W1--W2", 100, true, {{1, 2}, {2, 4}}, {}, kOld,
         {"Fehler in Formel:  Wert(100) = W1--W2"}},

        // Rewriting rules: left to right, signs, rounding of the intermediate text.
        {"LeftToRight", "W1-W2+W3", 100, false, {{1, 10}, {2, 4}, {3, 1}}, {}, 7, {}},
        {"LeadingNegative", "-W1+W2", 100, false, {{1, 10}, {2, 4}}, {}, -6, {}},
        {"PlusMinusSubtracts", "W1+-W2", 100, false, {{1, 10}, {2, 4}}, {}, 6, {}},
        {"NegativeParenthesisAfterMinus", "W5-(W1-W2)", 100, false, {{5, 1}, {1, 2}, {2, 5}}, {}, 4, {}},
        {"NegativeParenthesisAtStart", "-(W1-W2)*2", 100, false, {{1, 2}, {2, 5}}, {}, 6, {}},
        {"NegativeProductAfterMinus", "W1-W2*W3", 100, false, {{1, 1}, {2, 2}, {3, -3}}, {}, 7, {}},
        {"PlusMinusNegativeProduct", "W1+-W2*W3", 100, false, {{1, 1}, {2, 2}, {3, -3}}, {}, 7, {}},
        {"PlusMinusNegativeParenthesis", "W1+-(W2-W3)", 100, false, {{1, 1}, {2, 2}, {3, 5}}, {}, 4, {}},
        {"NegativeProductTimesNegative", "W1*W2*W3", 100, false, {{1, -1}, {2, 2}, {3, -3}}, {}, 6, {}},
        {"NestedParentheses", "((W1+1)*(W2-1))/2", 100, false, {{1, 3}, {2, 5}}, {}, 8, {}},
        {"IntermediateFiveDecimals", "W1/3*3", 100, false, {{1, 1}}, {}, 0.99999, {}},
        {"ReferenceRoundedToFiveDecimals", "W1", 100, false, {{1, 1.234567}}, {}, 1.23457, {}},
        {"SingleReferenceMissing", "W1", 100, true, {}, {}, kMissing, {}},
        {"MissingBandCountsAsMissing", "W1+W2", 100, false, {{1, -999.005}, {2, 1}}, {}, kMissing, {}},
        {"LeadingZerosInIndex", "W00012*2", 100, false, {{12, 1.5}}, {}, 3, {}},

        // Faults that must not produce a plausible-looking number.
        {"IndexNotInteger", "W1,5+W2", 100, true, {{1, 7}, {2, 1}}, {}, kMissing,
         {"Falscher Index für Berechnung !"}},
        {"IndexOutOfRange", "W250+W2", 100, true, {{1, 7}, {2, 1}}, {}, kMissing,
         {"Index für Berechnung überschreitet Feldgröße !"}},
        {"TooLargeForFixedText", "W1*W2+5", 100, true, {{1, 1e7}, {2, 1e6}}, {}, kMissing,
         {"Fehler in Formel:  Wert(100) = W1*W2+5"}},
        {"LargestFixedText", "W1*W2", 100, true, {{1, 99999}, {2, 9999999}}, {}, 999989900001, {}},
        {"UnbalancedParenthesis", "(W1+W2", 100, true, {{1, 1}}, {}, kOld, {"Fehler in Formel:  Wert(100) = (W1+W2"}},
        {"ImpliedProductRefused", "2(W1+W2)", 100, true, {{1, 1}, {2, 1}}, {}, kOld,
         {"Fehler in Formel:  Wert(100) = 2(W1+W2)"}},
        {"PointIsNotADecimal", "W1*2.5", 100, true, {{1, 1}}, {}, kOld, {"Fehler in Formel:  Wert(100) = W1*2.5"}},
        {"DifferenceBadIndex", "DX*1", 100, false, {}, {}, kMissing, {"Falscher Index für Differenz !"}},
        {"DifferenceIndexRange", "D300*1", 100, false, {}, {}, kMissing,
         {"Index für Differenz überschreitet Feldgröße !"}},
        {"SumBadIndex", "S0", 40, false, {}, {}, kMissing, {"*** Index für Differenz überschreitet Feldgröße !"}},
        {"CompareMalformed", "V12*-999,0|0,5", 100, false, {{12, 1}}, {}, kMissing,
         {"Fehlerhafter Vergleichsstring in Vergleichsberechnung !"}},
        {"CompareNotANumber", "V12*-999,0|X:1/0", 100, false, {{12, 1}}, {}, kMissing,
         {"StrToFloat-Fehler in Vergleichsberechnung !"}},
        {"CompareBadIndex", "V0*-999,0|0,5:1/0", 100, false, {}, {}, kMissing,
         {"Index für Vergleich überschreitet Feldgröße !"}},
        {"CompareAfterText", "W1+V12*-999,0|0,5:1/0", 100, false, {{12, 1}}, {}, kMissing,
         {"Fehler in Formel:  Wert(100) = W1+V12*-999,0|0,5:1/0"}},
        {"PresenceBadIndex", "N7+1", 100, false, {}, {}, -1, {"Falscher Index für Logik !"}},
    };
    return c;
}

// Parameterised fixture with no state of its own; each instantiated test reads its row through
// GetParam.
class FormulaTable : public ::testing::TestWithParam<FormulaCase> {};

TEST_P(FormulaTable, StoresExpectedValueAndReportsFaults) {
    const FormulaCase& c = GetParam();
    DayRecord day, yesterday;
    // The year is fixed, so only the row's day and month decide whether the date is a first of the
    // month or a first of January.
    day.setDate(2024, c.month, c.day);
    for (auto [i, v] : c.today) day[i] = v;
    for (auto [i, v] : c.yesterday) yesterday[i] = v;
    // The sentinel is written after the seeded values. Any expectation other than kOld therefore
    // proves that the evaluation stored something.
    day[c.target] = kOld;

    // A fresh collector per row, so a fault reported by one row never suppresses the same text in
    // another.
    FormulaFaults faults;
    evaluateFormula(c.target, storedFormulaText(c.formula), c.computeWithMissing, day, yesterday, faults);

    EXPECT_DOUBLE_EQ(day[c.target], c.expected);
    std::vector<std::string> texts;
    // Only the texts are compared; the faults' other fields are not checked here.
    for (const auto& f : faults.faults()) texts.push_back(f.text);
    EXPECT_EQ(texts, std::vector<std::string>(c.faults.begin(), c.faults.end()));
}

// The generator turns each row's name into the test name, so names must stay unique and use only
// letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Examples, FormulaTable, ::testing::ValuesIn(cases()),
                         [](const auto& tp) { return std::string(tp.param.name); });

// Only text that starts with $F and ends with $ is evaluated. An empty text, a bare expression, or
// one with only one of the marks returns NotComputed and leaves day[100] at kOld. "$FW1$" stores
// W1's 5.
TEST(FormulaText, ExpressionNeedsOpeningAndClosingMarks) {
    DayRecord day, yesterday;
    day[1] = 5;
    day[100] = kOld;
    FormulaFaults faults;
    for (const char* stored : {"", "W1", "$FW1", "$W1$"}) {
        EXPECT_EQ(evaluateFormula(100, stored, false, day, yesterday, faults), FormulaOutcome::NotComputed) << stored;
        EXPECT_EQ(day[100], kOld);
    }
    EXPECT_EQ(evaluateFormula(100, "$FW1$", false, day, yesterday, faults), FormulaOutcome::Stored);
    EXPECT_EQ(day[100], 5);
    // formulaExpression gives back the bare expression between the same marks.
    EXPECT_EQ(formulaExpression("$FD30*1$"), "D30*1");
}

// A rebuild evaluates every formula several times; the user sees each fault once
// until the collector is reset.
TEST(FormulaFaultCollector, ShowsEachDistinctFaultOncePerReset) {
    ScriptedPrompter prompter;
    MessageLog log;
    // Given a prompter and a log, the collector shows index faults as message boxes and writes
    // formula errors to the log.
    FormulaFaults faults(&prompter, &log);
    DayRecord day, yesterday;
    // Three passes repeat the journal's evaluation. Targets 100 and 101 hit the same out-of-range
    // index, and 102 has a formula error.
    for (int pass = 0; pass < 3; ++pass) {
        evaluateFormula(100, "$FW300$", false, day, yesterday, faults);
        evaluateFormula(101, "$FW300$", false, day, yesterday, faults);
        evaluateFormula(102, "$FW1--W2$", false, day, yesterday, faults);
    }
    // Six identical index faults produce two boxes. The repeats across passes are dropped, while
    // targets 100 and 101 still count apart even though their texts match.
    EXPECT_EQ(prompter.messages(), (std::vector<std::string>{"Index für Berechnung überschreitet Feldgröße !",
                                                             "Index für Berechnung überschreitet Feldgröße !"}));
    // The formula error goes to the log, not to a box, and only once across three passes. Its line
    // names target 102 and the bare expression.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("Fehler in Formel:  Wert(102) = W1--W2"), std::string::npos);

    // After reset the same fault counts as new again, which gives a third box.
    faults.reset();
    evaluateFormula(100, "$FW300$", false, day, yesterday, faults);
    EXPECT_EQ(prompter.messages().size(), 3u);
}

}  // namespace
}  // namespace orv
