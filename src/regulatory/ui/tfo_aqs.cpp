/*
 * Shows and edits one year of the old AQS form as a grid, and stores it per year either as a
 * binary record or as a text table. The constructor builds the controls, reads the settings and
 * calls load, which fetches the year's file into loaded_ and passes it to showTable. User edits
 * set changed_, and changeYear, switchFormat and mayClose go through save before the shown table
 * is replaced. updating_ is set around every programmatic change of the year box, check box and
 * grid, so their signal handlers ignore those changes. remarkColumn_ is 0 while the side panel is
 * closed and 1..6 while it shows a date's remarks.
 */
#include "regulatory/ui/tfo_aqs.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/files.h"
#include "core/ini.h"
#include "core/prompter.h"
#include "export/grid_export.h"
#include "regulatory/aqs_print.h"

namespace orv::ui {

namespace {

// Column 0 holds the names, column 1 EM/LM, and columns 2..7 one measuring date each; clickCell
// maps column c to remark column c - 1, so columns 2..7 become remarks 1..6.
constexpr int kColumns = 8;  // name, EM/LM, six dates
constexpr int kPrintFontSize = 4;  // the table sets its own fonts

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Copies the string's chars one to one into bytes, for the upload of the text file after it has
// been written.
std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace

TFo_AQS::TFo_AQS(AqsWindowEnv env, int journalYear, QWidget* parent)
    : ReportWindow(*env.prompter, env.settings, "Fo_AQS", aqsReportOptions(env), parent), env_(std::move(env)) {
    setObjectName(QStringLiteral("Fo_AQS"));
    setWindowTitle(QStringLiteral("AQS-Formular"));
    if (!env_.printFile.empty()) setPrintToFile(env_.printFile);

    QVBoxLayout* box = setBodyLayout(ToolRow::Bottom);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("AQS-Daten von :"), this));
    yearBox_ = new QSpinBox(this);
    // The box is limited to the years the old form covers; the journal year is clamped to the same
    // range further down.
    yearBox_->setRange(1995, 2030);
    top->addWidget(yearBox_);
    top->addSpacing(24);
    format_ = new QCheckBox(QStringLiteral("&Text in Messwerten erlauben"), this);
    format_->setToolTip(QStringLiteral("Speichert die Tabelle als Textdatei statt als Binärdatei"));
    top->addWidget(format_);
    top->addStretch();
    box->addLayout(top);

    auto* middle = new QHBoxLayout;
    table_ = new QTableWidget(this);
    table_->setColumnCount(kColumns);
    table_->horizontalHeader()->setVisible(false);
    table_->verticalHeader()->setVisible(false);
    table_->setColumnWidth(0, 100);
    table_->setColumnWidth(1, 30);
    for (int c = 2; c < kColumns; ++c) table_->setColumnWidth(c, 90);
    table_->setWordWrap(false);
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells edit on double click, the edit key or typing; Enter on the remarks row is taken by the
    // event filter instead.
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    table_->installEventFilter(this);  // Enter on the remarks row opens them
    middle->addWidget(table_, 1);
    remarkPanel_ = new QGroupBox(this);
    auto* panel = new QVBoxLayout(remarkPanel_);
    memo_ = new QPlainTextEdit(remarkPanel_);
    memo_->setToolTip(QStringLiteral("Zum Speichern der Bemerkung auf eine  Gitterzelle klicken"));
    panel->addWidget(memo_);
    auto* hint = new QLabel(QStringLiteral("Zum Speichern der Bemerkung\nauf eine Gitterzelle klicken"), remarkPanel_);
    panel->addWidget(hint);
    remarkPanel_->setMinimumWidth(260);
    // The panel stays hidden until clickCell opens a date's remarks.
    remarkPanel_->hide();
    middle->addWidget(remarkPanel_);
    box->addLayout(middle, 1);
    box->addWidget(new QLabel(QStringLiteral("EM = Eigenmessung, LM = Labormessung"), this));
    hideStatusLine();

    QPushButton* print = addButton(QStringLiteral("&Drucken"));
    QPushButton* save = addButton(QStringLiteral("&Speichern"));
    addCloseButton(QStringLiteral("&Zurück"));

