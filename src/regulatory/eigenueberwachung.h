#pragma once
// The online self-monitoring table ("Eigenüberwachung Online"): one table per
// plant and year, rows = reported items, columns 0..11 = January..December.
// Rows are bound to internal variables; a month's column is filled from the
// stored monthly report of that month; the table goes to the portal as a
// semicolon-separated file. The table and the assignment live on the server
// under the current plant; the empty template in the server scope "@_ANL0".
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/tablefile.h"
#include "model/intvar_record.h"

namespace orv {

class PlantModel;
class Prompter;

inline constexpr int kEigenRows = 101;  // row 0 = headings, 1..100 = items
inline constexpr int kEigenColumns = 27;
inline constexpr int kEigenMarkColumn = 14;  // not empty: the row can be bound
inline constexpr int kEigenTextColumn = 15;  // the row's description
inline constexpr std::string_view kEigenTemplateFile = "EigUebOnline_neu.TXT";
inline constexpr int kEigenFirstYear = 1998;
inline constexpr int kEigenLastYear = 2050;

// One line of the assignment file.
struct EigenBinding {
    std::string text;
    int value1 = 0;
    int value2 = 0;
    int variable = 0;  // internal variable 1..100; 0 = unbound
    std::string name;  // the variable's name
    friend bool operator==(const EigenBinding&, const EigenBinding&) = default;
};
// Rows 1..100 (element 0 unused).
using EigenBindings = std::array<EigenBinding, kEigenRows>;

// Table file of a year: `base` (SERVER.INI Dateien/Eigenüberwachung) + year + ".TXT".
std::string eigenTableFileName(const std::string& base, int year);

// 101 rows x 27 empty cells.
TextTable emptyEigenTable();
// Every row unbound, both integers = the row number.
EigenBindings defaultEigenBindings();

// The assignment file's text (UTF-8): line k fills row k; missing or
// non-numeric integers keep their defaults; a variable number outside 1..100
// leaves the row unbound. Lines after the 100th are ignored.
EigenBindings parseEigenBindings(std::string_view text);
// Rows 1..100: row text + TAB + integer 1 + TAB + integer 2 + TAB + variable +
// TAB + name, CR LF (UTF-8; the caller converts to Windows-1252). TABs and line
// breaks inside texts become blanks, so a line always holds its five fields.
std::string encodeEigenBindings(const EigenBindings& bindings);

// "Berichtswerte einfügen" into the table, column month − 1.
struct EigenInsertResult {
    bool ok = false;
    int written = 0;      // cells written
    int stoppedAtRow = 0;  // the row with old values ("Überschreiben" off); 0 = none
    std::string message;  // "Alte Werte vorhanden ! (Überschreiben=AUS)"
};
// Rows 1..100 with a bound variable n: the variable's value in fixed notation
// with its decimals; a variable without value (−999) leaves the cell empty.
EigenInsertResult insertEigenValues(TextTable& table, const EigenBindings& bindings, int month,
                                    const IntVarTable& variables, bool overwrite);

// The separator of a table file: ".TXT" TAB, ".CSV" ';', otherwise nullopt (ask).
std::optional<char> eigenSeparatorFor(std::string_view path);
// A table file into the table from row 0 and column 0 (27 columns).
bool loadEigenTableFile(TextTable& table, const std::string& path, char separator, Prompter* prompter);
// The table as delimited file from row 0 and column 0.
bool saveEigenTableFile(const TextTable& table, const std::string& path, char separator, Prompter* prompter);

// The internal variables of a stored monthly report: "RM", then the take-back
// of the monthly report. Messages: "Monatsbericht für " + m + "/" + year + "
// nicht gefunden !", "Fehler beim Kopieren der Statistik !".
struct EigenReportValues {
    std::optional<IntVarTable> variables;
    std::string message;
};
EigenReportValues fetchEigenReportValues(PlantModel& model, int month, int year);

// The table of one plant as the window and the command line work on it.
class EigenUeberwachung {
public:
    EigenUeberwachung(PlantModel& model, Prompter& prompter);

    int year() const { return year_; }
    TextTable& table() { return table_; }
    const TextTable& table() const { return table_; }
    const EigenBindings& bindings() const { return bindings_; }
    // The definitions of the internal variables (rows 1..100: name, unit, number, decimals).
    const TextTable& variableGrid() const { return variableGrid_; }
    bool changed() const { return changed_; }
    bool newlyCreated() const { return newlyCreated_; }
    // The year's table did not arrive: it must not be saved over the server's.
    bool loadFailed() const { return loadFailed_; }
    std::string tableFileName() const;
    std::string bindingFileName() const;

    // Opening on `year`: the year's table and the assignment are fetched again
    // (the copies of the last plant load may be older than another client's save).
    void open(int year);
    // Steps of a year change; false when the selection stays on the previous year
    // (also when the wanted save of the previous year failed).
    bool changeYear(int year);
    // "Neue Datei (leere Tabelle) erzeugen" for the current year.
    bool createNew();
    // "Aktuelle Tabelle und Bindung speichern": table file, assignment, "WX" of both.
    bool save();
    // Before the year changes or the window closes: a new table is saved, a
    // changed one after "Änderungen speichern ?"; the marks are cleared. False
    // when the wanted save failed (marks kept: the caller stays).
    bool saveBeforeLeaving();
    // "Berichtswerte einfügen".
    EigenInsertResult insertReportValues(int month, bool overwrite);
    // A click on the variable list: a number of 0 or less unbinds the row.
    void bind(int row, int variableNumber, const std::string& name);
    void unbind(int row);
    // The table changed by hand ("Manuelle Eingabe").
    void markChanged() { changed_ = true; }
    // Leaving without saving: the marks go.
    void discardChanges() {
        changed_ = false;
        newlyCreated_ = false;
    }
    // "Datei öffnen" with a chosen file; other extensions ask for the separator code.
    bool openFile(const std::string& path);
    // The file dialog of "Datei öffnen"; false when cancelled.
    bool chooseAndOpenFile();

private:
    bool loadYearTable();
    void loadBindings(bool fetchFirst);
    void loadVariableGrid();
    int fetchTable(int year);  // 1 loaded, 0 not on the server, -1 transfer failed

    PlantModel& model_;
    Prompter& prompter_;
    int year_ = 0;
    TextTable table_;
    EigenBindings bindings_;
    TextTable variableGrid_;
    bool changed_ = false;
    bool newlyCreated_ = false;
    bool loadFailed_ = false;
};

}  // namespace orv
