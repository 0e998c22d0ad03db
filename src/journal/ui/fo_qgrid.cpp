/*
 * Shows one month of a QuickMonth as an editable table. QuickGridModel maps Qt roles onto the
 * month's cells, turns columns after the three fixed ones into days counted from the month's first
 * day, and records each batch of edits as one undo step of before and after texts. TFo_QGrid puts
 * two views on the same model: fixed_ shows only the fixed columns and grid_ only the days, and
 * their vertical scroll bars are linked so rows stay level. Keys, clipboard and deletes on grid_
 * pass through the window's event filter into applyStep. Saving, month steps and closing are left
 * to QuickMonth, after which the model is reset or redrawn; openMonth must run before exec.
 */
#include "journal/ui/fo_qgrid.h"

#include <QApplication>
#include <climits>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "core/dates.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/text.h"
#include "journal/journal_view.h"
#include "journal/ui/journal_page.h"
#include "model/plant_model.h"

namespace orv {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Row colours (odd and even rows), and the marks drawn over them.
const QColor kOddRow(223, 235, 255);
const QColor kEvenRow(249, 255, 225);
const QColor kEditedBack(255, 214, 102);   // changed, not yet saved
const QColor kInvalidBack(220, 40, 40);    // does not convert
const QColor kRefusedBack(190, 120, 255);  // the server refused the day
// In data() a locked day outranks every other mark, so its cells look the same whatever was typed.
const QColor kLockedBack(200, 200, 200);
const QColor kLockedText(110, 110, 110);
const QColor kWarningText(192, 0, 0);      // the journal's warning colour

// Pixel widths of the fixed columns, used when they are first sized and when a hidden column is
// shown again.
constexpr int kDefaultNrWidth = 48;
constexpr int kDefaultNameWidth = 230;
constexpr int kDefaultUnitWidth = 70;

// Enter in a cell editor commits and moves on as the check box says.
class EnterDelegate : public QStyledItemDelegate {
public:
    // The grid is not owned here; the constructor parents the delegate to grid_.
    EnterDelegate(TFo_QGrid* grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}

protected:
    // This filter sits on the open cell editor, so Enter is caught here before the view's own key
    // handling; returning true keeps the default delegate from closing the editor a second time
    // with its own hint.
    bool eventFilter(QObject* editor, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                auto* w = qobject_cast<QWidget*>(editor);
                // commitData must come before closeEditor, because closing drops the editor and
                // with it the typed text; NoHint leaves the move to moveAfterEnter.
                emit commitData(w);
                emit closeEditor(w, QAbstractItemDelegate::NoHint);
                grid_->moveAfterEnter();
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(editor, event);
    }

private:
    TFo_QGrid* grid_;
};

}  // namespace

// ---- The model ---------------------------------------------------------------

QuickGridModel::QuickGridModel(QuickMonth& month, const Catalogue& catalogue, QObject* parent)
    : QAbstractTableModel(parent), month_(month), catalogue_(catalogue) {}

int QuickGridModel::rowCount(const QModelIndex& parent) const {
    // One row per entry of month_.rows(), each a parameter number; the model is flat, so a valid
    // parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(month_.rows().size());
}

int QuickGridModel::columnCount(const QModelIndex& parent) const {
    // Three fixed columns plus one per day of the month.
    return parent.isValid() ? 0 : kFixedColumns + month_.dayCount();
}

