/*
 * Builds the yearly self-monitoring window: a file menu, a row of year, month and check-box
 * controls, and a splitter with the table grid on the left and the internal-variable list on the
 * right. All data lives in data_; the window only mirrors it. showTable copies data_.table() into
 * the grid, showVariables fills the list from data_.variableGrid(), and showBinding shows how the
 * current row row_ is bound. Each action changes data_ first and then redraws. filling_ marks
 * redraws, so the cellChanged and currentCellChanged signals they fire are not taken as user edits
 * or clicks.
 */
#include "regulatory/ui/tfo_eigenueberwachung.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/dates.h"
#include "core/files.h"
#include "core/prompter.h"
#include "export/grid_export.h"
#include "model/intvars.h"
#include "model/plant_model.h"

namespace orv::ui {

namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Shows the wait cursor while the server is asked.
struct Busy {
    // The cursor lives as long as the scope does: the destructor restores it on every way out,
    // early returns included, as in newTable.
    Busy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Busy() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// Widgets are built and connected before data_.open runs, so the first fill goes through the same
// showTable and selectRow paths as later fills.
TFo_Eigenueberwachung::TFo_Eigenueberwachung(PlantModel& model, Prompter& prompter, int year, int month,
                                             IniFile* programIni, QWidget* parent)
    : ReportWindow(prompter, programIni, "Fo_Eigenueberwachung", {}, parent), model_(model), data_(model, prompter) {
    setObjectName(QStringLiteral("Fo_Eigenueberwachung"));
    setWindowTitle(QStringLiteral(" Eigenüberwachung Online - Rheinland Pfalz"));
    QVBoxLayout* layout = setBodyLayout(ToolRow::Bottom);

    menuBar_ = new QMenuBar(this);
    QMenu* file = menuBar_->addMenu(QStringLiteral("  Tabellen-Datei  "));
    file->setToolTipsVisible(true);
    // The menu drops saveTable's bool result.
    file->addAction(QStringLiteral("Aktuelle Tabelle und Bindung speichern"), this, [this] { saveTable(); });
    QAction* create = file->addAction(QStringLiteral("Neue Datei (leere Tabelle) erzeugen"), this, [this] { newTable(); });
    create->setToolTip(QStringLiteral("Leere Tabelle wird für das ausgewählte Jahr neu erzeugt"));
    QAction* xls = file->addAction(QStringLiteral("Tabelle als MS-Excel Datei speichern"), this, [this] {
        // The proposed name carries the table's year, e.g. year 2023 gives
        // "EIGENUEBER_BDV_2023.XLS" under the environment's path; an empty answer (cancelled
        // dialog) writes nothing.
        const std::string path = saveFileName(model_.env().path("EIGENUEBER_BDV_" + std::to_string(data_.year()) + ".XLS"),
                                              QStringLiteral("MS-Excel (*.XLS *.xls *.xlsx)"));
        if (!path.empty()) writeSpreadsheet(path);
    });
    xls->setToolTip(QStringLiteral("Zur Kontrolle / Korrektur mit MS-Excel"));
    QAction* csv = file->addAction(QStringLiteral("Tabelle als Datei zum Hochladen bereitstellen"), this, [this] {
        const std::string path = saveFileName(model_.env().path("EIGENUEBER_" + std::to_string(data_.year()) + ".CSV"),
                                              QStringLiteral(".CSV (*.CSV *.csv)"));
        if (!path.empty()) writeUploadFile(path);
    });
    csv->setToolTip(QStringLiteral("Eigenüberwachung im Internet, Trennzeichen = Semikolon"));
    QAction* open = file->addAction(QStringLiteral("Datei öffnen"), this, [this] { openFile(); });
    open->setToolTip(QStringLiteral(".CSV ( ; ) oder .TXT ( tab)"));
    this->layout()->setMenuBar(menuBar_);

    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("Jahr :")));
    year_ = new QSpinBox;
    year_->setRange(kEigenFirstYear, kEigenLastYear);
    // With keyboard tracking off, valueChanged fires only when typing ends, so changeYear does not
    // fetch a year for every digit typed.
    year_->setKeyboardTracking(false);
    controls->addWidget(year_);
    yearLabel_ = new QLabel;
    QFont big = yearLabel_->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    yearLabel_->setFont(big);
    controls->addWidget(yearLabel_);
    controls->addSpacing(16);
    month_ = new QComboBox;
    // Combo index 0..11 stands for months 1..12; insertValues adds 1 back.
    for (int m = 1; m <= 12; ++m) month_->addItem(q(Monatsname(m)));
    controls->addWidget(month_);
    auto* insert = new QPushButton(QStringLiteral("Berichtswerte einfügen"));
    controls->addWidget(insert);
    overwrite_ = new QCheckBox(QStringLiteral("Überschreiben"));
    controls->addWidget(overwrite_);
    controls->addSpacing(16);
    allow_ = new QCheckBox(QStringLiteral(" Ändern erlauben"));
    allow_->setToolTip(QStringLiteral("Linke Tabellenzeile wird mit Klick auf rechte Tabelle an den internen Parameter gebunden"));
    controls->addWidget(allow_);
    unbind_ = new QPushButton(QStringLiteral("Bindung aufheben"));
    // Enabled only while " Ändern erlauben" is checked (see the toggled connection below).
    unbind_->setEnabled(false);
    controls->addWidget(unbind_);
    manual_ = new QCheckBox(QStringLiteral("Manuelle Eingabe"));
    controls->addWidget(manual_);
    controls->addStretch();
    layout->addLayout(controls);

