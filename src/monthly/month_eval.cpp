/*
 * Evaluates one month of day records into a statistics table and month results, or takes back a
 * stored overview record instead. Monat_Auswerten copies the input, fills in the end day and runs
 * evaluate inside a try block, so any exception becomes the error flag. Evaluate first tries to
 * show a stored report. Otherwise it clears the output, reads the previous month's overview, walks
 * the days through readDays and then passes the shared EvalContext to the step functions in a
 * fixed order. readDays counts days by weather key and, when asked to, also collects the
 * dry-weather, other-weather, performance and per-parameter statistics.
 */
#include "monthly/month_eval.h"

#include <cmath>
#include <exception>

#include "core/dates.h"
#include "core/numtext.h"
#include "monthly/day_walk.h"
#include "monthly/month_steps.h"

namespace orv {


// January and February are counted as months of the previous year, so a leap day comes at the end
// of the counted year. Example: 2024-03-01 gives (2024 + 506 - 20 + 5 + t[2]=2 + 1) % 7 = 2518 % 7
// = 5, which is Friday, returned as 6.
int weekdaySunday1(int year, int month, int day) {
    static constexpr int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3) year -= 1;
    int w = (year + year / 4 - year / 100 + year / 400 + t[month - 1] + day) % 7;  // 0 = Sunday
    return w + 1;
}

StatTable initialStats() { return StatTable{}; }

namespace {

// Absence is marked by the exact kMissing value, so the comparison is exact.
bool present(double v) { return v != kMissing; }

// The weather key: value 1 truncated; anything outside 1..7 (or not finite) counts as 0.
int weatherKey(double v) {
    // The negated range test also sends NaN to 0. Example: 2.7 gives key 2, and 8.0 gives 0.
    if (!(v >= 1.0 && v < 8.0)) return 0;
    return static_cast<int>(v);
}

}  // namespace