QVariant QuickGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int row = index.row();
    const int col = index.column();
    const int param = month_.rows()[static_cast<std::size_t>(row)];
    // Fixed columns get the button colour, a right-aligned number and the trimmed catalogue name
    // or unit, and only for display, never for editing.
    if (col < kFixedColumns) {
        if (role == Qt::BackgroundRole) return QApplication::palette().color(QPalette::Button);
        if (role == Qt::TextAlignmentRole && col == 0) return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole) return {};
        if (col == 0) return param;
        return qs(trim(col == 1 ? catalogue_.name(param) : catalogue_.unit(param)));
    }
    // With firstDay 1, column 3 is day 1 and column 5 is day 3.
    const int day = dayOf(col);
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: return qs(month_.cellText(row, day));
        case Qt::TextAlignmentRole: return int(Qt::AlignRight | Qt::AlignVCenter);
        // The order sets precedence: locked, then invalid, then refused (only for edited cells on
        // the refused day), then edited, then the row stripe.
        case Qt::BackgroundRole:
            if (month_.locked(day)) return kLockedBack;
            if (month_.invalid(row, day)) return kInvalidBack;
            if (month_.refusedDay() == day && month_.edited(row, day)) return kRefusedBack;
            if (month_.edited(row, day)) return kEditedBack;
            return row % 2 == 0 ? kOddRow : kEvenRow;  // row 1 (index 0) is odd
        case Qt::ForegroundRole:
            // Text colour follows the same order, and a value outside the limits gets the warning
            // colour only when nothing above applies.
            if (month_.locked(day)) return kLockedText;
            if (month_.invalid(row, day)) return QColor(Qt::white);
            if (month_.outsideLimits(row, day)) return kWarningText;
            return {};
        case Qt::FontRole:
            // Edited cells are bold as well as coloured, so they still stand out under the invalid
            // or refused background.
            if (month_.edited(row, day)) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return {};
        case Qt::ToolTipRole:
            if (month_.locked(day)) return QString("Gesperrter Tag: keine Eingabe möglich");
            if (month_.refusedDay() == day && month_.edited(row, day))
                return qs("Nicht gespeichert : " + month_.refusedText());
            if (month_.invalid(row, day)) return QString("Keine gültige Zahl");
            // The tooltip of an edited cell shows the text as it was read, which is what undo down
            // to the oldest step would bring back.
            if (month_.edited(row, day)) return qs("Geändert (gelesen: " + month_.readText(row, day) + ")");
            // For example "Parameter 12, Tag 5".
            return QString("Parameter %1, Tag %2").arg(param).arg(day);
        default: return {};
    }
}

QVariant QuickGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // The vertical header is hidden in both views, so rows have no header text.
    if (orientation == Qt::Vertical) return {};
    switch (section) {
        case 0: return QString("  Nr.");
        case 1: return QString("  Name");
        case 2: return QString("  Einheit");
        default: return QString::number(dayOf(section));
    }
}

Qt::ItemFlags QuickGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Fixed columns are never editable and day columns only when the day is not locked; the view
    // opens no editor elsewhere.
    if (index.column() >= kFixedColumns && !month_.locked(dayOf(index.column()))) f |= Qt::ItemIsEditable;
    return f;
}

bool QuickGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || index.column() < kFixedColumns) return false;
    const std::string text = value.toString().toStdString();
    // Retyping the same text returns false and leaves the undo history untouched.
    if (text == month_.cellText(index.row(), dayOf(index.column()))) return false;
    // A single cell goes through applyStep too, so each typed value is one undo step; true only if
    // it was not dropped.
    return applyStep({{index.row(), dayOf(index.column()), text}}) == 0;
}

// Edits on rows outside the month, unknown days or locked days are counted as dropped; edits that
// match the current text are skipped without being counted. For example, pasting three values
// where one falls on a locked day and one equals the cell gives dropped 1 and a step with one
// change. If nothing changes, no step is recorded and the redo list stays.
int QuickGridModel::applyStep(const std::vector<Edit>& edits) {
    Step step;
    int dropped = 0;
    for (const Edit& e : edits) {
        const bool inside = e.row >= 0 && e.row < rowCount() && month_.hasDay(e.day);
        if (!inside || month_.locked(e.day)) {
            ++dropped;
            continue;
        }
        const std::string before = month_.cellText(e.row, e.day);
        if (before == e.text) continue;
        step.push_back({e.row, e.day, before, e.text});
    }
    if (!step.empty()) {
        // Writes go to the month before the step is stored, so undo always finds them applied.
        applyTexts(step, true);
        undo_.push_back(std::move(step));
        // A new edit starts a new branch, so redoing old steps would overwrite it.
        redo_.clear();
    }
    return dropped;
}

