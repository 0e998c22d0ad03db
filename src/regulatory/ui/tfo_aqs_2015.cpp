/*
 * Edits the AQS entries of one year from 2013 on. Each entry is a measuring date shown as a tab,
 * and the table lists the program's parameters with a lab and an own qualifier and value. The
 * entries, the selection, the editing state and the changed flag live in list_, and showEntry and
 * showEditing only mirror that state into the table, tabs and buttons. load fetches and decodes
 * the year's file, newEntry or editValues start editing, saveEntry commits the table into list_,
 * and saveAll encodes every entry and stores the file. updating_ is set around programmatic
 * changes so the signal handlers ignore them.
 */
#include "regulatory/ui/tfo_aqs_2015.h"

#include <QApplication>
#include <algorithm>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/dates.h"
#include "core/prompter.h"
#include "regulatory/aqs_print.h"

namespace orv::ui {

namespace {

// Table columns: 0 (name) and 1 (unit) are read-only, and 2..5 hold the lab and own qualifier and
// value in the order of the headers.
constexpr int kLmQualifier = 2, kLmValue = 3, kEmQualifier = 4, kEmValue = 5;
constexpr int kPrintFontSize = 4;  // the form sets its own fonts

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Converts the program's double date to a QDate through its civil date; dateOf does the reverse.
QDate qdateOf(double date) {
    const CivilDate d = decodeDate(date);
    return QDate(d.year, d.month, d.day);
}

double dateOf(const QDate& d) { return encodeDate(d.year(), d.month(), d.day()); }

// Enter in a cell editor stores the text and moves to the same column of the
// next row, as the operators type the values column by column.
class NextRowDelegate : public QStyledItemDelegate {
public:
    // Set as the table's delegate, so it filters the key events of every cell editor the table
    // opens.
    explicit NextRowDelegate(QTableWidget* table) : QStyledItemDelegate(table), table_(table) {}

protected:
    // Enter commits the editor's text, closes the editor without a hint and moves down; every
    // other key goes to the default handling.
    bool eventFilter(QObject* editor, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                auto* w = qobject_cast<QWidget*>(editor);
                emit commitData(w);
                emit closeEditor(w, QAbstractItemDelegate::NoHint);
                moveDown(table_);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(editor, event);
    }

public:
    // Keeps the column and stops at the last row: with 4 rows, row 3 stays where it is.
    static void moveDown(QTableWidget* t) {
        const int row = t->currentRow(), col = t->currentColumn();
        if (row + 1 < t->rowCount()) t->setCurrentCell(row + 1, col);
    }

private:
    QTableWidget* table_;
};

}  // namespace

TFo_AQS_2015::TFo_AQS_2015(AqsWindowEnv env, int journalYear, QWidget* parent)
    : ReportWindow(*env.prompter, env.settings, "Fo_AQS_2015", aqsReportOptions(env), parent), env_(std::move(env)) {
    setObjectName(QStringLiteral("Fo_AQS_2015"));
    setWindowTitle(QStringLiteral("AQS-Werte eintragen"));
    if (!env_.printFile.empty()) setPrintToFile(env_.printFile);

    QVBoxLayout* box = setBodyLayout(ToolRow::Bottom);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Messdatum :"), this));
    date_ = new QDateEdit(this);
    date_->setCalendarPopup(true);
    date_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    top->addWidget(date_);
    newEntry_ = new QPushButton(QStringLiteral("&Neuer Eintrag"), this);
    newEntry_->setEnabled(false);
    saveEntry_ = new QPushButton(QStringLiteral("Eintrag &sichern"), this);
    saveEntry_->setEnabled(false);
    edit_ = new QPushButton(QStringLiteral("&Werte ändern"), this);
    top->addWidget(newEntry_);
    top->addWidget(saveEntry_);
    top->addWidget(edit_);
    top->addStretch();
    top->addWidget(new QLabel(QStringLiteral("AQS-Daten von :"), this));
    yearBox_ = new QSpinBox(this);
    yearBox_->setRange(2013, 2050);
    top->addWidget(yearBox_);
    box->addLayout(top);

    tabs_ = new QTabBar(this);
    tabs_->setContextMenuPolicy(Qt::CustomContextMenu);
    tabs_->setExpanding(false);
    box->addWidget(tabs_);

    table_ = new QTableWidget(this);
    table_->setColumnCount(6);
    table_->setHorizontalHeaderLabels({QStringLiteral("         Parameter"), QStringLiteral("Einheit"),
                                       QStringLiteral("Zusatz LM"), QStringLiteral("LM-Wert"),
                                       QStringLiteral("Zusatz EM"), QStringLiteral("EM-Wert")});
    // The qualifier columns show "nicht nachweisbar" in full.
    const int qualifier = std::max(70, fontMetrics().horizontalAdvance(QStringLiteral("nicht nachweisbar")) + 16);
    const int widths[] = {180, 60, qualifier, 100, qualifier, 100};
    for (int c = 0; c < 6; ++c) table_->setColumnWidth(c, widths[c]);
    table_->setWordWrap(false);
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    table_->verticalHeader()->setVisible(false);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Read-only until an entry is edited; showEditing switches the triggers.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setItemDelegate(new NextRowDelegate(table_));
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->installEventFilter(this);
    box->addWidget(table_, 1);

    auto* remarkRow = new QHBoxLayout;
    remarkLabel_ = new QLabel(QStringLiteral("<u>Bemerkungen</u>"), this);
    remarkLabel_->setToolTip(QStringLiteral("Werte und Bemerkungen des Eintrags ändern"));
    // The underlined label works like a link: the event filter starts editing when the mouse
    // button is released over it.
    remarkLabel_->installEventFilter(this);
    remarkRow->addWidget(remarkLabel_, 0, Qt::AlignTop);
    remarks_ = new QPlainTextEdit(this);
    remarks_->setToolTip(QStringLiteral("Höchstens 10 Zeilen à 50 Zeichen"));
    remarks_->setTabChangesFocus(true);
    remarks_->setMaximumHeight(fontMetrics().lineSpacing() * 11);
    // The event filter stores the remarks when the field loses focus.
    remarks_->installEventFilter(this);
    remarkRow->addWidget(remarks_, 1);
    storeRemarks_ = new QPushButton(QStringLiteral("Bemerkung s&peichern"), this);
    remarkRow->addWidget(storeRemarks_, 0, Qt::AlignTop);
    box->addLayout(remarkRow);
    hideStatusLine();

    QPushButton* print = addButton(QStringLiteral("&Drucken"));
    QPushButton* saveAll = addButton(QStringLiteral("&Alles speichern"));
    addCloseButton(QStringLiteral("&Zurück"))->setToolTip(QStringLiteral("Änderungen werden nicht automatisch gespeichert !"));

    connect(date_, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (!updating_) chooseDate(dateOf(d));
    });
    connect(newEntry_, &QPushButton::clicked, this, [this] { newEntry(); });
    connect(saveEntry_, &QPushButton::clicked, this, [this] { saveEntry(); });
    connect(edit_, &QPushButton::clicked, this, [this] { editValues(); });
    connect(storeRemarks_, &QPushButton::clicked, this, [this] { storeRemarks(); });
    connect(remarks_, &QPlainTextEdit::textChanged, this, [this] { remarksTyped(); });
    connect(tabs_, &QTabBar::currentChanged, this, [this](int i) {
        if (!updating_) selectEntry(i);
    });
    connect(tabs_, &QTabBar::customContextMenuRequested, this, [this](const QPoint& p) { tabMenu(p); });
    connect(table_, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& p) { tableMenu(p); });
    connect(yearBox_, &QSpinBox::valueChanged, this, [this](int y) {
        if (!updating_) changeYear(y);
    });
    connect(print, &QPushButton::clicked, this, [this] { this->print(); });
    connect(saveAll, &QPushButton::clicked, this, [this] { this->saveAll(); });
    resize(720, 620);
    restoreWindowGeometry();

    // Outside 2013..2050, or when the parameter file gives a message, the window stays empty with
    // failure_ set, and mayClose then lets it close without asking.
    if (journalYear < 2013 || journalYear > 2050) {
        failure_ = "Das neue AQS-Format wird erst ab 2014 genutzt !";
        return;
    }
    const AqsParameterFile list = readAqsParameterFile(env_.env.programDir);
    if (!list.message.empty()) {
        failure_ = list.message;
        return;
    }
    // One row per parameter in the file's order; rowsOfTable relies on the row count matching
    // parameters_.
    parameters_ = list.list.parameters;
    table_->setRowCount(static_cast<int>(parameters_.size()));
    for (int r = 0; r < table_->rowCount(); ++r) {
        // Rows alternate between two background colours, and columns 0..1 are read-only.
        const QColor colour = r % 2 == 0 ? QColor(0xDF, 0xEB, 0xFF) : QColor(0xF9, 0xFF, 0xE1);
        for (int c = 0; c < 6; ++c) {
            auto* item = new QTableWidgetItem;
            item->setBackground(colour);
            if (c < 2) item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (c == kLmValue || c == kEmValue) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(r, c, item);
        }
        const AqsParameter& p = parameters_[static_cast<std::size_t>(r)];
        table_->item(r, 0)->setText(qs(p.name));
        table_->item(r, 1)->setText(qs(p.unit));
    }
    // The box is set under updating_, and year_ only afterwards, so no changeYear runs before the
    // first load.
    updating_ = true;
    yearBox_->setValue(journalYear);
    updating_ = false;
    year_ = journalYear;
    load();
}

