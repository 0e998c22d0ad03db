/*
 * Walks a month's day records in order and hands each record for days 1 to `w.endDay` to `use`
 * with its day number. Each problem is reported through `io.box` and ends the walk with false. A
 * record dated after the requested range ends the walk early with true.
 */
#include "monthly/day_walk.h"

namespace orv {

bool walkMonthDays(const MonthWalk& w, EvalIO& io, const std::function<void(int, const DayRecord&)>& use) {
    if (!w.records) {
        io.box(w.who + " : Monatsdatei " + w.fileName + " nicht gefunden !");
        // A missing month file is reported but still counts as success unless `missingIsError` is
        // set.
        return !w.missingIsError;
    }
    if (w.trailingBytes) {
        io.box(w.who + " : Monatsdatei " + w.fileName + " ist beschädigt (unvollständiger Tagessatz) !");
        return false;
    }
    const auto& records = *w.records;
    for (int n = 1;; ++n) {
        // Reaching n = 32 means 31 days were used without reaching `endDay`. `tooManyText`
        // replaces the default message when it is set.
        if (n >= 32) {
            io.box(w.tooManyText.empty() ? "Fehler in " + w.who + " !\r\nMehr als 31 Monatstage." : w.tooManyText);
            return false;
        }
        // There are fewer records than day numbers needed.
        if (static_cast<std::size_t>(n) > records.size()) {
            io.box(w.who + " : Monatsdaten sind nicht vollständig !");
            return false;
        }
        const DayRecord& rec = records[static_cast<std::size_t>(n - 1)];
        const auto date = rec.date();
        if (!date) {
            io.box(w.who + " : Tagessatz " + std::to_string(n) + " hat kein gültiges Datum !");
            return false;
        }
        // For example, with April and endDay 31, record 31 dated 1 May is after the range and ends
        // the walk with true, without calling `use`.
        const bool after = date->year > w.year || (date->year == w.year && date->month > w.month) ||
                           (date->year == w.year && date->month == w.month && date->day > w.endDay);
        if (after) return true;
        // Record n must be dated exactly day n of the requested month, so a gap or an earlier date
        // fails.
        if (date->year != w.year || date->month != w.month || date->day != n) {
            io.box(w.who + " : Tagessatz " + std::to_string(n) + " ist vom " + std::to_string(date->day) + "." +
                   std::to_string(date->month) + "." + std::to_string(date->year) + " statt vom " +
                   std::to_string(n) + "." + std::to_string(w.month) + "." + std::to_string(w.year) + " !");
            return false;
        }
        use(n, rec);
        // The walk stops right after `endDay` has been handed to `use`.
        if (date->day == w.endDay) return true;
    }
}

}  // namespace orv
