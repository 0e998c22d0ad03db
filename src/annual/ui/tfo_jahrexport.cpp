/*
 * Shows the annual report as a read-only grid and saves it as a spreadsheet file. The constructor
 * lays out a tool row above a table. "Bericht erstellen" runs buildReport, which calls the build
 * function under a wait cursor, turns the result into cells_ with annualTable, and fills the table
 * from them. saveTable writes cells_, so it has something to save only after a build has
 * succeeded. In short mode, showEvent builds once after the window appears and then calls the
 * print function.
 */
#include "annual/ui/tfo_jahrexport.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/files.h"
#include "core/log.h"
#include "core/prompter.h"
#include "export/grid_export.h"

namespace orv::ui {

TFo_JahrExport::TFo_JahrExport(int year, std::function<std::optional<AnnualReportData>()> build, Prompter& prompter,
                               std::string exportDir, QWidget* parent)
    : QDialog(parent), year_(year), build_(std::move(build)), prompter_(prompter), exportDir_(std::move(exportDir)) {
    setObjectName(QStringLiteral("Fo_JahrExport"));
    setWindowTitle(QStringLiteral(" Jahresberichts-Export"));
    auto* box = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    tools->addWidget(new QLabel(QString::fromStdString("Jahr : " + std::to_string(year_)), this));
    auto* erstellen = new QPushButton(QStringLiteral("&Bericht erstellen"), this);
    auto* speichern = new QPushButton(QStringLiteral("&Tabelle als Excel-Datei speichern"), this);
    auto* zurueck = new QPushButton(QStringLiteral("&Zurück"), this);
    tools->addWidget(erstellen);
    tools->addWidget(speichern);
    tools->addStretch();
    tools->addWidget(zurueck);
    box->addLayout(tools);
    // 50 rows by 8 columns until the first build; buildReport then sizes the table to the cells it
    // got.
    table_ = new QTableWidget(50, 8, this);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setVisible(false);
    table_->verticalHeader()->setVisible(false);
    box->addWidget(table_, 1);
    connect(erstellen, &QPushButton::clicked, this, [this] { buildReport(); });
    connect(speichern, &QPushButton::clicked, this, [this] { saveTable(); });
    // "Zurück" closes the dialog as accepted; no other button closes it.
    connect(zurueck, &QPushButton::clicked, this, &QDialog::accept);
    resize(1200, 760);
}

void TFo_JahrExport::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // shortStarted_ makes the short report run at the first show only, so hiding and showing the
    // window again does not build and print a second time.
    if (shortReport_ && !shortStarted_) {
        shortStarted_ = true;
        // A zero-delay timer runs the build once control is back in the event loop, after the show
        // event has returned; the print function is called only when the build succeeded.
        QTimer::singleShot(0, this, [this] {
            if (buildReport()) shortReport_();
        });
    }
}

bool TFo_JahrExport::buildReport() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::optional<AnnualReportData> report = build_();
    // The cursor is restored before any message below, so questions and warnings are not shown
    // under the hourglass.
    QApplication::restoreOverrideCursor();
    if (!report) return false;  // the computation has said why
    // A report without columns leaves cells_ and the grid exactly as they were.
    if (report->columns.empty()) {
        prompter_.message("Kein Jahresbericht möglich !");
        return false;
    }
    if (report->effluent && report->effluent->incomplete)
        prompter_.message("Indizes für Ablaufwerte möglicherweise unvollständig !", MessageKind::Warning);
    messageLog().info("Jahresbericht tabellarisch");
    cells_ = annualTable(*report);
    // The column count comes from the first row; an empty table gives 0 columns.
    const int cols = cells_.empty() ? 0 : static_cast<int>(cells_.front().size());
    // clear() drops the old items; the row and column counts are then set to the new table's size.
    table_->clear();
    table_->setRowCount(static_cast<int>(cells_.size()));
    table_->setColumnCount(cols);
    for (int r = 0; r < static_cast<int>(cells_.size()); ++r)
        for (int c = 0; c < static_cast<int>(cells_[static_cast<std::size_t>(r)].size()); ++c)
            table_->setItem(r, c, new QTableWidgetItem(QString::fromStdString(
                                      cells_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)])));
    table_->setColumnWidth(0, 260);  // the labels
    return true;
}

bool TFo_JahrExport::saveTable() {
    // cells_ is still empty before the first successful build, so saving then only repeats the "no
    // report" message.
    if (cells_.empty()) {
        prompter_.message("Kein Jahresbericht möglich !");
        return false;
    }
    const auto path = prompter_.chooseFile("Tabelle als Excel-Datei speichern", exportDir_,
                                           "JAHRESBERICHT_" + std::to_string(year_) + ".XLS",
                                           "Excel-Dateien (*.XLS *.xls *.xlsx)");
    // No chosen path means nothing is written and the result is false; otherwise the result is the
    // writer's.
    if (!path) return false;
    return writeGridSpreadsheet(cells_, *path, &prompter_);
}

}  // namespace orv::ui