void TFo_AQS_2015::load() {
    // Entries of this year only: the file is the year's.
    updating_ = true;
    // The date box is limited to the loaded year and set to its first day under updating_.
    // chooseDate therefore does not run, and Neuer Eintrag stays disabled until a date is picked.
    date_->setDateRange(QDate(year_, 1, 1), QDate(year_, 12, 31));
    date_->setDate(QDate(year_, 1, 1));
    updating_ = false;
    const std::string name = aqsNewFileName(year_);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const AqsFetched fetched = fetchAqsFile(env_.env, env_.plant, name, year_);
    QApplication::restoreOverrideCursor();
    loadState_ = fetched.state;
    std::vector<AqsEntry> entries;
    // Only a loaded file is decoded; any other state starts the year with no entries. A truncated
    // file still gives the entries read, for example 3, and reports that count.
    if (fetched.state == AqsLoadState::Loaded) {
        AqsEntries read = decodeAqsEntries(fetched.bytes);
        entries = std::move(read.entries);
        if (read.truncated)
            prompter().message("AQS-Datei " + name + " ist unvollständig; gelesen : " + std::to_string(entries.size()) +
                              " Einträge.");
    }
    // The list decides the selection; the tabs are rebuilt from its entries in order, so tab index
    // and entry index match.
    list_ = AqsEntryList(std::move(entries));
    updating_ = true;
    while (tabs_->count() > 0) tabs_->removeTab(0);
    for (const AqsEntry& e : list_.entries()) tabs_->addTab(qs(formatDate(e.date)));
    if (list_.selected() >= 0) tabs_->setCurrentIndex(list_.selected());
    updating_ = false;
    showEntry();
    showEditing();
    // The fetch's own message is shown only after the entries are on screen.
    if (!fetched.message.empty()) prompter().message(fetched.message);
}

