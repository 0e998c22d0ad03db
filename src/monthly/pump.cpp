/*
 * Evaluates a pumping station's month. It walks the month's day records, copies each into the
 * output day table, and feeds every present value of positions 1..249 into that position's
 * statistics. A value outside the catalogue's warning range also counts as an exceedance. Means
 * are computed only after a successful walk. A failed walk or any exception sets errorFlag and
 * leaves whatever days and statistics were gathered so far in the output.
 */
#include "monthly/pump.h"

#include "core/dates.h"
#include "monthly/day_walk.h"

namespace orv {

PumpEvalOutput Pumpe_Auswerten(const PumpEvalInput& input, EvalIO& io) {
    PumpEvalInput in = input;
    PumpEvalOutput out;
    const std::string who = "Pumpe_Auswerten";
    try {
        if (in.catalogue == nullptr || in.month < 1 || in.month > 12)
            throw std::invalid_argument("no catalogue or month out of range");
        // A non-positive end day is replaced by Tage_im_Monat for the month; the copy of the input
        // makes this possible without touching the caller's struct.
        if (in.endDay <= 0) in.endDay = Tage_im_Monat(in.month, in.year);
        const CatalogueView& cat = *in.catalogue;
        const MonthWalk walk{in.year, in.month, in.endDay, in.records, in.trailingBytes, in.monthFileName, who, {}, true};
        const bool ok = walkMonthDays(walk, io, [&](int n, const DayRecord& rec) {
            out.days.days[static_cast<std::size_t>(n)] = rec;
            ++out.daysRead;
            // Only positions 1..249 are fed; positions 250..253 of the table keep their start
            // values.
            for (int p = 1; p <= 249; ++p) {
                const double v = rec[p];
                if (v == kMissing) continue;
                ParamStat& st = out.stats[p];
                st.add(v, n, in.month);
                if (cat[p].exists && (v < cat[p].warnLow || v > cat[p].warnHigh)) ++st.Exceed;
            }
        });
        if (!ok) {
            out.errorFlag = true;
            return out;  // no means
        }
        // Mean = Sum / Count, e.g. Sum 30 over Count 3 gives 10; positions without values keep
        // Mean 0.
        for (int p = 1; p <= 249; ++p)
            if (out.stats[p].Count > 0) out.stats[p].Mean = out.stats[p].Sum / out.stats[p].Count;
    } catch (const std::exception& e) {
        io.logLine(std::string("Fehler ! Pumpe_Auswerten: ") + e.what());
        out.errorFlag = true;
    }
    return out;
}

}  // namespace orv
