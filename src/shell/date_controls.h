#pragma once
// One side of a period dialog: year spinner (1990 … 2050), German month
// chooser and day calendar. Every change is clamped into the data range and
// written back into all three controls.
#include <QObject>
#include <functional>

#include "core/period.h"

class QCalendarWidget;
class QComboBox;
class QGroupBox;
class QSpinBox;
class QWidget;

namespace orv::ui {

class DateControls : public QObject {
public:
    DateControls(const QString& title, QWidget* parent);

    QGroupBox* box() const { return box_; }
    QSpinBox* yearSpin() const { return year_; }
    QComboBox* monthBox() const { return month_; }
    QCalendarWidget* calendar() const { return calendar_; }

    void setRange(const DateRange& range);
    // Shows `date` without clamping it again and without telling anyone.
    void show(const CivilDate& date);
    // The control actions (programmatic ones too): clamp and show.
    void yearChanged(int year);
    CivilDate date() const { return date_; }

    // Called after a year change by the user (the period dialog's year rules).
    std::function<void()> onYearChanged;

private:
    void monthChanged(int index);
    void dayChanged();

    QGroupBox* box_;
    QSpinBox* year_;
    QComboBox* month_;
    QCalendarWidget* calendar_;
    DateRange range_;
    CivilDate date_{};
    bool updating_ = false;
};

}  // namespace orv::ui
