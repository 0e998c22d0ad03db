#pragma once
// The journal view ("Messwerte") without widgets: the selected day and its
// previous day, the working modes, the day navigation, value entry and saving.
// The page in journal/ui shows lines() and calls the operations; it learns of
// every change through `changed`. Everything the user must answer goes through
// the model's Prompter.
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/signal.h"
#include "journal/formula.h"
#include "journal/journal_lines.h"
#include "journal/value_entry.h"

namespace orv {

class PlantModel;
class MessageLog;

enum class JournalMode { Read, Change, NewEntry };

// Colours as stored (blue * 65536 + green * 256 + red).
inline constexpr int kLockedColour = 16711680;  // blue
inline constexpr int kReadColour = 0x006400;    // dark green
inline constexpr int kEditColour = 0x0000C0;    // dark red

inline constexpr const char* kSaveFailedMessage = "Die Änderungen konnten nicht gespeichert werden !";

struct JournalHooks {
    // The rights check of a protected function: logs in when nobody is, then
    // compares the level (LoginSession::checkRight). Empty = refused.
    std::function<bool(int entry)> checkRight;
    // Lies_und_Init's part outside the view: enable or disable the main window's
    // other functions by the edit flag.
    std::function<void(bool editing)> editingChanged;
};

// What a key in the value field left for the page to do.
struct EntryOutcome {
    bool consumed = false;
    EntryFocus focus = EntryFocus::Unchanged;
    std::optional<std::string> fieldText;  // put this text into the field, selected
};

class JournalView {
public:
    JournalView(PlantModel& model, MessageLog& log);

    JournalHooks& hooks() { return hooks_; }
    // Once after every operation that changed the day, the lines or the mode
    // (an operation that calls others still announces once).
    Signal<> changed;
    // Programm/Ändern_Timeout (minutes) and Programm/Warnungen.
    void setTimeoutMinutes(int minutes) { timeoutMinutes_ = minutes; }
    void setWarnings(bool on) { warnings_ = on; }

    // ---- The day ----
    double selectedDate() const { return date_; }
    // Reads the selected day ("HR" + "DR") and rebuilds the list. False when the
    // day could not be shown (the list is empty then).
    bool Lies_und_aktualisiere_ListBox();
    // Rebuilds the list from the working record; with the edit flag the formulas
    // are evaluated first.
    void Display_New();
    // Opens the journal on today - shift days (today for shifts below 1), clamped
    // into the data range, with one read.
    bool goToStartDay(double today, int shift);
    // "<" (-1) and ">" (+1). False when the step was cancelled (a failed save).
    bool stepDay(int delta);
    // The calendar. False when cancelled.
    bool selectDate(double date);
    // A plant was switched: read mode, nothing changed, the selected date kept
    // (clamped into the new range) and read.
    void plantChanged();
    // Unsaved changes before the day, mode or plant changes: asks "Änderungen
    // speichern ?" and saves on Yes. False when the save failed: the caller cancels.
    bool confirmUnsaved();
    // The values of the shown day that differ from the day as read (typed, or
    // computed from typed ones): parameter index and value. Empty when nothing changed.
    std::vector<std::pair<int, double>> unsavedValues() const;
    // Puts such values back into the shown day, which is then changed (not
    // saved). Only in an edit mode on a day that is not locked; false otherwise.
    bool restoreValues(const std::vector<std::pair<int, double>>& values);
    // Sends the working record with "DW". On failure shows the message (only
    // the log when `quiet`), keeps the day changed and returns false.
    bool saveDay(bool quiet = false);

    // ---- Modes ----
    JournalMode mode() const { return mode_; }
    bool editing() const { return mode_ != JournalMode::Read; }
    bool Lesen1(bool automatic = false);
    bool Aendern1Click();
    bool Neueingabe1Click();
    bool Speichern();
    // The mode "Schnelleingabe": settles pending changes, checks rights entry 7
    // (logging in when nobody is) and, unless selective display is on, shows the
    // two notices. True when the quick entry grid may open; afterwards the caller
    // re-reads the shown day (Lies_und_aktualisiere_ListBox).
    bool Schnelleingabe();
    // The 60-s mode timer.
    void modeTimerTick();
    // Any click, key or calendar change: the inactivity counter starts again.
    void touch() { inactivity_ = 0; }
    int inactivity() const { return inactivity_; }

    // ---- Value entry ----
    EntryOutcome valueKey(EntryKey key, const std::string& text);
    // The field text for a single click on the current line: the formatted value,
    // with the edit flag for a computed parameter its formula.
    std::string fieldTextForCurrent() const;
    // The formatted value of the current line (as in the list, trimmed).
    std::string currentValueText() const;

    // ---- What the page shows ----
    const std::vector<JournalLine>& lines() const { return lines_; }
    int currentLine() const { return currentLine_; }
    void setCurrentLine(int line);
    int currentIndex() const;
    // Selects the first line of a group (the list is not filtered).
    void selectGroup(int group);
    const std::string& dateLabel() const { return dateLabel_; }
    // Another text in the date label (a window opened from the journal points
    // at its day); reading the next day replaces it.
    void setDateLabel(std::string text);
    const std::string& modeLabel() const { return modeLabel_; }
    int modeColour() const { return modeColour_; }
    bool locked() const { return locked_; }
    bool dirty() const { return dirty_; }
    bool dayShown() const { return dayShown_; }

private:
    // Announces `changed` when the outermost operation ends.
    class ChangeScope {
    public:
        explicit ChangeScope(JournalView& v) : v_(v) { ++v_.changeDepth_; }
        ~ChangeScope() {
            // Not while an exception unwinds: a listener must not throw from here.
            if (--v_.changeDepth_ == 0 && std::uncaught_exceptions() == 0) v_.changed.notify();
        }
        ChangeScope(const ChangeScope&) = delete;
        ChangeScope& operator=(const ChangeScope&) = delete;

    private:
        JournalView& v_;
    };

    bool inRange(double d) const;
    double clamp(double d) const;
    void setMode(JournalMode m);
    void evaluateFormulas();
    void Lies_und_Init();
    bool enterMode(JournalMode m, const char* guardName);
    void clearLines();

    PlantModel& model_;
    MessageLog& log_;
    JournalHooks hooks_;
    FormulaFaults faults_;
    int timeoutMinutes_ = 10;
    bool warnings_ = true;

    double date_ = 0;
    JournalMode mode_ = JournalMode::Read;
    bool dirty_ = false;
    bool locked_ = false;
    bool dayShown_ = false;
    int inactivity_ = 0;
    int changeDepth_ = 0;
    std::vector<JournalLine> lines_;
    // The lines before the last rebuild: the next rebuild writes into them and swaps,
    // so the texts of a day change reuse their buffers.
    std::vector<JournalLine> spareLines_;
    int currentLine_ = 0;
    std::string dateLabel_;
    std::string modeLabel_ = "Modus : Nur Lesen";
    int modeColour_ = kReadColour;
    std::string savedCaption_ = "Modus : Nur Lesen";
    int savedColour_ = kReadColour;
};

}  // namespace orv
