#pragma once
// " Jahresberichts-Export": the tabular annual report (50 rows, entries + 7
// columns, not editable) and its spreadsheet file through the export writer.
#include <QDialog>

#include <functional>
#include <optional>
#include <string>

#include "annual/annual_pages.h"

class QLabel;
class QTableWidget;

namespace orv {
class Prompter;
}

namespace orv::ui {

class TFo_JahrExport : public QDialog {
public:
    // build: computes the year and returns its figures (nullopt: no report, which
    // the computation has announced itself).
    TFo_JahrExport(int year, std::function<std::optional<AnnualReportData>()> build, Prompter& prompter,
                   std::string exportDir, QWidget* parent = nullptr);

    // Short mode ("Jahresbericht kurz"): the report is built as soon as the
    // window shows, then printed through this (the designer annual report).
    void setShortReport(std::function<void()> print) { shortReport_ = std::move(print); }

    // "Bericht erstellen"
    bool buildReport();
    // "Tabelle als Excel-Datei speichern": the save dialog proposes
    // "JAHRESBERICHT_" + year + ".XLS" in the export directory.
    bool saveTable();
    QTableWidget* table() const { return table_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::function<void()> shortReport_;
    bool shortStarted_ = false;
    int year_;
    std::function<std::optional<AnnualReportData>()> build_;
    Prompter& prompter_;
    std::string exportDir_;
    TextTable cells_;
    QTableWidget* table_;
};

}  // namespace orv::ui
