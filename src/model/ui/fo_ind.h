#pragma once
// The role-index dialogs: "Indizes der Messungen" (TFo_Ind1, the three
// measuring points) and "Indizes für Fracht, Zulauf & Wirkgrad" (TFo_Ind2).
// The fields stay locked until "Ändern" grants the right; a confirmed change
// is stored into the plant's roles (the caller writes and uploads them).
#include <QDialog>
#include <functional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QString;
class QWidget;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace orv {
class PlantModel;
class Prompter;
}  // namespace orv

namespace orv::ui {

// The box of the index dialogs that lists the configured indices the journal lacks,
// with the hint and "Einträge auf >0< setzen" (those entries are then stored as 0).
struct MissingIndexBox {
    QGroupBox* box = nullptr;
    QListWidget* list = nullptr;
    QCheckBox* zero = nullptr;
};
MissingIndexBox makeMissingIndexBox(const QString& title, int listHeight, QWidget* parent);

class TFo_Ind : public QDialog {
public:
    // `checkRight(entry)` asks for the login when nobody is logged in and says
    // "Sie haben keine ausreichenden Rechte !" itself.
    TFo_Ind(int kind, PlantModel& model, Prompter& prompter, std::function<bool(int)> checkRight,
            QWidget* parent = nullptr);

    // Fills the fields from the roles and the missing list; locks the fields.
    void prepare();
    // True when the user changed the values and they were stored into roles().
    bool confirmed() const { return confirmed_; }
    int kind() const { return kind_; }

    // "Ändern": unlocks with the right.
    void aendern();
    // "Speichern && zurück".
    void speichernUndZurueck();
    void reject() override;  // Escape and the frame button: the close question

    const std::vector<QLineEdit*>& fields() const { return fields_; }
    QListWidget* missingList() const { return missing_; }
    QCheckBox* zeroBox() const { return zero_; }
    QPushButton* aendernButton() const { return aendern_; }
    QPushButton* speichernButton() const { return save_; }
    bool unlocked() const { return unlocked_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool validateAndStore();
    void setLocked(bool locked);

    int kind_;
    PlantModel& model_;
    Prompter& prompter_;
    std::function<bool(int)> checkRight_;
    std::vector<QLineEdit*> fields_;
    QListWidget* missing_;
    QCheckBox* zero_;
    QPushButton* aendern_;
    QPushButton* save_;
    bool changed_ = false;
    bool unlocked_ = false;
    bool confirmed_ = false;
};

class TFo_Ind1 : public TFo_Ind {
public:
    TFo_Ind1(PlantModel& model, Prompter& prompter, std::function<bool(int)> checkRight, QWidget* parent = nullptr)
        : TFo_Ind(1, model, prompter, std::move(checkRight), parent) {}
};

class TFo_Ind2 : public TFo_Ind {
public:
    TFo_Ind2(PlantModel& model, Prompter& prompter, std::function<bool(int)> checkRight, QWidget* parent = nullptr)
        : TFo_Ind(2, model, prompter, std::move(checkRight), parent) {}
};

// Shows dialog `kind` modally; true on a confirmed change (roles() hold it).
bool runIndexDialog(int kind, PlantModel& model, Prompter& prompter, std::function<bool(int)> checkRight,
                    QWidget* parent = nullptr);

// Menus "Indizes einstellen" > "Messungen" / "Fracht, Zulauf && Wirkgrad":
// fetch the settings again, read the roles, the dialog, and on a confirmed
// change write that kind and upload.
void indexMenu(int kind, PlantModel& model, Prompter& prompter, std::function<bool(int)> checkRight,
               QWidget* parent = nullptr);

}  // namespace orv::ui
