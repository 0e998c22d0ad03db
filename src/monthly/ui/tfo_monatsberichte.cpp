/*
 * Evaluates either the chosen month or all twelve months of a year in a batch, writing each run's
 * lines to the log list and each month's values into the year table tab. create() picks between
 * the two paths and uses running_ to block re-entry. runMonth() builds a MonthRunRequest, then
 * fetches and evaluates the month, fills the year table and keeps the prepared MonthReport in
 * report_; writeDetails and the detail grid read that report afterwards. Saving and reading the
 * year table and saving the report text as RTF go through the prompter's file chooser, preset to
 * the export directory. In short mode a single-month run starts right after the dialog is first
 * shown.
 */
#include "monthly/ui/tfo_monatsberichte.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "core/dates.h"
#include "core/files.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/prompter.h"
#include "journal/rights.h"
#include "journal/rtf.h"
#include "model/plant_model.h"
#include "monthly/month_run.h"
#include "monthly/report_options.h"
#include "monthly/report_source.h"

namespace orv::ui {

namespace {

constexpr const char* kNoRights = "Sie haben keine ausreichenden Rechte !";
constexpr const char* kAllQuestion =
    "Alle Monatsberichte des Jahres werden neu erstellt.\r\nBeachten sie die Meldungen im linken Fenster.\r\n"
    "Wollen Sie fortfahren ?";

// fromStdString reads the bytes as UTF-8, so the German texts and umlauts in the model's strings
// come through unchanged.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Fills a grid widget with a text table, framed cells, not editable.
void showCells(QTableWidget* w, const TextTable& cells, bool yearColours) {
    // Clearing first drops the previous items. The column count comes from the first row only, so
    // a shorter later row gets empty cells and a longer one is cut off.
    w->clear();
    w->setRowCount(static_cast<int>(cells.size()));
    w->setColumnCount(cells.empty() ? 0 : static_cast<int>(cells[0].size()));
    for (int r = 0; r < w->rowCount(); ++r)
        for (int c = 0; c < w->columnCount(); ++c) {
            const auto& row = cells[std::size_t(r)];
            auto* item = new QTableWidgetItem(std::size_t(c) < row.size() ? q(row[std::size_t(c)]) : QString());
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // Row 0 takes the palette's button brush and the other rows alternate: odd rows are
            // light blue and even rows light yellow. For example, row 1 is blue and row 2 is
            // yellow.
            if (yearColours)
                item->setBackground(r == 0       ? QApplication::palette().button()
                                    : (r % 2)    ? QBrush(QColor(223, 235, 255))
                                                 : QBrush(QColor(249, 255, 225)));
            // The first two columns stay left-aligned. Values from column 2 on are right-aligned
            // in every row below row 0.
            if (c >= 2 && r > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            w->setItem(r, c, item);
        }
}

// Both the year grid and the detail grid use this setup. Headers are hidden, so any heading must
// come from the cells themselves, and each row is one font line plus 6 pixels high.
QTableWidget* makeGrid(QWidget* parent, const char* name) {
    auto* t = new QTableWidget(parent);
    t->setObjectName(QString::fromUtf8(name));
    t->horizontalHeader()->hide();
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setShowGrid(true);
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    return t;
}

}  // namespace

// reportMonth_ is raised to at least 1 so that setCurrentIndex(reportMonth_ - 1) never gets a
// negative index. reportYear_ keeps the given year; only the spin box value is clamped to its
// range.
TFo_Monatsberichte::TFo_Monatsberichte(MonthBatchContext ctx, int month, int year, bool shortMode, QWidget* parent)
    : QDialog(parent), ctx_(std::move(ctx)), shortMode_(shortMode), reportMonth_(std::max(1, month)),
      reportYear_(year) {
    setObjectName(QStringLiteral("TFo_Monatsberichte"));
    setWindowTitle(QStringLiteral(" Monatsberichte erstellen"));

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    year_ = new QSpinBox(this);
    year_->setObjectName(QStringLiteral("SE_Jahr"));
    year_->setRange(1990, 2050);
    month_ = new QComboBox(this);
    month_->setObjectName(QStringLiteral("CB_Monat"));
    for (int m = 1; m <= 12; ++m) month_->addItem(q(Monatsname(m)));
    all_ = new QCheckBox(QStringLiteral("&Alle Monate"), this);
    all_->setObjectName(QStringLiteral("CB_AlleMonate"));
    all_->setChecked(true);
    create_ = new QPushButton(QStringLiteral("&Monatsbericht erstellen"), this);
    create_->setObjectName(QStringLiteral("Monatsbericht erstellen"));
    auto* yearLabel = new QLabel(QStringLiteral("&Jahr :"), this);
    yearLabel->setBuddy(year_);
    auto* monthLabel = new QLabel(QStringLiteral("M&onat :"), this);
    monthLabel->setBuddy(month_);
    top->addWidget(yearLabel);
    top->addWidget(year_);
    top->addWidget(monthLabel);
    top->addWidget(month_);
    top->addWidget(all_);
    top->addWidget(create_);
    top->addSpacing(20);
    // The object name is the button text without its mnemonic, e.g. "Tabelle &lesen" becomes
    // "Tabelle lesen", so each button can be found by name.
    auto tool = [&](const char* text, const char* hint) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromUtf8(text).remove('&'));
        b->setToolTip(QString::fromUtf8(hint));
        top->addWidget(b);
        return b;
    };
    QPushButton* saveTable = tool("&Tabelle", "Tabelle speichern");
    QPushButton* readTable = tool("Tabelle &lesen", "Tabelle lesen");
    QPushButton* saveText = tool("Te&xt speichern", "Text speichern");
    QPushButton* details = tool("&Details", "Einzelwerte exportieren");
    top->addStretch();
    auto* close = new QPushButton(QStringLiteral(" &Zurück"), this);
    close->setObjectName(QStringLiteral("Zurück"));
    top->addWidget(close);
    layout->addLayout(top);

