/*
 * Builds the change-history window for one journal parameter or a whole day, and adds its two
 * entries to the journal list's context menu. registerValueHistory adds the actions. Their
 * triggers build a HistoryQuery from the model's plant, the view's date and an index, and pass it
 * to openValueHistory. That function fetches once and creates the dialog only when the fetch
 * succeeded and returned rows. The dialog keeps the query and fetch so reload can read again, and
 * mirrors its table rows in rows_, which canTake and takeSelected index by row position; taking
 * hands the old value to JournalPage::enterValue.
 */
#include "journal/ui/fo_verlauf.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

#include "core/dates.h"
#include "core/numtext.h"
#include "core/prompter.h"
#include "core/text.h"
#include "journal/journal_lines.h"
#include "journal/journal_view.h"
#include "journal/ui/journal_page.h"
#include "model/plant_model.h"
#include "net/dayrecord.h"

namespace orv {

namespace {

// Column positions in the table; kColumns is the count and must stay last, because the constructor
// sizes the table from it and showRows fits every column before it.
enum Column { kZeit, kBenutzer, kParameter, kAenderung, kQuelle, kAdresse, kColumns };

QString q(const std::string& s) { return QString::fromStdString(s); }

// Returns an empty string for an index the catalogue does not know. titleFor then falls back to
// the number; the heading and the parameter column show the name empty.
std::string parameterName(const PlantModel& model, int index) {
    return model.catalogue().exists(index) ? trim(model.catalogue().name(index)) : std::string();
}

}  // namespace

// The lambda holds the model by reference, so the fetch must not outlive it. The server is looked
// up through the model's environment on each call, not when the fetch is made.
HistoryFetch serverHistoryFetch(PlantModel& model) {
    return [&model](const HistoryQuery& query) {
        return fetchValueHistory(*model.env().server, query.plant, query.date, query.index);
    };
}

// Index 0 titles the whole day. A parameter without a catalogue name is titled by its number, so
// index 17 gives "Verlauf des Wertes 17 – " followed by the date.
QString TFo_Verlauf::titleFor(const PlantModel& model, const HistoryQuery& query) {
    const QString day = q(formatDate(query.date));
    if (query.index == 0) return "Verlauf des Tages " + day;
    const std::string name = parameterName(model, query.index);
    return "Verlauf des Wertes " + q(name.empty() ? std::to_string(query.index) : name) + " – " + day;
}

// Builds the widgets but reads nothing, so the table stays empty until showRows or reload runs;
// openValueHistory passes the rows it already fetched, which avoids a second read.
TFo_Verlauf::TFo_Verlauf(JournalPage& page, JournalView& view, PlantModel& model, HistoryQuery query,
                         HistoryFetch fetch, QWidget* parent)
    : QDialog(parent), page_(page), view_(view), model_(model), query_(std::move(query)), fetch_(std::move(fetch)) {
    setWindowTitle(titleFor(model_, query_));
    // Non-modal so the journal stays usable beside it; the take button follows the journal through
    // the view's changed signal.
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    heading_ = new QLabel(this);
    QFont bold = heading_->font();
    bold.setBold(true);
    heading_->setFont(bold);
    const std::string name = parameterName(model_, query_.index);
    heading_->setText(query_.index == 0 ? "Alle Änderungen am " + q(formatDate(query_.date))
                                        : "Änderungen am " + q(formatDate(query_.date)) + " :  " +
                                              q(name) + "  (Index " + QString::number(query_.index) + ")");
    layout->addWidget(heading_);

    table_ = new QTreeWidget(this);
    table_->setColumnCount(kColumns);
    table_->setHeaderLabels({"Zeit", "Benutzer", "Parameter", "Alt → Neu", "Quelle", "Adresse"});
    table_->setRootIsDecorated(false);
    table_->setUniformRowHeights(true);
    table_->setAllColumnsShowFocus(true);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // For one parameter every row has the same index, so the parameter column is shown only for
    // the whole day.
    table_->setColumnHidden(kParameter, query_.index != 0);
    table_->header()->setStretchLastSection(true);
    layout->addWidget(table_, 1);

    status_ = new QLabel(this);
    layout->addWidget(status_);

    auto* buttons = new QHBoxLayout;
    take_ = new QPushButton("Diesen Wert übernehmen", this);
    take_->setToolTip("Den alten Wert der gewählten Zeile in das Tagebuch eingeben (nur im Modus Ändern)");
    reload_ = new QPushButton("Aktualisieren", this);
    reload_->setShortcut(QKeySequence(Qt::Key_F5));
    close_ = new QPushButton("Schließen", this);
    buttons->addWidget(take_);
    buttons->addStretch();
    buttons->addWidget(reload_);
    buttons->addWidget(close_);
    layout->addLayout(buttons);
    // With no auto-default button, Enter in the table reaches itemActivated instead of pressing a
    // button.
    for (QPushButton* b : {take_, reload_, close_}) b->setAutoDefault(false);

    connect(take_, &QPushButton::clicked, this, [this] { takeSelected(); });
    connect(reload_, &QPushButton::clicked, this, [this] { reload(); });
    connect(close_, &QPushButton::clicked, this, &QDialog::close);
    connect(table_, &QTreeWidget::currentItemChanged, this, [this] { updateTakeButton(); });
    // Enter on a row takes its value, as the button does.
    connect(table_, &QTreeWidget::itemActivated, this, [this] {
        if (canTake()) takeSelected();
    });
    // The ScopedConnection member ends the subscription with the dialog; any change the view
    // announces re-evaluates the take button.
    viewChanged_ = view_.changed.connect([this] { updateTakeButton(); });
    // Wider for the whole day because the parameter column is visible then.
    resize(query_.index == 0 ? 980 : 860, 460);
    updateTakeButton();
}

// Missing values read "-". A catalogued parameter is shown as the journal column shows it, using
// catalogue and limits. Index 0, an unknown index, or a journal text that trims to nothing falls
// back to the shortest number text.
QString TFo_Verlauf::valueText(int index, double value) const {
    if (isMissing(value)) return "-";
    // As the journal shows the parameter (alias text, decimals); other rows plainly.
    if (index > 0 && model_.catalogue().exists(index)) {
        const std::string shown = trim(journalValueColumn(model_.catalogue(), model_.limits(), index, value));
        if (!shown.empty()) return q(shown);
    }
    return q(formatShortest(value));
}

QString TFo_Verlauf::changeText(const HistoryRow& r) const {
    // A lock or unlock of the whole day reads as such, not as its marker value.
    const auto locked = [](double v) { return !isMissing(v) && std::trunc(v) == kLockValue; };
    // Only a day row whose lock state actually flips reads as locked or open; a day row that is
    // locked or open on both sides falls through to the plain values.
    if (r.index == 0 && locked(r.alt) != locked(r.neu))
        return locked(r.neu) ? QString("offen  →  gesperrt") : QString("gesperrt  →  offen");
    return valueText(r.index, r.alt) + "  →  " + valueText(r.index, r.neu);
}

// On failure the previous rows and table stay as they were, and the server's text appears in an
// error box.
bool TFo_Verlauf::reload() {
    HistoryResult result = fetch_(query_);
    if (!result.ok) {
        model_.env().prompter->message(result.error, MessageKind::Error, "Verlauf");
        return false;
    }
    showRows(std::move(result.rows));
    // showRows has just written the count text, so the note about skipped unreadable lines is
    // appended after it.
    if (result.malformed > 0)
        status_->setText(status_->text() + "  (" + QString::number(result.malformed) +
                         " unlesbare Zeilen übersprungen)");
    return true;
}

// Table items are created in rows_ order, so a top-level item's index is its row's position in
// rows_; canTake and takeSelected rely on this.
void TFo_Verlauf::showRows(std::vector<HistoryRow> rows) {
    rows_ = std::move(rows);
    table_->clear();
    for (const HistoryRow& r : rows_) {
        auto* item = new QTreeWidgetItem(table_);
        item->setText(kZeit, q(formatHistoryTimeLocal(r.zeitUtc)));
        item->setText(kBenutzer, q(r.benutzer));
        const std::string name = parameterName(model_, r.index);
        item->setText(kParameter, r.index == 0 ? QString("(ganzer Tag)")
                                               : QString::number(r.index) + "  " + q(name));
        item->setText(kAenderung, changeText(r));
        // The exact numbers behind the rounded display.
        const auto exact = [](double v) { return isMissing(v) ? QString("-") : q(formatExact(v)); };
        item->setToolTip(kAenderung, exact(r.alt) + "  →  " + exact(r.neu));
        item->setText(kQuelle, q(r.quelle));
        item->setText(kAdresse, q(r.adresse));
    }
    // Every column but the last is fitted to its contents plus 16 pixels of room; the last one
    // stretches with the header.
    for (int c = 0; c < kColumns - 1; ++c) {
        table_->resizeColumnToContents(c);
        table_->setColumnWidth(c, table_->columnWidth(c) + 16);
    }
    if (rows_.empty()) {
        status_->setText(historyEmptyText(query_.index));
    } else {
        status_->setText(rows_.size() == 1 ? QString("1 Änderung")
                                           : QString::number(rows_.size()) + " Änderungen");
        // Selecting the first row after each fill lets the take button reflect a real row at once.
        table_->setCurrentItem(table_->topLevelItem(0));
    }
    table_->setFocus();
    updateTakeButton();
}

bool TFo_Verlauf::canTake() const {
    // No current item gives -1, which the next check rejects.
    const int row = table_->currentItem() ? table_->indexOfTopLevelItem(table_->currentItem()) : -1;
    // Day rows (index 0) can never be taken, and the bounds check guards against a table and rows_
    // out of step.
    if (row < 0 || row >= static_cast<int>(rows_.size()) || rows_[row].index <= 0) return false;
    // Taking needs change mode, an unlocked day that is shown, and the same plant and calendar day
    // as the query, so a value never lands on another day.
    return view_.mode() == JournalMode::Change && !view_.locked() && view_.dayShown() &&
           model_.plant() == query_.plant && dateOnly(view_.selectedDate()) == dateOnly(query_.date);
}

void TFo_Verlauf::updateTakeButton() { take_->setEnabled(canTake()); }

bool TFo_Verlauf::takeSelected() {
    if (!canTake()) return false;
    const HistoryRow& r = rows_[table_->indexOfTopLevelItem(table_->currentItem())];
    // Typed as the exact number; a missing old value is an empty field (a deletion).
    const std::string text = isMissing(r.alt) ? std::string() : formatExact(r.alt);
    // False when the parameter has no line on the journal's current lines.
    return page_.enterValue(r.index, text);
}

// Fetches before creating anything, so a refusal or an empty history costs no window; the fetched
// rows go straight to showRows.
TFo_Verlauf* openValueHistory(JournalPage& page, JournalView& view, PlantModel& model, const HistoryQuery& query,
                              const HistoryFetch& fetch, QWidget* parent) {
    HistoryResult result = fetch(query);
    Prompter& prompter = *model.env().prompter;
    if (!result.ok) {
        prompter.message(result.error, MessageKind::Error, "Verlauf");
        return nullptr;
    }
    if (result.rows.empty()) {
        prompter.message(historyEmptyText(query.index), MessageKind::Information, "Verlauf");
        return nullptr;
    }
    auto* w = new TFo_Verlauf(page, view, model, query, fetch, parent);
    // The dialog deletes itself when closed, so the returned pointer is valid only while it is
    // open.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->showRows(std::move(result.rows));
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

void registerValueHistory(JournalPage& page, JournalView& view, PlantModel& model, HistoryFetch fetch) {
    // An empty fetch is replaced by the server fetch, which captures the model by reference.
    if (!fetch) fetch = serverHistoryFetch(model);
    QListWidget* list = page.list();
    auto* value = new QAction("Verlauf des Wertes …", list);
    auto* day = new QAction("Verlauf des Tages …", list);
    auto* separator = new QAction(list);
    separator->setSeparator(true);
    list->addAction(separator);
    list->addAction(value);
    list->addAction(day);
    // The entry names the selected parameter.
    auto follow = [&view, &model, value] {
        const int index = view.currentIndex();
        const std::string name = parameterName(model, index);
        value->setText(name.empty() ? QString("Verlauf des Wertes …") : "Verlauf des Wertes " + q(name) + " …");
        value->setEnabled(index > 0 && view.dayShown());
    };
    QObject::connect(list, &QListWidget::currentRowChanged, value, [follow] { follow(); });
    // The connection lives as long as the action (both go with the list).
    auto* holder = new ScopedConnection(view.changed.connect(follow));
    QObject::connect(value, &QObject::destroyed, [holder] { delete holder; });
    follow();
    auto open = [&page, &view, &model, fetch](int index) {
        // dateOnly drops the time of day, so the query names the calendar day.
        HistoryQuery query{model.plant(), dateOnly(view.selectedDate()), index};
        openValueHistory(page, view, model, query, fetch, page.window());
    };
    QObject::connect(value, &QAction::triggered, list, [open, &view] {
        // Reads the current index at trigger time rather than the index the entry text last
        // showed.
        if (view.currentIndex() > 0) open(view.currentIndex());
    });
    // Index 0 asks for every change of the day.
    QObject::connect(day, &QAction::triggered, list, [open] { open(0); });
}

}  // namespace orv
