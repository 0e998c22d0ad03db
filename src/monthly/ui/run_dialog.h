#pragma once
// TFo_Monatsbericht_einstellen: the run dialog before a long or short monthly
// report: month and year, the run options and the estimates for months
// without dry-weather days.
#include <QDialog>

#include <functional>

#include "model/month_cache.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace orv {
class IniFile;
class Prompter;
}  // namespace orv

namespace orv::ui {

struct RunDialogChoice {
    int year = -1;   // below 1901: nothing to run
    int month = -1;  // below 1: nothing to run
    bool foreignAutomatic = true;
    bool store = false;
    bool showStored = false;
    bool estimateMissing = false;
    bool designer = false;
};

class TFo_Monatsbericht_einstellen : public QDialog {
public:
    // checkStoreRight: the rights check of "Monatsprotokoll speichern" (shows its own refusal).
    TFo_Monatsbericht_einstellen(IniFile& limits, Prompter& prompter, const DataRange& range, int reportYear,
                                 bool shortMode, bool designerAllowed, bool extrapolate,
                                 std::function<bool()> checkStoreRight, QWidget* parent = nullptr);

    const RunDialogChoice& choice() const { return choice_; }
    QComboBox* years() const { return years_; }
    QListWidget* months() const { return months_; }
    QLineEdit* estimate(int n) const { return n == 1 ? night_ : n == 2 ? minDry_ : daily_; }
    QCheckBox* storeBox() const { return store_; }
    QCheckBox* estimateMissingBox() const { return estimateMissing_; }
    QPushButton* designerButton() const { return designer_; }
    // "Erstellen".
    void create();

private:
    void fillMonths();

    IniFile& limits_;
    Prompter& prompter_;
    DataRange range_;
    std::function<bool()> checkStoreRight_;
    RunDialogChoice choice_;
    QComboBox* years_;
    QListWidget* months_;
    QLineEdit *night_, *minDry_, *daily_;
    QCheckBox *automatic_, *extrapolate_, *store_, *showStored_, *estimateMissing_;
    QPushButton* designer_;
};

}  // namespace orv::ui
