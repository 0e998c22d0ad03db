#pragma once
// The page "Messwerte" of the main window: calendar with week numbers, day
// buttons, group chooser, the owner-drawn journal list and the value field
// "T_Messwert". All decisions are JournalView's; the page shows and forwards.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/signal.h"
#include "journal/journal_lines.h"

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;

namespace orv {

class JournalView;
class PlantModel;

// Colours of the list (Farben in ORVENTIX.INI).
struct JournalColours {
    bool alternate = true;  // Farbe_wechseln
    int block1 = 33023;     // blue * 65536 + green * 256 + red
    int block2 = 16752706;
};

class JournalPage : public QWidget {
public:
    JournalPage(JournalView& view, PlantModel& model, QWidget* parent = nullptr);

    void setColours(const JournalColours& c);
    // The font of the list: Courier New bold (Liberation Mono where Courier New is an alias).
    void setListFontSize(int points);
    // The group chooser from the catalogue's group list (first entry selected).
    void fillGroups();
    // "Selektive Anzeige" is offered only when the plant has a selection file.
    void setSelectiveAvailable(bool available);
    // The marker of a plant that is a pumping station.
    void setPumpingStation(bool on);
    // The visible line count changed (ListboxZeilen).
    std::function<void(int lines)> pageHeightChanged;
    // The mode chooser's "Schnelleingabe" (the quick entry window is not part of this page).
    std::function<void()> quickEntry;
    // The button "Bemerkung": the month's remarks (the editor is not part of this page).
    std::function<void()> remarks;
    // After a mode change: the main window enables or disables its functions.
    std::function<void()> modeChanged;

    // Item data roles of the list's lines besides the text.
    static constexpr int kGroupPositionRole = Qt::UserRole + 1;
    static constexpr int kWarningRole = Qt::UserRole + 2;

    QListWidget* list() const { return list_; }
    QLineEdit* valueField() const { return field_; }
    QCalendarWidget* calendar() const { return calendar_; }
    QLabel* dateLabel() const { return dateLabel_; }
    QLabel* modeLabel() const { return modeLabel_; }
    QComboBox* groupChooser() const { return groups_; }
    QListWidget* keyList() const { return keys_; }
    // The context menu of the button "Modus".
    QMenu* modeContextMenu() const { return modeContext_; }
    // The button "Grafiken" and its chooser "   Art der Grafik wählen" (the
    // graphs add their entries; the button is off while editing).
    QPushButton* graphsButton() const { return graphsButton_; }
    QMenu* graphChooser() const { return graphChooser_; }
    QLabel* pumpingStationMarker() const { return pumpMarker_; }
    // The catalogue's counters: values shown, group 0, annual-report entries.
    QLabel* catalogueCounts() const { return counts_; }
    // The button "Berichte"; its menu() is the pop-up of the report variants.
    QPushButton* reportsButton() const { return reportsButton_; }

    // Mode operations as the menu and the chooser call them.
    void lesen();
    void aendern();
    void neueingabe();
    void speichern();
    void step(int delta);
    // Selects the line of parameter `index` and enters `text` in the value field
    // exactly as if it had been typed and Enter pressed (same checks, same
    // messages). False when the list has no line of that parameter.
    bool enterValue(int index, const std::string& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The view announced a change: labels, list, mode, calendar.
    void showView();
    void rebuildList();
    void Refresh_Anzeige();
    void lineClicked();
    void lineDoubleClicked();
    void showKeyList();
    void showCatalogueCounts();
    void valueKey(bool escape);
    void applyModeToWidgets();
    void updatePageHeight();

    JournalView& view_;
    PlantModel& model_;
    ScopedConnection viewChanged_;
    ScopedConnection plantSwitched_;
    JournalColours colours_;
    QCalendarWidget* calendar_;
    QToolButton* prev_;
    QToolButton* next_;
    QLabel* dateLabel_;
    QLabel* modeLabel_;
    QPushButton* modeButton_;
    QMenu* modeContext_;
    QPushButton* graphsButton_;
    QMenu* graphChooser_;
    QLabel* pumpMarker_;
    QLabel* counts_;
    QPushButton* reportsButton_;
    QComboBox* groups_;
    QLabel* groupLabel_;
    QLabel* indexLabel_;
    QLabel* nameLabel_;
    QLineEdit* field_;
    QListWidget* keys_;
    QListWidget* list_;
    QCheckBox* selective_;
    QTimer* modeTimer_;
    // What the list shows: a copy of the view's lines taken at each rebuild, which
    // the list's items read (shared with them, so an item never outlives it).
    std::shared_ptr<std::vector<JournalLine>> shown_ = std::make_shared<std::vector<JournalLine>>();
    int pageLines_ = 0;
    bool updating_ = false;
};

}  // namespace orv
