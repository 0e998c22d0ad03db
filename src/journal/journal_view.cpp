/*
 * Keeps the state of the journal view: the shown date, the mode (read, change, new entry), the
 * lock and changed flags, and the built lines. Lies_und_aktualisiere_ListBox asks the server for
 * the previous day ("HR") and the day ("DR"), checks that the record belongs to the date and then
 * calls Display_New, which evaluates formulas while editing an unlocked day and rebuilds the
 * lines. Navigation and mode changes keep the date within the data range and call confirmUnsaved
 * before leaving a changed day; saveDay writes the day with "DW". setMode stores caption and
 * colour so a locked day can show its own label and the mode label returns afterwards. valueKey
 * lets decideValueEntry judge a key and applies the returned decision.
 */
#include "journal/journal_view.h"

#include <algorithm>

#include "core/dates.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/text.h"
#include "journal/rights.h"
#include "model/plant_model.h"
#include "net/server_access.h"
#include "model/value_text.h"

namespace orv {

namespace {

// Date label whenever no day can be shown.
constexpr const char* kUnknownDate = "?????????";

// Caption per mode; a value outside the three modes gives an empty caption.
const char* captionOf(JournalMode m) {
    switch (m) {
        case JournalMode::Read: return "Modus : Nur Lesen";
        case JournalMode::Change: return "Modus : Ändern";
        case JournalMode::NewEntry: return "Modus : Neueingabe";
    }
    return "";
}

}  // namespace

// Formula faults go to the prompter as boxes and to the message log as lines.
JournalView::JournalView(PlantModel& model, MessageLog& log)
    : model_(model), log_(log), faults_(model.env().prompter, &log) {}

// With an unknown range every date counts as inside; both bounds are inclusive and compared as
// whole days.
bool JournalView::inRange(double d) const {
    const DataRange& r = model_.dataRange();
    if (!r.known) return true;
    return dateOnly(d) >= dateOnly(r.firstDate) && dateOnly(d) <= dateOnly(r.lastDate);
}

double JournalView::clamp(double d) const {
    const DataRange& r = model_.dataRange();
    d = dateOnly(d);
    if (!r.known) return d;
    // The upper bound is at least the first date, so std::clamp never gets a lower bound above the
    // upper one; first 100, last 90 clamps 95 to 100.
    return std::clamp(d, dateOnly(r.firstDate), std::max(dateOnly(r.firstDate), dateOnly(r.lastDate)));
}

// ---- The day ---------------------------------------------------------------

bool JournalView::Lies_und_aktualisiere_ListBox() {
    const ChangeScope scope(*this);
    bool shown = false;
    guarded("Lies_und_aktualisiere_ListBox", [&] {
        // Emptied first, so every early return below leaves an empty list with dayShown_ false and
        // returns false.
        clearLines();
        dayShown_ = false;
        ModelEnv& env = model_.env();
        DayBuffers& days = model_.days();
        env.setJournalDate(date_);

        // The previous day first; a day before the data range is not requested.
        days.previous.clear();
        // A failed previous day is only logged: the day is still shown, with an empty previous
        // record.
        if (inRange(date_ - 1)) {
            const ServerReply r = env.server->send({"HR", model_.plant(), date_ - 1, {}, {}});
            if (r.error || !days.takePreviousReply(r.payload)) {
                days.previous.clear();
                log_.timestamped("Vortag " + formatDate(date_ - 1) + " konnte nicht gelesen werden.");
            }
        }
        // The day itself outside the range ends here after the previous day has been handled.
        if (!inRange(date_)) {
            dateLabel_ = kUnknownDate;
            return;
        }
        const ServerReply r = env.server->send({"DR", model_.plant(), date_, {}, {}});
        if (r.error || !days.takeDayReply(r.payload, r.name)) {
            // The link has reported the failure (time-out, refusal).
            dateLabel_ = kUnknownDate;
            return;
        }
        const auto received = days.received.dateValue();
        // A record for another date is refused with a warning; a record without a date value is
        // not checked.
        if (received && dateOnly(*received) != dateOnly(date_)) {
            dateLabel_ = kUnknownDate;
            env.prompter->message("Fehler in der Datenkontinuität !\r\nKeinen Datensatz mit diesem Datum gefunden.",
                                  MessageKind::Warning, "Suche nach Datensatz");
            return;
        }
        // A false result from showReceived brings an error box, but the day is still shown.
        if (!days.showReceived()) env.prompter->message(kBadDateMessage, MessageKind::Error);
        dateLabel_ = formatDateLong(date_);

        // A locked day overrides the mode label; otherwise the caption and colour stored by
        // setMode return.
        locked_ = days.shown.locked();
        if (locked_) {
            modeLabel_ = "Modus : GESPERRT";
            modeColour_ = kLockedColour;
        } else {
            modeLabel_ = savedCaption_;
            modeColour_ = savedColour_;
        }
        dayShown_ = true;
        Display_New();
        shown = true;
    });
    return shown;
}

void JournalView::setDateLabel(std::string text) {
    const ChangeScope scope(*this);
    dateLabel_ = std::move(text);
}

void JournalView::evaluateFormulas() {
    const Catalogue& c = model_.catalogue();
    DayRecord& day = model_.days().shown;
    const DayRecord& previous = model_.days().previous;
    // Only entries with formula text are evaluated; the repeated passes let a formula that reads a
    // computed parameter evaluated later in the order pick up its new value on the next pass.
    auto evaluate = [&](int index) {
        const SlotEntry& s = c.slotOf(index);
        if (!s.formula.empty()) evaluateFormula(index, s.formula, s.missingAsZero, day, previous, faults_);
    };
    // Over the catalogue's whole order, not the shown one: selective display must
    // not leave computed parameters outside the selection with stale values that
    // the next save would store.
    for (int pass = 0; pass < 3; ++pass)
        for (int index : c.fullDisplayOrder()) evaluate(index);
    // Once more just before each line is built.
    for (int index : c.displayOrder()) evaluate(index);
}

void JournalView::clearLines() {
    // The shown lines become the spare ones (see spareLines_).
    if (!lines_.empty()) lines_.swap(spareLines_);
    lines_.clear();
}

void JournalView::Display_New() {
    const ChangeScope scope(*this);
    guarded("Display_New", [&] {
        // Each distinct fault is passed on at most once in this rebuild, however often the passes
        // hit it.
        faults_.reset();
        // Read mode and locked days show the stored values without evaluation.
        if (editing() && !locked_) evaluateFormulas();
        const Catalogue& c = model_.catalogue();
        // Built into the spare records and then swapped, so the previous lines become the spare
        // ones and their text buffers are reused.
        buildJournalLines(c, model_.limits(), c.displayOrder(), model_.days().shown, model_.days().previous,
                          spareLines_);
        lines_.swap(spareLines_);
        // Keeps the selection inside the new lines; with no lines it becomes 0.
        if (currentLine_ >= static_cast<int>(lines_.size())) currentLine_ = std::max(0, int(lines_.size()) - 1);
    });
}

bool JournalView::goToStartDay(double today, int shift) {
    const ChangeScope scope(*this);
    // A shift below 1 counts as 0: today 100.3 with shift 2 targets day 98.
    double target = dateOnly(today) - (shift < 1 ? 0 : shift);
    const DataRange& r = model_.dataRange();
    // The message only informs; the date is still clamped to the first date below.
    if (r.known && target < dateOnly(r.firstDate))
        model_.env().prompter->message("Erster Datensatz.", MessageKind::Information, "Daten lesen");
    date_ = clamp(target);
    return Lies_und_aktualisiere_ListBox();
}

bool JournalView::stepDay(int delta) {
    const ChangeScope scope(*this);
    bool done = false;
    guarded(delta < 0 ? "SpeedButton1Click" : "SpeedButton2Click", [&] {
        // A declined save leaves the changes unsaved; a failed save cancels the step.
        if (!confirmUnsaved()) return;
        double next = dateOnly(date_) + delta;
        const DataRange& r = model_.dataRange();
        // The first-record message appears only when stepping backwards.
        if (r.known && delta < 0 && next < dateOnly(r.firstDate))
            model_.env().prompter->message("Erster Datensatz.", MessageKind::Information, "Daten lesen");
        date_ = clamp(next);
        Lies_und_aktualisiere_ListBox();
        done = true;
    });
    return done;
}

bool JournalView::selectDate(double date) {
    const ChangeScope scope(*this);
    // The day already shown is kept without asking about unsaved changes.
    if (dateOnly(date) == dateOnly(date_) && dayShown_) return true;
    touch();
    if (!confirmUnsaved()) return false;
    date_ = clamp(date);
    Lies_und_aktualisiere_ListBox();
    return true;
}

void JournalView::plantChanged() {
    const ChangeScope scope(*this);
    // A plant change drops unsaved changes without asking and falls back to read mode.
    dirty_ = false;
    locked_ = false;
    currentLine_ = 0;
    setMode(JournalMode::Read);
    if (hooks_.editingChanged) hooks_.editingChanged(false);
    clearLines();
    // Without the edit right, the lines stay empty and no day is read.
    if (!model_.canEdit()) return;
    date_ = clamp(date_);
    Lies_und_aktualisiere_ListBox();
}

bool JournalView::confirmUnsaved() {
    // Answering no discards the changes and returns true; a failed save returns false and keeps
    // the day changed.
    if (locked_ || !dirty_) return true;
    if (model_.env().prompter->askYesNo("Änderungen speichern ?") && !saveDay()) return false;
    dirty_ = false;
    return true;
}

std::vector<std::pair<int, double>> JournalView::unsavedValues() const {
    std::vector<std::pair<int, double>> values;
    if (!dirty_) return values;
    const DayBuffers& days = model_.days();
    // Lists every parameter whose shown value differs from the received one, as pairs for
    // restoreValues.
    for (int i = 1; i <= kMaxJournalIndex; ++i)
        if (isParameterIndex(i) && days.shown[i] != days.received[i]) values.emplace_back(i, days.shown[i]);
    return values;
}

bool JournalView::restoreValues(const std::vector<std::pair<int, double>>& values) {
    const ChangeScope scope(*this);
    // Only in an editing mode on an unlocked, shown day; indices that are not parameter indices
    // are skipped.
    if (!editing() || locked_ || !dayShown_) return false;
    DayRecord& day = model_.days().shown;
    for (const auto& [index, value] : values)
        if (isParameterIndex(index)) day[index] = value;
    dirty_ = true;
    Display_New();
    return true;
}

bool JournalView::saveDay(bool quiet) {
    const ChangeScope scope(*this);
    DayBuffers& days = model_.days();
    // On failure received is restored from this copy, so unsavedValues still compares against the
    // values last read.
    const DayRecord before = days.received;
    // No edit right or no date from prepareSave sends nothing and takes the failure path.
    const auto date = model_.canEdit() ? days.prepareSave() : std::nullopt;
    bool saved = false;
    if (date) {
        ServerRequest req{"DW", model_.plant(), *date, {}, days.shown.encode()};
        const ServerReply reply = model_.env().server->send(req);
        // An empty status counts as success as well as "OK".
        saved = !reply.error && (reply.status.empty() || reply.status == "OK");
    }
    if (saved) {
        dirty_ = false;
        return true;
    }
    // Nothing is lost: the typed values stay, the day stays changed.
    days.received = before;
    log_.timestamped(std::string(kSaveFailedMessage) + " (" + formatDate(date_) + ", " + model_.plant() + ")");
    // Quiet saves (the automatic fall-back) log the failure but show no box.
    if (!quiet) model_.env().prompter->message(kSaveFailedMessage, MessageKind::Error);
    return false;
}

// ---- Modes -----------------------------------------------------------------

void JournalView::setMode(JournalMode m) {
    mode_ = m;
    // Caption and colour are kept even on a locked day, where the lock label stays until the next
    // day is read.
    savedCaption_ = captionOf(m);
    savedColour_ = m == JournalMode::Read ? kReadColour : kEditColour;
    inactivity_ = 0;
    if (!locked_) {
        modeLabel_ = savedCaption_;
        modeColour_ = savedColour_;
    }
}

void JournalView::Lies_und_Init() {
    guarded("Lies_und_Init", [&] {
        // The hook learns the editing state before the day is read again.
        if (hooks_.editingChanged) hooks_.editingChanged(editing());
        if (model_.canEdit()) Lies_und_aktualisiere_ListBox();
    });
}

bool JournalView::Lesen1(bool automatic) {
    const ChangeScope scope(*this);
    bool done = false;
    guarded("Lesen1", [&] {
        // Only a changed, unlocked day needs saving; the automatic call saves without asking.
        if (dirty_ && !locked_) {
            if (automatic) {
                // Nobody is there to answer: a failed save keeps mode and values
                // and is retried at the next fall-back.
                if (!saveDay(true)) return;
                log_.timestamped("Automatische Umschaltung in den Lesen-Modus !");
            } else if (!confirmUnsaved()) {
                return;
            }
        }
        dirty_ = false;
        setMode(JournalMode::Read);
        Lies_und_Init();
        done = true;
    });
    return done;
}

bool JournalView::enterMode(JournalMode m, const char* guardName) {
    const ChangeScope scope(*this);
    bool done = false;
    guarded(guardName, [&] {
        touch();
        if (!confirmUnsaved()) return;
        // A missing hook counts as lacking the right.
        if (!hooks_.checkRight || !hooks_.checkRight(kRightMesswerteEingeben)) return;
        dirty_ = false;
        setMode(m);
        // A new entry starts at the first line.
        if (m == JournalMode::NewEntry) currentLine_ = 0;
        Lies_und_Init();
        done = true;
    });
    return done;
}

bool JournalView::Aendern1Click() { return enterMode(JournalMode::Change, "Aendern1Click"); }
bool JournalView::Neueingabe1Click() { return enterMode(JournalMode::NewEntry, "Neueingabe1Click"); }

bool JournalView::Speichern() {
    const ChangeScope scope(*this);
    if (!editing() || locked_) return false;
    // Answering no discards the changes and still returns true; outside editing or on a locked day
    // the result is false.
    if (!model_.env().prompter->askYesNo("Änderungen speichern ?")) {
        dirty_ = false;
        return true;
    }
    if (dirty_ && !saveDay()) return false;
    dirty_ = false;
    return true;
}

bool JournalView::Schnelleingabe() {
    const ChangeScope scope(*this);
    bool done = false;
    guarded("Schnelleingabe", [&] {
        touch();
        if (!model_.canEdit()) return;
        if (!confirmUnsaved()) return;
        if (!hooks_.checkRight || !hooks_.checkRight(kRightSchnelleingabe)) return;
        // The two warnings appear only when selective display is off; the quick entry is allowed
        // either way.
        if (!model_.catalogue().selectiveOn()) {
            Prompter& p = *model_.env().prompter;
            p.message("Achtung ! Benutzen Sie die Schnelleingabe möglichst nur\r\nzum Nachtragen alter Werte und "
                      "NICHT zur täglichen Eingabe.\r\nSie müssen evtl. eine Neuberechnung des Tagebuchs "
                      "vornehmen,\r\num die korrekte Berechnung von Formelwerten zu gewährleisten.",
                      MessageKind::Warning);
            p.message("Achtung bei Fehleingaben : Es wird keine Grenzwertüberprüfung vorgenommen !",
                      MessageKind::Warning);
        }
        done = true;
    });
    return done;
}

void JournalView::modeTimerTick() {
    const ChangeScope scope(*this);
    if (!editing()) return;
    // Counts ticks while editing; with a timeout of 30 the 31st tick falls back to read mode,
    // saving quietly first.
    if (++inactivity_ > timeoutMinutes_) {
        inactivity_ = 0;
        Lesen1(true);
    }
}

// ---- Value entry ------------------------------------------------------------

EntryOutcome JournalView::valueKey(EntryKey key, const std::string& text) {
    const ChangeScope scope(*this);
    EntryOutcome out;
    guarded("T_MesswertKeyPress", [&] {
        Catalogue& c = model_.catalogue();
        // With no valid selection the index stays 0 and the line data stay default.
        const bool selected = currentLine_ >= 0 && currentLine_ < static_cast<int>(lines_.size());
        const int index = selected ? lines_[static_cast<std::size_t>(currentLine_)].index : 0;
        DayRecord& day = model_.days().shown;
        EntryLine line;
        if (selected) {
            line.computed = c.exists(index) && isComputedFormula(c.formula(index));
            line.lowerHard = c.slotOf(index).hardLow;
            line.upperHard = c.slotOf(index).hardHigh;
            line.lowerWarn = c.index(index).warnLow;
            line.upperWarn = c.index(index).warnHigh;
            line.stored = day[index];
        }
        // The decision steps are applied in this order, so a rebuild already shows the stored
        // value and recomputed formulas.
        EntryState state{editing(), mode_ == JournalMode::NewEntry, locked_, selected, warnings_};
        const EntryDecision d = decideValueEntry(key, text, line, state, *model_.env().prompter);
        if (d.resetInactivity) touch();
        if (d.disableFormula) c.disableFormula(index);
        if (d.store) day[index] = *d.store;
        if (d.markDirty) dirty_ = true;
        if (d.rebuild) Display_New();
        if (d.refillField) out.fieldText = currentValueText();
        if (d.moveOn) {
            // The predicate tells nextEntryLine which lines hold computed parameters.
            currentLine_ = nextEntryLine(currentLine_, static_cast<int>(lines_.size()), [&](int l) {
                return isComputedFormula(c.formula(lines_[static_cast<std::size_t>(l)].index));
            });
            out.fieldText = currentValueText();
        }
        out.consumed = d.consumed;
        out.focus = d.focus;
    });
    return out;
}

std::string JournalView::currentValueText() const {
    const int index = currentIndex();
    // Index 0 means no line is selected.
    if (index <= 0) return {};
    return valueText(model_.catalogue(), index, model_.days().shown[index]);
}

std::string JournalView::fieldTextForCurrent() const {
    const int index = currentIndex();
    if (index <= 0) return {};
    const std::string& f = model_.catalogue().formula(index);
    // While editing, a computed parameter shows its expression instead of its value.
    if (editing() && isComputedFormula(f)) return std::string(formulaExpression(f));
    return currentValueText();
}

void JournalView::setCurrentLine(int line) {
    if (lines_.empty()) {
        currentLine_ = 0;
        return;
    }
    currentLine_ = std::clamp(line, 0, static_cast<int>(lines_.size()) - 1);
}

int JournalView::currentIndex() const {
    if (currentLine_ < 0 || currentLine_ >= static_cast<int>(lines_.size())) return 0;
    return lines_[static_cast<std::size_t>(currentLine_)].index;
}

void JournalView::selectGroup(int group) {
    const ChangeScope scope(*this);
    const auto& members = model_.catalogue().members(group);
    if (members.empty()) return;
    // No break: the last line holding the group's first member wins; when it is not shown, the
    // selection stays.
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].index == members.front()) currentLine_ = static_cast<int>(i);
}

}  // namespace orv