// Returns what walkMonthDays returns. With evaluate false, only the day table and the four day
// counts are filled.
bool readDays(EvalContext& c, bool evaluate) {
    const MonthEvalInput& in = c.in;
    MonthResults& r = c.res();
    // Zulauf slots 1..3 are the minimum [l/s], the maximum [l/s] and the daily inflow [m³].
    const int minIdx = c.roles().Zulauf[1];
    const int maxIdx = c.roles().Zulauf[2];
    const int dailyIdx = c.roles().Zulauf[3];
    const MonthSettings& s = in.settings;
    const CatalogueView& cat = *in.catalogue;
    // An effluent parameter with a permit limit is counted against that limit and not against the
    // catalogue's warning range.
    const std::array<std::pair<int, double>, 5> permit = {{
        {c.roles().MesAbl[1], s.bsbLimit},
        {c.roles().MesAbl[2], s.csbLimit},
        {c.roles().MesAbl[3], s.nh4Limit},
        {c.roles().MesAbl[6], s.pLimit},
        {c.roles().MesAbl[7], s.ngesLimit},
    }};
    // Per position: the permit limit that replaces the plausibility limits.
    std::array<std::optional<double>, 254> permitOf{};
    // Unconfigured roles are skipped. If two roles share an index, the later entry in the list
    // wins.
    for (const auto& [idx, limit] : permit)
        if (roleSet(idx)) permitOf[static_cast<std::size_t>(idx)] = limit;

    const MonthWalk walk{in.year, in.month, in.endDay, in.records, in.trailingBytes, in.monthFileName,
                         "Monat_Auswerten", {}, true};
    return walkMonthDays(walk, c.io, [&](int day, const DayRecord& rec) {
        // The record is kept even when the day is only counted.
        c.out.days.days[static_cast<std::size_t>(day)] = rec;
        ++r.daysRead;
        const int key = weatherKey(rec[1]);
        // Keys 1 and 2 are dry, 3..7 are other weather, and 0 (no usable key) is counted
        // separately.
        const bool dry = key == 1 || key == 2;
        if (dry) {
            ++r.dryDays;
            c.out.days.dryDay[static_cast<std::size_t>(day)] = true;
        } else if (key >= 3) {
            ++r.otherDays;
        } else {
            ++r.noKeyDays;
        }
        if (!evaluate) return;
        // An unconfigured role reads as missing, so its branch below is skipped.
        const double minV = roleSet(minIdx) ? rec[minIdx] : kMissing;
        const double maxV = roleSet(maxIdx) ? rec[maxIdx] : kMissing;
        const double dailyV = roleSet(dailyIdx) ? rec[dailyIdx] : kMissing;
        if (dry) {
            // Only a present minimum enters the minimum search, together with the day's weekday (1
            // = Sunday).
            if (present(minV)) noteDryMinimum(c, minV, dailyV, day, weekdaySunday1(in.year, in.month, day));
            if (present(dailyV)) {
                r.dryInflowSum += dailyV;
                ++r.dryInflowCount;
                // Position 184 collects the dry days' daily inflows. Its mean is set in evaluate
                // after all days are read.
                c.stats()[184].add(dailyV, day, in.month);
                if (dailyV > r.dryMaxDaily) {
                    r.dryMaxDaily = dailyV;
                    r.dryMaxDailyDay = day;
                }
                // Each day's own inflow is compared with the limit.
                if (dailyV > s.dryDayLimit) {
                    ++c.stats()[184].Exceed;
                    ++r.dryDayLimitExceed;
                }
            }
            if (present(maxV)) {
                // l/s times 3.6 gives m³/h. Example: 50 l/s is 180 m³/h, and that is the value
                // compared with the hourly limit.
                const double perHour = maxV * 3.6;
                if (maxV > r.dryMaxInflowLs) {
                    r.dryMaxInflowLs = maxV;
                    r.dryMaxInflowDay = day;
                }
                // Position 186 keeps only a count, the maximum per hour and the exceedances, with
                // no sum.
                ParamStat& s186 = c.stats()[186];
                ++s186.Count;
                if (perHour > s186.Max) s186.Max = perHour;
                if (perHour > s.dryHourLimit) {
                    ++s186.Exceed;
                    ++r.dryHourLimitExceed;
                }
            }
        } else {
            // Position 188 takes every non-dry day, including days without a key. Its Min stays in
            // l/s while its Max is in m³/h.
            ParamStat& s188 = c.stats()[188];
            if (present(minV) && minV < s188.Min) s188.Min = minV;
            if (present(maxV)) {
                const double perHour = maxV * 3.6;
                ++s188.Count;
                if (perHour > s188.Max) s188.Max = perHour;
                if (perHour > s.wetHourLimit) {
                    ++s188.Exceed;
                    ++r.wetHourLimitExceed;
                }
            }
            if (present(dailyV)) s188.Sum += dailyV;
        }
        if (present(dailyV)) ++r.inflowValues;
        // Each performance parameter keeps separate dry and other-weather sums, counts and maxima.
        for (std::size_t i = 0; i < c.roles().perf.size(); ++i) {
            const int idx = c.roles().perf[i];
            if (!roleSet(idx) || !present(rec[idx])) continue;
            auto& cls = c.perfClass(dry, i);
            cls.sum += rec[idx];
            ++cls.count;
            if (rec[idx] > cls.max) cls.max = rec[idx];
        }
        // Every parameter position also enters the general statistics, including the inflow
        // positions handled above.
        for (int p = 1; p <= 249; ++p) {
            if (!isParameterIndex(p)) continue;  // 181..189: overview slots
            const double v = rec[p];
            if (!present(v)) continue;
            ParamStat& st = c.stats()[p];
            st.add(v, day, in.month);
            // A permit limit is only an upper bound. The catalogue range checks both sides, and
            // only for existing parameters.
            if (const auto& limit = permitOf[static_cast<std::size_t>(p)]) {
                if (v > *limit) ++st.Exceed;
            } else if (cat[p].exists && (v < cat[p].warnLow || v > cat[p].warnHigh)) {
                ++st.Exceed;
            }
        }
    });
}

