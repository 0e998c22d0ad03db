#pragma once
// The change history of a journal value or of a whole day ("Verlauf des
// Wertes …", "Verlauf des Tages …" in the journal list's context menu): who
// changed what, when and from what, as the server recorded it. In change mode
// "Diesen Wert übernehmen" enters the selected row's old value into the journal
// as if it had been typed. The window stays open beside the journal and follows
// its mode.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "core/signal.h"
#include "net/value_history.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace orv {

class JournalPage;
class JournalView;
class PlantModel;

// Which history: a day of a plant, one parameter or (index 0) all of them.
struct HistoryQuery {
    std::string plant;
    double date = 0;
    int index = 0;
};

// Reads the rows of a query (the server's "VH"; tests put their own rows in).
using HistoryFetch = std::function<HistoryResult(const HistoryQuery& query)>;

// The history as the server's "VH" gives it, through the model's server access.
HistoryFetch serverHistoryFetch(PlantModel& model);

class TFo_Verlauf : public QDialog {
public:
    TFo_Verlauf(JournalPage& page, JournalView& view, PlantModel& model, HistoryQuery query, HistoryFetch fetch,
                QWidget* parent = nullptr);

    const HistoryQuery& query() const { return query_; }
    // Reads the rows again. False when the server refused (its text is shown).
    bool reload();
    // Shows these rows (what reload shows after a read).
    void showRows(std::vector<HistoryRow> rows);
    const std::vector<HistoryRow>& rows() const { return rows_; }
    // "Diesen Wert übernehmen": the selected row's old value into the journal's
    // entry, as typed. False when it is not possible now.
    bool takeSelected();
    // The button is usable: change mode on the window's day, not locked, a row of a parameter selected.
    bool canTake() const;

    QTreeWidget* table() const { return table_; }
    QLabel* statusLabel() const { return status_; }
    QPushButton* takeButton() const { return take_; }
    QPushButton* reloadButton() const { return reload_; }

    // The window's title for a query: "Verlauf des Wertes BSB5 – 14.03.2026".
    static QString titleFor(const PlantModel& model, const HistoryQuery& query);

private:
    void updateTakeButton();
    QString valueText(int index, double value) const;
    QString changeText(const HistoryRow& r) const;

    JournalPage& page_;
    JournalView& view_;
    PlantModel& model_;
    HistoryQuery query_;
    HistoryFetch fetch_;
    std::vector<HistoryRow> rows_;
    QLabel* heading_;
    QTreeWidget* table_;
    QLabel* status_;
    QPushButton* take_;
    QPushButton* reload_;
    QPushButton* close_;
    ScopedConnection viewChanged_;
};

// Reads the history of `query` and opens its window (deleted when closed).
// A refusal or an empty history is said in a message box instead; nullptr then.
TFo_Verlauf* openValueHistory(JournalPage& page, JournalView& view, PlantModel& model, const HistoryQuery& query,
                              const HistoryFetch& fetch, QWidget* parent);

// Adds "Verlauf des Wertes …" (the selected parameter) and "Verlauf des Tages …"
// to the journal list's context menu. An empty `fetch` asks the server.
void registerValueHistory(JournalPage& page, JournalView& view, PlantModel& model, HistoryFetch fetch = {});

}  // namespace orv
