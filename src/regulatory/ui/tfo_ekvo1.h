#pragma once
// TFo_EKVO1 (" Eigenkontrollbericht Hessen einstellen"): which journal parameter
// feeds which line of the EKVO Hessen report, in three tabs; the indices the
// journal does not have are listed, "Einträge auf >0< setzen" clears them on
// saving, reserved indices 181..189 are refused and the dialog stays open.
#include <QDialog>

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "regulatory/ekvo_config.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QTabWidget;

namespace orv {
class Prompter;
}

namespace orv::ui {

class TFo_EKVO1 : public QDialog {
public:
    // `inUse`: the parameter exists in the plant's catalogue. `store`: writes the
    // configuration to the server, "" or the message of the failure.
    TFo_EKVO1(std::function<bool(int)> inUse, std::function<std::string(const EkvoConfig&)> store,
              Prompter& prompter, QWidget* parent = nullptr);

    // Shows the configuration (fields without a control are kept as loaded) and
    // the indices missing in the journal.
    void load(const EkvoConfig& config);
    // The configuration as the controls show it.
    EkvoConfig config() const;
    // "Speichern": false (dialog stays open) after a refusal or a failed transfer.
    bool save();
    bool saved() const { return saved_; }
    bool changed() const { return changed_; }

    QTabWidget* tabs() const { return tabs_; }
    QListWidget* missingList() const { return missing_; }
    QCheckBox* zeroBox() const { return zero_; }
    // The control of a field (nullptr when the row has none).
    QLineEdit* edit(int row, EkvoField field) const;
    QComboBox* choice(int row) const;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QWidget* block(const QString& title, int first, int last, const QStringList& headings, bool analysis);
    void refreshMissing();

    std::function<bool(int)> inUse_;
    std::function<std::string(const EkvoConfig&)> store_;
    Prompter& prompter_;
    EkvoConfig loaded_;
    std::map<std::pair<int, EkvoField>, QLineEdit*> edits_;
    std::map<int, QComboBox*> choices_;
    QTabWidget* tabs_;
    QListWidget* missing_;
    QCheckBox* zero_;
    bool filling_ = false;
    bool changed_ = false;
    bool saved_ = false;
};

}  // namespace orv::ui
