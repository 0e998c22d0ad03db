#pragma once
// The period dialog "Zeitraum auswählen" (TFo_Datum) and the start-date
// dialog "Startdatum eingeben" (TFo_SDat). Both keep every date inside the
// plant's data range and start from the journal date.
//
// Closing by the frame button confirms ("Ausgewählt" / "Ok"); Escape cancels
// like "Abbrechen" / "Abbruch".
#include <QDialog>

#include "core/period.h"

class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;

namespace orv {
class Prompter;
}

namespace orv::ui {

class DateControls;

class TFo_Datum : public QDialog {
public:
    explicit TFo_Datum(Prompter& prompter, QWidget* parent = nullptr);

    // Call before exec(): both sides show 1 January of the journal date's
    // year, clamped into `range`; the result is reset.
    void prepare(const DateRange& range, double journalDate);
    const PeriodResult& result() const { return result_; }

    DateControls& startSide() const { return *start_; }
    DateControls& endSide() const { return *end_; }
    QPushButton* ausgewaehltButton() const { return ok_; }
    QPushButton* abbrechenButton() const { return cancel_; }

    // "Ausgewählt": refuses a start on or after the end and stays open.
    void select();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Prompter& prompter_;
    DateControls* start_;
    DateControls* end_;
    QPushButton* ok_;
    QPushButton* cancel_;
    PeriodResult result_;
};

class TFo_SDat : public QDialog {
public:
    explicit TFo_SDat(QWidget* parent = nullptr);

    // Call before exec(): the journal date, clamped; the counter panel
    // "Drucke für" … "Tag(e)" is shown when asked for (closing hides it again).
    void prepare(const DateRange& range, double journalDate, bool showCounter = false, int counter = 1);
    const StartDateResult& result() const { return result_; }

    DateControls& side() const { return *side_; }
    QSpinBox* counterSpin() const { return counter_; }
    QWidget* counterPanel() const { return counterPanel_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* abbruchButton() const { return cancel_; }

    void confirm();
    void reject() override;  // "Abbruch" and Escape: counter 0

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    DateControls* side_;
    QWidget* counterPanel_;
    QSpinBox* counter_;
    QPushButton* ok_;
    QPushButton* cancel_;
    StartDateResult result_;
};

// One modal run each, for callers that keep no dialog of their own.
PeriodResult choosePeriod(Prompter& prompter, const DateRange& range, double journalDate,
                          QWidget* parent = nullptr);
StartDateResult chooseStartDate(const DateRange& range, double journalDate, bool showCounter = false,
                                QWidget* parent = nullptr);

}  // namespace orv::ui
