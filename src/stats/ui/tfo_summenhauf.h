#pragma once
// TFo_Summenhauf ("Summenhäufigkeit"): the summary of every series with median
// and upper percentile, the class table of the chosen series, and the
// spreadsheet copy of all blocks ("MS-Excel Export"). " Drucken" prints the
// report through the template "Summenhäufigkeit_2018.lst" (options dialog,
// then the preview); with LL_Designer the template opens in the designer.
// It takes its series as data, so any caller (the multigraph's cumulative
// view) only opens it.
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

struct SumHaufWindowOptions {
    std::string plantLine;  // "Betreiber_Klärwerk": plant title + " / " + district
    bool designer = false;  // LL_Designer: the template may be opened in the designer
};

class TFo_Summenhauf : public QDialog {
public:
    TFo_Summenhauf(SumHaufReport report, Prompter& prompter, std::string programDir,
                   SumHaufWindowOptions options = {}, QWidget* parent = nullptr);

    // The series chooser: fills the class table.
    void chooseSeries(int index);
    // "MS-Excel Export": the save dialog proposes "SUMMENHÄUFIGKEIT.XLS" in the program directory.
    bool exportSpreadsheet();
    // " Drucken": the job on the template, "Drucker einstellen", then the
    // preview. False when the job could not be made or was cancelled.
    bool print();
    // Opens the template in the designer (only with LL_Designer).
    void editTemplate();
    // The template file in the program directory (written when missing).
    std::string templatePath() const;

    QTableWidget* summaryTable() const { return summary_; }
    QTableWidget* classTable() const { return classes_; }
    QComboBox* seriesChooser() const { return chooser_; }
    QPushButton* printButton() const { return print_; }
    QPushButton* designerButton() const { return designer_; }

private:
    SumHaufReport report_;
    Prompter& prompter_;
    std::string programDir_;
    SumHaufWindowOptions options_;
    QTableWidget* summary_;
    QTableWidget* classes_;
    QComboBox* chooser_;
    QPushButton* print_;
    QPushButton* designer_;
};

}  // namespace orv::ui
