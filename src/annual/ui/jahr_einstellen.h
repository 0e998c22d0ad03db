#pragma once
// "  Jahresbericht einstellen": the year (every year of the data range, three
// per row, none preselected) and the five options, which the caller keeps for
// the program's lifetime. The designer option is shown for the short report
// only and enabled when LL_Designer is set.
#include <QDialog>

#include <cstdint>
#include <vector>

#include "annual/annual_setup.h"

class QButtonGroup;
class QCheckBox;
class QPushButton;

namespace orv {
class Prompter;
}

namespace orv::ui {

class TFo_JahrEinstellen : public QDialog {
public:
    // qs: the plant's "Schmutzwassermenge" (the moving minimum needs it above 0).
    TFo_JahrEinstellen(int firstYear, int lastYear, const AnnualOptions& options, bool shortReport,
                       bool designerAvailable, std::int64_t qs, Prompter& prompter, QWidget* parent = nullptr);

    // The chosen year after "Erstellen", -1 without a choice or after "Abbrechen".
    int year() const { return year_; }
    AnnualOptions options() const;

    void chooseYear(int year);
    QCheckBox* option(int n) const { return boxes_.at(static_cast<std::size_t>(n)); }  // 0..4
    QPushButton* erstellenButton() const { return ok_; }
    const std::vector<int>& years() const { return years_; }

private:
    Prompter& prompter_;
    std::int64_t qs_;
    std::vector<int> years_;
    QButtonGroup* group_;
    std::vector<QCheckBox*> boxes_;
    QPushButton* ok_;
    int year_ = -1;
};

}  // namespace orv::ui
