#pragma once
// " Interne Variable": the definitions of the internal variables 1..100 in a
// grid. "Bearbeiten" (with a login: the upload needs one) makes the grid
// editable; unchecking it checks, stores and sends the definitions. Closing
// with unsaved edits asks whether to save them; No discards them, and the
// next opening shows the stored definitions.
#include <QDialog>
#include <functional>

#include "core/tablefile.h"
#include "model/intvar_record.h"

class QCheckBox;
class QTableWidget;

namespace orv {
class PlantModel;
class Prompter;
}  // namespace orv

namespace orv::ui {

class TFo_IntVar : public QDialog {
public:
    // `login()` makes sure somebody is logged in (asks for it); false = refused.
    TFo_IntVar(PlantModel& model, Prompter& prompter, std::function<bool()> login, QWidget* parent = nullptr);

    // Loads the definition file into the grid; "Bearbeiten" off.
    void load();
    // Toggles "Bearbeiten" as a click does. Returns whether it is checked now.
    bool setBearbeiten(bool on);

    QTableWidget* grid() const { return grid_; }
    QCheckBox* bearbeitenBox() const { return edit_; }
    QCheckBox* initialisierenBox() const { return init_; }
    const IntVarTable& table() const { return table_; }

    // Called with the stored definitions after every successful save (the
    // online self-monitoring dialog keeps its own copy).
    std::function<void(const IntVarTable&)> definitionsSaved;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool store();
    // Box, grid and the editing state together.
    void showEditing(bool on);
    void showGrid(const TextTable& t);
    TextTable gridTable() const;
    bool edited() const;
    void markRows(const std::vector<int>& rows);

    PlantModel& model_;
    Prompter& prompter_;
    std::function<bool()> login_;
    QTableWidget* grid_;
    QCheckBox* edit_;
    QCheckBox* init_;
    TextTable shown_;  // what the grid showed when editing began
    IntVarTable table_{};
    bool editing_ = false;  // the grid is editable
    bool updating_ = false;
};

}  // namespace orv::ui
