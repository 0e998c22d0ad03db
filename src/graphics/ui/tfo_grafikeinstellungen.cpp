/*
 * Edits the y-scale setting of each defined day-value parameter directly in the GraphRecords
 * passed in, and names the group. The list shows only the parameters 1..kDayValues that the
 * catalogue defines, and indices_ maps each list row to its parameter number. As soon as a setting
 * is edited, the list and "Gruppe speichern" are locked until "Speichern" or "Abbrechen", so a
 * change cannot be lost by switching parameters. showCurrent fills the controls under filling_, so
 * its own updates do not count as edits.
 */
#include "graphics/ui/tfo_grafikeinstellungen.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/numtext.h"
#include "core/prompter.h"
#include "core/text.h"
#include "graphics/graph_selection.h"
#include "model/catalogue.h"

namespace orv::ui {

TFo_Grafikeinstellungen::TFo_Grafikeinstellungen(const Catalogue& catalogue, GraphRecords& records,
                                                 Prompter& prompter, const std::string& name, QWidget* parent)
    : QDialog(parent), catalogue_(catalogue), records_(records), prompter_(prompter) {
    setWindowTitle(QStringLiteral("Grafikeinstellungen"));
    setModal(true);
    list_ = new QListWidget;
    for (int i = 1; i <= kDayValues; ++i) {
        if (!catalogue_.exists(i)) continue;
        indices_.push_back(i);
        list_->addItem(QString::fromStdString(std::to_string(i) + "  " + trim(catalogue_.name(i))));
    }
    auto* modeBox = new QGroupBox(QStringLiteral(" Grafik anzeigen "));
    auto* modeLayout = new QVBoxLayout(modeBox);
    auto* group = new QButtonGroup(this);
    const char* texts[] = {"bezogen auf Null", "relativ (Min./Max.)", "selbstdefinierte Grenzen"};
    for (int m = 0; m < 3; ++m) {
        modes_[m] = new QRadioButton(QString::fromUtf8(texts[m]));
        group->addButton(modes_[m], m);
        modeLayout->addWidget(modes_[m]);
    }
    // Because the group is not exclusive, the clicked handler below must uncheck the other buttons
    // itself.
    group->setExclusive(false);  // "no choice" for a parameter that is not selected
    limits_ = new QGroupBox(QStringLiteral(" Selbstdefinierte Grenzen "));
    auto* form = new QFormLayout(limits_);
    upper_ = new QLineEdit(QStringLiteral("1000"));
    lower_ = new QLineEdit(QStringLiteral("0"));
    step_ = new QLineEdit(QStringLiteral("100"));
    form->addRow(QStringLiteral("oben"), upper_);
    form->addRow(QStringLiteral("unten"), lower_);
    form->addRow(QStringLiteral("Schrittweite"), step_);
    store_ = new QPushButton(QStringLiteral("Speichern"));
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"));
    store_->hide();
    cancel_->hide();
    group_ = new QLineEdit(QString::fromStdString(name));
    saveGroup_ = new QPushButton(QStringLiteral("Gruppe speichern"));

    auto* right = new QVBoxLayout;
    right->addWidget(modeBox);
    right->addWidget(limits_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(store_);
    buttons->addWidget(cancel_);
    right->addLayout(buttons);
    right->addStretch();
    right->addWidget(new QLabel(QStringLiteral("Gruppe")));
    right->addWidget(group_);
    right->addWidget(saveGroup_);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list_, 2);
    layout->addLayout(right, 1);
    resize(720, 520);

    connect(list_, &QListWidget::currentRowChanged, this, [this](int r) { chooseRow(r); });
    // Checks exactly the clicked mode and shows the limit fields only for mode 2
    // ("selbstdefinierte Grenzen").
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        for (int m = 0; m < 3; ++m) modes_[m]->setChecked(m == id);
        limits_->setVisible(id == 2);
        changed();
    });
    for (QLineEdit* e : {upper_, lower_, step_}) connect(e, &QLineEdit::textEdited, this, [this] { changed(); });
    connect(store_, &QPushButton::clicked, this, [this] { storeSetting(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelSetting(); });
    connect(saveGroup_, &QPushButton::clicked, this, [this] { saveGroup(); });
    // Selecting the first row fires currentRowChanged, which shows that parameter's setting.
    if (!indices_.empty()) list_->setCurrentRow(0);
}

