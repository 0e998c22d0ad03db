/*
 * Builds the overview page's load table as data, as up to 21 numbered lines. The constant tables
 * kLoadRows (left column) and kConcRows (right column) give each row its line number, label and
 * data source. loadTableLines writes into a 21-slot array through the at lambda, which marks each
 * touched slot. Only the touched slots are returned, in line order. Settings switches are reached
 * through pointers to members, so one loop serves every row of a table.
 */
#include "monthly/overview_loads.h"

#include "core/fittext.h"
#include "monthly/month_steps.h"

namespace orv {

namespace {

constexpr int kLines = 21;
constexpr const char* kNoRole = "   --- ";

// Left column: a load mean (point 0 inflow, 1 biology inflow, 2 effluent) or,
// with point -1, a removal efficiency; substance 0 BSB, 1 CSB, 2 P-Ges, 3 N-Ges.
struct LoadRow {
    int line;
    const char* label;
    int point;
    int substance;
    int decimals;
    bool MonthSettings::*onlyWith;  // nullptr: always shown
};

constexpr LoadRow kLoadRows[] = {
    {2, "BSB Zulauf :", 0, 0, 0, nullptr},
    {3, "BSB Zul. Biologie :", 1, 0, 0, nullptr},
    {4, "BSB Abl.Vorfluter :", 2, 0, 1, nullptr},
    {5, "BSB Abbauleistung :", -1, 0, 1, &MonthSettings::CB11},
    {7, "P-Ges Zulauf :", 0, 2, 1, nullptr},
    {8, "P-ges Zul. Biol. :", 1, 2, 1, nullptr},
    {9, "P-ges Abl.Vorfluter :", 2, 2, 1, nullptr},
    {10, "P-ges Abbauleistung :", -1, 2, 1, &MonthSettings::CB12},
    {12, "N-Ges Zulauf :", 0, 3, 1, nullptr},
    {13, "N-ges Zul. Biol. :", 1, 3, 1, nullptr},
    {14, "N-ges Abl. Vorfluter :", 2, 3, 1, nullptr},
    {15, "N-ges Abbauleistung :", -1, 3, 1, &MonthSettings::CB13},
    {17, "CSB Zulauf :", 0, 1, 1, &MonthSettings::CB15},
    {18, "CSB Zul.Biol.:", 1, 1, 1, &MonthSettings::CB15},
    {19, "CSB Ablauf :", 2, 1, 1, &MonthSettings::CB15},
    {20, "CSB Abbauleistung :", -1, 1, 1, &MonthSettings::CB15},
};

// Right column: a concentration role (1..12). Inflow rows take the biology
// inflow (primary-clarifier effluent) role when their switch is 1; effluent rows
// may carry a level in the SB (cell 4) or NB (cell 5) column.
enum class Point { Inflow, Effluent };
enum class Level { None, Sb, Nb };

struct ConcRow {
    int line;
    Point point;
    int role;
    const char* label;
    const char* bioLabel;
    int MonthSettings::*choice;
    Level level;
    std::size_t levelIndex;
};

// The SB level cells of the BSB, CSB and NH4-N effluent rows take sb[0..2]. The NB level cells of
// the N-Ges and P-Ges effluent rows take nb[0..1]. The totals line uses sb[3] and nb[2].
constexpr ConcRow kConcRows[] = {
    {2, Point::Inflow, 1, "BSB Zulauf :", "BSB Zul.Biologie :", &MonthSettings::RGM1, Level::None, 0},
    {3, Point::Inflow, 2, "CSB Zulauf :", "CSB Zul. Biologie :", &MonthSettings::RGM2, Level::None, 0},
    {4, Point::Inflow, 7, "N-Ges Zulauf :", "N-Ges Zul.Biol. :", &MonthSettings::RGM3, Level::None, 0},
    {5, Point::Inflow, 6, "P-Ges Zulauf :", "P-Ges Zul.Biol. :", &MonthSettings::RGM4, Level::None, 0},
    {7, Point::Effluent, 1, "BSB Ablauf :", nullptr, nullptr, Level::Sb, 0},
    {8, Point::Effluent, 2, "CSB Ablauf :", nullptr, nullptr, Level::Sb, 1},
    {9, Point::Effluent, 3, "NH4-N Ablauf :", nullptr, nullptr, Level::Sb, 2},
    {10, Point::Effluent, 4, "NO3-N Ablauf :", nullptr, nullptr, Level::None, 0},
    {11, Point::Effluent, 5, "NO2-N Ablauf :", nullptr, nullptr, Level::None, 0},
    {12, Point::Effluent, 7, "N-Ges Ablauf :", nullptr, nullptr, Level::Nb, 0},
    {13, Point::Effluent, 6, "P-Ges Ablauf :", nullptr, nullptr, Level::Nb, 1},
};

// A cell: cut to 10 characters, then centred in 9.
StyledText cell(const std::string& text, int style = 0) {
    return {fitText(fitText(text, 10, 0), 9, 4), style};
}

std::string unitCaption(int rg14) {
    switch (rg14) {
        case 0: return "<mg/l> (nur TW)";
        case 1: return "<mg/l> (TW/o.A.)";
        default: return "<mg/l> (TW u.A.)";  // what the inflow means use for any other value
    }
}

}  // namespace

std::vector<LoadTableLine> loadTableLines(const OverviewInput& ov) {
    const MonthEvalOutput& o = *ov.out;
    const MonthEvalInput& in = *ov.in;
    const MonthResults& r = o.results;
    const MonthSettings& s = in.settings;
    const MonthRoles& roles = in.roles;

    std::array<LoadTableLine, kLines> lines{};
    std::array<bool, kLines> used{};
    // Touching a line marks it used and stamps its number, even if nothing else is set on it
    // afterwards.
    auto at = [&](int n) -> LoadTableLine& {
        used[static_cast<std::size_t>(n)] = true;
        LoadTableLine& l = lines[static_cast<std::size_t>(n)];
        l.line = n;
        return l;
    };

    LoadTableLine& head = at(0);
    head.leftLabel = {"Tagesfrachten", kTextBold | kTextUnderline};
    head.rightLabel = {"Messungen", kTextBold | kTextUnderline};
    static constexpr const char* kHeadings[] = {"Max.", "Mittel", "Anz.", "SB", "NB"};
    // The five headings are fitted to 9 characters and set in bold only; the head line's labels
    // are also underlined.
    for (std::size_t j = 0; j < kLoadTableCells; ++j) head.cells[j] = {fitText(kHeadings[j], 9, 4), kTextBold};

    LoadTableLine& units = at(1);
    units.rightLabel = {unitCaption(s.RG14), 0};
    // The unit caption is placed left-aligned, 1.5 table steps minus 120 units from the table
    // column.
    units.rightAt = {1.5, -120, false};

    for (const LoadRow& row : kLoadRows) {
        if (row.onlyWith != nullptr && !(s.*row.onlyWith)) continue;
        LoadTableLine& l = at(row.line);
        l.leftLabel = {row.label, 0};
        const auto k = static_cast<std::size_t>(row.substance);
        if (row.point < 0) {
            const double eff = r.removal[k];
            // A negative efficiency means none could be computed and is shown as dashes.
            l.leftValue = eff < 0 ? " ------ " : formatFigure(eff, row.decimals) + " %";
        } else {
            // Loads of roles that are not configured are missing, never a stale figure.
            const double load = r.loads[static_cast<std::size_t>(row.point)][k];
            l.leftValue = load == kMissing ? "Nicht vorhanden" : formatFigure(load, row.decimals) + " kg/d";
        }
    }

    LoadTableLine& effluentUnits = at(6);
    effluentUnits.rightLabel = {"<mg/l>", 0};
    effluentUnits.rightAt = {1.5, 0, true};

    for (const ConcRow& row : kConcRows) {
        LoadTableLine& l = at(row.line);
        const auto rs = static_cast<std::size_t>(row.role);
        int idx = 0;
        if (row.point == Point::Effluent) {
            idx = roles.MesAbl[rs];
            l.rightLabel = {row.label, 0};
        } else {
            // Only a choice value of exactly 1 selects the biology-inflow role and label; any
            // other value uses the plain inflow role.
            const bool bio = s.*row.choice == 1;
            idx = bio ? roles.MesZulBio[rs] : roles.MesZul[rs];
            l.rightLabel = {bio ? row.bioLabel : row.label, 0};
        }
        if (roleSet(idx)) {
            const ParamStat& st = o.stats[idx];
            // A maximum of 0 or less shows the placeholder, while the mean and count are still
            // printed.
            l.cells[0] = cell(st.Max > 0 ? formatFigure(st.Max, 1) : kNoRole);
            l.cells[1] = cell(formatFigure(st.Mean, 1));
            l.cells[2] = cell(std::to_string(st.Count));
        } else {
            // For a role that is not configured, all three statistics cells show the placeholder;
            // the level cells below are set regardless.
            l.cells[0] = l.cells[1] = l.cells[2] = cell(kNoRole);
        }
        if (row.level == Level::Sb) l.cells[3] = cell(formatFigure(r.levels.sb[row.levelIndex], 0));
        if (row.level == Level::Nb) l.cells[4] = cell(formatFigure(r.levels.nb[row.levelIndex], 0));
    }

    LoadTableLine& totals = at(15);
    totals.rightLabel = {"Gesamtbedarfsstufen :", kTextBold};
    // The totals label is placed right-aligned, 600 units right of the table column.
    totals.rightAt = {0, 600, true};
    totals.cells[3] = cell(formatFigure(r.levels.sb[3], 0));
    totals.cells[4] = cell(formatFigure(r.levels.nb[2], 0));

    std::vector<LoadTableLine> out;
    // Untouched slots are dropped, so the output skips lines but stays in ascending order.
    for (int n = 0; n < kLines; ++n)
        if (used[static_cast<std::size_t>(n)]) out.push_back(std::move(lines[static_cast<std::size_t>(n)]));
    return out;
}

}  // namespace orv