// Forward writes the after texts, backward the before texts; one dataChanged per cell repaints it
// in both views.
void QuickGridModel::applyTexts(const Step& step, bool forward) {
    for (const Change& c : step) {
        month_.setCell(c.row, c.day, forward ? c.after : c.before);
        const QModelIndex i = index(c.row, columnOf(c.day));
        emit dataChanged(i, i);
    }
}

bool QuickGridModel::undo() {
    if (undo_.empty()) return false;
    // The newest step is undone first and moves to the redo list, so undo and redo walk the same
    // stack in opposite directions.
    Step s = std::move(undo_.back());
    undo_.pop_back();
    applyTexts(s, false);
    redo_.push_back(std::move(s));
    return true;
}

bool QuickGridModel::redo() {
    if (redo_.empty()) return false;
    Step s = std::move(redo_.back());
    redo_.pop_back();
    applyTexts(s, true);
    undo_.push_back(std::move(s));
    return true;
}

void QuickGridModel::reload() {
    // A new month can change both row and column counts, so the views are fully reset; the history
    // refers to the old cells and is cleared.
    beginResetModel();
    undo_.clear();
    redo_.clear();
    endResetModel();
}

// Keeps the shape, the current cell and the selection, unlike reload, but recomputes every mark
// after QuickMonth has saved or refused.
void QuickGridModel::refreshAll() {
    undo_.clear();
    redo_.clear();
    // An empty month has no valid corner indexes, so no signal is sent.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// ---- The window ---------------------------------------------------------------

TFo_QGrid::TFo_QGrid(PlantModel& model, MessageLog& log, const std::string& subPlant, QWidget* parent)
    : QDialog(parent), model_(model), month_(std::make_unique<QuickMonth>(model, log)) {
    setObjectName("Fo_QGrid");
    setWindowTitle(qs(" Schnelleingabe als Tabelle"));
    // A given plant name replaces the general title.
    if (!subPlant.empty()) setWindowTitle(qs("Schnelleingabe für Anlage " + subPlant));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    QMenu* columns = menu->addMenu("&Spalten");
    // Only the number and unit columns can be hidden; the name column stays.
    columns->addAction("Index ein/ausblenden", this, [this] { toggleFixed(0, kDefaultNrWidth); });
    columns->addAction("Einheit ein/ausblenden", this, [this] { toggleFixed(2, kDefaultUnitWidth); });
    // Integer steps: 96 px becomes 64, and 64 becomes 85 on enlarging; setDayWidth keeps at least
    // 16.
    columns->addAction("Spaltenbreite kleiner", this, [this] { setDayWidth(dayWidth_ * 2 / 3); });
    columns->addAction("Spaltenbreite größer", this, [this] { setDayWidth(dayWidth_ * 4 / 3); });
    columns->addAction("Spaltenbreite Standard", this, [this] { setDayWidth(defaultDayWidth_); });
    layout->setMenuBar(menu);

    auto* bar = new QHBoxLayout;
    prev_ = new QPushButton("<", this);
    prev_->setToolTip("Vorheriger Monat");
    next_ = new QPushButton(">", this);
    next_->setToolTip("Nächster Monat");
    for (QPushButton* b : {prev_, next_}) {
        b->setFixedWidth(44);
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
    }
    monthLabel_ = new QLabel(this);
    QFont big = monthLabel_->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 3);
    monthLabel_->setFont(big);
    monthLabel_->setMinimumWidth(170);
    monthLabel_->setAlignment(Qt::AlignCenter);
    auto* hint = new QLabel("Wert löschen = X", this);
    enterRight_ = new QCheckBox("Enter springt in nächste Spalte", this);
    save_ = new QPushButton("Speichern", this);
    back_ = new QPushButton("Zurück", this);
    // Without autoDefault, Enter in a view never presses Speichern or Zurück; the delegate and the
    // event filter handle it.
    for (QPushButton* b : {prev_, next_, save_, back_}) b->setAutoDefault(false);
    bar->addWidget(prev_);
    bar->addWidget(monthLabel_);
    bar->addWidget(next_);
    bar->addSpacing(16);
    bar->addWidget(hint);
    bar->addSpacing(16);
    bar->addWidget(enterRight_);
    bar->addStretch();
    bar->addWidget(save_);
    bar->addWidget(back_);
    layout->addLayout(bar);

    gridModel_ = new QuickGridModel(*month_, model_.catalogue(), this);
    fixed_ = new QTableView(this);
    grid_ = new QTableView(this);
    // Both views share one model; applyColumnWidths hides in each view the columns the other one
    // shows.
    for (QTableView* v : {fixed_, grid_}) {
        v->setModel(gridModel_);
        v->verticalHeader()->hide();
        v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // A fixed row height in both views keeps their rows level as they scroll together.
        v->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Keys reach the view, mouse presses and wheel turns its viewport, so both are watched for
        // the activity callback.
        v->installEventFilter(this);
        v->viewport()->installEventFilter(this);
    }
    fixed_->setFocusPolicy(Qt::NoFocus);
    fixed_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fixed_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);  // rows stay level with the grid
    fixed_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::DoubleClicked);
    grid_->setItemDelegate(new EnterDelegate(this, grid_));
    grid_->setTabKeyNavigation(true);
    // Two-way link; setValue emits nothing when the value is already set, so the pair does not
    // loop.
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, fixed_->verticalScrollBar(), &QScrollBar::setValue);
    connect(fixed_->verticalScrollBar(), &QScrollBar::valueChanged, grid_->verticalScrollBar(), &QScrollBar::setValue);
    auto* tables = new QHBoxLayout;
    tables->setSpacing(0);
    tables->addWidget(fixed_);
    tables->addWidget(grid_, 1);
    layout->addLayout(tables, 1);

    // Wide enough for a value like "0000000,00" plus 12 px of padding, and never under 64 px.
    defaultDayWidth_ = std::max(64, fontMetrics().horizontalAdvance("0000000,00") + 12);
    dayWidth_ = defaultDayWidth_;

    connect(prev_, &QPushButton::clicked, this, [this] { step(-1); });
    connect(next_, &QPushButton::clicked, this, [this] { step(+1); });
    connect(save_, &QPushButton::clicked, this, [this] { speichern(); });
    connect(back_, &QPushButton::clicked, this, [this] { zurueck(); });
    resize(1240, 740);
}

