/*
 * Drives the decision taken when a value is confirmed in the journal's value list, case by case
 * and without a window. Each table row sets the key, the typed text, the line's stored value and
 * whether it is computed, the mode and the scripted yes/no answers. Each case checks the resulting
 * EntryDecision and the exact sequence of messages and questions. ScriptedPrompter records every
 * prompt and hands out the answers in order. Two more tests check the invalid-value box and the
 * walk to the next line in new-entry mode.
 */
#include "journal/value_entry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/prompter.h"

namespace orv {
namespace {

// This is the stored value the cases use for an empty line. Deleting stores it, and clearing a
// line that already holds it leaves the line undirty.
constexpr double kNone = -999.0;
// Texts are compared exactly, so the CRLF, the indentation and the space before "!" belong to each
// message. Their numbers match the limits given to EntryLine in the test body.
const char* kHard = "Wert liegt nicht innerhalb der Grenzen\r\n    von 0 bis 100  !";
const char* kWarn = "Wert liegt außerhalb der Warngrenzen\r\n    von 5 bis 50,5  !";
const char* kInvalid = "Ungültiger Wert !";
const char* kDelete = "Wert wirklich löschen ?";
const char* kComputed = "Dieser Wert wird berechnet .\r\nKeine Eingabe erlaubt !";
const char* kBlock = "Eingabe weiterhin blockieren ?";
const char* kReactivated = "Formel wird erst nach Neustart oder Wechsel der Anlage wieder aktiviert.";

enum Mode { Change, NewEntry, Locked, ReadOnly };

// One table row, in which the trailing fields have defaults. store is what gets written, with
// nullopt meaning nothing. stored is the line's current value, 7 unless set.
struct EntryCase {
    const char* name;
    Mode mode;
    EntryKey key;
    const char* text;
    std::vector<bool> answers;
    std::optional<double> store;
    bool dirty;
    EntryFocus focus;
    std::vector<const char*> prompts;  // messages and questions, in order
    bool warnings = true;
    bool computed = false;
    double stored = 7;
    bool refill = false;
    bool disableFormula = false;
};

const std::vector<EntryCase>& cases() {
    using K = EntryKey;
    using F = EntryFocus;
    // Limits are inclusive: "100" and "0" are stored with only a warning, and "50,5", equal to the
    // upper warning limit, gives none. "100,01" and "-0,5" are refused and the field is refilled.
    // Empty text asks before deleting in Change mode but clears silently in NewEntry.
    static const std::vector<EntryCase> c = {
        {"PointIsDecimal", Change, K::Enter, "12.5", {}, 12.5, true, F::List, {}},
        {"CommaIsDecimal", NewEntry, K::Enter, "12,5", {}, 12.5, true, F::Field, {}},
        {"ThousandsRefused", Change, K::Enter, "1.234,5", {}, std::nullopt, false, F::Unchanged, {kInvalid}},
        {"NanRefused", Change, K::Enter, "nan", {}, std::nullopt, false, F::Unchanged, {kInvalid}},
        {"InfRefused", Change, K::Enter, "inf", {}, std::nullopt, false, F::Unchanged, {kInvalid}},
        {"HexRefused", Change, K::Enter, "0x1A", {}, std::nullopt, false, F::Unchanged, {kInvalid}},
        {"NotStoredRounded", Change, K::Enter, "12,345678", {}, 12.345678, true, F::List, {}},
        {"UpperLimitAccepted", Change, K::Enter, "100", {}, 100, true, F::List, {kWarn}},
        {"LowerLimitAccepted", Change, K::Enter, "0", {}, 0, true, F::List, {kWarn}},
        {"AboveLimitRefused", Change, K::Enter, "100,01", {}, std::nullopt, false, F::Field, {kHard},
         true, false, 7, true},
        {"BelowLimitRefused", NewEntry, K::Enter, "-0,5", {}, std::nullopt, false, F::Field, {kHard},
         true, false, 7, true},
        {"WarnedButStored", Change, K::Enter, "60", {}, 60, true, F::List, {kWarn}},
        {"NoWarningWhenSwitchedOff", Change, K::Enter, "60", {}, 60, true, F::List, {}, false},
        {"WarnLimitEqualNoWarning", Change, K::Enter, "50,5", {}, 50.5, true, F::List, {}},
        {"DeleteYes", Change, K::Enter, "", {true}, kNone, true, F::List, {kDelete}},
        {"DeleteNo", Change, K::Enter, "", {false}, std::nullopt, false, F::List, {kDelete}},
        {"NewEntryEmptyClearsValue", NewEntry, K::Enter, "", {}, kNone, true, F::Field, {}},
        {"NewEntryEmptyOnEmptyLine", NewEntry, K::Enter, "", {}, kNone, false, F::Field, {}, true, false, kNone},
        {"ComputedSkippedInNewEntry", NewEntry, K::Enter, "5", {}, std::nullopt, false, F::Field, {}, true, true},
        {"ComputedStaysBlocked", Change, K::Enter, "5", {true}, std::nullopt, false, F::Unchanged,
         {kComputed, kBlock}, true, true},
        {"ComputedUnblocked", Change, K::Enter, "5", {false}, std::nullopt, false, F::Unchanged,
         {kComputed, kBlock, kReactivated}, true, true, 7, false, true},
        {"LockedDayIgnoresEnter", Locked, K::Enter, "5", {}, std::nullopt, false, F::Unchanged, {}},
        {"ReadOnlyIgnoresEnter", ReadOnly, K::Enter, "5", {}, std::nullopt, false, F::Unchanged, {}},
        {"EscapeStoresNothing", Change, K::Escape, "5", {}, std::nullopt, false, F::List, {}},
    };
    return c;
}

class ValueEntryTable : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ValueEntryTable, Decides) {
    const EntryCase& c = GetParam();
    // Hard limits are 0 to 100 and warning limits 5 to 50.5, the numbers in kHard and kWarn.
    EntryLine line{c.computed, 0, 100, 5, 50.5, c.stored};
    EntryState state;
    // ReadOnly is the only mode without editing. Locked still edits, but on a locked day, and both
    // leave Enter unconsumed.
    state.editing = c.mode != ReadOnly;
    state.newEntry = c.mode == NewEntry;
    state.locked = c.mode == Locked;
    state.lineSelected = true;
    state.warnings = c.warnings;
    ScriptedPrompter prompter;
    prompter.yesNoAnswers.assign(c.answers.begin(), c.answers.end());