// Drops the tabs and entries and blanks the table before the next load; Neuer Eintrag waits for a
// date in the new year.
void TFo_AQS_2015::clearYear() {
    updating_ = true;
    while (tabs_->count() > 0) tabs_->removeTab(0);
    updating_ = false;
    list_ = AqsEntryList();
    showEntry();
    newEntry_->setEnabled(false);
}

// With no selection (-1), every value cell and the remarks are blanked. Rows past the entry's row
// count are blank too: an entry of 10 rows in a 12-row table leaves the last 2 empty. The selected
// tab's text is refreshed from the entry's date.
void TFo_AQS_2015::showEntry() {
    const int sel = list_.selected();
    const AqsEntry* e = sel >= 0 ? &list_.entries()[static_cast<std::size_t>(sel)] : nullptr;
    if (e) {
        updating_ = true;
        tabs_->setTabText(sel, qs(formatDate(e->date)));
        tabs_->setCurrentIndex(sel);
        updating_ = false;
    }
    for (int r = 0; r < table_->rowCount(); ++r) {
        const AqsRow* row = e && r < static_cast<int>(e->rows.size()) ? &e->rows[static_cast<std::size_t>(r)] : nullptr;
        table_->item(r, kLmQualifier)->setText(row ? qs(row->lmQualifier) : QString());
        table_->item(r, kLmValue)->setText(row ? qs(row->lmValue) : QString());
        table_->item(r, kEmQualifier)->setText(row ? qs(row->emQualifier) : QString());
        table_->item(r, kEmValue)->setText(row ? qs(row->emValue) : QString());
    }
    fillRemarks(e ? e->remarkLines() : std::vector<std::string>{});
}

