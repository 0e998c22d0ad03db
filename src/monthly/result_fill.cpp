// The month's results in their stored forms: the monthly result record, the
// text summary "MOTXT_", the internal variables; and the way back from a
// stored record when a stored report is shown.
#include <cmath>

#include "core/text.h"
#include "monthly/month_steps.h"

namespace orv {

namespace {

// kMissing becomes 0 for stored fields that need a plain figure.
double orZero(double v) { return v == kMissing ? 0.0 : v; }

// A day outside 0..31 is stored as 0, which also keeps it inside the byte.
std::uint8_t dayByte(int day) { return static_cast<std::uint8_t>(day >= 0 && day <= 31 ? day : 0); }

// Index/mean or index/count entries of seven concentration roles.
std::string roleEntries(EvalContext& c, const std::array<int, 13>& roles, bool counts) {
    // Uses roles 1..7 of the 13-entry array. Each adds two tab-separated fields, or "\t0\t0" when
    // the role is unset. Example: index 42 gives "\t42\t" followed by its Count, or its Mean
    // formatted with two decimals.
    std::string line;
    for (std::size_t k = 1; k <= 7; ++k) {
        const int idx = roles[k];
        if (!roleSet(idx)) {
            line += "\t0\t0";
            continue;
        }
        const ParamStat& st = c.stats()[idx];
        line += "\t" + std::to_string(idx) + "\t" +
                (counts ? std::to_string(st.Count) : formatFigure(st.Mean, 2));
    }
    return line;
}

// The text is built in UTF-8 with CRLF line ends and converted to cp1252 only at the end.
std::string summaryText(EvalContext& c) {
    const MonthRoles& roles = c.roles();
    std::string t;
    t += "Zulauf-Mittel_[mg/l]" + roleEntries(c, roles.MesZul, false) + "\r\n";
    t += "Abl.Vorklär.Mit_[mg/l]" + roleEntries(c, roles.MesZulBio, false) + "\r\n";
    t += "Ablauf-Mittel_[mg/l]" + roleEntries(c, roles.MesAbl, false) + "\r\n";
    t += "Zulauf-Anzahl" + roleEntries(c, roles.MesZul, true) + "\r\n";
    t += "Abl.Vorklär.-Anz." + roleEntries(c, roles.MesZulBio, true) + "\r\n";
    t += "Zulauf-Messungen\t" + std::to_string(c.res().inflowValues) + "\r\n";
    t += "Strom_Gesamt/Bio";
    // The two Strom roles contribute sums, not means.
    for (std::size_t k = 1; k <= 2; ++k) {
        const int idx = roles.StromGB[k];
        t += roleSet(idx) ? "\t" + std::to_string(idx) + "\t" + formatFigure(c.stats()[idx].Sum, 2) : "\t0\t0";
    }
    t += "\r\n";
    return utf8ToCp1252(t);
}

// A role that is not set counts 0.
int countOf(EvalContext& c, int idx) { return roleSet(idx) ? c.stats()[idx].Count : 0; }

}  // namespace

// Builds the stored record from the month results and the statistics, then the text summary, then
// the internal variables. resultsFilled is set only after all three.
void fillResults(EvalContext& c) {
    MonthResults& r = c.res();
    const MonthRoles& roles = c.roles();
    MonthOverviewRecord rec;  // a fresh, zeroed record for every month
    rec.dryDays = r.dryDays;
    rec.dryDailyMean = r.dryDailyMean;
    rec.dryMaxInflowLs = r.dryMaxInflowLs;
    rec.dryMaxDaily = r.dryMaxDaily;
    rec.workWeekMin = r.workWeek.value;
    rec.totalInflow = roleSet(roles.Zulauf[3]) ? c.stats()[roles.Zulauf[3]].Sum : 0.0;
    // -1 marks a month whose dry-weather volume was neither found nor estimated.
    rec.dryMonthVolume = (!r.dryFound && !r.dryEstimated) ? -1.0 : r.dryMonthVolume;
    rec.foreignPercent = r.foreignPercent;
    rec.nightInflow = r.nightInflow;
    rec.populationEq = r.populationEq;
    rec.utilisation = r.utilisation;
    rec.dryInflowCount = r.dryInflowCount;
    rec.bsbInflowLoadCount = countOf(c, roles.FraZul[1]);
    rec.dryMaxInflowDay = dayByte(r.dryMaxInflowDay);
    rec.dryMaxDailyDay = dayByte(r.dryMaxDailyDay);
    rec.overallMinDay = dayByte(r.overall.day);
    rec.bsbInflowLoad = orZero(r.loads[0][0]);
    rec.bsbBioLoad = orZero(r.loads[1][0]);
    // The same count goes into both fields.
    rec.bsbInflowLoadCount2 = rec.bsbInflowLoadCount;
    rec.bsbBioLoadCount = countOf(c, roles.FraZulBio[1]);
    for (std::size_t i = 0; i < 6; ++i) {
        rec.perfMeans[i] = r.perfMeans[i];
        rec.perfCounts[i] = r.perfCounts[i];
    }
    // MesAbl roles 1..7 map to slots 0..6. An unset role leaves its slot at the record's zero
    // default.
    for (std::size_t k = 0; k < 7; ++k) {
        const int idx = roles.MesAbl[k + 1];
        if (!roleSet(idx)) continue;
        const ParamStat& st = c.stats()[idx];
        rec.effCount[k] = st.Count;
        rec.effMax[k] = st.Max;
        rec.effMean[k] = st.Mean;
        rec.effExceed[k] = st.Exceed;
    }
    rec.effBsbLoad = orZero(r.loads[2][0]);
    rec.effPLoad = orZero(r.loads[2][2]);
    rec.effNLoad = orZero(r.loads[2][3]);
    rec.effBsbLoadCount = countOf(c, roles.FraAbl[1]);
    rec.effPLoadCount = countOf(c, roles.FraAbl[3]);
    rec.effNLoadCount = countOf(c, roles.FraAbl[4]);
    for (std::size_t k = 0; k < 4; ++k) {
        rec.removal[k] = r.removal[k];
        rec.removalCount[k] = countOf(c, roles.Abbau[k + 1]);
    }
    rec.foreignPerDay = r.foreignPerDay;
    rec.workWeekInflow = r.workWeek.inflow;
    rec.dryInflowSum = r.dryInflowSum;
    rec.effMaxDayInflow = r.effMaxDayInflow;
    rec.effCsbLoad = orZero(r.loads[2][1]);
    rec.daysEvaluated = r.daysEvaluated;
    rec.workWeekMinDay = r.workWeek.day;
    rec.effCsbLoadCount = countOf(c, roles.FraAbl[2]);
    c.out.motxt = summaryText(c);
    // The whole statistics table goes into the record, so takeBackStored can restore it later.
    rec.stats = c.stats();
    rec.sb = r.levels.sb;
    rec.nb = r.levels.nb;
    c.out.record = rec;
    fillIntVars(c);
    c.out.resultsFilled = true;
}

// Writes the numbered variables by fixed positions. Positions it does not assign, such as 88..91,
// keep whatever intVars already held.
void fillIntVars(EvalContext& c) {
    MonthResults& r = c.res();
    const MonthRoles& roles = c.roles();
    IntVarValues& v = c.out.intVars;
    auto set = [&](int n, double value) { v[static_cast<std::size_t>(n)] = value; };
    set(1, r.dryDays);
    set(2, r.dryDailyMean);
    set(3, r.dryInflowCount);
    set(4, r.dryMaxInflowLs * 3.6);
    set(5, r.dryMaxDaily);
    set(6, roleSet(roles.Zulauf[3]) ? c.stats()[roles.Zulauf[3]].Sum : 0.0);
    set(7, r.dryMonthVolume);
    set(8, r.dryInflowSum);
    set(9, r.foreignPercent);
    set(10, r.populationEq);
    set(11, r.utilisation);
    set(12, c.in.settings.Ausbaugroesse);
    set(13, r.nightInflow);
    set(14, r.overall.value);
    set(15, r.overall.day);
    // Positions 16..19 take the four sb levels and 20..22 the three nb levels.
    for (int k = 0; k < 4; ++k) set(16 + k, r.levels.sb[static_cast<std::size_t>(k)]);
    for (int k = 0; k < 3; ++k) set(20 + k, r.levels.nb[static_cast<std::size_t>(k)]);
    // A load or efficiency of a role the plant has not configured is no figure:
    // its variable stays empty (never the missing marker or a 0 that looks measured).
    for (int k = 0; k < 4; ++k) {  // BSB, CSB, P-Ges, N-Ges
        const auto ks = static_cast<std::size_t>(k);
        // Each quantity gets four positions: 23 + 4k inflow load, 24 + 4k bio inflow load, 25 + 4k
        // effluent load, 26 + 4k removal. Example: P-Ges (k = 2) uses 31..34.
        if (roleSet(roles.FraZul[ks + 1])) set(23 + 4 * k, r.loads[0][ks]);
        if (roleSet(roles.FraZulBio[ks + 1])) set(24 + 4 * k, r.loads[1][ks]);
        if (roleSet(roles.FraAbl[ks + 1])) set(25 + 4 * k, r.loads[2][ks]);
        if (roleSet(roles.Abbau[ks + 1])) set(26 + 4 * k, r.removal[ks]);
    }
    // Concentration roles: inflow (Count, Mean, Max) and effluent (+ inflow on the day of Max).
    struct Group {
        int role;       // 1..12
        int inflowVar;  // 0 = none
        int effVar;
    };
    // Each group uses inflowVar..inflowVar + 2 and effVar..effVar + 3. Example: role 2 writes
    // 46..48 and 49..52. Roles 8 and 9 have no inflow variables and no fourth effluent variable,
    // so 74..76 and 77..79 do not overlap.
    static constexpr Group groups[] = {{1, 39, 42}, {2, 46, 49}, {6, 53, 56}, {3, 60, 63},
                                       {7, 67, 70}, {8, 0, 74},  {9, 0, 77}};
    for (const Group& g : groups) {
        const auto rs = static_cast<std::size_t>(g.role);
        // A group is written only when its role is configured.
        const int in = roles.MesZul[rs];
        if (g.inflowVar > 0 && roleSet(in)) {
            const ParamStat& st = c.stats()[in];
            set(g.inflowVar, st.Count);
            set(g.inflowVar + 1, st.Mean);
            set(g.inflowVar + 2, st.Max);
        }
        const int idx = roles.MesAbl[rs];
        if (!roleSet(idx)) continue;
        const ParamStat& st = c.stats()[idx];
        // N-Ges and the solids show a maximum of 0 when the month has no value.
        const bool zeroMax = g.role >= 7 && st.Count == 0;
        set(g.effVar, st.Count);
        set(g.effVar + 1, st.Mean);
        set(g.effVar + 2, zeroMax ? 0.0 : st.Max);
        // The inflow on the day of the maximum comes from effMaxDayInflow[role - 1].
        if (g.role <= 7) set(g.effVar + 3, r.effMaxDayInflow[rs - 1]);
    }
    set(80, r.dryMaxInflowDay);
    set(81, r.dryMaxDailyDay);
    set(82, r.workWeek.value);
    set(83, r.workWeek.day);
    set(84, r.dryDayLimitExceed);
    set(85, r.dryHourLimitExceed);
    set(86, r.wetHourLimitExceed);
    set(87, r.otherDays);
    set(92, r.daysEvaluated);
}

// Checks the record's day counts before touching anything. On failure it shows a message and
// returns false with the context unchanged.
bool takeBackStored(EvalContext& c, const MonthOverviewRecord& s, bool readDayTable) {
    auto dayOk = [](int d) { return d >= 0 && d <= 31; };
    if (!dayOk(s.dryDays) || !dayOk(s.daysEvaluated) || !dayOk(s.workWeekMinDay) || s.dryInflowCount < 0 ||
        s.dryInflowCount > 31) {
        c.io.box("Monatsübersicht konnte nicht gelesen werden !");
        return false;
    }
    MonthResults& r = c.res();
    const MonthRoles& roles = c.roles();
    c.stats() = s.stats;
    r.levels.sb = s.sb;
    r.levels.nb = s.nb;
    // A failed day read only sets errorFlag. The restore continues and still returns true.
    if (readDayTable && !readDays(c, false)) c.out.errorFlag = true;
    // Without the days their count of other weather comes from the record (position 181).
    if (!readDayTable) r.otherDays = static_cast<int>(std::lround(c.stats()[181].Sum));
    r.dryDays = s.dryDays;
    r.dryFound = s.dryDays > 0;
    r.dryDailyMean = s.dryDailyMean;
    r.dryInflowCount = s.dryInflowCount;
    r.dryMaxInflowLs = s.dryMaxInflowLs;
    r.dryMaxInflowDay = s.dryMaxInflowDay;
    r.dryMaxDaily = s.dryMaxDaily;
    r.dryMaxDailyDay = s.dryMaxDailyDay;
    // The record holds one minimum, so both overall.value and workWeek.value take the work-week
    // minimum.
    r.overall.value = r.workWeek.value = s.workWeekMin;
    // The stored total inflow is applied again over the restored sum.
    if (roleSet(roles.Zulauf[3])) c.stats()[roles.Zulauf[3]].Sum = s.totalInflow;
    r.dryMonthVolume = s.dryMonthVolume;
    r.foreignPercent = s.foreignPercent;
    r.nightInflow = s.nightInflow;
    r.foreignPerDay = s.foreignPerDay;
    r.workWeek.inflow = s.workWeekInflow;
    r.populationEq = s.populationEq;
    r.utilisation = s.utilisation;
    r.overall.day = s.overallMinDay;
    r.workWeek.day = s.workWeekMinDay;
    r.removal = s.removal;
    r.dryInflowSum = s.dryInflowSum;
    r.effMaxDayInflow = s.effMaxDayInflow;
    r.daysEvaluated = s.daysEvaluated;
    // The exceedance counters are the slots' own counts.
    r.dryDayLimitExceed = c.stats()[184].Exceed;
    r.dryHourLimitExceed = c.stats()[186].Exceed;
    r.wetHourLimitExceed = c.stats()[188].Exceed;
    const std::pair<int, std::int32_t> counts[] = {
        {roles.FraZul[1], s.bsbInflowLoadCount2}, {roles.FraZulBio[1], s.bsbBioLoadCount},
        {roles.FraAbl[1], s.effBsbLoadCount},     {roles.FraAbl[2], s.effCsbLoadCount},
        {roles.FraAbl[3], s.effPLoadCount},       {roles.FraAbl[4], s.effNLoadCount}};
    // The stored load counts override the Count of the restored slots, but only for roles that are
    // set.
    for (const auto& [idx, n] : counts)
        if (roleSet(idx)) c.stats()[idx].Count = n;
    for (std::size_t k = 0; k < 4; ++k) {
        // Each load is the mean of its role's slot, or kMissing when the role is unset.
        auto meanOf = [&](int idx) { return roleSet(idx) ? c.stats()[idx].Mean : kMissing; };
        r.loads[0][k] = meanOf(roles.FraZul[k + 1]);
        r.loads[1][k] = meanOf(roles.FraZulBio[k + 1]);
        r.loads[2][k] = meanOf(roles.FraAbl[k + 1]);
    }
    // The variables are rebuilt from the restored values, so they follow the same layout as after
    // a fresh evaluation.
    fillIntVars(c);
    c.out.resultsFilled = true;
    return true;
}

// pick returns the first set role of two, or 0 when neither is set. BSB prefers the inflow role;
// CSB, N-Ges, P-Ges and NH4 prefer the bio inflow. NH4 falls back to N-Ges, and N-Ges then takes
// NH4. Example: with no N-Ges role and MesZulBio[3] = 15, both nges and nh4 are 15.
void derivePerfParams(MonthRoles& roles) {
    auto pick = [](int first, int second) { return roleSet(first) ? first : (roleSet(second) ? second : 0); };
    int bsb = pick(roles.MesZul[1], roles.MesZulBio[1]);
    int csb = pick(roles.MesZulBio[2], roles.MesZul[2]);
    int nges = pick(roles.MesZulBio[7], roles.MesZul[7]);
    int pges = pick(roles.MesZulBio[6], roles.MesZul[6]);
    int bsbBio = pick(roles.MesZulBio[1], roles.MesZul[1]);
    int nh4 = pick(pick(roles.MesZulBio[3], roles.MesZul[3]), nges);
    if (nges == 0) nges = nh4;
    roles.perf = {bsb, csb, nges, pges, bsbBio, nh4};
}

}  // namespace orv
