#pragma once
// The page "Systemparameter" of the main window: "Datei für" shows ORVENTIX.INI
// or the plant's LIMITS.INI as plain text, read-only. "  Ändern erlauben"
// (rights entry 3) makes ORVENTIX.INI editable, never LIMITS.INI; unchecking
// it, or leaving the page while it is checked, writes the text back and reads
// the program configuration again.
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;

namespace orv {

class PlantModel;
class ProgramConfig;
class Prompter;

class SystemparameterPage : public QWidget {
public:
    SystemparameterPage(ProgramConfig& config, PlantModel& model, Prompter& prompter, QWidget* parent = nullptr);

    // The rights check (shows the login and its refusal).
    std::function<bool(int entry)> checkRight;
    // After ORVENTIX.INI was written and read again.
    std::function<void()> programConfigChanged;

    // "Datei für": 0 = ORVENTIX.INI, 1 = LIMITS.INI.
    void showFile(int which);
    // "  Ändern erlauben" checked or unchecked by the user.
    void allowChanges(bool on);
    // The main window changed its page; leaving this one while editing saves.
    void pageLeft(QWidget* nowShown);

    QComboBox* fileChooser() const { return file_; }
    QCheckBox* allowBox() const { return allow_; }
    QPlainTextEdit* text() const { return text_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void save();
    std::string pathOf(int which) const;

    ProgramConfig& config_;
    PlantModel& model_;
    Prompter& prompter_;
    QComboBox* file_;
    QCheckBox* allow_;
    QPlainTextEdit* text_;
    int shown_ = 0;
    bool updating_ = false;
};

}  // namespace orv
