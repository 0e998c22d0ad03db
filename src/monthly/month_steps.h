#pragma once
// The steps of the month evaluation, shared between its source files.
#include "core/numtext.h"
#include "monthly/month_eval.h"

namespace orv {

struct EvalContext {
    const MonthEvalInput& in;
    EvalIO& io;
    MonthEvalOutput& out;
    int weekFrom = 2;  // working week, weekdays 1 = Sunday .. 7 = Saturday
    int weekTo = 6;

    const MonthRoles& roles() const { return in.roles; }
    MonthResults& res() { return out.results; }
    StatTable& stats() { return out.stats; }
    MonthResults::ClassStat& perfClass(bool dry, std::size_t i) {
        return out.results.perfClasses[i][dry ? 0 : 1];
    }
    // Value of role index idx on day d, kMissing when the role is not configured.
    double dayValue(int d, int idx) const {
        return roleSet(idx) && d >= 1 && d <= 31 ? out.days.days[static_cast<std::size_t>(d)][idx]
                                                 : kMissing;
    }
};

// Reads the month's records into the day table; with evaluate also the
// statistics and counters. False after an error (message given).
bool readDays(EvalContext& c, bool evaluate);
// Per dry-weather day with a minimum inflow value: the three minimum searches and a grid row.
void noteDryMinimum(EvalContext& c, double v, double w, int day, int weekday);
// After the days: total inflow and extrapolation, found/estimated, the selection dialog.
void dryWeatherAfterReading(EvalContext& c);
// The dry-weather daily mean and the monthly dry-weather wastewater.
void dryWeatherMean(EvalContext& c);
// The extraneous-water percentage (switches, manual entry, the computation loop).
void foreignWater(EvalContext& c);
// Loads, removal efficiencies, population equivalents, utilisation, levels.
void keyFigures(EvalContext& c);
// The six performance-comparison inflow means.
void perfComparison(EvalContext& c);
// Record, text summary and internal variables of a normal evaluation.
void fillResults(EvalContext& c);
// Internal variables from the month results.
void fillIntVars(EvalContext& c);
// Takes a stored record back; false when it could not be taken over. Without
// readDayTable the month's days are not read (only the figures are wanted).
bool takeBackStored(EvalContext& c, const MonthOverviewRecord& stored, bool readDayTable = true);


}  // namespace orv