    // Programmatic setValue calls run under updating_, so only the user's change of year reaches
    // changeYear.
    connect(yearBox_, &QSpinBox::valueChanged, this, [this](int y) {
        if (!updating_) changeYear(y);
    });
    // clicked, not toggled: the window's own setChecked does not ask.
    connect(format_, &QCheckBox::clicked, this, [this] { switchFormat(); });
    connect(table_, &QTableWidget::cellClicked, this, [this](int r, int c) { clickCell(r, c); });
    // Only user edits mark the table changed, because showTable fills the items under updating_.
    connect(table_, &QTableWidget::itemChanged, this, [this] {
        if (!updating_) changed_ = true;
    });
    connect(print, &QPushButton::clicked, this, [this] { this->print(); });
    connect(save, &QPushButton::clicked, this, [this] { this->save(); });
    resize(940, 600);
    restoreWindowGeometry();

    // Without settings the six default parameter names are used; otherwise the names and the
    // text-file flag come from the settings.
    if (env_.settings) settings_ = readAqsOldSettings(*env_.settings);
    else settings_.names = {aqsDefaultParameterName(1), aqsDefaultParameterName(2), aqsDefaultParameterName(3),
                            aqsDefaultParameterName(4), aqsDefaultParameterName(5), aqsDefaultParameterName(6)};
    names_ = settings_.names;
    // An empty table with one parameter per name is shown first, so the grid exists even when the
    // first load fails.
    loaded_ = AqsOldTable(static_cast<int>(names_.size()));
    showTable(loaded_, names_);
    // For example, a journal year of 2040 shows 2030, and 1990 shows 1995; the box is set under
    // updating_, so no changeYear runs before the first load.
    year_ = std::clamp(journalYear, 1995, 2030);
    updating_ = true;
    yearBox_->setValue(year_);
    updating_ = false;
    load();
}

// Rebuilds every cell from the grid that aqsOldGrid makes of the table and names, with the last
// grid row as the remarks row. Columns 0..1 and the remarks row are read-only on the button
// colour; row 0 and the odd rows of column 0 are bold; value cells are right aligned.
void TFo_AQS::showTable(const AqsOldTable& table, const std::vector<std::string>& names) {
    const TextTable grid = aqsOldGrid(table, names);
    const QColor fixed = palette().color(QPalette::Button);
    updating_ = true;
    table_->clearContents();
    table_->setRowCount(static_cast<int>(grid.size()));
    const int remarks = static_cast<int>(grid.size()) - 1;
    for (int r = 0; r < table_->rowCount(); ++r)
        for (int c = 0; c < kColumns; ++c) {
            auto* item = new QTableWidgetItem(qs(grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]));
            const bool isFixed = c < 2 || r == remarks;
            if (isFixed) {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                item->setBackground(fixed);
            }
            if (r == 0 || (c == 0 && r % 2 == 1)) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            if (c >= 2 && r > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (r == remarks && c >= 2) item->setToolTip(QStringLiteral("Klicken: Bemerkungen zu diesem Datum"));
            table_->setItem(r, c, item);
        }
    // Column 0 at least 100 wide, and wide enough for its heading, names and "Bemerkungen".
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    int width = 100;
    // Takes the widest bold text plus 14 pixels, never below 100: a name 120 pixels wide gives
    // 134.
    for (const auto& row : grid) width = std::max(width, fm.horizontalAdvance(qs(row[0])) + 14);
    table_->setColumnWidth(0, width);
    updating_ = false;
}

// Reads the grid back cell by cell; a cell without an item stays an empty string, and each row has
// kColumns entries.
TextTable TFo_AQS::gridOfTable() const {
    TextTable grid(static_cast<std::size_t>(table_->rowCount()), std::vector<std::string>(kColumns));
    for (int r = 0; r < table_->rowCount(); ++r)
        for (int c = 0; c < kColumns; ++c)
            if (const QTableWidgetItem* item = table_->item(r, c))
                grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = item->text().toStdString();
    return grid;
}

// Converts the shown grid using the parameter count of the last load; the stored values of loaded_
// are carried over only when the result keeps that count.
AqsOldTable TFo_AQS::tableOfGrid() const {
    AqsOldTable t = aqsOldFromGrid(gridOfTable(), loaded_.parameters);
    if (t.parameters == loaded_.parameters) t.stored = loaded_.stored;
    return t;
}

