#pragma once
// "AQS-Formular" (until 2013): six measurement dates side by side, per
// parameter an own (EM) and a laboratory (LM) row, stored per year as the
// binary record "AQS32_<year>.BDV" or, with "Text in Messwerten erlauben", as
// the TAB text table "AQS32_<year>.TXT". The row "Bemerkungen" opens the
// remarks of a date column ("AQS<year>_<k>.TXT"), fetched and stored per click.
#include <string>
#include <vector>

#include "regulatory/aqs.h"
#include "regulatory/aqs_store.h"
#include "regulatory/ui/aqs_window.h"

class QCheckBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace orv::ui {

class TFo_AQS : public ReportWindow {
public:
    // Reads the section AQS of the settings (writing nPar and the names back)
    // and loads the journal's year (shown within 1995..2030).
    TFo_AQS(AqsWindowEnv env, int journalYear, QWidget* parent = nullptr);

    // The controls' actions (the tests call them as a click would).
    void changeYear(int year);     // year selector: saves a changed table first
    bool save();                   // "Speichern"
    void clickCell(int row, int column);  // remarks row: opens / closes the remarks panel
    void switchFormat();           // check box "Text in Messwerten erlauben"
    bool print();                  // "Drucken"

    int year() const { return year_; }
    int parameters() const { return loaded_.parameters; }
    bool textFile() const { return settings_.textFile; }
    bool changed() const { return changed_; }
    AqsLoadState loadState() const { return loadState_; }
    QTableWidget* table() const { return table_; }
    QGroupBox* remarkPanel() const { return remarkPanel_; }
    QPlainTextEdit* remarkMemo() const { return memo_; }
    QSpinBox* yearBox() const { return yearBox_; }
    QCheckBox* formatBox() const { return format_; }

    // Closing asks "Änderungen jetzt speichern ?" while changes are unsaved;
    // false keeps the window open (a failed save).
    bool mayClose() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    void showTable(const AqsOldTable& table, const std::vector<std::string>& names);
    TextTable gridOfTable() const;
    AqsOldTable tableOfGrid() const;
    std::string fileName() const { return aqsOldFileName(year_, settings_.textFile); }
    int remarkRow() const { return 2 * loaded_.parameters + 1; }
    void closeRemarks();

    AqsWindowEnv env_;
    AqsOldSettings settings_;
    std::vector<std::string> names_;  // of the table shown (the text file may name eight)
    AqsOldTable loaded_;              // what the year loaded with, for the stored values
    AqsLoadState loadState_ = AqsLoadState::FetchFailed;
    int year_ = 0;
    bool changed_ = false;
    bool updating_ = false;
    int remarkColumn_ = 0;  // 1..6 while the remarks panel is shown

    QSpinBox* yearBox_;
    QCheckBox* format_;
    QTableWidget* table_;
    QGroupBox* remarkPanel_;
    QPlainTextEdit* memo_;
};

}  // namespace orv::ui