    EntryDecision d = decideValueEntry(c.key, c.text, line, state, prompter);

    EXPECT_EQ(d.store, c.store);
    EXPECT_EQ(d.markDirty, c.dirty);
    // A rebuild is expected exactly when a value is stored.
    EXPECT_EQ(d.rebuild, c.store.has_value());
    EXPECT_EQ(d.focus, c.focus);
    EXPECT_EQ(d.refillField, c.refill);
    EXPECT_EQ(d.disableFormula, c.disableFormula);
    // moveOn holds only in NewEntry with the focus kept on the field and no refill. So
    // "CommaIsDecimal" and "ComputedSkippedInNewEntry" move on, while "BelowLimitRefused" does
    // not.
    EXPECT_EQ(d.moveOn, c.mode == NewEntry && c.focus == EntryFocus::Field && !c.refill);
    // Enter counts as handled only in Change and NewEntry, while the expectation treats Escape as
    // consumed in any mode.
    EXPECT_EQ(d.consumed, c.mode == Change || c.mode == NewEntry || c.key == EntryKey::Escape);
    std::vector<std::string> asked;
    for (const auto& p : prompter.asked) asked.push_back(p.text);
    EXPECT_EQ(asked, std::vector<std::string>(c.prompts.begin(), c.prompts.end()));
}

// Case names become the test names, so each must be unique and made of identifier characters.
INSTANTIATE_TEST_SUITE_P(Keys, ValueEntryTable, ::testing::ValuesIn(cases()),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST(ValueEntry, InvalidValueBoxIsTitledDateneingabe) {
    ScriptedPrompter prompter;
    EntryState state{true, false, false, true, true};
    // The text "abc" is no number, so the only prompt expected is the invalid-value warning.
    decideValueEntry(EntryKey::Enter, "abc", EntryLine{}, state, prompter);
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].caption, "Dateneingabe");
    EXPECT_EQ(prompter.asked[0].messageKind, MessageKind::Warning);
}

TEST(ValueEntry, NewEntryWalkSkipsComputedLinesAndStopsAtTheLast) {
    // Lines 2, 3 and 5 are computed.
    auto computed = [](int line) { return line == 2 || line == 3 || line == 5; };
    struct Step {
        int from, to;
    };
    // With 6 as the second argument, 1 goes past the computed 2 and 3 to 4. From 4 the result is 5
    // even though 5 is computed, and from 5 it stays 5.
    for (Step s : {Step{0, 1}, Step{1, 4}, Step{4, 5}, Step{5, 5}})
        EXPECT_EQ(nextEntryLine(s.from, 6, computed), s.to) << "from " << s.from;
}

}  // namespace
}  // namespace orv