// Refreshes the check box from settings_.textFile, then fetches the year's file; the fetch state
// stays in loadState_ for save.
void TFo_AQS::load() {
    updating_ = true;
    format_->setChecked(settings_.textFile);
    updating_ = false;
    const std::string name = fileName();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const AqsFetched fetched = fetchAqsFile(env_.env, env_.plant, name, year_);
    QApplication::restoreOverrideCursor();
    loadState_ = fetched.state;
    if (fetched.state == AqsLoadState::FetchFailed) {
        // The table stays as it was; saving is refused for this year.
        prompter().message(fetched.message);
        return;
    }
    // From here on the shown table is replaced and earlier edits are gone, so changeYear and
    // switchFormat save first.
    changed_ = false;
    const int n = static_cast<int>(settings_.names.size());
    names_ = settings_.names;
    AqsOldTable table(n);
    // A missing file shows its message and leaves an empty table of n parameters.
    if (fetched.state == AqsLoadState::NotThere) {
        prompter().message(fetched.message);
    } else if (settings_.textFile) {
        TextTable grid;
        if (loadTable(grid, env_.env.path(name), {.firstRow = 0, .grow = true}, &prompter()))
            table = aqsOldFromGrid(grid, n, &names_);
    } else if (auto decoded = decodeAqsOld(fetched.bytes, n)) {
        table = std::move(*decoded);
    } else {
        prompter().message("AQS-Datei " + name + " ist fehlerhaft !");
    }
    // loaded_ keeps what was loaded, for tableOfGrid's parameter count and stored values.
    loaded_ = table;
    showTable(table, names_);
}

