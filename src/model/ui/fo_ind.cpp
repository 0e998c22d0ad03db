/*
 * Builds the two role-index dialogs from the role-array tables: the kind picks which arrays become
 * group boxes of line edits, and fields_ keeps those edits in table order, the order in which
 * shownRoleIndices fills them and checkRoleInputs reads them. The calls run in a fixed order:
 * prepare fills and locks the fields, aendern unlocks them once checkRight grants entry
 * kRightParameterIndizes, and validateAndStore checks the texts against the catalogue and writes
 * them into the plant's roles. Closing with changes pending asks whether to save. indexMenu
 * reloads the model, runs the dialog modally and stores the indices of that kind only after a
 * confirmed change.
 */
#include "model/ui/fo_ind.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/log.h"
#include "core/prompter.h"
#include "model/plant_model.h"
#include "model/role_indices.h"

namespace orv::ui {

MissingIndexBox makeMissingIndexBox(const QString& title, int listHeight, QWidget* parent) {
    MissingIndexBox mb;
    // Every widget is parented to the group box and the box to parent; the caller places the box
    // in its layout and reads list and zero through the returned struct.
    mb.box = new QGroupBox(title, parent);
    mb.list = new QListWidget(mb.box);
    mb.list->setMaximumHeight(listHeight);
    auto* hint = new QLabel(QStringLiteral("Fügen Sie fehlende Parameter als Stammdaten ein oder setzen Sie die "
                                           "entsprechenden Felder auf  >0< oder einen vorhandenen Index."),
                            mb.box);
    hint->setWordWrap(true);
    mb.zero = new QCheckBox(QStringLiteral("Einträge auf >0< setzen"), mb.box);
    mb.zero->setToolTip(QStringLiteral("0 = nicht vorhanden"));
    auto* layout = new QVBoxLayout(mb.box);
    layout->addWidget(mb.list);
    layout->addWidget(hint);
    layout->addWidget(mb.zero);
    return mb;
}
namespace {

constexpr int kRightParameterIndizes = 5;

QString boxTitle(limits::RoleArrayId id) {
    // kMesZul and kZulauf share the title " Zulauf "; any id not listed falls to " Stromverbrauch
    // ".
    switch (id) {
        case limits::kMesZul: return QStringLiteral(" Zulauf ");
        case limits::kMesZulBio: return QStringLiteral(" Ablauf Vorklärung ");
        case limits::kMesAbl: return QStringLiteral(" Ablauf ");
        case limits::kFraZul: return QStringLiteral(" Fracht Zulauf ");
        case limits::kFraZulBio: return QStringLiteral(" Fra. Zul. Biologie ");
        case limits::kFraAbl: return QStringLiteral(" Fracht Ablauf ");
        case limits::kZulauf: return QStringLiteral(" Zulauf ");
        case limits::kAbbau: return QStringLiteral(" Abbauleistung");
        case limits::kAuslast: return QStringLiteral(" Auslastung ");
        default: return QStringLiteral(" Stromverbrauch ");
    }
}

QString roleLabel(limits::RoleArrayId id, int n) {
    // n is 1-based and the table names are 0-based, hence n - 1.
    QString name = QString::fromUtf8(limits::kRoleArrays[id].names[static_cast<std::size_t>(n - 1)].data(),
                                     static_cast<int>(limits::kRoleArrays[id].names[static_cast<std::size_t>(n - 1)].size()));
    // Only kZulauf gets a unit: its third entry is labelled [cbm], every other entry [l/s].
    if (id == limits::kZulauf) name += n == 3 ? QStringLiteral(" [cbm]") : QStringLiteral(" [l/s]");
    return name;
}

}  // namespace

TFo_Ind::TFo_Ind(int kind, PlantModel& model, Prompter& prompter, std::function<bool(int)> checkRight,
                 QWidget* parent)
    : QDialog(parent), kind_(kind), model_(model), prompter_(prompter), checkRight_(std::move(checkRight)) {
    setWindowTitle(kind == 1 ? QStringLiteral("Indizes der Messungen")
                             : QStringLiteral("Indizes für Fracht, Zulauf & Wirkgrad"));
    auto* boxes = new QGridLayout;
    // Boxes fill rows left to right; with 4 columns the sixth box (b = 5) goes to row 1, column 1.
    const int columns = kind == 1 ? 3 : 4;
    int b = 0;
    for (limits::RoleArrayId id : roleArraysOfDialog(kind)) {
        auto* box = new QGroupBox(boxTitle(id), this);
        auto* form = new QFormLayout(box);
        form->setContentsMargins(6, 4, 6, 4);
        form->setVerticalSpacing(2);
        for (int n = 1; n <= limits::kRoleArrays[id].count; ++n) {
            auto* e = new QLineEdit(box);
            e->setMaximumWidth(56);
            // Each edit is named after its array's prefix and its 1-based position, so that it can
            // be found by objectName.
            e->setObjectName(QString::fromUtf8(limits::kRoleArrays[id].prefix.data(),
                                               static_cast<int>(limits::kRoleArrays[id].prefix.size())) +
                             QString::number(n));
            form->addRow(roleLabel(id, n), e);
            // The position in fields_ is the position in shownRoleIndices and in the texts handed
            // to checkRoleInputs.
            fields_.push_back(e);
        }
        boxes->addWidget(box, b / columns, b % columns, Qt::AlignTop);
        ++b;
    }

    const MissingIndexBox mb = makeMissingIndexBox(kind == 1 ? QStringLiteral("Folgende Werte sind nicht konfiguriert :")
                                                             : QStringLiteral("Folgende Werte fehlen :"),
                                                   90, this);
    QGroupBox* missingBox = mb.box;
    if (kind == 1) missingBox->setToolTip(QStringLiteral("Diese Indizes sind im Betriebstagebuch nicht vergeben !"));
    missing_ = mb.list;
    zero_ = mb.zero;

    aendern_ = new QPushButton(kind == 1 ? QStringLiteral("  Ä&ndern") : QStringLiteral("Ä&ndern"), this);
    save_ = new QPushButton(QStringLiteral("&Speichern && zurück"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(aendern_);
    buttons->addWidget(save_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addWidget(missingBox);
    layout->addLayout(buttons);
    connect(aendern_, &QPushButton::clicked, this, [this] { aendern(); });
    connect(save_, &QPushButton::clicked, this, [this] { speichernUndZurueck(); });
}

void TFo_Ind::setLocked(bool locked) {
    // Read-only rather than disabled, so locked values stay readable and selectable; the zero box
    // is disabled outright.
    for (QLineEdit* e : fields_) e->setReadOnly(locked);
    zero_->setEnabled(!locked);
    unlocked_ = !locked;
}

void TFo_Ind::prepare() {
    // Both flags are reset so that a dialog prepared again starts without a pending change or an
    // earlier confirmation.
    changed_ = false;
    confirmed_ = false;
    const std::vector<int> shown = shownRoleIndices(model_.roles(), kind_);
    // Only as many fields are filled as both lists allow; surplus fields keep their text.
    for (std::size_t i = 0; i < fields_.size() && i < shown.size(); ++i) fields_[i]->setText(QString::number(shown[i]));
    missing_->clear();
    for (const auto& line : missingRoleList(model_.roles(), kind_, model_.catalogue()))
        missing_->addItem(QString::fromStdString(line));
    zero_->setChecked(false);
    setLocked(true);
}

void TFo_Ind::aendern() {
    guarded(kind_ == 1 ? "TFo_Ind1.Aendern" : "TFo_Ind2.Aendern", [&] {
        // Without a callback or without the right nothing changes and the fields stay locked.
        if (!checkRight_ || !checkRight_(kRightParameterIndizes)) return;
        setLocked(false);
        // Set on unlocking, before any edit, so that closing from now on asks whether to save.
        changed_ = true;
        if (!fields_.empty()) fields_.front()->setFocus();
    });
}

bool TFo_Ind::validateAndStore() {
    std::vector<std::string> texts;
    for (QLineEdit* e : fields_) texts.push_back(e->text().toStdString());
    // The zero option counts only when the missing list has entries and the box is checked.
    const bool zeroMissing = missing_->count() > 0 && zero_->isChecked();
    const RoleInputCheck check = checkRoleInputs(kind_, texts, model_.catalogue(), zeroMissing);
    if (!check.ok) {
        prompter_.message(check.message, MessageKind::Error);
        return false;
    }
    // The fields are rewritten with the checked numbers, so they show the values exactly as they
    // are stored.
    for (std::size_t i = 0; i < fields_.size(); ++i) fields_[i]->setText(QString::number(check.values[i]));
    storeRoleInputs(model_.roles(), kind_, check.values);
    confirmed_ = true;
    // Cleared so that the close after accept does not ask again.
    changed_ = false;
    return true;
}

void TFo_Ind::speichernUndZurueck() {
    // A locked dialog first tries to unlock; if the right is still refused it closes through
    // QDialog::reject, skipping the save question, and confirmed_ stays false.
    if (!unlocked_) aendern();
    if (!unlocked_) {
        changed_ = false;
        QDialog::reject();
        return;
    }
    if (validateAndStore()) accept();
}

void TFo_Ind::reject() {
    if (changed_) {
        // Yes with invalid input keeps the dialog open after the error message; no discards the
        // change and closes.
        if (prompter_.askYesNo("Änderungen speichern ?")) {
            if (!validateAndStore()) return;
            accept();
            return;
        }
        changed_ = false;
    }
    QDialog::reject();
}

void TFo_Ind::closeEvent(QCloseEvent* event) {
    // The frame button's close is ignored and sent through reject, so it asks the same question as
    // Escape; reject then closes the dialog itself.
    event->ignore();
    reject();
}

bool runIndexDialog(int kind, PlantModel& model, Prompter& prompter, std::function<bool(int)> checkRight,
                    QWidget* parent) {
    TFo_Ind dialog(kind, model, prompter, std::move(checkRight), parent);
    // prepare must run before exec, because the constructor leaves the fields empty and unlocked_
    // false.
    dialog.prepare();
    dialog.exec();
    return dialog.confirmed();
}

void indexMenu(int kind, PlantModel& model, Prompter& prompter, std::function<bool(int)> checkRight,
               QWidget* parent) {
    guarded(kind == 1 ? "Indizes1Click" : "Indizes2Click", [&] {
        // Nothing is shown when reloadForIndexMenu fails; storeIndices runs only for a confirmed
        // change.
        if (!model.reloadForIndexMenu()) return;
        if (runIndexDialog(kind, model, prompter, std::move(checkRight), parent)) model.storeIndices(kind);
    });
}

}  // namespace orv::ui
