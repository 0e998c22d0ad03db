// Monthly key figures: load and removal means of the configured roles,
// population equivalents, utilisation, SB/NB levels, and the
// performance-comparison inflow means.
#include "monthly/month_steps.h"

namespace orv {

void keyFigures(EvalContext& c) {
    MonthResults& r = c.res();
    const MonthRoles& roles = c.roles();
    const MonthSettings& s = c.in.settings;
    // A configured role gives its month mean; any other gives the fallback passed in.
    auto meanOf = [&](int idx, double otherwise) { return roleSet(idx) ? c.stats()[idx].Mean : otherwise; };
    for (std::size_t k = 0; k < 4; ++k) {
        // A role that is not configured has no load: missing, never last month's value.
        r.loads[0][k] = meanOf(roles.FraZul[k + 1], kMissing);
        r.loads[1][k] = meanOf(roles.FraZulBio[k + 1], kMissing);
        r.loads[2][k] = meanOf(roles.FraAbl[k + 1], kMissing);
        // An unconfigured removal role reads 0, unlike the loads, which read kMissing.
        r.removal[k] = meanOf(roles.Abbau[k + 1], 0.0);
    }
    const double bsbLoad = r.loads[0][0] == kMissing ? 0.0 : r.loads[0][0];
    // A missing BSB inflow load counts as 0. Example: a load of 120 gives 120 × 1000 / 60 = 2000,
    // which against an Ausbaugroesse of 5000 is 40 % utilisation; a size of 0 gives 0 %.
    r.populationEq = bsbLoad * 1000.0 / 60.0;
    r.utilisation = s.Ausbaugroesse > 0 ? r.populationEq / s.Ausbaugroesse * 100.0 : 0.0;
    // The means follow SBNB_Stufen's order BSB, CSB, NH4-N, P-Ges, N-Ges, taken from effluent
    // roles 1, 2, 3, 6 and 7. An unconfigured role counts as 0, which is level 1.
    const std::array<double, 5> effMeans = {meanOf(roles.MesAbl[1], 0.0), meanOf(roles.MesAbl[2], 0.0),
                                            meanOf(roles.MesAbl[3], 0.0), meanOf(roles.MesAbl[6], 0.0),
                                            meanOf(roles.MesAbl[7], 0.0)};
    r.levels = SBNB_Stufen(effMeans, s.levelTables, [&](const std::string& m) { c.io.box(m); });
    const int dailyIdx = roles.Zulauf[3];
    // For each of the seven effluent roles this is the daily inflow on the day of its maximum. It
    // stays 0 when either role is unset, the role has no values, or the maximum day lies outside
    // 1..31.
    for (std::size_t i = 0; i < 7; ++i) {
        const int idx = roles.MesAbl[i + 1];
        r.effMaxDayInflow[i] = 0;
        if (!roleSet(idx) || !roleSet(dailyIdx) || c.stats()[idx].Count < 1) continue;
        const int day = c.stats()[idx].MaxDay;
        if (day >= 1 && day <= 31) r.effMaxDayInflow[i] = c.dayValue(day, dailyIdx);
    }
    const bool batch = c.io.batch();
    // More than three dry inflow values are needed before the dry mean, formatted with 0 passed as
    // formatFigure's second argument, is written back as the new estimate. A report run also needs
    // CB5.
    if (r.dryFound && r.dryInflowCount > 3 && (batch || s.CB5))
        c.out.estimateWriteBack = formatFigure(r.dryDailyMean, 0);
}

void perfComparison(EvalContext& c) {
    MonthResults& r = c.res();
    const MonthSettings& s = c.in.settings;
    const bool batch = c.io.batch();
    // RG14 picks the mean. 0 uses dry-weather values only and skips a parameter without any,
    // zeroing its Max under CB16. 1 falls back to the other class, and any other value keeps the
    // overall statistic.
    for (std::size_t i = 0; i < kPerfNames.size(); ++i) {
        const int idx = c.roles().perf[i];
        const std::string name = kPerfNames[i];
        const auto& dry = r.perfClasses[i][0];
        const auto& other = r.perfClasses[i][1];
        double& mean = r.perfMeans[i];
        int& count = r.perfCounts[i];
        mean = 0;
        count = 0;
        std::optional<double> chosenMax;
        // Without the role, the mean and count stay 0. The message goes to the batch log, a box or
        // the message log, by mode and RG14.
        if (!roleSet(idx)) {
            if (batch)
                c.io.batchLine("Nicht vorhanden : " + name + "-Zulauf !");
            else if (s.RG14 == 0)
                c.io.box("Keine TW-Werte vorhanden für: " + name +
                         "\r\n(siehe <Einstellungen><Monatsbericht><Zulaufmessungen>)");
            else if (s.RG14 == 1)
                c.io.logLine("Keine Werte vorhanden : " + name + "-Zulauf !");
            else
                c.io.logLine("Gar nicht vorhanden : " + name + "-Zulauf !");
            continue;
        }
        ParamStat& st = c.stats()[idx];
        if (s.RG14 == 0) {
            if (dry.count == 0) {
                c.io.box("Kein TW-Meßwert für " + name + "-Zulauf !");
                if (s.CB16) st.Max = 0;
                continue;
            }
            mean = dry.sum / dry.count;
            count = dry.count;
            chosenMax = dry.max;
        } else if (s.RG14 == 1) {
            if (dry.count > 0) {
                mean = dry.sum / dry.count;
                count = dry.count;
                chosenMax = dry.max;
            } else {
                mean = other.count > 0 ? other.sum / other.count : 0.0;
                count = other.count;
                chosenMax = other.max;
            }
        } else {
            mean = st.Mean;
            count = st.Count;
        }
        // CB16 writes the chosen mean and count back into the statistic. Under an RG14 other than
        // 0 or 1 no maximum is chosen, so Max stays.
        if (s.CB16) {
            st.Mean = mean;
            st.Count = count;
            if (chosenMax) st.Max = *chosenMax;
        }
    }
}

}  // namespace orv
