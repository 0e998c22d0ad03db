/*
 * Fills the designer monthly short report from a finished month run. defineVariables sets the
 * Int_Text_/Int_Wert_ pairs, the Geschaetzt flag and the signature variables;
 * printMonthShortReport then blanks every field, starts the job and fills the four tables in turn.
 * Before each table's rows, `only` leaves just that table enabled. Figures come from the month
 * evaluation (intVars, levels), the month statistics and the role indices, and a figure that is
 * absent prints as "-", " " or "n.v.".
 */
#include "reports/month_short_report.h"

#include "annual/annual_pages.h"
#include "core/dates.h"
#include "core/files.h"
#include "core/numtext.h"
#include "core/text.h"
#include "model/intvar_record.h"
#include "model/plant_model.h"
#include "monthly/report_source.h"
#include "reportdesigner/report_job.h"
#include "reports/report_variables.h"

namespace orv::rd {

namespace {

// formatFixed pads to width 10 and trim strips the padding, e.g. (3.14159, 2) gives "3.14".
std::string fixed(double v, int decimals) { return trim(formatFixed(v, 10, decimals)); }

// A figure the month has; an unset variable or the missing marker is none.
bool present(const std::optional<double>& v) { return v && *v != kMissing; }

// Left-pads with spaces to width 8, e.g. 42 becomes six spaces then "42"; a longer number comes
// back unchanged.
std::string rightIn8(long long v) {
    std::string s = std::to_string(v);
    return s.size() < 8 ? std::string(8 - s.size(), ' ') + s : s;
}

void defineVariables(ReportJob& job, const MonthReport& report, PlantModel& model) {
    // Names and values of the internal variables as the run left them in its value file.
    std::optional<IntVarTable> ivars;
    const FileContents file =
        readWholeFile(model.env().path(intVarFileName(model.plant(), report.month, report.year)));
    // When the value file cannot be read, ivars stays empty: every name is empty and decimals stay
    // at 2.
    if (file.status == FileStatus::Ok)
        ivars = decodeIntVarFile(std::span(reinterpret_cast<const std::uint8_t*>(file.bytes.data()), file.bytes.size()));
    // Null when the run produced no month result, so only the file can supply values.
    const IntVarValues* values = report.run.month ? &report.run.month->intVars : nullptr;
    for (int i = 1; i <= kIntVarCount; ++i) {
        std::string name, value = "-";
        int decimals = 2;
        if (ivars) {
            // File records are 0-based (i - 1), while the run's values are indexed by i itself.
            const IntVarRecord& r = (*ivars)[std::size_t(i - 1)];
            name = trim(r.name);
            decimals = r.decimals;
            if (r.value != kMissing) value = fixed(r.value, decimals);
        }
        // The file's value wins; the run's value fills in only when the file gave none, formatted
        // with the file's decimals or 2.
        if (value == "-" && values && present((*values)[std::size_t(i)]))
            value = fixed(*(*values)[std::size_t(i)], decimals);
        job.defineVariable("Int_Text_" + std::to_string(i), name);
        job.defineVariable("Int_Wert_" + std::to_string(i), value);
    }
    const bool estimated = report.run.month && report.run.month->results.dryEstimated;
    job.defineVariable("Geschaetzt", estimated ? "T" : "F", ValueType::Boolean);
    // The page count is known only after the last page: {Seiten} is filled in then.
    defineSignatureVariables(job, Monatsname(report.month) + " " + std::to_string(report.year), annualHead(model),
                             model.settings(), "{Seiten}");
}

// Enables the named table and disables the other three; a name outside the list disables all four.
void only(ReportJob& job, const char* table) {
    for (const char* t : {":TT_Frachten", ":TT_Messungen", ":TT_Mess_Ablauf", ":TT_Einzelwerte"})
        job.enableObject(t, std::string_view(t) == table);
}

}  // namespace

void printMonthShortReport(ReportJob& job, const MonthReport& report, PlantModel& model) {
    defineVariables(job, report, model);
    // Every field gets a blank value before print() starts the job.
    for (const char* f : {"Fracht_Name", "Fracht_Zulauf", "Fracht_Zul-Bio", "Fracht_Ablauf", "Fracht_Abbau",
                          "Mess_Name", "Mess_Max", "Mess_Mit", "Mess_Anz", "Mess_SB", "Mess_NB", "Wert_Name",
                          "Wert_Einheit", "Wert_Min", "Wert_Max", "Wert_Mit", "Wert_Anz", "Wert_Sum", "Wert_Ueber"})
        job.defineField(f, " ");
    job.print();
    // All four tables are switched on after print; each section below narrows this to one with
    // `only`.
    for (const char* t : {":TT_Frachten", ":TT_Messungen", ":TT_Mess_Ablauf", ":TT_Einzelwerte"})
        job.enableObject(t, true);
    const MonthEvalOutput* month = report.run.month ? &*report.run.month : nullptr;
    const StatTable* stats = report.stats();
    const MonthRoles& roles = report.in.roles;

    only(job, ":TT_Frachten");
    const char* loadNames[] = {"BSB", "CSB", "Pges", "Nges"};
    const char* loadFields[] = {"Fracht_Zulauf", "Fracht_Zul-Bio", "Fracht_Ablauf", "Fracht_Abbau"};
    for (int k = 0; k < 4; ++k) {
        job.defineField("Fracht_Name", loadNames[k]);
        for (int j = 0; j < 4; ++j) {
            // Load variables start at index 23, four per load in the order of loadFields, e.g. CSB
            // (k 1) Fracht_Ablauf (j 2) reads intVars[29].
            const std::size_t var = std::size_t(23 + 4 * k + j);
            const bool has = month && present(month->intVars[var]);
            job.defineField(loadFields[j], has ? fixed(*month->intVars[var], 2) : "-");
        }
        job.printRow();
    }

    // Max, mean and count of a role; "-" each when it is not configured.
    auto measured = [&](int index) {
        // A role counts only when it is set and statistics exist. Max and mean need at least one
        // value, but Mess_Anz shows the count, 0 included, whenever a statistic row exists.
        const bool set = roleSet(index) && stats;
        const ParamStat* st = set ? &(*stats)[index] : nullptr;
        const bool values = st && st->Count > 0;
        job.defineField("Mess_Max", values ? fixed(st->Max, 2) : "-");
        job.defineField("Mess_Mit", values ? fixed(st->Mean, 2) : "-");
        job.defineField("Mess_Anz", st ? std::to_string(st->Count) : "-");
        return set;
    };
    only(job, ":TT_Messungen");
    // A row for each role whose inflow is configured; the plant's measuring
    // point (RGM1..RGM4: 0 inflow, else primary-clarifier outflow) picks the figures.
    const MonthSettings& ms = report.in.settings;
    struct InflowRow {
        int role;
        const char* name;
        int point;
    };
    // Each row pairs a role with the setting that chooses its measuring point; Pges reads RGM4 and
    // Nges reads RGM3.
    const InflowRow inflow[] = {{1, "BSB", ms.RGM1}, {2, "CSB", ms.RGM2}, {6, "Pges", ms.RGM4}, {7, "Nges", ms.RGM3}};
    for (const InflowRow& row : inflow) {
        const int zul = roles.MesZul[std::size_t(row.role)], bio = roles.MesZulBio[std::size_t(row.role)];
        // Rows whose inflow role is unset are skipped, even when a biological-inflow role is set.
        if (!roleSet(zul)) continue;
        const bool fromInflow = row.point == 0;
        job.defineField("Mess_Name",
                        fromInflow ? std::string(row.name) : (std::string(row.name) + " Biol.").substr(0, 16));
        measured(fromInflow ? zul : bio);
        // Inflow rows carry no levels: " ", as in the effluent rows without one.
        job.defineField("Mess_SB", fromInflow ? " " : "-");
        job.defineField("Mess_NB", fromInflow ? " " : "-");
        job.printRow();
    }

    only(job, ":TT_Mess_Ablauf");
    const char* effluent[] = {"BSB Ablauf",   "CSB Ablauf",  "NH4-N Ablauf", "NO3-N Ablauf",
                              "NO2-N Ablauf", "Pges Ablauf", "Nges Ablauf"};
    // With no month result, levels are default-constructed.
    const Levels levels = month ? month->results.levels : Levels{};
    for (int r = 1; r <= 7; ++r) {
        job.defineField("Mess_Name", effluent[r - 1]);
        measured(roles.MesAbl[std::size_t(r)]);
        // SB levels exist only for the first three rows (sb[0..2]); NB only for Pges (nb[1]) and
        // Nges (nb[0]).
        job.defineField("Mess_SB", r <= 3 ? fixed(levels.sb[std::size_t(r - 1)], 0) : " ");
        job.defineField("Mess_NB", r == 6 ? fixed(levels.nb[1], 0) : r == 7 ? fixed(levels.nb[0], 0) : " ");
        job.printRow();
    }
    // The closing row shows only the overall levels, sb[3] and nb[2], with the statistics left
    // empty.
    job.defineField("Mess_Name", "Gesamtbedarfsstufen");
    for (const char* f : {"Mess_Max", "Mess_Mit", "Mess_Anz"}) job.defineField(f, "");
    job.defineField("Mess_SB", fixed(levels.sb[3], 0));
    job.defineField("Mess_NB", fixed(levels.nb[2], 0));
    job.printRow();

    only(job, ":TT_Einzelwerte");
    for (const ReportColumn& c : report.columns) {
        const int p = c.index;
        // One row per configured column: flags bits 0 to 5 select Min, Max, Anz, Sum, Mit and
        // Ueber, and an unselected figure prints " ".
        job.defineField("Wert_Name", trim(report.view[p].name));
        job.defineField("Wert_Einheit", trim(report.view[p].unit));
        // Without statistics a zero ParamStat is used, so Count 0 makes Min and Max print "n.v.".
        const ParamStat st = stats ? (*stats)[p] : ParamStat{};
        const int d = report.view[p].decimals;
        auto bit = [&](int b) { return (c.flags >> b) & 1; };
        // "n.v." when there is no value at all (a value of 99999 is a value).
        job.defineField("Wert_Min", !bit(0) ? " " : st.Count == 0 ? "n.v." : fixed(st.Min, d));
        job.defineField("Wert_Max", !bit(1) ? " " : st.Count == 0 ? "n.v." : fixed(st.Max, d));
        job.defineField("Wert_Anz", bit(2) ? rightIn8(st.Count) : " ");
        job.defineField("Wert_Sum", bit(3) ? fixed(st.Sum, d) : " ");
        job.defineField("Wert_Mit", bit(4) ? fixed(st.Mean, d) : " ");
        job.defineField("Wert_Ueber", bit(5) ? rightIn8(st.Exceed) : " ");
        job.printRow();
    }
    job.end();
}

}  // namespace orv::rd
