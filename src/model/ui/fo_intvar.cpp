/*
 * Shows the definitions of the internal variables in a grid that is read-only until "Bearbeiten"
 * is checked. The grid holds rows 1..kIntVarRows of a TextTable whose row 0 is the header, so grid
 * row r-1 is table row r. `shown_` keeps the last loaded or stored table: `edited()` compares
 * against it, and closing without saving brings it back. Unchecking "Bearbeiten" calls `store()`,
 * which checks the typed grid on copies before anything is saved.
 */
#include "model/ui/fo_intvar.h"

#include <QBrush>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/log.h"
#include "core/prompter.h"
#include "model/intvars.h"
#include "model/plant_model.h"

namespace orv::ui {

TFo_IntVar::TFo_IntVar(PlantModel& model, Prompter& prompter, std::function<bool()> login, QWidget* parent)
    : QDialog(parent), model_(model), prompter_(prompter), login_(std::move(login)) {
    setWindowTitle(QStringLiteral(" Interne Variable"));
    grid_ = new QTableWidget(kIntVarRows, kIntVarColumns, this);
    grid_->setHorizontalHeaderLabels(
        {QStringLiteral("Interner Name"), QStringLiteral("Einheit"), QStringLiteral("Index"), QStringLiteral("NK")});
    grid_->horizontalHeader()->setSectionResizeMode(kIntVarName, QHeaderView::Stretch);
    grid_->setColumnWidth(kIntVarUnit, 80);
    grid_->setColumnWidth(kIntVarIndex, 60);
    grid_->setColumnWidth(kIntVarDecimals, 50);
    grid_->verticalHeader()->setDefaultSectionSize(22);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    edit_ = new QCheckBox(QStringLiteral("&Bearbeiten"), this);
    init_ = new QCheckBox(QStringLiteral("&Initialisieren"), this);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(edit_);
    boxes->addWidget(init_);
    boxes->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addLayout(boxes);
    resize(520, 560);
    // `updating_` is set while `showEditing` changes the box in code, so only a user's click
    // reaches `setBearbeiten` here.
    connect(edit_, &QCheckBox::toggled, this, [this](bool on) {
        if (!updating_) setBearbeiten(on);
    });
}

void TFo_IntVar::showGrid(const TextTable& t) {
    // Each call replaces every item. A cell that the table does not reach shows empty, so a short
    // or empty table clears the grid.
    for (int r = 1; r <= kIntVarRows; ++r)
        for (int c = 0; c < kIntVarColumns; ++c) {
            const auto rr = static_cast<std::size_t>(r), cc = static_cast<std::size_t>(c);
            auto* item = new QTableWidgetItem(rr < t.size() && cc < t[rr].size() ? QString::fromStdString(t[rr][cc])
                                                                                 : QString());
            grid_->setItem(r - 1, c, item);
        }
}

TextTable TFo_IntVar::gridTable() const {
    // Row 0 is always the header, so the result has the same shape that `showGrid` expects.
    TextTable t(kIntVarRows + 1, std::vector<std::string>(kIntVarColumns));
    t[0] = {"Interner Name", "Einheit", "Index", "NK"};
    for (int r = 1; r <= kIntVarRows; ++r)
        for (int c = 0; c < kIntVarColumns; ++c) {
            const QTableWidgetItem* item = grid_->item(r - 1, c);
            t[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = item ? item->text().toStdString() : "";
        }
    return t;
}

bool TFo_IntVar::edited() const {
    const TextTable now = gridTable();
    auto cell = [](const TextTable& t, std::size_t r, std::size_t c) -> std::string {
        return r < t.size() && c < t[r].size() ? t[r][c] : std::string();
    };
    // Cells that `shown_` does not reach count as empty. A loaded table with fewer rows therefore
    // matches a grid whose remaining cells are empty.
    for (std::size_t r = 1; r <= kIntVarRows; ++r)
        for (std::size_t c = 0; c < kIntVarColumns; ++c)
            if (cell(now, r, c) != cell(shown_, r, c)) return true;
    return false;
}

void TFo_IntVar::markRows(const std::vector<int>& rows) {
    // All highlights are cleared first, so `markRows({})` only unmarks. `rows` are 1-based table
    // rows.
    for (int r = 0; r < kIntVarRows; ++r)
        for (int c = 0; c < kIntVarColumns; ++c)
            if (QTableWidgetItem* item = grid_->item(r, c)) item->setBackground(QBrush());
    for (int r : rows)
        for (int c = 0; c < kIntVarColumns; ++c)
            if (QTableWidgetItem* item = grid_->item(r - 1, c)) item->setBackground(QColor(255, 200, 200));
    if (!rows.empty()) grid_->scrollToItem(grid_->item(rows.front() - 1, kIntVarIndex));
}

void TFo_IntVar::load() {
    guarded("TFo_IntVar.Laden", [&] {
        TextTable t;
        // `table_` is reset before loading, so nothing from an earlier load stays in it.
        table_ = IntVarTable{};
        loadIntVarDefinitions(model_.env(), t, table_);
        // The loaded table becomes the baseline for `edited()` and for discarding edits.
        shown_ = t;
        showGrid(t);
        showEditing(false);
    });
}

bool TFo_IntVar::store() {
    TextTable t = gridTable();
    // Check on a copy first: a refused index leaves the grid as typed, its rows marked.
    TextTable probe = t;
    IntVarTable probeTable = table_;
    const IntVarGridResult check = storeIntVarGrid(probe, init_->isChecked(), probeTable);
    if (!check.ok) {
        markRows(check.invalidRows);
        prompter_.message(check.message, MessageKind::Error);
        return false;
    }
    // The check passed, so the real save runs on the unmodified grid table and fills a fresh
    // `next`. If the save fails, `table_` and `shown_` stay as they were, and no message is shown
    // here.
    markRows({});
    IntVarTable next{};
    if (!saveIntVarDefinitions(model_.env(), t, init_->isChecked(), next)) return false;
    table_ = next;
    shown_ = t;
    showGrid(t);
    // Only called when a callback is set.
    if (definitionsSaved) definitionsSaved(table_);
    return true;
}

void TFo_IntVar::showEditing(bool on) {
    editing_ = on;
    updating_ = true;
    edit_->setChecked(on);
    updating_ = false;
    grid_->setEditTriggers(on ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
}

bool TFo_IntVar::setBearbeiten(bool on) {
    // A click has already changed the box: compare with the state the grid is
    // in, not with the box.
    if (on == editing_) {
        showEditing(editing_);
        return editing_;
    }
    bool result = editing_;
    guarded("TFo_IntVar.Bearbeiten", [&] {
        result = on;
        if (on) {
            // Editing needs a login callback that returns true. Without a callback, editing stays
            // off.
            if (!login_ || !login_()) result = false;
        } else if (!store()) {
            result = true;  // nothing was saved: the edits stay editable
        }
    });
    // `result` becomes both the box and the editing state, so the return value is the state the
    // grid is in now.
    showEditing(result);
    return editing_;
}

void TFo_IntVar::reject() {
    if (editing_ && edited() && prompter_.askYesNo("Änderungen speichern ?")) {
        // `setBearbeiten(false)` returns true only when `store()` refused, which keeps editing on.
        if (setBearbeiten(false)) return;  // refused: stay open with the edits
    }
    // Unsaved edits are dropped: the next opening shows the stored definitions.
    showGrid(shown_);
    markRows({});
    showEditing(false);
    QDialog::reject();
}

void TFo_IntVar::closeEvent(QCloseEvent* event) {
    // The window's close button takes the same route as Escape. `QDialog::reject` in `reject()`
    // hides the dialog.
    event->ignore();
    reject();
}

}  // namespace orv::ui
