/*
 * A modal dialog that lists dry-weather day rows in a read-only, single-row-select grid with four
 * columns. It lets the user take one row or keep the old value. choose() fills the grid from the
 * given rows and preselects the row whose date begins with the preset day, falling back to the
 * first row. It then runs exec() and returns the index of the selected row, or nothing if the
 * dialog was left with "Alten Wert beibehalten" or with no selection.
 */
#include "monthly/ui/tfo_fremd.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orv::ui {

QtFremdDialog::QtFremdDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Fremdwasserberechnung"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Bitte wählen Sie den minimalen TW-Zulauf zur Fremdwasserberechnung :")));
    grid_ = new QTableWidget(0, 4, this);
    grid_->setHorizontalHeaderLabels(
        {QStringLiteral("Tag"), QStringLiteral("Datum"), QStringLiteral("Wert [l/s]"), QStringLiteral("Zulauf [m³/d]")});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(grid_);
    layout->addWidget(new QLabel(QStringLiteral("* = kein Werktag")));
    auto* buttons = new QHBoxLayout;
    auto* take = new QPushButton(QStringLiteral(" Neuen Wert übernehmen"), this);
    auto* keep = new QPushButton(QStringLiteral("Alten Wert beibehalten"), this);
    take->setObjectName(QStringLiteral("Neu"));
    keep->setObjectName(QStringLiteral("Alt"));
    buttons->addWidget(take);
    buttons->addStretch();
    buttons->addWidget(keep);
    layout->addLayout(buttons);
    connect(take, &QPushButton::clicked, this, &QDialog::accept);
    connect(keep, &QPushButton::clicked, this, &QDialog::reject);
    // A double click accepts, with the clicked row already selected by the grid.
    connect(grid_, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    resize(560, 420);
}

std::optional<std::size_t> QtFremdDialog::choose(const std::vector<DryDayRow>& rows, const DryDayChoice& preset) {
    grid_->setRowCount(static_cast<int>(rows.size()));
    // The first row is selected by default; an empty list selects nothing.
    int presetRow = rows.empty() ? -1 : 0;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const DryDayRow& row = rows[static_cast<std::size_t>(r)];
        const QString cells[] = {QString::fromStdString(row.tag), QString::fromStdString(row.datum),
                                 QString::fromStdString(row.wert), QString::fromStdString(row.zulauf)};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(c >= 2 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
            grid_->setItem(r, c, item);
        }
        // "Datum" starts with the day: the preset day's row is selected.
        const QString date = cells[1];
        // The day is the text before the first dot of "Datum". A preset day of 0 or less is
        // ignored, and if several rows match, the last one wins.
        if (preset.day > 0 && date.section('.', 0, 0).trimmed().toInt() == preset.day) presetRow = r;
    }
    if (presetRow >= 0) grid_->selectRow(presetRow);
    // Rejecting returns nothing, even when a row is selected.
    if (exec() != QDialog::Accepted) return std::nullopt;
    const auto sel = grid_->selectionModel()->selectedRows();
    if (sel.isEmpty()) return std::nullopt;
    // Grid rows were filled in the order of rows, so the grid row number is the index into the
    // rows vector.
    return static_cast<std::size_t>(sel.first().row());
}

}  // namespace orv::ui
