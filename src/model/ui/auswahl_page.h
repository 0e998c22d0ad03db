#pragma once
// The page "Auswahl" of the main window: the parameter list of the plant and,
// by "Auswahl für", what the highlighted lines select. "Berichte" is built in
// (the report flags: "Alle", "Keine" or a saved ".CxP"); other subsystems add
// their purpose ("Export", "Grafik") with addPurpose.
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "core/signal.h"

class QComboBox;
class QListWidget;
class QPushButton;

namespace orv {

class PlantModel;

class AuswahlPage : public QWidget {
public:
    // One entry of "Auswahl für": how the list and the chooser behave in it.
    struct Purpose {
        QString name;
        // The chooser's entries for the current plant.
        std::function<QStringList()> chooserItems;
        // The parameter indices the list shows highlighted.
        std::function<std::vector<int>()> selected;
        // The user changed the highlighted lines; returns the chooser text to show
        // (empty: leave it).
        std::function<QString(const std::vector<int>& highlighted)> listChanged;
        // A chooser entry was picked; true when the selection changed.
        std::function<bool(const QString& name)> choose;
        // "  Auswahl als Vorlage speichern"; the name stored, for the chooser.
        std::function<std::optional<QString>()> save;
        // "Vorlage bearbeiten" with the name the chooser shows (only while lines
        // are highlighted); the name stored, for the chooser. Unset: no button.
        std::function<std::optional<QString>(const QString& shown)> edit;
    };

    static constexpr const char* kReports = "Berichte";

    AuswahlPage(PlantModel& model, QWidget* parent = nullptr);

    void addPurpose(Purpose purpose);
    // Switches "Auswahl für" ("Berichte", "Export", ...); false when unknown.
    bool setPurpose(const QString& name);
    QString purposeName() const;
    bool reportMode() const { return purposeName() == kReports; }

    // After a plant was loaded: the parameter list, the chooser of the current
    // purpose, the lines of its selection highlighted.
    void reload();
    // A chooser entry as the user picks it.
    void choose(const QString& name);
    // The save button (asks for the name).
    void saveSelection();
    // "Vorlage bearbeiten".
    void editSelection();
    QPushButton* editButton() const { return edit_; }

    QListWidget* list() const { return list_; }
    QComboBox* chooser() const { return chooser_; }
    QComboBox* purpose() const { return purpose_; }

private:
    Purpose reportPurpose();
    const Purpose& current() const;
    void fillChooser();
    void showSelection();
    void listChanged();

    PlantModel& model_;
    std::vector<Purpose> purposes_;
    QComboBox* purpose_;
    QComboBox* chooser_;
    QListWidget* list_;
    QPushButton* save_;
    QPushButton* edit_;
    bool updating_ = false;
    ScopedConnection plantSwitched_;
};

}  // namespace orv
