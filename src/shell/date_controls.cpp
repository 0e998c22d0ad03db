/*
 * Builds a group box with a year spinner, a month combo and a calendar. A change in any control
 * goes through yearChanged, monthChanged or dayChanged, which ask the DateRange for a clamped date
 * and write it back into all three controls through show. The updating_ flag makes the handlers
 * ignore the signals that show and setRange trigger themselves, so a write-back never loops.
 */
#include "shell/date_controls.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QSpinBox>

namespace orv::ui {

DateControls::DateControls(const QString& title, QWidget* parent) : QObject(parent) {
    box_ = new QGroupBox(title, parent);
    year_ = new QSpinBox(box_);
    year_->setRange(kPeriodYearMin, kPeriodYearMax);
    year_->setAccelerated(true);
    month_ = new QComboBox(box_);
    // Combo index 0 is January; monthChanged adds 1 to get the month.
    for (int m = 1; m <= 12; ++m) month_->addItem(QString::fromStdString(Monatsname(m)));
    calendar_ = new QCalendarWidget(box_);
    calendar_->setLocale(QLocale(QLocale::German, QLocale::Germany));
    calendar_->setFirstDayOfWeek(Qt::Monday);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Year and month have their own controls; the calendar picks the day.
    calendar_->setNavigationBarVisible(false);
    calendar_->setGridVisible(true);

    auto* yearLabel = new QLabel(QStringLiteral("&Jahr"), box_);
    yearLabel->setBuddy(year_);
    auto* monthLabel = new QLabel(QStringLiteral("&Monat"), box_);
    monthLabel->setBuddy(month_);
    auto* grid = new QGridLayout(box_);
    grid->addWidget(yearLabel, 0, 0);
    grid->addWidget(year_, 0, 1);
    grid->addWidget(monthLabel, 0, 2);
    grid->addWidget(month_, 0, 3);
    grid->addWidget(calendar_, 1, 0, 1, 4);
    grid->setColumnStretch(3, 1);

    // Only year changes reach onYearChanged; month and day changes stay local.
    connect(year_, &QSpinBox::valueChanged, this, [this](int y) {
        if (updating_) return;
        yearChanged(y);
        if (onYearChanged) onYearChanged();
    });
    connect(month_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!updating_) monthChanged(i);
    });
    connect(calendar_, &QCalendarWidget::selectionChanged, this, [this] {
        if (!updating_) dayChanged();
    });
}

void DateControls::setRange(const DateRange& range) {
    range_ = range;
    updating_ = true;
    // An empty range lets the calendar span the spinner's full year range.
    if (range.empty()) {
        calendar_->setDateRange(QDate(kPeriodYearMin, 1, 1), QDate(kPeriodYearMax, 12, 31));
    } else {
        const CivilDate f = decodeDate(range.firstDate), l = decodeDate(range.lastDate);
        calendar_->setDateRange(QDate(f.year, f.month, f.day), QDate(l.year, l.month, l.day));
    }
    updating_ = false;
}

void DateControls::show(const CivilDate& date) {
    date_ = date;
    updating_ = true;
    year_->setValue(date.year);
    month_->setCurrentIndex(date.month - 1);
    // The navigation bar is hidden, so the page must be set explicitly before the day is selected.
    calendar_->setCurrentPage(date.year, date.month);
    calendar_->setSelectedDate(QDate(date.year, date.month, date.day));
    updating_ = false;
}

void DateControls::yearChanged(int year) { show(range_.afterYearChange(year)); }

// The month combo clamps against the year currently in the spinner.
void DateControls::monthChanged(int index) { show(range_.afterMonthChange(year_->value(), index + 1)); }

void DateControls::dayChanged() {
    const QDate d = calendar_->selectedDate();
    show(range_.afterDayChange(d.year(), d.month(), d.day()));
}

}  // namespace orv::ui
