#pragma once
// TFo_Grafikeinstellungen ("Grafikeinstellungen"): the y-scale mode of each
// parameter of a graph selection and, for "selbstdefinierte Grenzen", its
// limits and step; "Gruppe" holds the selection's name. "Gruppe speichern"
// closes with a name of at least 2 characters without "."; closing otherwise
// returns no name, so nothing is stored.
#include <QDialog>

#include <optional>
#include <string>

#include "model/selections.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QGroupBox;

namespace orv {
class Catalogue;
class Prompter;
}  // namespace orv

namespace orv::ui {

class TFo_Grafikeinstellungen : public QDialog {
public:
    TFo_Grafikeinstellungen(const Catalogue& catalogue, GraphRecords& records, Prompter& prompter,
                            const std::string& name, QWidget* parent = nullptr);

    // The name of "Gruppe speichern"; nullopt when the dialog was closed otherwise.
    const std::optional<std::string>& chosenName() const { return chosen_; }

    // Shows the setting of a parameter (its list row).
    void chooseRow(int row);
    // "Speichern" / "Abbrechen" of a changed setting.
    void storeSetting();
    void cancelSetting();
    // "Gruppe speichern".
    void saveGroup();

    QListWidget* list() const { return list_; }
    QRadioButton* modeButton(int mode) const { return modes_[mode]; }
    QLineEdit* upperEdit() const { return upper_; }
    QLineEdit* lowerEdit() const { return lower_; }
    QLineEdit* stepEdit() const { return step_; }
    QLineEdit* groupEdit() const { return group_; }
    QPushButton* storeButton() const { return store_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void changed();
    void showCurrent();
    bool nameOk(std::string* message) const;

    const Catalogue& catalogue_;
    GraphRecords& records_;
    Prompter& prompter_;
    std::vector<int> indices_;
    int current_ = 0;
    bool filling_ = false;
    std::optional<std::string> chosen_;
    QListWidget* list_ = nullptr;
    QRadioButton* modes_[3] = {};
    QGroupBox* limits_ = nullptr;
    QLineEdit* upper_ = nullptr;
    QLineEdit* lower_ = nullptr;
    QLineEdit* step_ = nullptr;
    QLineEdit* group_ = nullptr;
    QPushButton* store_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* saveGroup_ = nullptr;
};

}  // namespace orv::ui
