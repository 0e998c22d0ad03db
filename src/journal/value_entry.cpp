/*
 * Decides what Escape or Enter in the value field does, without touching any widget:
 * decideValueEntry returns an EntryDecision that the caller carries out, and it asks its questions
 * through the Prompter. The checks run in a fixed order: Escape first, then whether entry is
 * allowed at all, then computed lines, then empty text (deletion), then parsing and the hard
 * limits, and last the warning limits. nextEntryLine gives the caller the next line of the
 * new-entry walk.
 */
#include "journal/value_entry.h"

#include <string>

#include "core/numtext.h"
#include "core/prompter.h"
#include "net/dayrecord.h"

namespace orv {
namespace {

// Builds the range part shared by the hard-limit and warning-limit messages.
std::string limitsText(double lower, double upper) {
    return "\r\n    von " + formatShortest(lower) + " bis " + formatShortest(upper) + "  !";
}

// Where the selection goes after a handled Enter.
void moveOn(EntryDecision& d, const EntryState& state) {
    // In new-entry mode a handled Enter moves to the next line and keeps the field focused; in
    // change mode the focus goes back to the list.
    if (state.newEntry) {
        d.moveOn = true;
        d.focus = EntryFocus::Field;
    } else {
        d.focus = EntryFocus::List;
    }
}

}  // namespace

EntryDecision decideValueEntry(EntryKey key, std::string_view text, const EntryLine& line,
                               const EntryState& state, Prompter& prompter) {
    EntryDecision d;
    // Every key resets the mode timer, including one that is not consumed below.
    d.resetInactivity = true;
    if (key == EntryKey::Escape) {
        d.consumed = true;
        d.focus = EntryFocus::List;
        return d;
    }
    // Outside editing mode, on a locked day or with no line selected, Enter is not consumed here.
    if (!state.editing || state.locked || !state.lineSelected) return d;
    d.consumed = true;

    // A computed line is passed over quietly in new-entry mode; in change mode the user is asked,
    // and answering no sets disableFormula.
    if (line.computed) {
        if (state.newEntry) {
            moveOn(d, state);
            return d;
        }
        prompter.message("Dieser Wert wird berechnet .\r\nKeine Eingabe erlaubt !", MessageKind::Information);
        if (!prompter.askYesNo("Eingabe weiterhin blockieren ?", MessageKind::Warning)) {
            d.disableFormula = true;
            prompter.message("Formel wird erst nach Neustart oder Wechsel der Anlage wieder aktiviert.",
                             MessageKind::Information);
        }
        return d;
    }

    // kMissing stays for a confirmed deletion, so the warning check below is skipped for it.
    double value = kMissing;
    if (text.empty()) {
        if (state.newEntry) {
            // Only a value that was there makes the day differ from the saved one.
            d.store = kMissing;
            // Leaving a missing value empty does not mark the day dirty; emptying a stored value
            // does.
            d.markDirty = !isMissing(line.stored);
            d.rebuild = true;
            moveOn(d, state);
            return d;
        }
        // If the deletion is declined, nothing is stored and the focus goes back to the list.
        if (!prompter.askYesNo("Wert wirklich löschen ?", MessageKind::Confirmation)) {
            d.focus = EntryFocus::List;
            return d;
        }
        // A deletion is never refused by the hard limits.
    } else {
        std::string typed(text);
        // Only the first dot is turned into a comma, so "1.5" is parsed as "1,5".
        if (auto dot = typed.find('.'); dot != std::string::npos) typed[dot] = ',';
        auto parsed = parseNumber(typed);
        if (!parsed) {
            prompter.message("Ungültiger Wert !", MessageKind::Warning, "Dateneingabe");
            return d;
        }
        value = *parsed;
        // The bounds are inclusive, so a value equal to a hard limit is accepted.
        if (value < line.lowerHard || value > line.upperHard) {
            prompter.message("Wert liegt nicht innerhalb der Grenzen" + limitsText(line.lowerHard, line.upperHard),
                             MessageKind::Error);
            d.refillField = true;
            d.focus = EntryFocus::Field;
            return d;
        }
    }

    if (state.warnings && !isMissing(value) && (value < line.lowerWarn || value > line.upperWarn))
        prompter.message("Wert liegt außerhalb der Warngrenzen" + limitsText(line.lowerWarn, line.upperWarn),
                         MessageKind::Warning);
    d.store = value;
    d.markDirty = true;
    d.rebuild = true;
    moveOn(d, state);
    return d;
}

int nextEntryLine(int current, int count, const std::function<bool(int line)>& computedAt) {
    if (count <= 0) return current;
    int line = current + 1 < count ? current + 1 : count - 1;
    while (line < count - 1 && computedAt(line)) ++line;
    return line;
}

}  // namespace orv