// Qt deletes child widgets only in the base destructor, after month_ is already gone, so the views
// and the model are deleted here first.
TFo_QGrid::~TFo_QGrid() {
    // The views and the model read the month: they go before it does.
    delete fixed_;
    delete grid_;
    delete gridModel_;
}

bool TFo_QGrid::openMonth(double date) {
    const CivilDate d = decodeDate(date);
    // The date is a day count decoded into month and year; the model is reset even after a failed
    // read.
    const bool ok = month_->Monat_Lesen(d.month, d.year) == QuickRead::Ok;
    gridModel_->reload();
    applyColumnWidths();
    updateMonthWidgets();
    if (ok && gridModel_->rowCount() > 0)
        grid_->setCurrentIndex(gridModel_->index(0, QuickGridModel::kFixedColumns));
    return ok;
}

void TFo_QGrid::applyColumnWidths() {
    const int columns = gridModel_->columnCount();
    for (int c = 0; c < columns; ++c) {
        const bool fixedColumn = c < QuickGridModel::kFixedColumns;
        fixed_->setColumnHidden(c, !fixedColumn);
        grid_->setColumnHidden(c, fixedColumn);
        if (!fixedColumn) grid_->setColumnWidth(c, dayWidth_);
    }
    if (fixed_->columnWidth(0) == 0 && !fixed_->property("nrHidden").toBool()) fixed_->setColumnWidth(0, kDefaultNrWidth);
    // The fixed columns are sized once, marked by the "sized" property, so later calls keep
    // toggled widths.
    if (!fixed_->property("sized").toBool()) {
        fixed_->setColumnWidth(0, kDefaultNrWidth);
        fixed_->setColumnWidth(1, kDefaultNameWidth);
        fixed_->setColumnWidth(2, kDefaultUnitWidth);
        fixed_->setProperty("sized", true);
    }
    // fixed_ is as wide as its visible columns plus 4 px; with the defaults 48 + 230 + 70 + 4 =
    // 352.
    int width = 4;
    for (int c = 0; c < QuickGridModel::kFixedColumns; ++c) width += fixed_->columnWidth(c);
    fixed_->setFixedWidth(width);
}