    auto* split = new QSplitter(Qt::Horizontal);
    table_ = new QTableWidget(kEigenRows, kEigenColumns);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Read-only until "Manuelle Eingabe" switches edit triggers on.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    {
        // Wide enough for the longest month name in the (bold) header.
        QFont bold = table_->horizontalHeader()->font();
        bold.setBold(true);
        // The width of "September" in the bold header font plus 14 px of padding, but at least 72
        // px.
        const int widest = QFontMetrics(bold).horizontalAdvance(QStringLiteral("September")) + 14;
        table_->horizontalHeader()->setDefaultSectionSize(std::max(72, widest));
    }
    split->addWidget(table_);
    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    variables_ = new QTableWidget(0, 3);
    variables_->setHorizontalHeaderLabels({QStringLiteral("Interner Name"), QStringLiteral("Einheit"), QStringLiteral("Nr.")});
    variables_->setSelectionBehavior(QAbstractItemView::SelectRows);
    variables_->setSelectionMode(QAbstractItemView::SingleSelection);
    variables_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    variables_->verticalHeader()->setVisible(false);
    variables_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The list takes clicks only while binding is allowed; clickVariable checks allow_ again.
    variables_->setEnabled(false);
    rightLayout->addWidget(variables_);
    binding_ = new QLabel;
    binding_->setWordWrap(true);
    rightLayout->addWidget(binding_);
    split->addWidget(right);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    hideStatusLine();
    addCloseButton(QStringLiteral("Schließen"));

    connect(insert, &QPushButton::clicked, this, [this] { insertValues(); });
    connect(year_, &QSpinBox::valueChanged, this, [this](int y) { changeYear(y); });
    connect(allow_, &QCheckBox::toggled, this, [this](bool on) {
        variables_->setEnabled(on);
        unbind_->setEnabled(on);
    });
    connect(unbind_, &QPushButton::clicked, this, [this] { unbindRow(); });
    connect(manual_, &QCheckBox::toggled, this, [this](bool on) {
        // Turning manual input on marks the data changed at once, so closing offers to save even
        // before any cell is typed; turning it off leaves earlier edits in place.
        table_->setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                         QAbstractItemView::AnyKeyPressed
                                   : QAbstractItemView::NoEditTriggers);
        if (on) data_.markChanged();
    });
    connect(table_, &QTableWidget::cellClicked, this, [this](int r, int) { selectRow(r); });
    connect(table_, &QTableWidget::currentCellChanged, this, [this](int r, int, int, int) {
        // Row 0 holds the hidden headings, and moves made by the window itself run under filling_;
        // both are ignored here.
        if (!filling_ && r >= 1) selectRow(r);
    });
    connect(table_, &QTableWidget::cellChanged, this, [this](int r, int c) { cellEdited(r, c); });
    connect(variables_, &QTableWidget::cellClicked, this, [this](int r, int) { clickVariable(r); });

    resize(1200, 720);
    restoreWindowGeometry();

    // Opening: the previous month (January stays January), the year's table and assignment.
    month_->setCurrentIndex(std::clamp(month - 1, 1, 12) - 1);
    {
        Busy busy;
        // Busy's scope ends here, so the cursor is restored before the widgets are filled.
        data_.open(year);
    }
    // Signals are blocked so that setting the box does not start changeYear; the box and the label
    // show data_.year(), not the argument.
    year_->blockSignals(true);
    year_->setValue(data_.year());
    year_->blockSignals(false);
    yearLabel_->setText(QString::number(data_.year()));
    showVariables();
    showTable();
    selectRow(1);
}

