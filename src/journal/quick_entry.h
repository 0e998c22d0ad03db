#pragma once
// The quick entry grid without widgets: one month of the current plant,
// parameters as rows and days as columns, read day by day ("DR", the day before
// the first with "HR") and saved day by day ("DZ").
//
// A cell that nobody edited keeps the value read, bit for bit: the grid shows the
// journal's value text but converts back only what was typed. Saving recomputes
// every day from the first edited one in order (each day's formulas see the
// grid's recomputed day before) and sends only the days whose record differs
// from the one read, so values others saved since the read stay untouched.
// Locked days are read-only and never sent.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/formula.h"
#include "model/dayrecord.h"

namespace orv {

class PlantModel;
class MessageLog;

// The cell rule: empty, "x" and "X" are the missing value; "." and "," are both
// decimal separators; otherwise the text must be a finite number. nullopt = the
// cell does not convert.
std::optional<double> quickCellValue(std::string_view text);

inline constexpr const char* kQuickUnsavedQuestion =
    "Sie haben die Änderungen noch nicht gesichert !\r\nÄnderungen speichern ?";
inline constexpr const char* kQuickErrorQuestion =
    "Sie haben Fehler bei der Eingabe gemacht\r\nund deshalb wurde noch NICHTS gesichert !\r\n"
    "Zurück zum korrigieren in die Schnelleingabe ?";

struct QuickCellFault {
    int day = 0;
    int index = 0;
    std::string text;  // what the cell holds
};

struct QuickRefusal {
    int day = 0;
    std::string message;  // the server's text
};

// A change on the month's last day feeds formulas of the next day: the journal
// must be recomputed from `from` for these parameters.
struct QuickRecompute {
    double from = 0;
    std::vector<int> parameters;
};

struct QuickSaveResult {
    bool confirmed = false;   // the question was answered Yes (or not asked)
    std::vector<int> sent;    // days sent and stored, in order
    std::optional<QuickCellFault> fault;
    std::optional<QuickRefusal> refused;
    std::optional<QuickRecompute> recompute;
    // Nothing left unsaved: confirmed, no fault, no refusal.
    bool ok() const { return confirmed && !fault && !refused; }
};

enum class QuickRead { Ok, NetworkError, DateMismatch, OutOfRange };

class QuickMonth {
public:
    QuickMonth(PlantModel& model, MessageLog& log);

    // The grid's rows: the journal's display order, parameters with a catalogue
    // entry and no formula.
    const std::vector<int>& rows() const { return rows_; }
    int month() const { return month_; }
    int year() const { return year_; }
    // The days shown (a month may start after the journal's first date and end
    // before the days of the month are over).
    int firstDay() const { return firstDay_; }
    int lastDay() const { return lastDay_; }
    int dayCount() const { return lastDay_ >= firstDay_ ? lastDay_ - firstDay_ + 1 : 0; }
    bool hasDay(int day) const { return day >= firstDay_ && day <= lastDay_; }

    // Monat_Lesen: reads the month; shows the German message of a failure (the
    // window closes then). Clears the changed and error flags.
    QuickRead Monat_Lesen(int month, int year);

    // ---- Cells (row = position in rows(), day = day of the month) ----
    const std::string& cellText(int row, int day) const;
    // The text of the value as read (what an unedited cell shows).
    std::string readText(int row, int day) const;
    double readValue(int row, int day) const;
    // Puts text into a cell. False (nothing changed) for a locked day or a cell
    // outside the grid. Text equal to the read value's text makes the cell
    // unedited again (it keeps the value read).
    bool setCell(int row, int day, std::string text);
    bool edited(int row, int day) const;
    // An edited cell whose text does not convert.
    bool invalid(int row, int day) const;
    bool locked(int day) const;
    // Every shown day is locked: nothing can be saved.
    bool allLocked() const;
    // The day the last save stopped at, with the server's text (0 = none).
    int refusedDay() const { return refused_ ? refused_->day : 0; }
    const std::string& refusedText() const;
    // The warning colour's test: outside the warning or hard limits.
    bool outsideLimits(int row, int day) const;

    bool changed() const { return changed_; }
    bool errorFlag() const { return errorFlag_; }
    // The records as last read or saved (tests, CLI).
    const DayRecord& record(int day) const;

    // Monat_Schreiben. `ask` puts the question "Daten vom Monat … speichern ?"
    // first. Messages go to the model's prompter; the result tells what happened.
    // Without `send` nothing goes to the server: `sent` lists the days that would.
    QuickSaveResult Monat_Schreiben(bool ask = true, bool send = true);

    // "<" (-1) and ">" (+1): the refusals of the year's ends, the journal's
    // range, pending changes offered for saving. True when the new month was read;
    // `closeWindow` is set when its read failed.
    bool stepMonth(int delta, bool* closeWindow = nullptr);
    // May the window close now? Asks about errors and pending changes.
    bool confirmClose();

private:
    int pos(int day) const { return day - firstDay_; }
    bool cellInside(int row, int day) const;
    bool offerSave();
    void evaluate(DayRecord& day, const DayRecord& previous);
    std::optional<QuickRecompute> nextDayEffects(const DayRecord& oldLast, const DayRecord& newLast);

    struct Cell {
        std::string text;
        bool edited = false;
    };

    PlantModel& model_;
    MessageLog& log_;
    FormulaFaults faults_;
    std::vector<int> rows_;
    int month_ = 0;
    int year_ = 0;
    int firstDay_ = 1;
    int lastDay_ = 0;
    DayRecord previous_;              // the day before the first shown day
    std::vector<DayRecord> read_;     // per shown day
    std::vector<std::vector<Cell>> cells_;  // [day position][row]
    bool changed_ = false;
    bool errorFlag_ = false;
    std::optional<QuickRefusal> refused_;
};

}  // namespace orv
