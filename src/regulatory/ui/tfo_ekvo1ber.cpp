/*
 * Shows the year overview for the EKVO Hessen report. The constructor lays out the year and plant
 * heading, the configuration lines and a read-only grid, then wires four buttons. buildReport
 * computes the year statistics from the day records, builds report_ and shows it in the grid.
 * Saving, printing and the PDF stay disabled until report_ holds a value. Those three actions
 * return at once without a report; otherwise they render the same report_ as table files, on a
 * print job or into a PDF.
 */
#include "regulatory/ui/tfo_ekvo1ber.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "core/files.h"
#include "core/log.h"
#include "core/prompter.h"
#include "export/grid_export.h"
#include "regulatory/ekvo_print.h"

namespace orv::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Also the heading passed to the print job and the PDF.
constexpr const char* kTitle = " Jahresübersicht nach EKVO Hessen";
constexpr int kFontSize = 4;  // the table sets its own fonts

}  // namespace

namespace {
// Only the export directory is passed to ReportWindow; the other options keep their defaults.
ReportWindowOptions ekvoOptions(const EkvoWindowInput& in) {
    ReportWindowOptions o;
    o.exportDir = in.exportDir;
    return o;
}
}  // namespace

TFo_EKVO1ber::TFo_EKVO1ber(EkvoWindowInput input, Prompter& prompter, QWidget* parent)
    : ReportWindow(prompter, nullptr, {}, ekvoOptions(input), parent), in_(std::move(input)) {
    setObjectName(QStringLiteral("Fo_EKVO1ber"));
    setWindowTitle(QString::fromUtf8(kTitle));
    auto* head = new QHBoxLayout;
    auto* year = new QLabel(QStringLiteral("Berichtsjahr : %1").arg(in_.year), this);
    year->setObjectName(QStringLiteral("Jahr"));
    QFont bold = year->font();
    bold.setBold(true);
    year->setFont(bold);
    head->addWidget(year);
    head->addSpacing(24);
    head->addWidget(new QLabel(QStringLiteral("Anlage : ") + q(in_.plant.name), this));
    head->addStretch();

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("Konfiguration"));
    for (const auto& line : ekvoConfigLines(in_.config)) list_->addItem(q(line));
    list_->setMaximumHeight(110);

    grid_ = new QTableWidget(this);
    grid_->setObjectName(QStringLiteral("Tabelle"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->setDefaultSectionSize(20);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->hide();

    QPushButton* build = addButton(QStringLiteral("&Bericht erstellen"));
    save_ = addButton(QStringLiteral("&Tabelle speichern"));
    print_ = addButton(QStringLiteral("&Drucken"));
    pdf_ = addButton(QStringLiteral("&PDF speichern"));
    addCloseButton(QStringLiteral("&Schließen"));
    // These three need report_, which only a successful build creates; buildReport enables them
    // again.
    for (QPushButton* b : {save_, print_, pdf_}) b->setEnabled(false);

    // The buttons sit below the report.
    QVBoxLayout* layout = setBodyLayout(ToolRow::Bottom);
    layout->addLayout(head);
    layout->addWidget(list_);
    layout->addWidget(grid_, 1);
    hideStatusLine();
    connect(build, &QPushButton::clicked, this, [this] { buildReport(); });
    connect(save_, &QPushButton::clicked, this, [this] { saveTables(); });
    connect(print_, &QPushButton::clicked, this, [this] { print(); });
    connect(pdf_, &QPushButton::clicked, this, [this] {
        // The message appears only when savePdf returns a path, so it is not shown without a
        // report.
        if (const auto path = savePdf()) this->prompter().message("Der Bericht wurde als " + *path + " gespeichert.");
    });
    resize(1180, 720);
}

bool TFo_EKVO1ber::buildReport() {
    bool ok = false;
    // The wait cursor is restored on both paths before any message box opens, so prompts never
    // show the busy cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // Without a sumSettings callback the default SumSettings are used; the callback is read on
        // every build, so changed sum classes apply on the next click.
        const SumSettings sum = in_.sumSettings ? in_.sumSettings() : SumSettings{};
        const EkvoYear year = computeEkvoYear(in_.records, in_.year, in_.roles, sum.classes, sum.upper, messageLog());
        // report_ is replaced only when both computeEkvoYear and buildEkvoReport return; if either
        // throws, the previous report stays.
        report_ = buildEkvoReport(in_.config, year, in_.units, in_.plant);
        showGrid();
        ok = true;
        QApplication::restoreOverrideCursor();
        // The statistics stopped early: the report shows what was read.
        if (!year.stats.complete()) prompter().message(year.stats.stopMessage, MessageKind::Warning);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        messageLog().info("Fehler ! TFo_EKVO1ber.BitBtn1Click");
        prompter().message("Fehler 1 TFo_EKVO1ber.BitBtn1Click", MessageKind::Error);
    }
    // The buttons follow report_, not ok, so after a failed build a report from an earlier
    // successful build can still be saved or printed.
    for (QPushButton* b : {save_, print_, pdf_}) b->setEnabled(report_.has_value());
    return ok;
}