// Runs under updating_, so remarksTyped ignores the refill.
void TFo_AQS_2015::fillRemarks(const std::vector<std::string>& lines) {
    QStringList text;
    for (const auto& l : lines) text << qs(l);
    updating_ = true;
    remarks_->setPlainText(text.join(QLatin1Char('\n')));
    updating_ = false;
}

// The controls of the editing state (the table's edit trigger, the locked
// year, date and tabs).
void TFo_AQS_2015::showEditing() {
    const bool editing = list_.editing();
    table_->setEditTriggers(editing ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
    saveEntry_->setEnabled(editing);
    edit_->setEnabled(!editing);
    yearBox_->setEnabled(!editing);
    date_->setEnabled(!editing);
    // Neuer Eintrag is only disabled here; chooseDate enables it again once editing has ended.
    if (editing) newEntry_->setEnabled(false);
}

// Called with the picked date by the date box or directly; the box is set again under updating_ to
// keep both in step.
void TFo_AQS_2015::chooseDate(double date) {
    updating_ = true;
    date_->setDate(qdateOf(date));
    updating_ = false;
    if (!list_.editing()) newEntry_->setEnabled(true);
}

// list_ either refuses with a message or adds an entry for the chosen date with rows for the
// parameters. The tab is added at the end, and the first lab qualifier cell gets the focus.
void TFo_AQS_2015::newEntry() {
    if (list_.editing()) return;
    const double date = dateOf(date_->date());
    const std::string refused = list_.newEntry(date, parameters_);
    if (!refused.empty()) {
        prompter().message(refused);
        return;
    }
    updating_ = true;
    tabs_->addTab(qs(formatDate(date)));
    updating_ = false;
    showEntry();  // the new entry's fields are empty
    showEditing();
    table_->setCurrentCell(0, kLmQualifier);
    table_->setFocus();
}

// Does nothing when list_ refuses to start editing.
void TFo_AQS_2015::editValues() {
    if (!list_.startEditing()) return;
    showEditing();
    table_->setCurrentCell(0, kLmQualifier);
    table_->setFocus();
}

// Builds one row per table row from the parameter's index, name and unit and the four edited
// texts.
std::vector<AqsRow> TFo_AQS_2015::rowsOfTable() const {
    std::vector<AqsRow> rows;
    for (int r = 0; r < table_->rowCount(); ++r) {
        const AqsParameter& p = parameters_[static_cast<std::size_t>(r)];
        AqsRow row;
        row.index = p.index;
        row.name = p.name;
        row.unit = p.unit;
        row.lmQualifier = table_->item(r, kLmQualifier)->text().toStdString();
        row.lmValue = table_->item(r, kLmValue)->text().toStdString();
        row.emQualifier = table_->item(r, kEmQualifier)->text().toStdString();
        row.emValue = table_->item(r, kEmValue)->text().toStdString();
        rows.push_back(std::move(row));
    }
    return rows;
}

void TFo_AQS_2015::saveEntry() {
    if (!list_.editing()) return;
    // An open cell editor holds the last typed text.
    QWidget* focus = QApplication::focusWidget();
    // A focused descendant of the table, other than the table or its viewport, is an open cell
    // editor; its text is committed and the editor closed before the rows are read.
    if (focus && focus != table_ && focus != table_->viewport() && table_->isAncestorOf(focus)) {
        emit table_->itemDelegate()->commitData(focus);
        emit table_->itemDelegate()->closeEditor(focus, QAbstractItemDelegate::NoHint);
    }
    const int sel = list_.selected();
    // The entry's date comes from its tab text when that parses, otherwise from the date the entry
    // already has.
    const auto parsed = parseDate(tabs_->tabText(sel).toStdString());
    const double date = parsed ? *parsed : list_.entries()[static_cast<std::size_t>(sel)].date;
    list_.commitEntry(rowsOfTable(), date);
    showEntry();  // what the file keeps: the fields cut to their widths
    showEditing();
}

void TFo_AQS_2015::selectEntry(int index) {
    if (!list_.select(index)) {
        // Refused while an entry is edited: the tab stays where it was.
        updating_ = true;
        tabs_->setCurrentIndex(list_.selected());
        updating_ = false;
        return;
    }
    showEntry();
}

// Refused while editing, and an index outside the entries does nothing. The entry and its tab are
// removed at the same index so they stay in step, then list_'s new selection is shown.
void TFo_AQS_2015::removeEntry(int index) {
    if (list_.editing()) {
        prompter().message("Sichern Sie zuerst Ihren neuen Eintrag !");
        return;
    }
    if (index < 0 || index >= static_cast<int>(list_.entries().size())) return;
    if (!prompter().askYesNo("Wollen Sie den Eintrag wirklich vollständig entfernen ? ")) return;
    list_.remove(index);
    updating_ = true;
    tabs_->removeTab(index);
    updating_ = false;
    showEntry();
}

// Acts only while editing and only in the two qualifier columns; the text replaces the cell's
// content.
void TFo_AQS_2015::setQualifier(int row, int column, const QString& text) {
    if (!list_.editing() || row < 0 || row >= table_->rowCount()) return;
    if (column != kLmQualifier && column != kEmQualifier) return;
    table_->item(row, column)->setText(text);
}

// With no entry at all, typed text is refused and cleared; the clearing runs under updating_
// because it fires textChanged again.
void TFo_AQS_2015::remarksTyped() {
    if (updating_ || !list_.entries().empty() || remarks_->toPlainText().isEmpty()) return;
    prompter().message("Erst Eintrag anlegen !");
    updating_ = true;
    remarks_->clear();
    updating_ = false;
}

// Called when the remarks field loses focus. Unchanged lines store nothing; otherwise list_ keeps
// them and may answer with a message, and the field is refilled with what the entry then holds.
void TFo_AQS_2015::storeRemarks() {
    if (list_.selected() < 0) return;
    const std::vector<std::string> lines = remarkLines(remarks_);
    const AqsEntry& e = list_.entries()[static_cast<std::size_t>(list_.selected())];
    if (lines == e.remarkLines()) return;  // left without a change
    const std::string msg = list_.storeRemarks(lines);
    if (!msg.empty()) prompter().message(msg);
    fillRemarks(list_.entries()[static_cast<std::size_t>(list_.selected())].remarkLines());
}

// Nothing is stored when list_ says it cannot be saved; all entries are encoded into the one file
// of the year.
bool TFo_AQS_2015::saveAll() {
    if (!list_.canSave()) return false;
    const std::string name = aqsNewFileName(year_);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const AqsStored stored = storeAqsFile(env_.env, env_.plant, name, loadState_, encodeAqsEntries(list_.entries()));
    QApplication::restoreOverrideCursor();
    prompter().message(stored.message);
    if (!stored.ok) return false;
    loadState_ = AqsLoadState::Loaded;  // the server holds it now
    list_.clearChanged();
    return true;
}

// While editing, or for the same year, the box is set back. Changed entries are saved after a Yes,
// and No drops them with the old year. A direct call also sets the box.
void TFo_AQS_2015::changeYear(int year) {
    if (list_.editing() || year == year_) {
        updating_ = true;
        yearBox_->setValue(year_);
        updating_ = false;
        return;
    }
    if (list_.changed() && prompter().askYesNo("Wollen Sie die Änderungen speichern ? ")) saveAll();
    updating_ = true;
    yearBox_->setValue(year);
    updating_ = false;
    year_ = year;
    clearYear();
    load();
}

// Prints every entry of the year as list_ holds it, including entries not yet saved.
bool TFo_AQS_2015::print() {
    return printJob(Orientation::Portrait, "AQS-Werte für " + std::to_string(year_), kPrintFontSize,
                    [&](Canvas& c) { drawAqsNew(c, year_, env_.plantLine, list_.entries(), parameters_); });
}

// A window that failed to load closes at once, as does one without changes. No clears the changed
// flag and closes; Yes is refused while an entry is being edited.
bool TFo_AQS_2015::mayClose() {
    if (!failure_.empty() || !list_.changed()) return true;
    if (!prompter().askYesNo("Wollen Sie die Änderungen speichern ? ")) {
        list_.clearChanged();
        return true;
    }
    if (list_.editing()) {
        prompter().message("Sichern Sie zuerst Ihren neuen Eintrag !");
        return false;
    }
    // A failed save keeps the window open: the entries are still here.
    return saveAll();
}

// Focus leaving the remarks stores them and passes the event on; a button release on the label
// starts editing; Enter in the table outside an editor moves down as the delegate does.
bool TFo_AQS_2015::eventFilter(QObject* watched, QEvent* event) {
    if (watched == remarks_ && event->type() == QEvent::FocusOut) {
        storeRemarks();
    } else if (watched == remarkLabel_ && event->type() == QEvent::MouseButtonRelease) {
        editValues();
        return true;
    } else if (watched == table_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            NextRowDelegate::moveDown(table_);
            return true;
        }
    }
    return ReportWindow::eventFilter(watched, event);
}