    auto* split = new QSplitter(Qt::Horizontal, this);
    log_ = new QListWidget(split);
    log_->setObjectName(QStringLiteral("LB_Protokoll"));
    log_->setWordWrap(true);
    tabs_ = new QTabWidget(split);
    text_ = new QTextEdit(tabs_);
    text_->setObjectName(QStringLiteral("RE_Bericht"));
    text_->setReadOnly(true);
    text_->setFontFamily(QStringLiteral("Courier New"));
    table_ = makeGrid(tabs_, "SG_Jahr");
    details_ = makeGrid(tabs_, "SG_Details");
    tabs_->addTab(text_, QStringLiteral("Bericht"));
    tabs_->addTab(table_, QStringLiteral("Jahrestabelle"));
    tabs_->addTab(details_, QStringLiteral("Einzelwerte"));
    split->addWidget(log_);
    split->addWidget(tabs_);
    // The log takes a quarter of the width and the tabs take three quarters.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    layout->addWidget(split, 1);

    connect(create_, &QPushButton::clicked, this, [this] { create(); });
    connect(saveTable, &QPushButton::clicked, this, [this] { saveYearTable(); });
    connect(readTable, &QPushButton::clicked, this, [this] { readYearTable(); });
    connect(saveText, &QPushButton::clicked, this, [this] { this->saveText(); });
    connect(details, &QPushButton::clicked, this, [this] { exportDetails(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // Opening: the year table with the variables' names, start year and month.
    years_ = makeYearTable(*ctx_.model);
    // The column widths are set after showYearTable, because showCells creates the columns.
    // Columns 2 to 13 are the twelve value columns, which matches the 14 columns readYearTable
    // loads.
    showYearTable();
    table_->setColumnWidth(0, 220);
    table_->setColumnWidth(1, 70);
    for (int c = 2; c < 14; ++c) table_->setColumnWidth(c, 78);
    year_->setValue(std::clamp(reportYear_, 1990, 2050));
    month_->setCurrentIndex(reportMonth_ - 1);
    // The all-months box is checked by default, but short mode unchecks it so that its automatic
    // run evaluates only the chosen month.
    if (shortMode_) all_->setChecked(false);
    resize(1240, 740);
}

TFo_Monatsberichte::~TFo_Monatsberichte() = default;

void TFo_Monatsberichte::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Short mode evaluates the chosen month at once (its questions are modal).
    if (shortMode_ && !shortDone_) {
        // shortDone_ limits the automatic run to the first show. The zero-delay timer lets the
        // show event finish before create() runs, so the dialog is already visible when modal
        // questions appear.
        shortDone_ = true;
        QTimer::singleShot(0, this, [this] { create(); });
    }
}

void TFo_Monatsberichte::logLine(const std::string& line) {
    log_->addItem(q(line));
    // Scrolling after each line keeps the newest line visible during a batch.
    log_->scrollToBottom();
}

void TFo_Monatsberichte::showYearTable() { showCells(table_, years_.cells, true); }

void TFo_Monatsberichte::create() {
    // The running_ flag and the disabled button keep a second run from starting while one is in
    // progress.
    if (running_) return;
    const int year = year_->value();
    if (all_->isChecked()) {
        // A missing checkRight counts as having no right, and the batch is abandoned without
        // running any month.
        if (!(ctx_.checkRight && ctx_.checkRight(kRightMonatsprotokollSpeichern))) return;
        if (!ctx_.prompter->askYesNo(kAllQuestion)) return;
        log_->clear();
        tabs_->setCurrentWidget(table_);  // the table fills month by month
        running_ = true;
        create_->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Details are written in quiet mode, so a month without days only adds a log line instead
        // of opening a message box for each month.
        for (int m = 1; m <= 12; ++m) {
            runMonth(m, year, true);
            writeDetails(true);
            // The log and the table show the progress month by month.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        QApplication::restoreOverrideCursor();
        create_->setEnabled(true);
        running_ = false;
        return;
    }
    // A single month needs no right check before the run; runMonth asks for the right only when
    // the user wants to store.
    running_ = true;
    create_->setEnabled(false);
    tabs_->setCurrentWidget(text_);
    runMonth(month_->currentIndex() + 1, year, false);
    create_->setEnabled(true);
    running_ = false;
}

void TFo_Monatsberichte::runMonth(int month, int year, bool allMonths) {
    PlantModel& model = *ctx_.model;
    // The previous text, details and report are cleared first, so a failed fetch leaves nothing of
    // the former month. reportMonth_ and reportYear_ still change, so writeDetails then names this
    // month as skipped.
    text_->clear();
    details_->clear();
    report_.reset();
    success_ = false;
    reportMonth_ = month;
    reportYear_ = year;
    MonthRunRequest req;
    req.month = month;
    req.year = year;
    req.mode = allMonths ? EvalMode::BatchAll : EvalMode::BatchSingle;
    req.store = allMonths;  // rights checked before the run
    req.estimateMissingDryDays = currentRunOptions().estimateMissingDryDays;
    req.prompter = ctx_.prompter;
    // Only a single month passes ctx_.fremd for the dry-weather day selection; a batch run passes
    // null.
    req.dialog = allMonths ? nullptr : ctx_.fremd;
    // The log shows each line as it is written: a warning stands there before
    // the question it explains.
    req.onBatchLine = [this](const std::string& line) { logLine(line); };
    MonthRun run(model, req);
    const bool fetched = run.fetch();
    if (fetched) {
        // Pumping stations get no heading line, and batch runs write no text at all.
        if (!allMonths && !model.settings().pumpstation)
            text_->append(q("Monatsbericht für " + Monatsname(month) + " " + std::to_string(year)));
        // The batch already shows a wait cursor from create(), so only a single month sets one
        // here.
        if (!allMonths) QApplication::setOverrideCursor(Qt::WaitCursor);
        run.evaluate();
        if (!allMonths) QApplication::restoreOverrideCursor();
        success_ = !run.outcome().errorFlag;
        // The year table gets this month only when evaluation had no error, the plant is not a
        // pumping station and fillYearTableMonth reports success.
        if (success_ && !run.outcome().pumpingStation && fillYearTableMonth(years_, model, month, year)) {
            showYearTable();
            if (!allMonths)
                for (const std::string& line : yearTableMonthLines(years_, month)) text_->append(q(line));
        }
        // A report is prepared even when evaluation failed, so report_ is set whenever fetch
        // succeeded.
        report_ = prepareMonthReport(model, MonthRunOutcome(run.outcome()), month, year, ctx_.flags,
                                     *ctx_.programIni);
        if (shortMode_ && !allMonths && success_ && ctx_.shortReport) ctx_.shortReport(*report_);
        // A batch stores every month, because create() already checked the right. A single month
        // stores only after success, a storable result, a yes answer and a passed right check, in
        // that order.
        if (allMonths) {
            run.store();
        } else if (success_ && run.outcome().month && run.outcome().month->storable &&
                   ctx_.prompter->askYesNo("Neuen Monatsbericht speichern ?")) {
            if (ctx_.checkRight && ctx_.checkRight(kRightMonatsprotokollSpeichern)) {
                run.allowStore(true);
                run.store();
            }
        }
    }
}

std::optional<std::string> TFo_Monatsberichte::writeDetails(bool quiet) {
    // This guard also covers a failed fetch, because runMonth leaves report_ empty in that case.
    if (!report_ || !hasMonthDays(*report_)) {
        // Nothing of this month to export (its file could not be read).
        const std::string line = monthDetailsSkipped(reportMonth_, reportYear_);
        if (quiet) logLine(line);
        else ctx_.prompter->message(line);
        return std::nullopt;
    }
    // The detail grid is filled before writing, so it shows the table even when writeMonthDetails
    // returns no path.
    showCells(details_, monthDetailTable(*report_), false);
    auto path = writeMonthDetails(*report_, exportDir(), ctx_.prompter);
    if (path && !quiet) ctx_.prompter->message("Detaildaten wurden in " + *path + " gespeichert.");
    return path;
}

std::string TFo_Monatsberichte::exportDir() const {
    // An empty exportDir in the context falls back to the plant environment's ORVENTIX_EXPORT
    // path.
    return ctx_.exportDir.empty() ? ctx_.model->env().path("ORVENTIX_EXPORT") : ctx_.exportDir;
}

// While "Alle Monate" is checked, a skipped month is only reported in the log and a successful
// export shows no message.
std::optional<std::string> TFo_Monatsberichte::exportDetails() { return writeDetails(all_->isChecked()); }

bool TFo_Monatsberichte::saveYearTable() {
    const auto path = ctx_.prompter->chooseFile("Tabelle speichern", exportDir(), yearTableFileName(year_->value()),
                                                "Textdateien (*.TXT *.txt);;Alle Dateien (*)");
    if (!path) return false;
    TableFileOptions opt;
    opt.firstRow = 0;
    return saveTable(years_.cells, *path, opt, ctx_.prompter);
}

bool TFo_Monatsberichte::readYearTable() {
    const auto path = ctx_.prompter->chooseFile("Tabelle lesen", exportDir(), yearTableFileName(year_->value()),
                                                "Textdateien (*.TXT *.txt);;Alle Dateien (*)");
    if (!path) return false;
    TableFileOptions opt;
    opt.firstRow = 0;
    opt.columns = 14;
    // Loading into a copy leaves years_ and the grid unchanged when the read fails.
    TextTable cells = years_.cells;
    if (!loadTable(cells, *path, opt, ctx_.prompter)) return false;
    years_.cells = std::move(cells);
    showYearTable();
    return true;
}

bool TFo_Monatsberichte::saveText() {
    const QStringList lines = text_->toPlainText().split('\n');
    // The trimmed first line becomes the file name. For example, the single-month heading
    // "Monatsbericht für März 2020" gives "Monatsbericht für März 2020.RTF", and an empty first
    // line gives "Monatsbericht.RTF".
    std::string first = lines.isEmpty() ? std::string() : lines.front().trimmed().toStdString();
    if (first.empty()) first = "Monatsbericht";
    const auto path = ctx_.prompter->chooseFile("Text speichern", exportDir(), first + ".RTF",
                                                "RTF-Dateien (*.RTF *.rtf)");
    if (!path) return false;
    RtfDocument doc;
    // Each text line becomes one paragraph with a single Courier New run, which matches the font
    // of the text view.
    for (const QString& line : lines) {
        RtfParagraph p;
        RtfRun run;
        run.format.font = "Courier New";
        run.text = line.toStdString();
        p.runs.push_back(std::move(run));
        doc.paragraphs.push_back(std::move(p));
    }
    // A failed write shows the path in a message and returns false.
    if (!writeFileAtomic(*path, writeRtf(doc))) {
        ctx_.prompter->message("Kann Daten nicht in >" + *path + "< speichern !");
        return false;
    }
    return true;
}

}  // namespace orv::ui
