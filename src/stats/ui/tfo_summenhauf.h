#pragma once
// TFo_Summenhauf ("Summenhäufigkeit"): the summary of every series with median
// and upper percentile, the class table of the chosen series, and the
// spreadsheet copy of all blocks ("MS-Excel Export"). It takes its series as
// data, so any caller (the multigraph's cumulative view) only opens it.
#include <QDialog>

#include <string>

#include "stats/sum_hauf_report.h"

class QComboBox;
class QPushButton;
class QTableWidget;

namespace orv {
class Prompter;
}

namespace orv::ui {

class TFo_Summenhauf : public QDialog {
public:
    TFo_Summenhauf(SumHaufReport report, Prompter& prompter, std::string programDir, QWidget* parent = nullptr);

    // The series chooser: fills the class table.
    void chooseSeries(int index);
    // "MS-Excel Export": the save dialog proposes "SUMMENHÄUFIGKEIT.XLS" in the program directory.
    bool exportSpreadsheet();

    QTableWidget* summaryTable() const { return summary_; }
    QTableWidget* classTable() const { return classes_; }
    QComboBox* seriesChooser() const { return chooser_; }
    QPushButton* printButton() const { return print_; }

private:
    SumHaufReport report_;
    Prompter& prompter_;
    std::string programDir_;
    QTableWidget* summary_;
    QTableWidget* classes_;
    QComboBox* chooser_;
    QPushButton* print_;
};

}  // namespace orv::ui
