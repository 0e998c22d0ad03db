/*
 * Declares the monthly report settings dialog. Its widget accessors and public button actions let
 * a caller drive it without clicks, while refreshList stays private because every list action
 * calls it itself.
 */
#pragma once
// TFo_MonBerEinstell: the plant's monthly report settings (display and
// evaluation switches, free texts, additional overview parameters).
#include <QDialog>

#include <array>
#include <functional>
#include <map>
#include <string>

#include "monthly/report_options.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;

namespace orv {
class Catalogue;
class IniFile;
class Prompter;
}  // namespace orv

namespace orv::ui {

class TFo_MonBerEinstell : public QDialog {
public:
    // perfIndices: the six performance-comparison inflow parameters (shown read-only).
    TFo_MonBerEinstell(IniFile& limits, const Catalogue& catalogue, Prompter& prompter, std::string optionFile,
                       const std::array<int, 6>& perfIndices, QWidget* parent = nullptr);

    ExtraParamList& list() { return list_; }
    QListWidget* listBox() const { return listBox_; }
    QSpinBox* parameterNo() const { return paramNo_; }
    QComboBox* typeBox() const { return type_; }
    // at() throws std::out_of_range for a key that is not one of the kSwitches keys.
    QCheckBox* checkBox(const std::string& key) const { return boxes_.at(key); }
    // The buttons' actions.
    void addToList();
    void removeFromList();
    void chooseType(int type);
    void saveList();
    void saveAndClose();

private:
    void refreshList(int select);

    IniFile& limits_;
    const Catalogue& catalogue_;
    Prompter& prompter_;
    std::string optionFile_;
    ExtraParamList list_;
    // Holds one box for each kSwitches entry, keyed by its settings-file key.
    std::map<std::string, QCheckBox*> boxes_;
    std::array<QButtonGroup*, 4> rgm_{};
    QButtonGroup* rg14_ = nullptr;
    std::array<QLineEdit*, 3> texts_{};
    QSpinBox* paramNo_;
    QLabel* paramName_;
    QListWidget* listBox_;
    QComboBox* type_;
};

}  // namespace orv::ui
