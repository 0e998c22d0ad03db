/*
 * Turns the month evaluation's results into the overview page's text lines. parseExtraParams reads
 * the extra-parameter list into ExtraParam entries, which overviewLines appends after its fixed
 * lines. Each fixed line is emitted only when its settings switch is on. The wording depends on
 * whether a dry-weather day was found or estimated. CB61 changes the wording of the estimated and
 * unavailable cases.
 */
#include "monthly/overview_lines.h"

#include <charconv>

#include "core/fittext.h"
#include "core/text.h"
#include "monthly/month_steps.h"

namespace orv {

std::vector<ExtraParam> parseExtraParams(std::string_view text,
                                         const std::function<void(const std::string&)>& log) {
    std::vector<ExtraParam> list;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // Each line is cut at '\n' and trimmed; a final line without a newline is read too.
        std::string line = trim(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        start = end == std::string_view::npos ? text.size() : end + 1;
        if (line.empty()) continue;
        ExtraParam e;
        const auto eq = line.find('=');
        const std::string idx = trim(line.substr(0, eq));
        // The whole index text must parse as an integer. For example, "12=Zulauf;3" gives index
        // 12, name "Zulauf" and type 3 ("Sum.").
        auto [p, ec] = std::from_chars(idx.data(), idx.data() + idx.size(), e.index);
        // The accepted range 1..253 is the set of statistics positions that overviewLines indexes.
        // On the first bad line parsing stops: entries already read are kept and all later lines
        // are dropped.
        if (eq == std::string::npos || ec != std::errc() || p != idx.data() + idx.size() || e.index < 1 ||
            e.index > 253) {
            log("Fehler bei Berechnung mit Zusatzparametern !");
            break;
        }
        std::string rest = line.substr(eq + 1);
        if (auto semi = rest.find(';'); semi != std::string::npos) {
            std::string digit = trim(rest.substr(semi + 1));
            // Only a single digit is taken as the type; anything else becomes -1, which
            // overviewLines shows as a maximum. Without a ';', the type stays at its default of 1.
            e.type = digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9' ? digit[0] - '0' : -1;
            rest = rest.substr(0, semi);
        }
        e.name = rest;
        list.push_back(std::move(e));
    }
    return list;
}

std::vector<OverviewLine> overviewLines(const OverviewInput& ov) {
    const MonthEvalOutput& o = *ov.out;
    const MonthEvalInput& in = *ov.in;
    const MonthResults& r = o.results;
    const MonthSettings& s = in.settings;
    const std::string my = std::to_string(in.month) + "." + std::to_string(in.year);
    const bool neither = !r.dryFound && !r.dryEstimated;
    std::vector<OverviewLine> lines;
    // Lines whose switch is off are not added at all, so they leave no gap.
    auto add = [&](bool on, std::string label, std::string value) {
        if (on) lines.push_back({std::move(label), std::move(value), false});
    };
    add(s.CB1, "TW-Tage :", std::to_string(r.dryDays));
    add(s.CB2, "Tages-TW-Mittel :",
        neither ? "Nicht vorhanden"
                : formatFigure(r.dryDailyMean, 1) + " m³/d" + (r.dryDays == 0 && !s.CB61 ? "  (geschätzt)" : ""));
    add(s.CB3, "Max. Trockenwetterzul.[h] :",
        r.dryDays > 0 && r.dryMaxInflowDay > 0
            ? formatFigure(r.dryMaxInflowLs * 3.6, 1) + " m³/h  am " + std::to_string(r.dryMaxInflowDay) + "." + my
            : "");
    add(s.CB3, "Max. Trockenwetterzulauf :",
        r.dryDays > 0 ? formatFigure(r.dryMaxDaily, 1) + " m³/d  am " + std::to_string(r.dryMaxDailyDay) + "." + my : "");
    // Index 3 of the Zulauf roles is the daily inflow role whose statistics sum gives the month
    // total.
    const int dailyIdx = in.roles.Zulauf[3];
    add(s.CB4, "Gesamtzulauf :",
        !roleSet(dailyIdx)
            ? "Nicht vorhanden"
            : formatFigure(o.stats[dailyIdx].Sum, 0) + " m³" +
                  (r.extrapolated ? " (hochgerechnet aus " + std::to_string(r.inflowValues) + " Tagen)" : ""));
    add(s.CB5, "Monatsschmutzwasserzul. :",
        neither ? "Nicht vorhanden"
                : formatFigure(r.dryMonthVolume, 0) + " m³" +
                      (r.dryEstimated && !r.dryFound && !s.CB61 ? "  (geschätzt)" : ""));
    // Day count times the daily mean; for example, 12 days at 850 m³/d gives 10200 m³.
    const std::string drySum = formatFigure(r.dryInflowCount * r.dryDailyMean, 0) + " m³";
    // When the monthly volume line is shown, this sum sits in the second column of that line; with
    // only CB9 on, it gets a line of its own below.
    if (s.CB5 && s.CB9 && r.dryFound) lines.push_back({"|  Summe Zulauf TW-Tage :", drySum, true});
    add(s.CB9 && !s.CB5 && (r.dryFound || r.dryEstimated), "Summe Zulauf TW-Tage :", drySum);
    std::string foreign;
    if (neither && !s.CB61) {
        foreign = "Nicht vorhanden";
    } else {
        foreign = formatFigure(r.foreignPercent, 1) + " % bei " + formatFigure(r.nightInflow, 2) + " l/s Nachtzufluß (EW+Ind.)";
        // A day of 1 or more means a measured working-week minimum was found; otherwise the
        // estimated minimum and its inflow are shown.
        if (r.workWeek.day >= 1 || s.CB61)
            foreign += " u. min. TW-Zulauf " + formatFigure(r.workWeek.value, 2) + " l/s am " +
                       std::to_string(r.workWeek.day) + "." + my;
        else
            foreign += " (geschätztes Min. : " + formatFigure(r.workWeek.value, 2) + " l/s  | " +
                       formatFigure(r.workWeek.inflow, 1) + " m³/d)";
        // A percentage set by a rule is no measurement.
        if (r.foreignByRule) foreign += "  (geschätzt)";
    }
    add(s.CB6, "Fremdwasserzufluß :", foreign);
    // A missing BSB load counts as 0, which adds the "no load" note to the population-equivalent
    // line.
    const double bsbLoad = r.loads[0][0] == kMissing ? 0.0 : r.loads[0][0];
    add(s.CB7, "Einwohnerwerte :",
        formatFigure(r.populationEq, 0) + " EW" + (bsbLoad == 0 ? "   (Keine BSB-Fracht !)" : ""));
    add(s.CB8, "Auslastung :",
        formatFigure(r.utilisation, 1) + " %  (Ausbaugröße=" + formatFigure(s.Ausbaugroesse, 0) + ")");
    static constexpr const char* kTypes[] = {"Min.", "Max.", "Anz.", "Sum.", "Mit."};
    for (const ExtraParam& e : ov.extras) {
        const ParamStat& st = o.stats[e.index];
        const bool known = e.type >= 0 && e.type <= 4;
        // An unknown type falls back to the maximum and is labelled "Max".
        const double v = !known       ? st.Max
                         : e.type == 0 ? st.Min
                         : e.type == 1 ? st.Max
                         : e.type == 2 ? double(st.Count)
                         : e.type == 3 ? st.Sum
                                       : st.Mean;
        // Without a catalogue the unit is empty, leaving a trailing blank after the figure.
        const std::string unit = in.catalogue ? (*in.catalogue)[e.index].unit : std::string();
        // Without values minimum, maximum and mean are still their start values (99999).
        const bool none = st.Count < 1 && e.type != 2 && e.type != 3;
        lines.push_back({fitText(e.name, 32, 0) + " (" + (known ? kTypes[e.type] : "Max") + ") :",
                         none ? std::string("-") : formatFigure(v, 2) + " " + unit, false});
    }
    // Free text lines from the settings come last, trimmed; blank ones are skipped.
    for (const auto& t : s.Textzusatz)
        if (!trim(t).empty()) lines.push_back({trim(t), "", false});
    return lines;
}

}  // namespace orv