void TFo_Grafikeinstellungen::chooseRow(int row) {
    // Rows outside the list, such as −1 when nothing is selected, are ignored.
    if (row < 0 || row >= static_cast<int>(indices_.size())) return;
    current_ = indices_[static_cast<std::size_t>(row)];
    showCurrent();
}

void TFo_Grafikeinstellungen::showCurrent() {
    filling_ = true;
    // The limit fields are refilled only in mode 2. In the other modes they keep their previous
    // text.
    const BandSettings s = bandSettingsOf(records_[static_cast<std::size_t>(current_)]);
    for (int m = 0; m < 3; ++m) modes_[m]->setChecked(s.mode == m);
    limits_->setVisible(s.mode == 2);
    if (s.mode == 2) {
        upper_->setText(QString::fromStdString(formatFixed(s.upper, 15, 2)));
        lower_->setText(QString::fromStdString(formatFixed(s.lower, 15, 2)));
        step_->setText(QString::fromStdString(formatFixed(s.step, 15, 2)));
    }
    store_->hide();
    cancel_->hide();
    list_->setEnabled(true);
    saveGroup_->setEnabled(true);
    filling_ = false;
}

void TFo_Grafikeinstellungen::changed() {
    if (filling_) return;
    store_->show();
    cancel_->show();
    list_->setEnabled(false);
    saveGroup_->setEnabled(false);
}

// The mode becomes −1 when no button is checked. The limits are parsed only in mode 2, falling
// back to 1000, 0 and 100, the same values the fields start with. Otherwise the record's stored
// limits stay as they are.
void TFo_Grafikeinstellungen::storeSetting() {
    GraphRecord& r = records_[static_cast<std::size_t>(current_)];
    BandSettings s = bandSettingsOf(r);
    s.mode = -1;
    for (int m = 0; m < 3; ++m)
        if (modes_[m]->isChecked()) s.mode = m;
    if (s.mode == 2) {
        s.upper = parseNumberOr(upper_->text().toStdString(), "oben", 1000, &prompter_);
        s.lower = parseNumberOr(lower_->text().toStdString(), "unten", 0, &prompter_);
        s.step = parseNumberOr(step_->text().toStdString(), "Schrittweite", 100, &prompter_);
    }
    setBandSettings(r, s);
    showCurrent();
}

void TFo_Grafikeinstellungen::cancelSetting() { showCurrent(); }

// The length is counted in code points after trimming, so "Ä " counts as one character and is
// rejected. A dot anywhere in the name is refused.
bool TFo_Grafikeinstellungen::nameOk(std::string* message) const {
    const std::string name = trim(group_->text().toStdString());
    if (toCodePoints(name).size() < 2) {
        *message = "Name soll mind. 2 Zeichen haben !";
        return false;
    }
    if (name.find('.') != std::string::npos) {
        *message = "Name mit . nicht erlaubt !";
        return false;
    }
    return true;
}

void TFo_Grafikeinstellungen::saveGroup() {
    std::string message;
    if (!nameOk(&message)) {
        prompter_.message(message);
        return;
    }
    // chosen_ is set only here, so chosenName() stays empty for every other way of closing.
    chosen_ = trim(group_->text().toStdString());
    accept();
}

void TFo_Grafikeinstellungen::closeEvent(QCloseEvent* e) {
    // Closing by the frame: a bad name is named, and nothing will be stored.
    std::string message;
    if (!chosen_ && !group_->text().isEmpty() && !nameOk(&message)) prompter_.message(message);
    e->accept();
}

}  // namespace orv::ui
