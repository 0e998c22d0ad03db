/*
 * Holds two modal dialogs built on DateControls: TFo_Datum picks a period from a start side and an
 * end side, and TFo_SDat picks a start date with an optional day counter. prepare() must run
 * before exec(), and result() is read after exec returns, as choosePeriod and chooseStartDate do.
 * Closing either dialog through the window frame behaves like its confirm button.
 */
#include "shell/fo_datum.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/prompter.h"
#include "shell/date_controls.h"

namespace orv::ui {

TFo_Datum::TFo_Datum(Prompter& prompter, QWidget* parent) : QDialog(parent), prompter_(prompter) {
    setWindowTitle(QStringLiteral("Zeitraum auswählen"));
    start_ = new DateControls(QStringLiteral("Beginn"), this);
    end_ = new DateControls(QStringLiteral("Ende"), this);
    ok_ = new QPushButton(QStringLiteral("&Ausgewählt"), this);
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Abbre&chen"), this);

    auto* sides = new QHBoxLayout;
    sides->addWidget(start_->box());
    sides->addWidget(end_->box());
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sides);
    layout->addLayout(buttons);

    // A start year above the end year moves the end year up to it, an end year
    // below the start year moves the start year down.
    start_->onYearChanged = [this] {
        // The other side's yearChanged clamps and shows the date; its spinner signal is swallowed
        // by updating_, so that side's callback does not fire back.
        if (start_->date().year > end_->date().year) end_->yearChanged(start_->date().year);
    };
    end_->onYearChanged = [this] {
        if (end_->date().year < start_->date().year) start_->yearChanged(end_->date().year);
    };
    connect(ok_, &QPushButton::clicked, this, &TFo_Datum::select);
    connect(cancel_, &QPushButton::clicked, this, &TFo_Datum::reject);
}

void TFo_Datum::prepare(const DateRange& range, double journalDate) {
    start_->setRange(range);
    end_->setRange(range);
    // Both sides start in the journal date's year, clamped by the range; the end side is set
    // first. These direct calls do not trigger onYearChanged.
    const int year = decodeDate(journalDate).year;
    end_->yearChanged(year);
    start_->yearChanged(year);
    // Clears what an earlier run of the dialog left behind.
    result_ = PeriodResult{};
    result_.cancelled = false;
}

void TFo_Datum::select() {
    // A wrong order shows a warning and leaves the dialog open for correction.
    if (!periodOrderValid(start_->date(), end_->date())) {
        prompter_.message("Datumsauswahl ist nicht korrekt !", MessageKind::Warning);
        return;
    }
    result_ = confirmedPeriod(start_->date(), end_->date());
    accept();
}

void TFo_Datum::reject() {
    // Only the flag changes; the other fields keep the values prepare reset them to.
    result_.cancelled = true;
    QDialog::reject();
}

void TFo_Datum::closeEvent(QCloseEvent* event) {
    // The frame button counts as "Ausgewählt"; a wrong period keeps the dialog open.
    event->ignore();
    select();
}

TFo_SDat::TFo_SDat(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Startdatum eingeben"));
    side_ = new DateControls(QStringLiteral("Startdatum"), this);
    counterPanel_ = new QWidget(this);
    counter_ = new QSpinBox(counterPanel_);
    // The counter runs from 0 to kCounterMax; its panel stays hidden until prepare asks for it.
    counter_->setRange(0, kCounterMax);
    counter_->setValue(1);
    auto* before = new QLabel(QStringLiteral("&Drucke für"), counterPanel_);
    before->setBuddy(counter_);
    auto* counterRow = new QHBoxLayout(counterPanel_);
    counterRow->setContentsMargins(0, 0, 0, 0);
    counterRow->addWidget(before);
    counterRow->addWidget(counter_);
    counterRow->addWidget(new QLabel(QStringLiteral("Tag(e)"), counterPanel_));
    counterRow->addStretch();
    counterPanel_->hide();
    ok_ = new QPushButton(QStringLiteral("&Ok"), this);
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("A&bbruch"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(side_->box());
    layout->addWidget(counterPanel_);
    layout->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &TFo_SDat::confirm);
    connect(cancel_, &QPushButton::clicked, this, &TFo_SDat::reject);
}

void TFo_SDat::prepare(const DateRange& range, double journalDate, bool showCounter, int counter) {
    side_->setRange(range);
    // The start date is clamped once and shown directly, with no year rules involved.
    side_->show(range.clamp(decodeDate(journalDate)));
    counter_->setValue(counter);
    counterPanel_->setVisible(showCounter);
    result_ = StartDateResult{};
    result_.cancelled = false;
    // Read back from the spinner, so a counter outside its range arrives already limited.
    result_.counter = counter_->value();
}

void TFo_SDat::confirm() {
    // There is no order check here: any shown date is confirmed.
    result_ = confirmedStartDate(side_->date(), counter_->value());
    counterPanel_->hide();
    accept();
}

void TFo_SDat::reject() {
    result_ = cancelledStartDate();
    // Cancelling also resets the counter spinner to 0.
    counter_->setValue(0);
    counterPanel_->hide();
    QDialog::reject();
}

void TFo_SDat::closeEvent(QCloseEvent* event) {
    // Closing through the frame always confirms and never cancels.
    event->ignore();
    confirm();
}

PeriodResult choosePeriod(Prompter& prompter, const DateRange& range, double journalDate, QWidget* parent) {
    TFo_Datum dialog(prompter, parent);
    dialog.prepare(range, journalDate);
    dialog.exec();
    return dialog.result();
}

StartDateResult chooseStartDate(const DateRange& range, double journalDate, bool showCounter, QWidget* parent) {
    TFo_SDat dialog(parent);
    dialog.prepare(range, journalDate, showCounter);
    dialog.exec();
    return dialog.result();
}

}  // namespace orv::ui