namespace {

void readSettingsIntoContext(EvalContext& c) {
    // Weekday numbers follow weekdaySunday1: 1 gives Monday..Saturday, 2 gives Sunday..Saturday,
    // and any other value gives Monday..Friday.
    switch (c.in.settings.Fremdwassertage) {
        case 1: c.weekFrom = 2; c.weekTo = 7; break;
        case 2: c.weekFrom = 1; c.weekTo = 7; break;
        default: c.weekFrom = 2; c.weekTo = 6; break;
    }
}

void previousMonth(EvalContext& c) {
    const MonthEvalInput& in = c.in;
    // Without a previous record, only a line is logged and the output keeps its defaults of 5000
    // and 20.
    if (!in.previousRecord) {
        if (c.io.batch())
            c.io.logLine("Übersicht des Vormonats konnte nicht gelesen werden !");
        else
            c.io.logLine("Monatsbericht: Übersicht des Vormonats ist nicht vorhanden !");
        return;
    }
    auto prev = decodeMonthOverviewRecord(*in.previousRecord);
    if (!prev) {
        c.io.box(in.previousRecordName + " konnte nicht gelesen werden !");
        return;
    }
    // Only finite, plausible values become defaults of the manual entry.
    if (std::isfinite(prev->dryDailyMean)) c.out.previousDryMean = prev->dryDailyMean;
    if (std::isfinite(prev->workWeekMin)) c.out.previousWorkWeekMin = prev->workWeekMin;
}

// Start step 3: a stored report of this month is shown instead of evaluating.
bool showStored(EvalContext& c) {
    const MonthEvalInput& in = c.in;
    // A shown report needs both the option and a stored record. A failed decode or takeover falls
    // back to a full evaluation.
    if (!in.options.showStoredOverview || !in.storedRecord) return false;
    auto stored = decodeMonthOverviewRecord(*in.storedRecord);
    if (!stored) {
        c.io.logLine("Monatsbericht: " + in.storedRecordName + " konnte nicht gelesen werden !");
        return false;
    }
    if (!takeBackStored(c, *stored)) return false;
    c.out.fromStored = true;
    return true;
}

void evaluate(EvalContext& c) {
    const MonthEvalInput& in = c.in;
    MonthEvalOutput& out = c.out;
    MonthResults& r = c.res();
    readSettingsIntoContext(c);
    // A report that is only shown may not be stored again.
    out.storable = true;
    if (showStored(c)) {
        out.storable = false;
        return;
    }
    // A stored report that could not be taken over leaves nothing behind.
    out.stats = StatTable{};
    out.results = MonthResults{};
    out.days.reset();
    out.intVars = IntVarValues{};
    out.errorFlag = false;
    previousMonth(c);
    if (!readDays(c, true)) {
        out.errorFlag = true;
        return;
    }
    // Position 181 carries the day counts: Sum holds the other-weather days and Count the dry
    // days.
    c.stats()[181].Sum = r.otherDays;
    c.stats()[181].Count = r.dryDays;
    r.daysEvaluated = r.dryDays + r.otherDays + r.noKeyDays;
    // A short month is an error only if it also differs from the end day. Example: endDay 15 with
    // 15 days read in a 30-day month gives the message but no error.
    if (r.daysEvaluated != Tage_im_Monat(in.month, in.year)) {
        c.io.box("Monatsdaten für" + std::to_string(in.month) + "/" + std::to_string(in.year) +
                 " nicht vollständig.");
        if (r.daysEvaluated != in.endDay) out.errorFlag = true;
    }
    ParamStat& s184 = c.stats()[184];
    // The mean of 184 must be ready before dryWeatherAfterReading runs.
    s184.Mean = s184.Count > 0 ? s184.Sum / s184.Count : 0.0;
    dryWeatherAfterReading(c);
    const int dailyIdx = c.roles().Zulauf[3];
    // Starts at 2, so position 1, the weather key, gets no mean.
    for (int p = 2; p <= 249; ++p) {
        if (!isParameterIndex(p)) continue;
        ParamStat& st = c.stats()[p];
        if (st.Count < 1) continue;
        // After an extrapolation the sum stands for every day evaluated.
        if (p == dailyIdx && r.extrapolated && r.daysEvaluated > 0)
            st.Mean = st.Sum / r.daysEvaluated;
        else
            st.Mean = st.Sum / st.Count;
    }
    dryWeatherMean(c);
    foreignWater(c);
    // Position 185 takes the extraneous-water percentage as it stands after foreignWater.
    c.stats()[185].Mean = r.foreignPercent;
    keyFigures(c);
    perfComparison(c);
    fillResults(c);
}

}  // namespace

MonthEvalOutput Monat_Auswerten(const MonthEvalInput& input, EvalIO& io) {
    // Works on a copy so the end day can be filled in without touching the caller's input.
    MonthEvalInput in = input;
    MonthEvalOutput out;
    if (in.endDay <= 0) in.endDay = Tage_im_Monat(in.month, in.year);
    EvalContext c{in, io, out};
    try {
        // These checks run inside the try block, so bad input ends as the error flag and is never
        // thrown to the caller.
        if (in.catalogue == nullptr) throw std::logic_error("no catalogue");
        if (in.month < 1 || in.month > 12 || in.year < 1 || in.year > 9999)
            throw std::invalid_argument("month out of range");
        evaluate(c);
    } catch (const std::exception& e) {
        // A half-computed month must never be stored.
        io.logLine(std::string("Fehler ! Monat_Auswerten: ") + e.what());
        out.errorFlag = true;
    }
    // On error nothing may be stored, results count as filled only for a stored report, and no
    // estimate is written back.
    if (out.errorFlag) {
        out.storable = false;
        out.resultsFilled = out.resultsFilled && out.fromStored;
        out.estimateWriteBack.reset();
    }
    out.status = out.errorFlag ? -1 : 0;
    return out;
}

}  // namespace orv

namespace orv {

// Sets the working-week range first, then takes the record back without reading days; any failure
// gives nullopt.
std::optional<MonthEvalOutput> takeBackStoredRecord(const MonthEvalInput& input, const MonthOverviewRecord& stored,
                                                    EvalIO& io) {
    MonthEvalInput in = input;
    MonthEvalOutput out;
    if (in.endDay <= 0) in.endDay = Tage_im_Monat(in.month, in.year);
    EvalContext c{in, io, out};
    try {
        readSettingsIntoContext(c);
        if (!takeBackStored(c, stored, false)) return std::nullopt;
    } catch (const std::exception& e) {
        io.logLine(std::string("Fehler ! takeBackStored: ") + e.what());
        return std::nullopt;
    }
    out.fromStored = true;
    return out;
}

}  // namespace orv
