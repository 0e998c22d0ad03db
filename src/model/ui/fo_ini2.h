#pragma once
// "Einstellungen" (TFo_ini2): the plant settings of LIMITS.INI a user edits
// most — extraneous-water options, exceedance options, master data and
// limits, the annual wastewater volume. "Speichern und Ende" checks
// everything before anything is written, then refreshes the evaluations'
// values and brings the file to the server at once.
#include <QDialog>
#include <array>

#include "model/plant_settings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace orv {
class IniFile;
class PlantModel;
class Prompter;
}  // namespace orv

namespace orv::ui {

class TFo_ini2 : public QDialog {
public:
    // `programIni` is ORVENTIX.INI (the automatic-day option of this plant).
    TFo_ini2(PlantModel& model, IniFile& programIni, Prompter& prompter, QWidget* parent = nullptr);

    // Fills every page from the plant's LIMITS.INI.
    void load();
    // "Summe berechnen".
    void summeBerechnen();
    // "Speichern und Ende": true when saved and closed.
    bool speichernUndEnde();

    // What the fields hold, as the save would take it.
    SettingsDialogInput input() const;

    QTabWidget* pages() const { return pages_; }
    QCheckBox* autoDayBox() const { return autoDay_; }
    QLineEdit* nachtzuflussEdit() const { return nacht_; }
    QCheckBox* hochrechnenBox() const { return hochrechnen_; }
    QRadioButton* monthOption() const { return monthOption_; }
    QRadioButton* tempOption() const { return tempOption_; }
    QComboBox* uebStartBox() const { return uebStart_; }
    QComboBox* uebEndeBox() const { return uebEnde_; }
    QSpinBox* tempIndexSpin() const { return tempIndex_; }
    QLabel* tempNameLabel() const { return tempName_; }
    QLineEdit* ueberTempEdit() const { return ueberTemp_; }
    QLineEdit* einwohnerEdit() const { return einwohner_; }
    QLineEdit* ausbauEdit() const { return ausbau_; }
    QLineEdit* bescheidEdit(int i) const { return bescheid_[static_cast<std::size_t>(i)]; }
    QLineEdit* erklaertEdit(int i) const { return erklaert_[static_cast<std::size_t>(i)]; }
    QLineEdit* schmutzwasserEdit(int i) const { return schmutz_[static_cast<std::size_t>(i)]; }
    QLabel* qsLabel() const { return qs_; }
    QPushButton* speichernButton() const { return save_; }
    QPushButton* beendenButton() const { return quit_; }

private:
    QWidget* buildFremdwasser();
    QWidget* buildAblauf();
    QWidget* buildBetrieb();
    QWidget* buildSchmutzwasser();
    void optionChanged();
    void showTempName();
    std::string autoDayKey() const;

    PlantModel& model_;
    IniFile& programIni_;
    Prompter& prompter_;
    QTabWidget* pages_;
    QCheckBox* autoDay_;
    std::array<QRadioButton*, 3> days_{};
    QLineEdit* nacht_;
    QCheckBox* hochrechnen_;
    QRadioButton* monthOption_;
    QRadioButton* tempOption_;
    QComboBox* uebStart_;
    QComboBox* uebEnde_;
    QSpinBox* tempIndex_;
    QLabel* tempName_;
    QLineEdit* ueberTemp_;
    QLineEdit* teilanlage_;
    QLineEdit* einwohner_;
    QLineEdit* ausbau_;
    QLineEdit* qmax_;
    QLineEdit* abgabe_;
    QLineEdit* nachbarschaft_;
    std::array<QLineEdit*, 5> bescheid_{};
    std::array<QLineEdit*, 5> erklaert_{};
    std::array<QLineEdit*, 3> zulauf_{};
    std::array<QLineEdit*, 6> schmutz_{};
    QLabel* qs_;
    QPushButton* save_;
    QPushButton* quit_;
};

}  // namespace orv::ui
