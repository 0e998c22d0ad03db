#pragma once
// The page "Auswahl" of the main window: the parameter list of the plant and
// the report selection ("Auswahl für" = "Berichte"): "Alle", "Keine" or a saved
// selection, and "  Auswahl als Vorlage speichern".
#include <QWidget>

class QComboBox;
class QListWidget;
class QPushButton;

namespace orv {

class PlantModel;

class AuswahlPage : public QWidget {
public:
    AuswahlPage(PlantModel& model, QWidget* parent = nullptr);

    // After a plant was loaded: the parameter list, the chooser with "Alle",
    // "Keine" and the names of "CxP.TXT", lines selected by the report flags.
    void reload();
    // A chooser entry as the user picks it.
    void choose(const QString& name);
    // The save button (asks for the name).
    void saveSelection();

    QListWidget* list() const { return list_; }
    QComboBox* chooser() const { return chooser_; }
    QComboBox* purpose() const { return purpose_; }

private:
    void showFlags();
    void takeFlagsFromList();

    PlantModel& model_;
    QComboBox* purpose_;
    QComboBox* chooser_;
    QListWidget* list_;
    QPushButton* save_;
    bool updating_ = false;
};

}  // namespace orv