void TFo_EKVO1ber::showGrid() {
    const TextTable& t = report_->grid;
    grid_->clear();
    grid_->setRowCount(static_cast<int>(t.size()));
    grid_->setColumnCount(11);
    static const int kWidths[] = {294, 100, 96, 87};
    for (int c = 0; c < 11; ++c) grid_->setColumnWidth(c, c < 4 ? kWidths[c] : 64);
    // Spans of the previous report would otherwise cover cells of the new one.
    grid_->clearSpans();
    for (std::size_t r = 0; r < t.size(); ++r)
        for (std::size_t c = 0; c < t[r].size(); ++c) {
            // Empty cells get no item, so a preceding text's span can run over them.
            if (t[r][c].empty()) continue;
            auto* item = new QTableWidgetItem(q(t[r][c]));
            const GridCell kind = classifyGridCell(t[r][c]);
            const int row = static_cast<int>(r), col = static_cast<int>(c);
            if (kind.kind == GridCell::Kind::Integer || kind.kind == GridCell::Kind::Number) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            } else {
                // A text runs on into the empty cells after it, as in a spreadsheet.
                std::size_t end = c + 1;
                while (end < t[r].size() && t[r][end].empty()) ++end;
                // Example: for a row {"Zulauf", "", "", "12"} the text at column 0 finds end = 3
                // and spans three columns; the number stays alone at column 3.
                if (end > c + 1) grid_->setSpan(row, col, 1, static_cast<int>(end - c));
            }
            grid_->setItem(row, col, item);
        }
}

bool TFo_EKVO1ber::saveTables() {
    if (!report_) return false;
    std::error_code ec;
    // A failure to create the directory is not checked here; writeEkvoTables reports its outcome
    // through the prompter it is given.
    std::filesystem::create_directories(in_.exportDir, ec);
    const std::string base = joinPath(in_.exportDir, ekvoExportBaseName(in_.plant.name, in_.year));
    return writeEkvoTables(*report_, base, &prompter());
}

bool TFo_EKVO1ber::print() {
    if (!report_) return false;
    // Printing and the PDF draw the same report with the same title and font size.
    return printJob(Orientation::Portrait, kTitle, kFontSize, [this](Canvas& c) { drawEkvoReport(c, *report_); });
}

std::optional<std::string> TFo_EKVO1ber::savePdf() {
    if (!report_) return std::nullopt;
    return writePdf(ekvoExportBaseName(in_.plant.name, in_.year) + ".pdf", Orientation::Portrait, kTitle, kFontSize,
                    [this](Canvas& c) { drawEkvoReport(c, *report_); });
}

}  // namespace orv::ui
