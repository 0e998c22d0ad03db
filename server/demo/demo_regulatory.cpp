/*
 * Builds one AQS file of comparison measurements for a year from a generated journal. For
 * February, May, August and November it takes the first day whose effluent COD and BOD are both
 * present. It fills a row for each line of the default parameter list, with the journal value as
 * the laboratory value and a slightly shifted copy as the own measurement. The entries are encoded
 * under aqsNewFileName(year).
 */
#include "server/demo/demo_regulatory.h"

#include <cmath>

#include "core/dates.h"
#include "core/numtext.h"
#include "regulatory/aqs.h"

namespace orv::server::demo {

namespace {

// The journal parameter behind each line of the shipped parameter list (0: none).
int journalIndexOf(const std::string& name) {
    if (name == "CSB") return idx::CsbOut;
    if (name == "BSB5") return idx::BsbOut;
    if (name == "NH4-N") return idx::Nh4Out;
    if (name == "NO3-N") return idx::No3Out;
    if (name == "NO2-N") return idx::No2Out;
    if (name == "N-Ges") return idx::NOut;
    if (name == "P-Ges") return idx::POut;
    if (name == "AFS") return idx::SolidsOut;
    // Lines without a mapping give index 0, which valueOf treats as missing.
    return 0;
}

// The day's value of a list line; "Nanorg" (inorganic nitrogen) is NH4-N + NO3-N + NO2-N.
double valueOf(const DayRecord& rec, const std::string& name) {
    if (name == "Nanorg") {
        const double parts[] = {rec[idx::Nh4Out], rec[idx::No3Out], rec[idx::No2Out]};
        double sum = 0;
        for (double v : parts) {
            // One missing part makes the whole sum missing.
            if (isMissing(v)) return kMissing;
            sum += v;
        }
        return sum;
    }
    const int i = journalIndexOf(name);
    return i > 0 ? rec[i] : kMissing;
}

// A measured value as the operators type it; below the detection limit "<" 0,1.
void setValue(double v, std::string& qualifier, std::string& value) {
    // Below 0.1 the value is written as "<" and "0,1". Otherwise it gets two decimals below 1
    // (e.g. 0.456) and one from 1 up, with the qualifier left as it was.
    if (v < 0.1) {
        qualifier = "<";
        value = "0,1";
    } else {
        value = formatFigure(v, v < 1 ? 2 : 1);
    }
}

}  // namespace

std::map<std::string, std::vector<std::uint8_t>> demoAqsFiles(const DemoJournal& journal, int year) {
    const AqsParameterList list = parseAqsParameterList(defaultAqsParameterList());
    std::vector<AqsEntry> entries;
    for (int month : {2, 5, 8, 11}) {
        // The first day of the month with an effluent analysis.
        for (int day = 1; day <= Tage_im_Monat(month, year); ++day) {
            const double date = encodeDate(year, month, day);
            // The record index is the number of days since the journal's first date.
            const long at = static_cast<long>(date - journal.firstDate);
            // A date outside the journal ends the search for this month.
            if (at < 0 || at >= static_cast<long>(journal.days.size())) break;
            const DayRecord& rec = journal.days[static_cast<std::size_t>(at)];
            // Skips days without both effluent values, such as non-working days or lost samples.
            if (isMissing(rec[idx::CsbOut]) || isMissing(rec[idx::BsbOut])) continue;
            AqsEntry e;
            // Entries are numbered from 0 in the order they are found.
            e.number = static_cast<int>(entries.size());
            e.date = date;
            for (std::size_t k = 0; k < list.parameters.size(); ++k) {
                const AqsParameter& p = list.parameters[k];
                AqsRow row{p.index, p.name, p.unit, "", "", "", ""};
                const double v = valueOf(rec, p.name);
                if (!isMissing(v)) {
                    setValue(v, row.lmQualifier, row.lmValue);
                    // The own measurement: within a few percent of the laboratory's.
                    const double deviation = 0.06 * std::sin(static_cast<double>(month * 7 + static_cast<int>(k) * 3));
                    setValue(v * (1 + deviation), row.emQualifier, row.emValue);
                }
                e.rows.push_back(std::move(row));
            }
            if (month == 2) e.remarks[0] = "Probenahme durch Labor Dr. Muster";
            if (month == 8) {
                e.remarks[0] = "Starkregen am Vortag,";
                e.remarks[1] = "Ablauf leicht getrübt";
            }
            entries.push_back(std::move(e));
            break;
        }
    }
    // A year with no matching day yields no file at all.
    if (entries.empty()) return {};
    return {{aqsNewFileName(year), encodeAqsEntries(entries)}};
}

}  // namespace orv::server::demo
