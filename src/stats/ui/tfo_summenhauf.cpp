/*
 * Shows cumulative-frequency results from a SumHaufReport in a dialog: a summary table with one
 * row per series, a combo box to pick a series, and a class table for the picked series. The combo
 * box index is the shared state: chooseSeries fills the class table from report_.results at that
 * index, and print passes the same index to printSumHaufJob. Printing and the designer both go
 * through templatePath, which makes sure the schema's default template exists in programDir_
 * before use. The spreadsheet export writes the whole report, whichever series is chosen.
 */
#include "stats/ui/tfo_summenhauf.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/log.h"
#include "core/prompter.h"
#include "export/grid_export.h"
#include "reportdesigner/job_schemas.h"
#include "reportdesigner/report_job.h"
#include "reports/stats_jobs.h"
#include "reportdesigner/ui/report_designer.h"
#include "reportdesigner/ui/report_preview.h"
#include "reportdesigner/ui/report_run.h"

namespace orv::ui {

namespace {

// Rebuilds a read-only grid from scratch: column count from heading, row count from rows, and one
// item per given cell. A row shorter than the heading leaves its trailing cells empty.
void fill(QTableWidget* t, const std::vector<std::string>& heading, const TextTable& rows) {
    // clear() also drops the header labels, so they are set again on every call.
    t->clear();
    t->setColumnCount(static_cast<int>(heading.size()));
    t->setRowCount(static_cast<int>(rows.size()));
    QStringList labels;
    for (const auto& h : heading) labels << QString::fromStdString(h);
    t->setHorizontalHeaderLabels(labels);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < static_cast<int>(rows[static_cast<std::size_t>(r)].size()); ++c) {
            auto* item = new QTableWidgetItem(
                QString::fromStdString(rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]));
            // Column 0 holds labels and stays left-aligned; every later column is right-aligned
            // for numbers.
            if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            t->setItem(r, c, item);
        }
    t->resizeColumnsToContents();
}

// The result of findJobSchema is dereferenced, so a schema named "summenhaeufigkeit" must be
// registered.
const rd::JobSchema& schema() { return *rd::findJobSchema("summenhaeufigkeit"); }

}  // namespace

TFo_Summenhauf::TFo_Summenhauf(SumHaufReport report, Prompter& prompter, std::string programDir,
                               SumHaufWindowOptions options, QWidget* parent)
    : QDialog(parent),
      report_(std::move(report)),
      prompter_(prompter),
      programDir_(std::move(programDir)),
      options_(std::move(options)) {
    setObjectName(QStringLiteral("Fo_Summenhauf"));
    setWindowTitle(QStringLiteral("Summenhäufigkeit"));
    auto* box = new QVBoxLayout(this);
    summary_ = new QTableWidget(this);
    summary_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    summary_->verticalHeader()->setVisible(false);
    TextTable rows;
    // One summary row per entry of report_.series. The heading depends on upperPercent.
    for (std::size_t i = 0; i < report_.series.size(); ++i) rows.push_back(sumHaufSummaryRow(report_, i));
    fill(summary_, sumHaufSummaryHeading(report_.upperPercent), rows);
    box->addWidget(summary_);

    auto* choose = new QHBoxLayout;
    choose->addWidget(new QLabel(QStringLiteral("Reihe :"), this));
    chooser_ = new QComboBox(this);
    // The names come from report_.series, but chooseSeries indexes report_.results, which is why
    // chooseSeries checks the index against results.
    for (const auto& s : report_.series) chooser_->addItem(QString::fromStdString(s.name));
    choose->addWidget(chooser_, 1);
    box->addLayout(choose);
    classes_ = new QTableWidget(this);
    classes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    classes_->verticalHeader()->setVisible(false);
    box->addWidget(classes_, 1);

    auto* buttons = new QHBoxLayout;
    print_ = new QPushButton(QStringLiteral(" &Drucken"), this);
    print_->setToolTip(QStringLiteral("Bericht über die Vorlage \"Summenhäufigkeit_2018.lst\""));
    auto* excel = new QPushButton(QStringLiteral("&MS-Excel Export"), this);
    designer_ = new QPushButton(QStringLiteral("&Vorlage bearbeiten ..."), this);
    // The button is only enabled when options_.designer is set. The tooltip then says why it is
    // greyed out.
    designer_->setEnabled(options_.designer);
    designer_->setToolTip(options_.designer ? QStringLiteral("Vorlage \"Summenhäufigkeit_2018.lst\" im Designer öffnen")
                                            : QStringLiteral("LL_Designer muss auf 1 stehen"));
    auto* zurueck = new QPushButton(QStringLiteral("&Zurück"), this);
    buttons->addWidget(print_);
    buttons->addWidget(excel);
    buttons->addWidget(designer_);
    buttons->addStretch();
    buttons->addWidget(zurueck);
    box->addLayout(buttons);
    connect(chooser_, &QComboBox::currentIndexChanged, this, [this](int i) { chooseSeries(i); });
    connect(excel, &QPushButton::clicked, this, [this] { exportSpreadsheet(); });
    connect(print_, &QPushButton::clicked, this, [this] { print(); });
    connect(designer_, &QPushButton::clicked, this, [this] { editTemplate(); });
    connect(zurueck, &QPushButton::clicked, this, &QDialog::accept);
    resize(900, 640);
    // Adding the first item at construction changed the combo box index before the connection
    // existed, so the first fill has to be called here. With no series, index 0 is out of range
    // and the class table shows only headings.
    chooseSeries(0);
}

