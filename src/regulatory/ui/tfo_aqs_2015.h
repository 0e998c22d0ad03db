#pragma once
// "AQS-Werte eintragen" (from 2014 on): up to nine dated entries per year, each
// with a qualifier and a value of the laboratory (LM) and own (EM) measurement
// per parameter of "Parameterliste_AQS.txt", plus ten remark lines. The year is
// fetched from the server when chosen and stored back with "Alles speichern".
//
// Outside editing the table is read-only and the tabs switch between entries;
// "Neuer Eintrag" or "Werte ändern" start editing (table editable, year and date
// locked, tabs locked) until "Eintrag sichern".
#include <string>
#include <vector>

#include "regulatory/aqs_store.h"
#include "regulatory/ui/aqs_window.h"

class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabBar;
class QTableWidget;

namespace orv::ui {

class TFo_AQS_2015 : public ReportWindow {
public:
    // Reads the parameter list and loads the journal's year. When the window
    // cannot open (year outside 2013..2050, no parameter list) failure() holds
    // the message and nothing was fetched.
    TFo_AQS_2015(AqsWindowEnv env, int journalYear, QWidget* parent = nullptr);

    const std::string& failure() const { return failure_; }

    // The controls' actions (the tests call them as a click would).
    void chooseDate(double date);  // date picker
    void newEntry();               // "Neuer Eintrag"
    void editValues();             // "Werte ändern"
    void saveEntry();              // "Eintrag sichern"
    void storeRemarks();           // leaving the remarks field / its button
    void selectEntry(int index);   // tab click
    void removeEntry(int index);   // tab pop-up "Eintrag entfernen" (asks first)
    void setQualifier(int row, int column, const QString& text);  // table pop-up
    bool saveAll();                // "Alles speichern"
    void changeYear(int year);     // year selector
    bool print();                  // "Drucken"

    int year() const { return year_; }
    AqsLoadState loadState() const { return loadState_; }
    const AqsEntryList& entries() const { return list_; }
    const std::vector<AqsParameter>& parameters() const { return parameters_; }
    QTableWidget* table() const { return table_; }
    QTabBar* tabs() const { return tabs_; }
    QPlainTextEdit* remarks() const { return remarks_; }
    QSpinBox* yearBox() const { return yearBox_; }
    QDateEdit* datePicker() const { return date_; }
    QPushButton* newButton() const { return newEntry_; }
    QPushButton* saveEntryButton() const { return saveEntry_; }
    QPushButton* editButton() const { return edit_; }

    // Closing asks "Wollen Sie die Änderungen speichern ? " while changes are
    // unsaved; false keeps the window open.
    bool mayClose() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    void clearYear();
    void showEntry();
    void showEditing();
    void fillRemarks(const std::vector<std::string>& lines);
    void remarksTyped();
    void tableMenu(const QPoint& pos);
    void tabMenu(const QPoint& pos);
    std::vector<AqsRow> rowsOfTable() const;

    AqsWindowEnv env_;
    std::string failure_;
    int year_ = 0;
    AqsLoadState loadState_ = AqsLoadState::FetchFailed;
    std::vector<AqsParameter> parameters_;
    AqsEntryList list_;
    bool updating_ = false;  // the window itself sets controls

    QDateEdit* date_;
    QPushButton* newEntry_;
    QPushButton* saveEntry_;
    QPushButton* edit_;
    QTabBar* tabs_;
    QTableWidget* table_;
    QLabel* remarkLabel_;
    QPlainTextEdit* remarks_;
    QPushButton* storeRemarks_;
    QSpinBox* yearBox_;
};

}  // namespace orv::ui
