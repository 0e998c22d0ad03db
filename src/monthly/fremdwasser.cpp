// Dry-weather days and extraneous water: the minimum searches, the
// extrapolation of the total inflow, the found/estimated cases and the
// operator's confirmation loop (or the fixed rules of a run without questions).
#include <charconv>

#include "core/dates.h"
#include "core/numtext.h"
#include "core/text.h"
#include "monthly/month_steps.h"

namespace orv {

namespace {

// Indexed by weekday 1..7, with 1 as Sunday ("So"). Slot 0 is empty, so noteDryMinimum can index
// with its weekday argument directly.
constexpr const char* kWeekdayShort[] = {"", "So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
constexpr const char* kCaption = "Fremdwasserberechnung";

// Prompt answers: the first comma counts as the decimal point; a second one is refused.
std::optional<double> answerNumber(std::string text) {
    // Example: "12,5" becomes "12.5" and converts, while "1,2,5" still holds a comma after the
    // first replacement and is refused.
    if (auto pos = text.find(','); pos != std::string::npos) text[pos] = '.';
    if (text.find(',') != std::string::npos) return std::nullopt;
    return parseNumber(text);
}

std::optional<int> answerInt(const std::string& text) {
    // The trimmed text must convert in full: " 7 " gives 7, but "7a" or an empty text give
    // nullopt.
    std::string t = trim(text);
    int v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
    return v;
}

// The selection dialog, preset with the working-week minimum; a chosen row's
// texts become the working-week minimum, its inflow and its day.
void chooseDryDay(EvalContext& c) {
    MinSearch& ww = c.res().workWeek;
    const auto& rows = c.res().dryRows;
    auto row = c.io.chooseDryDay(rows, DryDayChoice{ww.value, ww.inflow, ww.day});
    // Cancel ("Alten Wert beibehalten") or a row index past the list leaves the work-week minimum
    // untouched.
    if (!row || *row >= rows.size()) return;
    const DryDayRow& sel = rows[*row];
    // A text that does not convert keeps the previous value or inflow.
    ww.value = answerNumber(sel.wert).value_or(ww.value);
    ww.inflow = answerNumber(sel.zulauf).value_or(ww.inflow);
    // The day is the text before the first point of the "day.month.year" date. If that text does
    // not convert, the day becomes 0, not the previous day.
    ww.day = answerInt(sel.datum.substr(0, sel.datum.find('.'))).value_or(0);
}

class ForeignWater {
public:
    explicit ForeignWater(EvalContext& c) : c_(c), r_(c.res()), opt_(c.in.options) {}

    void run();

private:
    // False in a BatchAll run or when no prompter is attached; then the fixed batch rules replace
    // every prompt.
    bool questions() const { return !c_.io.noQuestions(); }
    int daysInMonth() const { return Tage_im_Monat(c_.in.month, c_.in.year); }

    // Asks for a number until one converts; nullopt = cancelled.
    std::optional<double> askNumber(const std::string& prompt, const std::string& initial) {
        // There is no limit on retries: each unconvertible answer shows "Falsche Eingabe !" and
        // asks again with the same default.
        for (;;) {
            auto answer = c_.io.input(kCaption, prompt, initial);
            if (!answer) return std::nullopt;
            if (auto v = answerNumber(*answer)) return v;
            c_.io.box("Falsche Eingabe !");
        }
    }
    // The day prompt: a bad or out-of-range answer gives 1, Cancel keeps the default.
    int askDay(int current) {
        // The prompt never shows a day below 1, so a current day of 0 is offered, and returned on
        // Cancel, as 1.
        const int shown = std::max(current, 1);
        auto answer = c_.io.input(kCaption, "Min. Zulauf war an welchem Tag des Monats ?",
                                  std::to_string(shown));
        if (!answer) return shown;
        auto v = answerInt(*answer);
        // Example: answering 31 in a 30-day month, or "x", gives day 1 rather than the previous
        // day.
        if (!v || *v < 1 || *v > daysInMonth()) return 1;
        return *v;
    }
    std::string minDefault(double v) const {
        return formatFigure(v, c_.io.mode() == EvalMode::BatchSingle ? 1 : 2);
    }
    void compute();
    void manualEntry();
    void loop();
    std::string dayMonth(int day) const {
        return std::to_string(day) + "." + std::to_string(c_.in.month) + ".";
    }

    EvalContext& c_;
    MonthResults& r_;
    const MonthRunOptions& opt_;
};

void ForeignWater::compute() {
    MinSearch& ww = r_.workWeek;
    // 86.4 converts l/s into m³ per day (86400 s / 1000 l). Example: a minimum of 30 l/s and a
    // night inflow of 16 l/s give (30 − 16) × 86.4 = 1209.6 m³/d.
    r_.foreignPerDay = (ww.value - r_.nightInflow) * 86.4;
    // The divisor is the working-week inflow; it may be 0 or the missing value.
    if (!(ww.inflow >= 0.001)) {
        c_.io.box("Fehler bei der Fremdwasserberechnung. GesZuBeiMin=" + formatFigure(ww.inflow, 1));
        // foreignPerDay keeps the value set above and only the percentage is zeroed. The negated
        // comparison also treats NaN as too small.
        r_.foreignPercent = 0;
        return;
    }
    // This is the same difference as a share of the daily inflow: with 3000 m³/d, 14 × 8640 / 3000
    // = 40.32 %.
    r_.foreignPercent = (ww.value - r_.nightInflow) * 8640.0 / ww.inflow;
}

void ForeignWater::manualEntry() {
    MinSearch& ww = r_.workWeek;
    MinSearch& all = r_.overall;
    all.value = opt_.estMinDryInflow;
    // The day is raised before it is asked for; in a batch run it then stays,
    // so a month without a working-week minimum day keeps its measured dry-weather mean.
    if (ww.day < 1) ww.day = 1;
    if (questions()) {
        // The default shown is last month's work-week minimum, and Cancel gives 0 l/s. Without
        // questions, the option's estimate stays.
        auto v = askNumber("Min. TW-Zulauf [Liter/s] ?", minDefault(c_.out.previousWorkWeekMin));
        all.value = v ? *v : 0.0;
        ww.day = askDay(ww.day);
    } else {
        c_.io.batchLine("*** Eingabe für Min. TW-Zulauf wurde erwartet !");
        c_.io.batchLine("Schätzwert verwendet: Min. TW-Zulauf = " + formatFigure(all.value, 2) + " l/s");
        c_.io.batchLine("*** Eingabe für Min.Zulauf-Tag wurde erwartet !");
    }
    // Both minima end up with the same value, so the loop's comparisons see the entered or
    // estimated one.
    ww.value = all.value;
    all.inflow = opt_.estDailyDryInflow;
    const int dailyIdx = c_.roles().Zulauf[3];
    double inflowDefault = 5555.0;
    // The day is at least 1 here, so only a day above 31 or an unset daily-inflow role falls back
    // to 5555. In that case 5555 also becomes the dry-weather mean.
    if (ww.day >= 1 && ww.day <= 31 && roleSet(dailyIdx))
        inflowDefault = c_.dayValue(ww.day, dailyIdx);
    else
        r_.dryDailyMean = 5555.0;
    double entered = opt_.estDailyDryInflow;
    if (questions()) {
        for (;;) {
            auto v = askNumber("Gesamtzulauf [m³/Tag] ?", formatFigure(inflowDefault, 2));
            entered = v ? *v : 0.0;
            // Cancel and 0 both give 0 and lead to the yes/no question. No leaves 0 as the inflow,
            // and Yes asks again.
            if (entered != 0.0) break;
            if (!c_.io.askYesNo("Ohne geschätzten Zulauf kann kein Monatsschmutzwasser\r\n"
                                "berechnet werden. Wollen Sie doch einen Wert eingeben  ?"))
                break;
        }
    } else {
        c_.io.batchLine("*** Eingabe für Fremdwasser/Gesamtzulauf wurde erwartet !");
        c_.io.batchLine("Schätzwert verwendet: Tages-TW-Zulauf = " + formatFigure(entered, 1) + " m³/d");
    }
    // The work-week inflow is compute's divisor, so an inflow of 0 is caught later by the divisor
    // guards.
    all.inflow = entered;
    ww.inflow = entered;
}

void ForeignWater::loop() {
    MinSearch& ww = r_.workWeek;
    MinSearch& all = r_.overall;
    bool asked = false;
    do {
        // 101 marks an uncomputed percentage: any value above 100 makes this pass call compute
        // below.
        r_.foreignPercent = 101.0;
        r_.nightInflow = opt_.estNightInflow;
        // A negative estimate sets the error flag and a zero night inflow, and the 0 % also skips
        // compute on this pass.
        if (r_.nightInflow < -0.001) {
            c_.out.errorFlag = true;
            r_.nightInflow = 0;
            r_.foreignPercent = 0;
        }
        // A minimum above 99999 means none was found. Zeroing the percentage as well skips
        // compute.
        if (all.value > 99999) {
            c_.io.box("Es konnte kein min. TW-Zulauf ermittelt werden ! \r\n"
                      "Min. TW-Zulauf wird auf 0 gesetzt.");
            ww.value = all.value = r_.nightInflow = r_.foreignPercent = 0;
        }
        // Example: a night inflow of 16 l/s against a 12 l/s minimum would give a negative share.
        // The operator may enter a new night inflow; Cancel, or a run without questions, sets it
        // to the minimum with 0 %.
        if (r_.nightInflow > ww.value) {
            if (questions()) {
                c_.io.box("Der geschätzte Nachtzufluß (EW+Ind = " + formatFigure(r_.nightInflow, 2) +
                          " l/s) ist \r\ngrößer als der minimale TW-Zulauf (" + formatFigure(ww.value, 2) +
                          " l/s) !");
                if (auto v = askNumber("Neuer Geschätzter Nachtzufluß ?", formatFigure(r_.nightInflow, 2))) {
                    r_.nightInflow = *v;
                } else {
                    r_.nightInflow = ww.value;
                    r_.foreignPercent = 0;
                }
            } else {
                c_.io.batchLine("Min.TW-Zulauf " + formatFigure(ww.value, 1) + " l/s bei " +
                                formatFigure(ww.inflow, 1) + " m³/d am " + dayMonth(ww.day) +
                                "\r\nGeschätzter Nachtzufluß > Min. TW-Zulauf !"
                                "\r\nNachtzufluß wird auf min.TW-Zulauf gesetzt.");
                r_.nightInflow = ww.value;
                r_.foreignPercent = 0;
            }
        }
        // Guard the divisor the formula actually uses.
        if (!(ww.inflow >= 0.001)) {
            c_.io.box("Gesamter Zulauf bei TW = 0  !\r\nFremdwasser wird auf 0 gesetzt.");
            r_.foreignPercent = 0;
        }
        // Only the 101 marker is still above 100 here, so a percentage zeroed by the guards above
        // is kept.
        if (r_.foreignPercent > 100) compute();
        const bool outOfRange = r_.foreignPercent < 0 || r_.foreignPercent > 100;
        // Without questions the loop makes exactly one pass, and an out-of-range share becomes the
        // fixed 20 % flagged as set by rule.
        if (!questions()) {
            if (outOfRange) {
                c_.io.batchLine("*** Fremdwasser falsch ! Wird auf 20% gesetzt.");
                c_.io.batchLine("Fremdwasseranteil 20 % ist ein Schätzwert (berechnet: " +
                                formatFigure(r_.foreignPercent, 1) + " %)");
                r_.foreignPercent = 20.0;
                r_.foreignByRule = true;
            }
            break;
        }
        // An out-of-range share, or any pass after the operator rejected a value, asks again for
        // the day and the minimum and then recomputes. Cancel on the minimum gives 0.
        if (outOfRange || asked) {
            if (asked)
                c_.io.box("Fremdwasserberechnung ergibt " + formatFigure(r_.foreignPercent, 1) +
                          " % bei\r\nbei min. TW-Zulauf " + formatFigure(ww.value, 2) + " l/s (EW+Ind=" +
                          formatFigure(r_.nightInflow, 2) + " l/s)");
            else
                c_.io.box("Achtung ! Fremdwasserberechnung ergibt " + formatFigure(r_.foreignPercent, 1) +
                          " %  !\r\nBitte ändern Sie den Wert für min. TW-Zulauf. (EW+Ind=" +
                          formatFigure(r_.nightInflow, 2) + " l/s)");
            ww.day = askDay(ww.day);
            auto v = askNumber("Min. TW-Zulauf [Liter/s] ?", minDefault(ww.value));
            ww.value = v ? *v : 0.0;
            all.value = ww.value;
            compute();
        }
        std::string question;
        // A day is named only when one is set. The two texts also differ in the decimals used for
        // the minimum and the inflow.
        if (ww.day >= 1)
            question = "Fremdwasser = " + formatFigure(r_.foreignPercent, 1) + " % bei TW-Zulauf " +
                       formatFigure(ww.value, 2) + " l/s\r\nund Gesamtzulauf " + formatFigure(ww.inflow, 1) +
                       " m³ am " + dayMonth(ww.day) + "\r\nWollen Sie diesen Wert beibehalten ?";
        else
            question = "Fremdwasser = " + formatFigure(r_.foreignPercent, 1) + " % bei TW-Zulauf " +
                       formatFigure(ww.value, 1) + " l/s\r\nund Gesamtzulauf " + formatFigure(ww.inflow, 2) +
                       " m³ \r\nWollen Sie diesen Wert beibehalten ?";
        const bool keep = c_.io.askYesNo(question);
        const bool invalid = r_.foreignPercent < 0 || r_.foreignPercent > 100;
        // Rejecting an invalid share is the only exit that keeps an invalid value out of the
        // result. Accepting an invalid one leaves it out of range, so the while condition runs
        // another pass.
        if (!keep && invalid) {
            // The way out: the operator gives up on a value that cannot be computed.
            r_.foreignPercent = 0;
            c_.io.logLine("Fremdwasseranteil konnte nicht berechnet werden.");
            break;
        }
        // Rejecting a valid share opens the selection dialog when dry days exist, and then 101
        // forces a new computation on the next pass.
        if (!keep) {
            asked = true;
            if (r_.dryDays >= 1) {
                chooseDryDay(c_);
            }
            r_.foreignPercent = 101.0;
        }
    } while (r_.foreignPercent < 0 || r_.foreignPercent > 100);
}

void ForeignWater::run() {
    const MonthSettings& s = c_.in.settings;
    // These are the defaults before the settings are checked. With CB6 off and estimated dry days,
    // the 16 l/s night inflow stays.
    r_.nightInflow = 16.0;
    r_.foreignPercent = 21.9;
    // With CB6 off there is no extraneous-water share. Minima are cleared unless they were
    // estimated, and the month's dry volume is cleared only when no dry days were found either.
    if (!s.CB6) {
        r_.foreignPercent = 0;
        r_.foreignPerDay = 0;
        if (!r_.dryEstimated) {
            if (!r_.dryFound) {
                r_.dryMonthVolume = 0;
                c_.stats()[183].Sum = 0;
            }
            r_.nightInflow = 0;
            r_.workWeek.value = 0;
            r_.overall.value = 0;
        }
        r_.workWeek.day = 1;
        return;
    }
    // CB61 asks for, or logs, the minimum and the inflow before the loop, even when dry days were
    // found.
    if (s.CB61) manualEntry();
    // With nothing found, estimated or entered, everything is zeroed and the loop is skipped.
    if (!r_.dryFound && !r_.dryEstimated && !s.CB61) {
        r_.workWeek.value = r_.overall.value = 0;
        r_.nightInflow = r_.foreignPercent = r_.foreignPerDay = 0;
        return;
    }
    loop();
}

}  // namespace

void noteDryMinimum(EvalContext& c, double v, double w, int day, int weekday) {
    MonthResults& r = c.res();
    const bool dailyRole = roleSet(c.roles().Zulauf[3]);
    // v is the day's minimum [l/s] and w its daily inflow. A value counts only if it is not above
    // the current one and the daily-inflow role is set. Example: the current minimum is 20 l/s
    // with 2800 m³ on day 3. Then v 20, w 3100 on day 9 takes the inflow and the day, while v 19
    // replaces all three.
    auto rule = [&](MinSearch& m) {
        if (!(v <= m.value) || !dailyRole) return;
        if (v != m.value) {
            m = MinSearch{v, w, day};
        } else if (w > m.inflow) {
            m.inflow = w;
            m.day = day;
        }
    };
    // The working week is the inclusive weekday range weekFrom..weekTo. Days outside it update the
    // outside minimum and are marked " *" in their row.
    const bool inWeek = weekday >= c.weekFrom && weekday <= c.weekTo;
    if (inWeek) {
        r.foundInWorkWeek = true;
        rule(r.workWeek);
    } else {
        rule(r.outside);
    }
    rule(r.overall);
    // Every call adds a row, even when the daily-inflow role is unset and no minimum changed.
    DryDayRow row;
    row.tag = std::string(kWeekdayShort[weekday]) + (inWeek ? "" : " *");
    row.datum = std::to_string(day) + "." + std::to_string(c.in.month) + "." + std::to_string(c.in.year);
    row.wert = formatFigure(v, 2);
    row.zulauf = formatFigure(w, 2);
    r.dryRows.push_back(std::move(row));
}

void dryWeatherAfterReading(EvalContext& c) {
    MonthResults& r = c.res();
    const MonthRunOptions& opt = c.in.options;
    const int dailyIdx = c.roles().Zulauf[3];
    if (roleSet(dailyIdx)) {
        ParamStat& daily = c.stats()[dailyIdx];
        // Days without an inflow value are filled in by scale. Example: a sum of 60000 m³ over 20
        // values in a 30-day evaluation becomes 60000 / 20 × 30 = 90000.
        if (r.inflowValues < r.daysEvaluated && r.inflowValues >= 1 && opt.extrapolateInflow) {
            daily.Sum = daily.Sum / r.inflowValues * r.daysEvaluated;
            r.extrapolated = true;
        }
        ParamStat& s182 = c.stats()[182];
        s182.Sum = daily.Sum;
        s182.Count = r.inflowValues;
        // Stat 182 keeps the real value count. Its mean divides by all evaluated days after
        // extrapolation (90000 / 30 = 3000); otherwise it divides by the count, giving 0 with no
        // values.
        if (r.extrapolated)
            s182.Mean = s182.Sum / r.daysEvaluated;
        else
            s182.Mean = s182.Count > 0 ? s182.Sum / s182.Count : 0.0;
    }
    r.dryFound = r.dryDays >= 1;
    // Above 99999 the minimum search found nothing, so dryFound reflects only the dry-day count.
    // The estimate option then decides whether estimates follow.
    if (r.overall.value > 99999) {
        if (!c.io.batch()) {
            if (r.dryDays == 0)
                c.io.box("Keine TW-Tage oder kein minimaler Zulauf [l/s] gefunden !");
            else
                c.io.box(std::to_string(r.dryDays) + " TW-Tage, aber kein minimaler Zulauf [l/s] vorhanden !");
        }
        r.dryEstimated = opt.estimateMissingDryDays;
    } else {
        r.dryFound = true;
    }
    // When dry days were found only outside the working week, their minimum stands in for the
    // work-week one. The box is skipped only in a BatchAll run.
    if (r.dryFound && !r.foundInWorkWeek && r.outside.value <= 99999) {
        if (c.io.mode() != EvalMode::BatchAll) c.io.modalBox("TW-Tage gefunden, aber nicht in der Arbeitswoche !");
        r.workWeek = r.outside;
    }
    // Estimates overwrite both minima and inflows, and the dry-day count is reset only when none
    // were found.
    if (r.dryEstimated) {
        if (!r.dryFound) r.dryDays = 0;
        r.overall.value = r.workWeek.value = opt.estMinDryInflow;
        r.overall.inflow = r.workWeek.inflow = opt.estDailyDryInflow;
        // Estimates are not measurements: say so where the run is logged.
        c.io.logLine("Fehlende TW-Tage geschätzt: Min. TW-Zulauf " + formatFigure(opt.estMinDryInflow, 2) +
                     " l/s, Tages-TW-Zulauf " + formatFigure(opt.estDailyDryInflow, 1) + " m³/d");
    }
    const bool automatic = c.io.mode() == EvalMode::BatchAll || opt.foreignWaterAutomatic;
    // The selection dialog is offered only with a found or estimated minimum, and only outside
    // BatchAll runs without the automatic option.
    if (r.overall.value <= 99999 && !automatic) {
        chooseDryDay(c);
    }
}

void dryWeatherMean(EvalContext& c) {
    MonthResults& r = c.res();
    r.dryDailyMean = r.dryInflowCount > 0 ? r.dryInflowSum / r.dryInflowCount : 0.0;
    // Without dry inflow values, or with a mean of 0, the overall minimum's inflow stands in.
    // Example: 30 evaluated days at 2500 m³/d give a month volume of 75000 m³ in stat 183.
    if (r.dryDailyMean == 0) r.dryDailyMean = r.overall.inflow;
    r.dryMonthVolume = r.daysEvaluated * r.dryDailyMean;
    c.stats()[183].Sum = r.dryMonthVolume;
}

void foreignWater(EvalContext& c) { ForeignWater(c).run(); }

}  // namespace orv