void TFo_Summenhauf::chooseSeries(int index) {
    // Out-of-range indexes, including -1 from an empty combo box, give the headings with no rows.
    if (index < 0 || index >= static_cast<int>(report_.results.size())) {
        fill(classes_, sumHaufClassHeading(), {});
        return;
    }
    fill(classes_, sumHaufClassHeading(), sumHaufClassRows(report_.results[static_cast<std::size_t>(index)]));
}

bool TFo_Summenhauf::exportSpreadsheet() {
    const auto path = prompter_.chooseFile("MS-Excel Export", programDir_, "SUMMENHÄUFIGKEIT.XLS",
                                           "Excel-Dateien (*.XLS *.xls *.xlsx)");
    // A cancelled file dialog returns false without writing anything.
    if (!path) return false;
    return writeGridSpreadsheet(sumHaufSpreadsheet(report_), *path, &prompter_);
}

std::string TFo_Summenhauf::templatePath() const {
    // This job always uses its fixed file name.
    return rd::ensureTemplate(programDir_, schema().defaultFile, schema(), messageLog());
}

bool TFo_Summenhauf::print() {
    rd::ReportJob job(templatePath(), schema().title, {&prompter_, &messageLog(), nullptr});
    // A template that cannot be loaded ends the call before any dialog opens.
    if (!job.ok()) return false;
    // The job keeps only the raw pointer. The unique_ptr lives to the end of print so that the
    // canvas outlasts the preview.
    const std::unique_ptr<Canvas> measure = makeReportMeasureCanvas(job.orientation());
    job.setMeasureCanvas(measure.get());
    const std::optional<PrintChoice> choice = askPrintOptions(schema().title, this);
    // Cancelling the print options discards the job already built.
    if (!choice) return false;
    // -1 from an empty combo box becomes series 0.
    const int chosen = chooser_->currentIndex();
    rd::printSumHaufJob(job, report_, chosen < 0 ? 0 : static_cast<std::size_t>(chosen), options_.plantLine);
    // The preview runs modally with the chosen print settings. print returns true whatever happens
    // inside it.
    ReportPreview preview(job, prompter_, this);
    preview.setPrintChoice(*choice);
    preview.exec();
    return true;
}

void TFo_Summenhauf::editTemplate() {
    // Checked again because editTemplate is public and can be called while the button is disabled.
    if (!options_.designer) return;
    runReportDesigner(schema(), templatePath(), prompter_, this);
}

}  // namespace orv::ui