// Writes the shown table in the current format and stores it with storeAqsFile; false means
// nothing was stored.
bool TFo_AQS::save() {
    const std::string name = fileName();
    // After a failed fetch no data is stored; storeAqsFile is called with that state only to get
    // its refusal message.
    if (loadState_ == AqsLoadState::FetchFailed) {
        prompter().message(storeAqsFile(env_.env, env_.plant, name, loadState_, {}).message);
        return false;
    }
    std::vector<std::uint8_t> bytes;
    // The text format is written locally first and then read back whole, so the upload carries
    // exactly the file's bytes.
    if (settings_.textFile) {
        if (!saveTable(gridOfTable(), env_.env.path(name), {.firstRow = 0})) {
            prompter().message("Kann AQS-Datei nicht speichern !");
            return false;
        }
        const FileContents f = readWholeFile(env_.env.path(name));
        bytes = bytesOf(f.bytes);
    } else {
        const AqsOldEncoding enc = encodeAqsOld(tableOfGrid(), names_);
        if (!enc.error.empty()) {
            prompter().message(enc.error);
            return false;
        }
        // Entries that are not numbers are listed one per line and saved as 0 only after a Yes; No
        // returns false and the table stays changed.
        if (!enc.notNumbers.empty()) {
            std::string list;
            for (const auto& s : enc.notNumbers) list += "\r\n" + s;
            if (!prompter().askYesNo("Diese Einträge sind keine Zahlen und werden als 0 gespeichert :" + list +
                                    "\r\n\r\nTrotzdem speichern ?"))
                return false;
        }
        bytes = enc.bytes;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const AqsStored stored = storeAqsFile(env_.env, env_.plant, name, loadState_, bytes);
    QApplication::restoreOverrideCursor();
    prompter().message(stored.message);
    if (!stored.ok) return false;
    changed_ = false;
    // The next save of this year starts from the Loaded state.
    loadState_ = AqsLoadState::Loaded;
    if (!settings_.textFile) {
        // The values as the file keeps them: later saves of unchanged cells write them again.
        if (auto back = decodeAqsOld(bytes, loaded_.parameters)) loaded_.stored = back->stored;
    } else {
        // The text table also goes to the spreadsheet export directory.
        std::error_code ec;
        // Errors creating the directory stay in ec; a failed write then only shows a message. Year
        // 2010 gives AQS-Werte_2010.XLS, and save still returns true because the AQS file itself
        // was stored.
        std::filesystem::create_directories(env_.exportDir, ec);
        const std::string xls = joinPath(env_.exportDir, "AQS-Werte_" + std::to_string(year_) + ".XLS");
        if (!writeGridSpreadsheet(gridOfTable(), xls)) prompter().message("Fehler beim Schreiben der MS-Excel Datei !");
    }
    return true;
}

// Called by the year box, which already shows the new year, or directly. A failed save puts the
// box back to year_.
void TFo_AQS::changeYear(int year) {
    if (year == year_) return;
    // A changed table is saved without asking; when that fails the year stays.
    if (changed_ && !save()) {
        updating_ = true;
        yearBox_->setValue(year_);
        updating_ = false;
        return;
    }
    year_ = year;
    updating_ = true;
    // Needed for direct calls; from the box it repeats the value already shown.
    yearBox_->setValue(year);
    updating_ = false;
    load();
}

// Does nothing while no panel is open. The column is cleared and the panel hidden before storing,
// so a failed store only shows its message.
void TFo_AQS::closeRemarks() {
    if (remarkColumn_ == 0) return;
    remarkPanel_->hide();
    yearBox_->setEnabled(true);
    const std::vector<std::string> lines = remarkLines(memo_);
    const int column = remarkColumn_;
    remarkColumn_ = 0;
    memo_->clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string failed = storeAqsOldRemark(env_.env, env_.plant, year_, column, lines);
    QApplication::restoreOverrideCursor();
    if (!failed.empty()) prompter().message(failed);
}

// While the panel is open, any click only closes it and stores its remarks, even on another date's
// remark cell. Otherwise only columns 2..7 of the remarks row open remarks: column 5 opens remark
// 4.
void TFo_AQS::clickCell(int row, int column) {
    if (remarkColumn_ != 0) {
        closeRemarks();
        return;
    }
    if (row != remarkRow() || column < 2 || column >= kColumns) return;
    const int k = column - 1;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const AqsRemarkFetched fetched = fetchAqsOldRemark(env_.env, env_.plant, year_, k);
    QApplication::restoreOverrideCursor();
    if (!fetched.ok) {
        prompter().message(fetched.message);
        return;
    }
    const QTableWidgetItem* date = table_->item(0, column);
    remarkPanel_->setTitle(QStringLiteral("Bemerkungen vom ") + (date ? date->text() : QString()));
    // The year is locked while the panel is open, because closeRemarks stores under year_.
    yearBox_->setEnabled(false);
    QStringList text;
    for (const auto& l : fetched.lines) text << qs(l);
    memo_->setPlainText(text.join(QLatin1Char('\n')));
    remarkColumn_ = k;
    remarkPanel_->show();
    memo_->setFocus();
}

// Runs after the click has already toggled the box, so a refusal sets it back to
// settings_.textFile. The table is saved in the old format before the flag flips, since fileName
// depends on it. Then the setting is written and the other format's file is loaded.
void TFo_AQS::switchFormat() {
    // "No", or a changed table that cannot be saved: the format and the table
    // stay as they are (a reload would drop what was typed).
    if (!prompter().askYesNo(
            "Wollen Sie wirklich in das andere Dateiformat wechseln ?\r\nDie Daten werden nicht übernommen !") ||
        (changed_ && !save())) {
        updating_ = true;
        format_->setChecked(settings_.textFile);
        updating_ = false;
        return;
    }
    changed_ = false;
    settings_.textFile = !settings_.textFile;
    if (env_.settings) env_.settings->writeBool("AQS", "Textdatei", settings_.textFile);
    load();
}

// Prints the table as shown, not as last saved, with the remarks of all six dates. Dates whose
// remarks cannot be fetched print none, and the open panel's date prints the memo's text.
bool TFo_AQS::print() {
    const AqsOldTable table = tableOfGrid();
    std::array<std::vector<std::string>, kAqsOldColumns> lines;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (int k = 1; k <= kAqsOldColumns; ++k) {
        if (k == remarkColumn_) {
            lines[static_cast<std::size_t>(k - 1)] = remarkLines(memo_);  // as being edited
            continue;
        }
        const AqsRemarkFetched r = fetchAqsOldRemark(env_.env, env_.plant, year_, k);
        if (r.ok) lines[static_cast<std::size_t>(k - 1)] = r.lines;
    }
    QApplication::restoreOverrideCursor();
    const std::vector<AqsOldRemarks> items = aqsOldRemarkItems(table, lines);
    return printJob(Orientation::Portrait, "AQS-Werte für " + std::to_string(year_), kPrintFontSize,
                    [&](Canvas& c) { drawAqsOld(c, year_, env_.plantLine, table, names_, items); });
}

// Open remarks are stored first. No closes the window and drops the changes; Yes closes it only
// when the save succeeds.
bool TFo_AQS::mayClose() {
    closeRemarks();
    if (!changed_) return true;
    if (!prompter().askYesNo("Änderungen jetzt speichern ?")) return true;
    return save();
}

// Keyboard: Enter on a cell of the remarks row opens that date's remarks, and
// Enter in the table while they are shown stores them, as a click does.
bool TFo_AQS::eventFilter(QObject* watched, QEvent* event) {
    // Consumed only for Enter on the remarks row or while the panel is open; in the second case
    // any current cell closes the panel.
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            (remarkColumn_ != 0 || table_->currentRow() == remarkRow())) {
            clickCell(table_->currentRow(), table_->currentColumn());
            return true;
        }
    }
    return ReportWindow::eventFilter(watched, event);
}

}  // namespace orv::ui
