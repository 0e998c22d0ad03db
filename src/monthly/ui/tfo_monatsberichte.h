#pragma once
// TFo_Monatsberichte (" Monatsberichte erstellen"): evaluates one month or all
// twelve months of a year without the page display, stores them, shows the
// internal variables of the year side by side, saves that year table, the
// report text (RTF) and the detail values of a month. In short mode it
// evaluates the chosen month at once and prints the designer monthly report.
#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/selections.h"
#include "monthly/month_tables.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTextEdit;

namespace orv {
class IniFile;
class PlantModel;
class Prompter;
class TFo_Fremd;
struct MonthReport;
}  // namespace orv

namespace orv::ui {

struct MonthBatchContext {
    PlantModel* model = nullptr;
    Prompter* prompter = nullptr;
    IniFile* programIni = nullptr;
    ReportFlags flags{};          // the current report selection: the detail columns
    std::string exportDir;
    // The rights check of a protected function (entry 1 = "Monatsprotokoll speichern");
    // it shows its own refusal.
    std::function<bool(int entry)> checkRight;
    TFo_Fremd* fremd = nullptr;   // the dry-weather day selection of a single month
    // Short mode: the designer monthly report of the evaluated month.
    std::function<void(const MonthReport&)> shortReport;
    QWidget* parent = nullptr;
};

class TFo_Monatsberichte : public QDialog {
public:
    TFo_Monatsberichte(MonthBatchContext ctx, int month, int year, bool shortMode, QWidget* parent = nullptr);
    ~TFo_Monatsberichte() override;

    // "Monatsbericht erstellen": all months or the chosen one.
    void create();
    // "Tabelle" / "Tabelle lesen": the year table as TAB file (dialog preset
    // export directory + "Monatstabelle_" + year + ".TXT").
    bool saveYearTable();
    bool readYearTable();
    // "Text speichern": the report text as RTF (export directory + its first line + ".RTF").
    bool saveText();
    // "Details": the detail table of the current report month into
    // "Monatsdetails-" + year + "_" + month + ".txt"; the path or nullopt.
    std::optional<std::string> exportDetails();

    QSpinBox* yearBox() const { return year_; }
    QComboBox* monthBox() const { return month_; }
    QCheckBox* allMonthsBox() const { return all_; }
    QTableWidget* yearTable() const { return table_; }
    QTableWidget* detailTable() const { return details_; }
    QListWidget* batchLog() const { return log_; }
    QTextEdit* reportText() const { return text_; }
    const MonthReport* report() const { return report_.get(); }
    // The evaluation of the last month run succeeded.
    bool succeeded() const { return success_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void runMonth(int month, int year, bool allMonths);
    void logLine(const std::string& line);
    void showYearTable();
    std::optional<std::string> writeDetails(bool quiet);
    std::string exportDir() const;

    MonthBatchContext ctx_;
    bool shortMode_;
    bool shortDone_ = false;
    bool success_ = false;
    bool running_ = false;
    int reportMonth_, reportYear_;
    YearTable years_;
    std::unique_ptr<MonthReport> report_;

    QSpinBox* year_;
    QComboBox* month_;
    QCheckBox* all_;
    QPushButton* create_;
    QListWidget* log_;
    QTabWidget* tabs_;
    QTextEdit* text_;
    QTableWidget* table_;
    QTableWidget* details_;
};

}  // namespace orv::ui