void TFo_QGrid::toggleFixed(int column, int defaultWidth) {
    // Width 0 hides the column, any other width shows it again at its default.
    fixed_->setColumnWidth(column, fixed_->columnWidth(column) > 0 ? 0 : defaultWidth);
    applyColumnWidths();
}

void TFo_QGrid::setDayWidth(int width) {
    dayWidth_ = std::max(16, width);
    applyColumnWidths();
}

void TFo_QGrid::updateMonthWidgets() {
    monthLabel_->setText(qs(Monatsname(month_->month()) + " " + std::to_string(month_->year())));
    // A locked month has nothing to save.
    save_->setEnabled(!month_->allLocked());
}

void TFo_QGrid::speichern() {
    // An open cell editor commits when it loses the focus.
    if (QWidget* f = QApplication::focusWidget(); f && f != grid_ && grid_->isAncestorOf(f)) grid_->setFocus();
    month_->Monat_Schreiben();
    // The grid stays as it is after a save, but the marks are recomputed and undo starts empty.
    gridModel_->refreshAll();
}

void TFo_QGrid::step(int delta) {
    bool close = false;
    // QuickMonth decides whether to move (it may ask about unsaved edits) and sets close when the
    // window must shut instead.
    const bool moved = month_->stepMonth(delta, &close);
    if (moved || close) {
        gridModel_->reload();
        applyColumnWidths();
        updateMonthWidgets();
    } else {
        // Staying on the month still recomputes the marks, since the question may have saved or
        // refused days.
        gridModel_->refreshAll();
    }
    if (close) {
        // closing_ lets the close go through without another confirmation.
        closing_ = true;
        done(QDialog::Rejected);
    }
}

void TFo_QGrid::zurueck() {
    // A declined confirmation keeps the window open and redraws the marks.
    if (!closing_ && !month_->confirmClose()) {
        gridModel_->refreshAll();
        return;
    }
    closing_ = true;
    done(QDialog::Accepted);
}

// Escape and the other reject paths run the same confirmation as the Zurück button.
void TFo_QGrid::reject() { zurueck(); }

void TFo_QGrid::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->accept();
        return;
    }
    // The window-bar close is refused here and left to zurueck, which sets closing_ once it may
    // close.
    event->ignore();
    zurueck();
}

void TFo_QGrid::moveAfterEnter() {
    const QModelIndex cur = grid_->currentIndex();
    if (!cur.isValid()) return;
    int row = cur.row(), col = cur.column();
    // With the check box, Enter moves one day right, otherwise one row down; at the last column or
    // row the cursor stays.
    if (enterRight_->isChecked()) {
        if (col + 1 < gridModel_->columnCount()) ++col;
    } else if (row + 1 < gridModel_->rowCount()) {
        ++row;
    }
    grid_->setCurrentIndex(gridModel_->index(row, col));
}

void TFo_QGrid::copySelection() {
    const QModelIndexList sel = grid_->selectionModel()->selectedIndexes();
    if (sel.isEmpty()) return;
    // The copy covers the selection's bounding rectangle, and cells inside it that are not
    // selected give empty fields, so tabs stay aligned.
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
    for (const QModelIndex& i : sel) {
        top = std::min(top, i.row());
        bottom = std::max(bottom, i.row());
        left = std::min(left, i.column());
        right = std::max(right, i.column());
    }
    QString text;
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            if (c > left) text += '\t';
            if (grid_->selectionModel()->isSelected(gridModel_->index(r, c)))
                text += gridModel_->index(r, c).data().toString().replace('.', ',');
        }
        // Rows end in CRLF and fields are separated by tabs, as spreadsheets paste them.
        text += "\r\n";
    }
    QApplication::clipboard()->setText(text);
}