void TFo_Eigenueberwachung::showTable() {
    // setText on the items fires cellChanged; filling_ stops cellEdited from writing those texts
    // back and marking the data changed.
    filling_ = true;
    const TextTable& t = data_.table();
    for (int r = 0; r < kEigenRows; ++r) {
        for (int c = 0; c < kEigenColumns; ++c) {
            const std::string& text = t[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            QTableWidgetItem* item = table_->item(r, c);
            // Items are created on the first fill only; later fills reuse them.
            if (!item) {
                item = new QTableWidgetItem;
                table_->setItem(r, c, item);
            }
            item->setText(q(text));
        }
    }
    // Row 0 holds the headings: shown as the column heads, so they stay in view.
    QStringList heads, rows;
    for (int c = 0; c < kEigenColumns; ++c) {
        const std::string& h = t[0][static_cast<std::size_t>(c)];
        // An empty heading becomes the 1-based column number, e.g. column index 3 shows "4".
        heads << (h.empty() ? QString::number(c + 1) : q(h));
    }
    // Vertical labels start at 0, so the shown number equals the row's index in data_.table() and
    // in data_.bindings().
    for (int r = 0; r < kEigenRows; ++r) rows << QString::number(r);
    table_->setHorizontalHeaderLabels(heads);
    table_->setVerticalHeaderLabels(rows);
    table_->setRowHidden(0, true);
    filling_ = false;
}

void TFo_Eigenueberwachung::showVariables() {
    const TextTable& g = data_.variableGrid();
    variables_->setRowCount(0);
    // Index 0 of the grid is skipped; rows shorter than kIntVarColumns or with no name are left
    // out, so list rows do not line up with grid rows, and the link is the number in column 2.
    for (std::size_t r = 1; r < g.size(); ++r) {
        if (g[r].size() < kIntVarColumns || g[r][kIntVarName].empty()) continue;
        const int row = variables_->rowCount();
        variables_->insertRow(row);
        variables_->setItem(row, 0, new QTableWidgetItem(q(g[r][kIntVarName])));
        variables_->setItem(row, 1, new QTableWidgetItem(q(g[r][kIntVarUnit])));
        variables_->setItem(row, 2, new QTableWidgetItem(q(g[r][kIntVarIndex])));
    }
    variables_->resizeColumnToContents(1);
    variables_->resizeColumnToContents(2);
}

void TFo_Eigenueberwachung::showBinding() {
    // Outside the data rows 1..kEigenRows-1 the label is cleared.
    if (row_ < 1 || row_ >= kEigenRows) {
        binding_->clear();
        return;
    }
    const EigenBinding& b = data_.bindings()[static_cast<std::size_t>(row_)];
    // A row can be bound only when its mark column holds text; cellEdited redraws when that text
    // changes.
    const bool bindable = !data_.table()[static_cast<std::size_t>(row_)][kEigenMarkColumn].empty();
    variables_->clearSelection();
    if (!bindable) {
        binding_->setText(QStringLiteral("Zeile %1 : nicht bindbar").arg(row_));
        return;
    }
    // A variable number of 0 or below means the row is unbound.
    if (b.variable <= 0) {
        binding_->setText(QStringLiteral("Zeile %1 : nicht gebunden").arg(row_));
        return;
    }
    binding_->setText(QStringLiteral("Zeile %1 : gebunden an %2  %3").arg(row_).arg(b.variable).arg(q(b.name)));
    for (int r = 0; r < variables_->rowCount(); ++r)
        if (variables_->item(r, 2)->text().trimmed().toInt() == b.variable) {
            variables_->selectRow(r);
            variables_->scrollToItem(variables_->item(r, 0));
            break;
        }
}

void TFo_Eigenueberwachung::selectRow(int row) {
    // Row 0 (headings) and out-of-range rows leave row_ as it is.
    if (row < 1 || row >= kEigenRows) return;
    row_ = row;
    if (table_->currentRow() != row) {
        // filling_ keeps the currentCellChanged handler from calling selectRow again; max(0, …)
        // covers currentColumn() being -1 when no cell is current.
        filling_ = true;
        table_->setCurrentCell(row, std::max(0, table_->currentColumn()));
        filling_ = false;
    }
    showBinding();
}

void TFo_Eigenueberwachung::clickVariable(int listRow) {
    // The number comes from the list's "Nr." column and is bound to the table row row_.
    if (!allow_->isChecked() || listRow < 0 || listRow >= variables_->rowCount()) return;
    const int number = variables_->item(listRow, 2)->text().trimmed().toInt();
    data_.bind(row_, number, variables_->item(listRow, 0)->text().toStdString());
    showBinding();
}

void TFo_Eigenueberwachung::unbindRow() {
    data_.unbind(row_);
    showBinding();
}

void TFo_Eigenueberwachung::insertValues() {
    {
        Busy busy;
        // The combo index plus 1 gives the month, e.g. index 0 gives January = 1.
        data_.insertReportValues(month_->currentIndex() + 1, overwrite_->isChecked());
    }
    showTable();
}

void TFo_Eigenueberwachung::changeYear(int year) {
    bool changed = false;
    {
        Busy busy;
        changed = data_.changeYear(year);
    }
    // The box is always reset to data_.year() with signals blocked, so a year change that did not
    // happen puts the old year back without calling changeYear again.
    year_->blockSignals(true);
    year_->setValue(data_.year());
    year_->blockSignals(false);
    // When the year did not change, the label, the check boxes and the table are left as they are.
    if (!changed) return;
    yearLabel_->setText(QString::number(data_.year()));
    overwrite_->setChecked(false);
    // Unchecking fires the toggled handler, which switches the table back to read-only.
    manual_->setChecked(false);
    showTable();
    selectRow(1);
}

bool TFo_Eigenueberwachung::saveTable() {
    Busy busy;
    return data_.save();
}

void TFo_Eigenueberwachung::newTable() {
    {
        Busy busy;
        // Returning here still runs Busy's destructor, so the cursor is restored.
        if (!data_.createNew()) return;
    }
    showTable();
    selectRow(1);
}

void TFo_Eigenueberwachung::openFile() {
    // The table is redrawn only when a file was chosen and opened; row_ is kept.
    if (data_.chooseAndOpenFile()) showTable();
}

bool TFo_Eigenueberwachung::writeSpreadsheet(const std::string& path) {
    return writeGridSpreadsheet(data_.table(), path, &prompter());
}

bool TFo_Eigenueberwachung::writeUploadFile(const std::string& path) {
    // Semicolon-separated; the message appears only after the write succeeded.
    if (!saveEigenTableFile(data_.table(), path, ';', &prompter())) return false;
    prompter().message("Datei  > " + path + " < wurde geschrieben.");
    return true;
}

std::string TFo_Eigenueberwachung::saveFileName(const std::string& proposed, const QString& filter) {
    // When the chooseSaveFile hook is set it replaces the dialog; a cancelled dialog returns an
    // empty string.
    if (chooseSaveFile) return chooseSaveFile(proposed);
    return QFileDialog::getSaveFileName(this, QStringLiteral("Speichern unter"), q(proposed), filter).toStdString();
}

void TFo_Eigenueberwachung::cellEdited(int row, int column) {
    if (filling_ || row < 0 || row >= kEigenRows || column < 0 || column >= kEigenColumns) return;
    // The edited text goes to the same row and column of data_.table(), because the grid shows
    // that table with identical indices.
    data_.table()[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] =
        table_->item(row, column)->text().toStdString();
    data_.markChanged();
    // The mark column decides whether a row can be bound, so the current row's binding label is
    // redrawn.
    if (column == kEigenMarkColumn && row == row_) showBinding();
}

bool TFo_Eigenueberwachung::mayClose() {
    bool saved = false;
    {
        Busy busy;
        saved = data_.saveBeforeLeaving();  // clears the marks: a second call asks nothing
    }
    // data_.saveBeforeLeaving returning true means nothing is left to lose, and the window closes
    // at once.
    if (saved) return true;
    if (!prompter().askYesNo("Die Tabelle wurde nicht gespeichert.\r\nFenster trotzdem schließen ?",
                            MessageKind::Warning))
        return false;
    // Only after a "yes" are the changes dropped and the window allowed to close; "no" keeps it
    // open.
    data_.discardChanges();
    return true;
}

}  // namespace orv::ui
