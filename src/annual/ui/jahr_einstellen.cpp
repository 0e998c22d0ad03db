/*
 * Builds the annual report's settings dialog: one radio button per year and five option
 * checkboxes, which options() reads back into an AnnualOptions. Each year button's id in the
 * exclusive group is the year itself, so checkedId and chooseYear work with years directly. The OK
 * handler records the checked year, or -1, before accepting; Cancel sets -1. The moving-minimum
 * box cannot be switched on by the user while the estimated annual wastewater qs is not positive.
 */
#include "annual/ui/jahr_einstellen.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/prompter.h"

namespace orv::ui {

TFo_JahrEinstellen::TFo_JahrEinstellen(int firstYear, int lastYear, const AnnualOptions& options, bool shortReport,
                                       bool designerAvailable, std::int64_t qs, Prompter& prompter, QWidget* parent)
    : QDialog(parent), prompter_(prompter), qs_(qs) {
    setObjectName(QStringLiteral("Fo_JahrEinstellen"));
    setWindowTitle(QStringLiteral("  Jahresbericht einstellen"));
    auto* box = new QVBoxLayout(this);
    auto* yearsBox = new QGroupBox(QStringLiteral("Jahr"), this);
    auto* grid = new QGridLayout(yearsBox);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    // No buttons are added when firstYear exceeds lastYear, or when the span is 200 years or more.
    // For 2015 to 2023, the nine buttons fill three rows of three.
    for (int y = firstYear; y <= lastYear && lastYear - firstYear < 200; ++y) {
        auto* b = new QRadioButton(QString::number(y), yearsBox);
        const int i = static_cast<int>(years_.size());
        group_->addButton(b, y);
        grid->addWidget(b, i / 3, i % 3);  // three per row
        years_.push_back(y);
    }
    box->addWidget(yearsBox);

    struct Option {
        const char* caption;
        const char* hint;
    };
    const Option texts[] = {
        {" Vorhandenen Jahresbericht aktualisieren\n (falls schon vorhanden)", nullptr},
        {" Fehlende Monatsberichte ignorieren", nullptr},
        {" Jahresschmutzwasser nach der Methode\n des gleitenden Minimums berechnen", nullptr},
        {"Kompatibilität zu alten Versionen", "Für den Jahresbericht"},
        {" Formular-Designer starten", "Nur für Spezialisten !"},
    };
    const bool values[] = {options.updateExisting, options.ignoreMissing, options.movingMinimum, options.compatibility,
                           options.designer};
    // texts, values and boxes_ share one index order (update, ignore missing, moving minimum,
    // compatibility, designer), which options() relies on.
    for (std::size_t i = 0; i < 5; ++i) {
        auto* c = new QCheckBox(QString::fromUtf8(texts[i].caption), this);
        if (texts[i].hint) c->setToolTip(QString::fromUtf8(texts[i].hint));
        c->setChecked(values[i]);
        boxes_.push_back(c);
        box->addWidget(c);
    }
    boxes_[4]->setVisible(shortReport);
    boxes_[4]->setEnabled(shortReport && designerAvailable);
    // An unusable designer box is unchecked, so a stored true does not show as set.
    if (!boxes_[4]->isEnabled()) boxes_[4]->setChecked(false);
    // This is connected after the initial setChecked, so only later toggles are tested. Unchecking
    // inside the handler emits toggled(false), which returns at once.
    connect(boxes_[2], &QCheckBox::toggled, this, [this](bool on) {
        if (!on || qs_ > 0) return;
        prompter_.message("Geschätzte Jahresschmutzwassermenge Qs muss noch eingestellt werden !\r\n"
                          "Methode nach gleit. Minimum kann nicht durchgeführt werden.");
        boxes_[2]->setChecked(false);
    });

    auto* buttons = new QHBoxLayout;
    ok_ = new QPushButton(QStringLiteral("&Erstellen"), this);
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    box->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, [this] {
        year_ = group_->checkedId();  // -1 without a choice
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        year_ = -1;
        reject();
    });
}

void TFo_JahrEinstellen::chooseYear(int year) {
    // A year without a button is ignored.
    if (QAbstractButton* b = group_->button(year)) b->setChecked(true);
}

AnnualOptions TFo_JahrEinstellen::options() const {
    AnnualOptions o;
    o.updateExisting = boxes_[0]->isChecked();
    o.ignoreMissing = boxes_[1]->isChecked();
    o.movingMinimum = boxes_[2]->isChecked();
    o.compatibility = boxes_[3]->isChecked();
    // A designer box that is checked but disabled still counts as off.
    o.designer = boxes_[4]->isEnabled() && boxes_[4]->isChecked();
    return o;
}

}  // namespace orv::ui
