#pragma once
// Value entry in the journal: what a key in the value field ("T_Messwert") does.
// The decision is made here, without widgets; the journal view carries it out
// (store, rebuild, move the selection, set the focus).
#include <functional>
#include <optional>
#include <string_view>

#include "core/missing.h"

namespace orv {

class Prompter;

// The parameter of the selected line, as the catalogue and the working record know it.
struct EntryLine {
    bool computed = false;  // its formula text holds "$F" (no catalogue entry: false)
    double lowerHard = 0, upperHard = 0;  // a value outside is refused
    double lowerWarn = 0, upperWarn = 0;  // a value outside is accepted with a warning
    double stored = kMissing;              // its value in the working record now
};

// The state of the journal the key arrives in.
struct EntryState {
    bool editing = false;       // change or new-entry mode
    bool newEntry = false;      // new-entry mode
    bool locked = false;        // the day is locked
    bool lineSelected = false;
    bool warnings = true;       // "Systemwarnungen ausgeben"
};

enum class EntryKey { Escape, Enter };
enum class EntryFocus { Unchanged, List, Field };

struct EntryDecision {
    bool consumed = false;           // the key was handled here
    bool resetInactivity = false;    // the mode timer starts counting again
    std::optional<double> store;     // put this value into the working record
    bool markDirty = false;          // the day now differs from what was saved
    bool rebuild = false;            // Display_New: re-evaluate formulas, rebuild the list
    bool disableFormula = false;     // empty the parameter's formula text in memory
    bool refillField = false;        // put the line's stored value back into the field, selected
    bool moveOn = false;             // new entry: go to the next line that is not computed
    EntryFocus focus = EntryFocus::Unchanged;
};

// Decides what Escape or Enter with `text` in the value field does; questions and
// messages go through `prompter`.
EntryDecision decideValueEntry(EntryKey key, std::string_view text, const EntryLine& line,
                               const EntryState& state, Prompter& prompter);

// The line the new-entry walk goes to from `current` (0-based, `count` lines): the
// next line, then on past computed parameters; the last line stays selected.
int nextEntryLine(int current, int count, const std::function<bool(int line)>& computedAt);

}  // namespace orv