// The qualifier menu appears only while editing and over a qualifier cell. Row and column are
// captured by value, so the chosen action writes to the cell that was clicked.
void TFo_AQS_2015::tableMenu(const QPoint& pos) {
    const QModelIndex at = table_->indexAt(pos);
    if (!list_.editing() || !at.isValid() || (at.column() != kLmQualifier && at.column() != kEmQualifier)) return;
    QMenu menu(this);
    const int row = at.row(), col = at.column();
    menu.addAction(QStringLiteral("größer als"), this, [=, this] { setQualifier(row, col, QStringLiteral(">")); });
    menu.addAction(QStringLiteral("kleiner als"), this, [=, this] { setQualifier(row, col, QStringLiteral("<")); });
    menu.addAction(QStringLiteral("nicht nachweisbar"), this,
                   [=, this] { setQualifier(row, col, QStringLiteral("nicht nachweisbar")); });
    menu.exec(table_->viewport()->mapToGlobal(pos));
}

// Right-clicking a tab offers to remove that tab's entry; removeEntry asks for confirmation and
// refuses while an entry is being edited.
void TFo_AQS_2015::tabMenu(const QPoint& pos) {
    const int index = tabs_->tabAt(pos);
    if (index < 0) return;
    QMenu menu(this);
    QAction* remove = menu.addAction(QStringLiteral("Eintrag entfernen"), this, [=, this] { removeEntry(index); });
    remove->setToolTip(QStringLiteral("Löscht den Tageseintrag samt Bemerkungen und Messwerten"));
    menu.setToolTipsVisible(true);
    menu.exec(tabs_->mapToGlobal(pos));
}

}  // namespace orv::ui
