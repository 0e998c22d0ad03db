/*
 * Turns the annual evaluation into report figures. annualColumns walks the annual parameter list.
 * For each entry it maps the statistic code to one field and picks that field from each month's
 * record, from the year's statistics and from the previous year's record, then forms year minus
 * previous year. Reserved positions at a plant that is no pumping station get per-position month
 * rules, and with compatibility on they take fallback figures. effluentBlock fills seven effluent
 * columns through the MesAbl and Abbau role tables, adding limits, the SB/NB levels and
 * efficiencies.
 */
#include "annual/annual_cells.h"

#include "core/dates.h"

namespace orv {

namespace {

// Parsed from the row's statistic text. Any other code becomes Unknown and yields an empty cell.
enum class Kind { Anz, Sum, Ueb, Mit, Max, Min, Unknown };

Kind kindOf(const std::string& code) {
    if (code == "Anz") return Kind::Anz;
    if (code == "Sum") return Kind::Sum;
    if (code == "Ueb") return Kind::Ueb;
    if (code == "Mit") return Kind::Mit;
    if (code == "Max") return Kind::Max;
    if (code == "Min") return Kind::Min;
    return Kind::Unknown;
}

bool extremeOrMean(Kind k) { return k == Kind::Mit || k == Kind::Max || k == Kind::Min; }

// The field a kind selects. An ordinary parameter without values has no
// extremes and no mean; the overview slots keep the start-value rule.
AnnualCell pick(const ParamStat& s, Kind k, int decimals, bool ordinary) {
    // A value left unset shows as "n.v.". Counts and exceedances always get 0 decimals. An
    // ordinary parameter with Count 0 still shows Anz and Sum, but not Mit, Max or Min. A slot
    // with Max -99999, its start value, shows "n.v." for Max.
    AnnualCell c;
    c.decimals = decimals;
    const bool empty = ordinary && s.Count == 0;
    switch (k) {
        case Kind::Anz: c.value = s.Count; c.decimals = 0; break;
        case Kind::Sum: c.value = s.Sum; break;
        case Kind::Ueb: c.value = s.Exceed; c.decimals = 0; break;
        case Kind::Mit: if (!empty) c.value = s.Mean; break;
        case Kind::Max: if (ordinary ? !empty : s.Max > -99999) c.value = s.Max; break;
        case Kind::Min: if (ordinary ? !empty : s.Min < 99999) c.value = s.Min; break;
        case Kind::Unknown: break;
    }
    return c;
}

// The previous year's record as the report shows it: no "n.v.", start values and negative counts 0.
ParamStat previousShown(const ParamStat& s, bool ordinary) {
    ParamStat r = s;
    for (double* v : {&r.Min, &r.Max, &r.Sum, &r.Mean})
        if (*v <= -99998) *v = 0;
    if (r.Count < 0) r.Count = 0;
    if (r.Exceed < 0) r.Exceed = 0;
    if (ordinary && r.Count == 0) r.Min = r.Max = r.Mean = 0;
    if (!ordinary && r.Min >= 99999) r.Min = 0;
    return r;
}

}  // namespace

std::vector<AnnualColumn> annualColumns(const std::vector<JparmRow>& rows, const AnnualCellInput& in) {
    // The out, catalogue, options and roles pointers are dereferenced unchecked, so they must be
    // set; only previous may be null.
    const AnnualOutput& out = *in.out;
    const CatalogueView& cat = *in.catalogue;
    const bool compat = in.options->compatibility;
    const bool pump = out.pumpingStation;
    // The parameter holding efficiency role 4. Its negative yearly mean is shown as 0 further
    // down.
    const int eff4 = in.roles->Abbau[4];
    // Stands in when no previous record exists, so prev[p] reads the same way in both cases. With
    // Count 0, an ordinary Mit, Max or Min gets previous 0 and a difference of "n.v.", while Anz,
    // Sum and Ueb subtract 0.
    const StatTable zeros = [] {
        StatTable t;
        for (int p = 1; p <= kStatPositions; ++p) t[p] = ParamStat{0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        return t;
    }();
    const StatTable& prev = in.previous ? *in.previous : zeros;

    std::vector<AnnualColumn> cols;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        AnnualColumn col;
        col.nr = static_cast<int>(i) + 1;
        col.row = rows[i];
        const int p = rows[i].index;
        const Kind k = kindOf(rows[i].statistic);
        const bool valid = p >= 1 && p <= kStatPositions;
        // At a pumping station the reserved positions are handled like any ordinary parameter.
        const bool slot = !pump && p >= kFirstReservedIndex && p <= kLastReservedIndex;
        const bool ordinary = !slot;
        // Position 185 always takes 1 decimal. Catalogue decimals apply only up to
        // kMaxJournalIndex; everything beyond that gets 0.
        const int decimals = p == 185 ? 1 : (valid && p <= kMaxJournalIndex ? cat[p].decimals : 0);
        // An index outside the statistics table still gets a column. Every month cell and the
        // year, previous and difference cells have no value and show "n.v.".
        if (!valid) {
            col.months.resize(out.months.size());
            col.year.decimals = col.previous.decimals = col.difference.decimals = decimals;
            cols.push_back(col);
            continue;
        }
        for (std::size_t mi = 0; mi < out.months.size(); ++mi) {
            const int m = static_cast<int>(mi) + 1;
            const AnnualMonth& am = out.months[mi];
            const ParamStat& ms = am.proto.stats[p];
            const double mw = am.proto.MonthWastewater;
            AnnualCell c = pick(ms, k, decimals, ordinary);
            if (slot) {
                bool fromRecord = true;  // the figure is the stored monthly report's
                switch (p) {
                    case 181:
                        // With compatibility on and no counted values, the month record's dry days
                        // with inflow take the place of the count.
                        if (compat && ms.Count < 1) {
                            c.value = am.proto.DryDaysWithInflow;
                            fromRecord = false;
                        }
                        break;
                    case 182:
                        // A stored sum below 1 under compatibility is replaced by the month's
                        // inflow sum. Because fromRecord is then false, the figure survives even
                        // if the overview was never stored.
                        fromRecord = ms.Sum >= 1 || !compat;
                        c.value = fromRecord ? ms.Sum : am.proto.MonthInflowSum;
                        break;
                    case 183:
                        // A negative month wastewater gives "n.v." outright. The mark appears only
                        // for a positive amount: "*" when estimated, otherwise "¹".
                        if (mw < 0) {
                            c.value.reset();
                        } else {
                            fromRecord = ms.Sum >= 1 || !compat;
                            c.value = fromRecord ? ms.Sum : mw;
                            if (mw > 0) c.mark = am.estimated ? "*" : "¹";
                        }
                        break;
                    case 184:
                    case 186:
                        // Under compatibility, Max takes the month's largest dry inflow, or "n.v."
                        // when it is negative. Mit gives 0 below 0.1, otherwise month wastewater
                        // divided by the day count from Tage_im_Monat. For example, 3100 over 31
                        // days gives 100.
                        if (compat && k == Kind::Max) {
                            c.value = am.proto.MaxDryInflow < 0 ? std::nullopt : std::optional(am.proto.MaxDryInflow);
                            fromRecord = false;
                        } else if (compat && k == Kind::Mit) {
                            c.value = am.proto.MaxDryInflow < 0.1 ? 0.0 : mw / Tage_im_Monat(m, in.year);
                            fromRecord = false;
                        }
                        break;
                    case 185:
                        // out.table is indexed by the 1-based month number m, not by mi.
                        c.value = out.table[static_cast<std::size_t>(m)].share;
                        break;
                    case 187:
                        fromRecord = false;  // computed from the month's days
                        break;
                    default:
                        break;
                }
                // A monthly report that was never stored has no figures: "n.v.",
                // not a 0 that reads like a measurement.
                if (fromRecord && !am.overviewStored) {
                    c.value.reset();
                    c.mark.clear();
                }
            }
            col.months.push_back(c);
        }
        // A copy, so the clamp on the next line does not touch out.annual.
        ParamStat ys = out.annual[p];
        // Applies only when the role is set, that is, a positive index.
        if (p == eff4 && eff4 >= 1 && ys.Mean < 0) ys.Mean = 0;
        col.year = pick(ys, k, decimals, ordinary);
        if (slot && p == 183) col.year.mark = "²";
        if (slot && p == 184 && k == Kind::Mit) col.year.mark = "³";

        const ParamStat ps = previousShown(prev[p], ordinary);
        col.previous = pick(ps, k, decimals, ordinary);
        // The previous-year cell always shows a number; a missing value becomes 0.
        if (!col.previous.value) col.previous.value = 0;
        col.difference.decimals = col.year.decimals;
        // Reads the raw previous count, not the cleaned one. An ordinary extreme or mean without
        // previous values gets no difference rather than year minus 0.
        const bool noPrevious = ordinary && extremeOrMean(k) && prev[p].Count <= 0;
        // The previous cell is always set by now, so only a missing year value can leave the
        // difference empty.
        if (col.year.value && col.previous.value && !noPrevious)
            col.difference.value = *col.year.value - *col.previous.value;
        cols.push_back(col);
    }
    return cols;
}

EffluentBlock effluentBlock(const AnnualCellInput& in, const LevelTableTexts& tables, const Report& report) {
    EffluentBlock b;
    const AnnualOutput& out = *in.out;
    const CatalogueView& cat = *in.catalogue;
    const MonthRoles& roles = *in.roles;
    // SB levels feed the first three columns and NB levels the last two; NO3-N and NO2-N have no
    // level.
    b.levels = SBNB_Jahr(out.annual, roles, tables, report);
    // Efficiency roles by block column: BSB 1, CSB 2, N-ges 4, P-ges 3.
    const std::array<int, 7> efficiencyRole = {1, 2, 0, 0, 0, 4, 3};
    const std::array<std::optional<double>, 7> levels = {b.levels.sb[0], b.levels.sb[1], b.levels.sb[2], std::nullopt,
                                                         std::nullopt,   b.levels.nb[0], b.levels.nb[1]};
    for (std::size_t i = 0; i < 7; ++i) {
        EffluentColumn& c = b.columns[i];
        c.name = kEffluentBlockNames[i];
        c.role = kEffluentBlockRoles[i];
        const int p = roles.MesAbl[static_cast<std::size_t>(c.role)];
        // A role that names no parameter leaves index 0. That column keeps only its name, level
        // and efficiency.
        c.index = roleSet(p) ? p : 0;
        if (c.index && !cat[p].exists) b.incomplete = true;
        const bool limited = c.role != 4 && c.role != 5;  // NO3-N and NO2-N have none
        c.level = levels[i];
        if (c.index) {
            c.decimals = cat[p].decimals;
            if (out.annual[p].Count > 0) c.mean = out.annual[p].Mean;
            if (limited) {
                const LimitCount& l = out.limits[static_cast<std::size_t>(p)];
                // 999 is treated as no limit, and the field stays empty.
                if (l.permit != 999) c.permit = l.permit;
                if (l.declared != 999) c.declared = l.declared;
                c.permitExceed = l.permitExceed;
                c.declaredExceed = l.declaredExceed;
            }
        }
        // Only the BSB, CSB, N-ges and P-ges columns carry an efficiency. It is shown only when
        // that role's parameter has yearly values.
        if (efficiencyRole[i] != 0) {
            const int e = roles.Abbau[static_cast<std::size_t>(efficiencyRole[i])];
            if (roleSet(e) && out.annual[e].Count > 0) {
                double v = out.annual[e].Mean;
                if (efficiencyRole[i] == 4 && v < 0) v = 0;
                c.efficiency = v;
            }
        }
    }
    return b;
}

}  // namespace orv
