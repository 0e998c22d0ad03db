#pragma once
// " Eigenüberwachung Online - Rheinland Pfalz": the yearly table of the
// authority's portal (rows = items, columns 0..11 = January..December) beside
// the list of internal variables. A table row is bound to a variable by a click
// on the list while " Ändern erlauben" is checked; "Berichtswerte einfügen"
// fills the chosen month from the stored monthly report. The menu
// "  Tabellen-Datei  " saves, creates, exports and opens table files.
#include <functional>
#include <string>

#include "regulatory/eigenueberwachung.h"
#include "shell/report_window.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMenuBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace orv {
class IniFile;
class PlantModel;
class Prompter;
}  // namespace orv

namespace orv::ui {

class TFo_Eigenueberwachung : public ReportWindow {
public:
    // Opens on `year` (today's) with month `month` chosen; fetches the year's
    // table and the assignment. programIni keeps the window geometry.
    TFo_Eigenueberwachung(PlantModel& model, Prompter& prompter, int year, int month, IniFile* programIni = nullptr,
                          QWidget* parent = nullptr);

    // The controls' actions, as a click would run them.
    void insertValues();                 // "Berichtswerte einfügen"
    void selectRow(int row);             // click on a table row (1..100)
    void clickVariable(int listRow);     // click on the variable list
    void unbindRow();                    // "Bindung aufheben"
    void changeYear(int year);           // year selector
    bool saveTable();                    // "Aktuelle Tabelle und Bindung speichern"
    void newTable();                     // "Neue Datei (leere Tabelle) erzeugen"
    void openFile();                     // "Datei öffnen"
    bool writeSpreadsheet(const std::string& path);  // "Tabelle als MS-Excel Datei speichern"
    bool writeUploadFile(const std::string& path);   // "Tabelle als Datei zum Hochladen bereitstellen"

    EigenUeberwachung& data() { return data_; }
    QTableWidget* table() const { return table_; }
    QTableWidget* variables() const { return variables_; }
    QSpinBox* yearBox() const { return year_; }
    QComboBox* monthBox() const { return month_; }
    QCheckBox* overwrite() const { return overwrite_; }
    QCheckBox* allowChanges() const { return allow_; }
    QCheckBox* manual() const { return manual_; }
    QLabel* bindingLabel() const { return binding_; }
    QMenuBar* menuBar() const { return menuBar_; }
    int selectedRow() const { return row_; }

    // Tests: the file dialogs of the export entries answer with these.
    std::function<std::string(const std::string& proposed)> chooseSaveFile;

protected:
    // The table is offered for saving first.
    bool mayClose() override;

private:
    void showTable();
    void showVariables();
    void showBinding();
    void cellEdited(int row, int column);
    std::string saveFileName(const std::string& proposed, const QString& filter);

    PlantModel& model_;
    EigenUeberwachung data_;
    int row_ = 1;
    bool filling_ = false;
    QMenuBar* menuBar_ = nullptr;
    QSpinBox* year_ = nullptr;
    QLabel* yearLabel_ = nullptr;
    QComboBox* month_ = nullptr;
    QCheckBox* overwrite_ = nullptr;
    QCheckBox* allow_ = nullptr;
    QCheckBox* manual_ = nullptr;
    QPushButton* unbind_ = nullptr;
    QLabel* binding_ = nullptr;
    QTableWidget* table_ = nullptr;
    QTableWidget* variables_ = nullptr;
};

}  // namespace orv::ui