void TFo_QGrid::pasteBlock(bool columnAlongRow) {
    const QModelIndex cur = grid_->currentIndex();
    // Pasting needs a current day cell to anchor the block.
    if (!cur.isValid() || cur.column() < QuickGridModel::kFixedColumns) return;
    QString text = QApplication::clipboard()->text();
    text.replace("\r\n", "\n");
    while (text.endsWith('\n')) text.chop(1);
    if (text.isEmpty()) return;
    std::vector<QuickGridModel::Edit> edits;
    const QStringList lines = text.split('\n');
    const int day0 = gridModel_->dayOf(cur.column());
    for (int l = 0; l < lines.size(); ++l) {
        // Without columnAlongRow, line l goes to row cur.row()+l and field f to day day0+f:
        // "1\t2\n3" at row 2, day 5 fills (2,5), (2,6) and (3,5).
        const QStringList fields = lines[l].split('\t');
        for (int f = 0; f < fields.size(); ++f) {
            const std::string value = fields[f].trimmed().toStdString();
            if (columnAlongRow)  // a spreadsheet column: one line per day along the row
                edits.push_back({cur.row(), day0 + l + f, value});
            else
                edits.push_back({cur.row() + l, day0 + f, value});
            // Only the first field of each line is used in this mode, so f is 0 above and line l
            // lands on day day0+l.
            if (columnAlongRow) break;
        }
    }
    // The whole paste is one undo step, and only dropped cells are reported.
    const int dropped = gridModel_->applyStep(edits);
    if (dropped > 0)
        model_.env().prompter->message(std::to_string(dropped) +
                                           " eingefügte Werte lagen außerhalb der Tabelle oder auf gesperrten "
                                           "Tagen und wurden nicht übernommen.",
                                       MessageKind::Warning);
}

void TFo_QGrid::clearSelection() {
    std::vector<QuickGridModel::Edit> edits;
    for (const QModelIndex& i : grid_->selectionModel()->selectedIndexes())
        if (i.column() >= QuickGridModel::kFixedColumns && !month_->locked(gridModel_->dayOf(i.column())))
            edits.push_back({i.row(), gridModel_->dayOf(i.column()), "X"});
    gridModel_->applyStep(edits);
}

bool TFo_QGrid::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (t == QEvent::KeyPress || t == QEvent::MouseButtonPress || t == QEvent::Wheel) {
        // The callback is optional and runs for every watched widget, the fixed view included.
        if (activity) activity();
    }
    // Keys of an open cell editor go to the editor, not to the view.
    if (watched == grid_ && t == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const auto mods = k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        // Enter with no editor open moves the cursor the same way the delegate does after a
        // commit.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            moveAfterEnter();
            return true;
        }
        if (k->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
            clearSelection();
            return true;
        }
        // Ctrl or Ctrl+Shift; Shift only changes the paste mode, so Ctrl+Shift+C, Z and Y behave
        // like their Ctrl forms.
        if (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
            const bool shift = mods & Qt::ShiftModifier;
            switch (k->key()) {
                case Qt::Key_C: copySelection(); return true;
                case Qt::Key_V: pasteBlock(shift); return true;
                case Qt::Key_Z: gridModel_->undo(); return true;
                case Qt::Key_Y: gridModel_->redo(); return true;
                default: break;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void registerQuickEntry(JournalPage& page, JournalView& view, PlantModel& model, MessageLog& log,
                        std::function<std::string()> plantName) {
    // The entry captures page, view, model and log by reference, so they must outlive the page's
    // quickEntry.
    page.quickEntry = [&page, &view, &model, &log, plantName] {
        // When the journal refuses the mode, no window is built.
        if (!view.Schnelleingabe()) return;
        {
            // The block scope destroys the dialog before the journal re-reads its day.
            TFo_QGrid grid(model, log, plantName ? plantName() : std::string(), page.window());
            grid.activity = [&view] { view.touch(); };
            // A failed read leaves the window unshown.
            if (grid.openMonth(view.selectedDate())) grid.exec();
        }
        // The shown day is re-read after every attempt, whether the grid was shown or not.
        view.Lies_und_aktualisiere_ListBox();
    };
}

}  // namespace orv
