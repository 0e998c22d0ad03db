/*
 * Fills the annual short report job: after the signature variables and a blank for every
 * jahresbericht field, it prints the permit values table, optionally the extraneous-water table
 * twice (by month, then with two auxiliary parameters), and the annual parameter table, each as
 * rows of defined fields. only() enables exactly one of the four tables before each section
 * prints, so the layout shows the table whose fields are being defined. annualShortInput gathers
 * the pointers into the model, run and report data that these sections read.
 */
#include "reports/annual_short_report.h"

#include "annual/annual_pages.h"
#include "annual/annual_run.h"
#include "model/plant_model.h"
#include "monthly/month_adapters.h"
#include "core/dates.h"
#include "core/log.h"
#include "core/missing.h"
#include "core/numtext.h"
#include "core/text.h"
#include "model/catalogue_files.h"
#include "model/plant_settings.h"
#include "reportdesigner/job_schemas.h"
#include "reportdesigner/report_job.h"
#include "reports/report_variables.h"

namespace orv::rd {

namespace {

// kNone marks a missing limit, level or total; kNoFigure a missing monthly figure or auxiliary
// parameter.
constexpr const char* kNone = "-----";
constexpr const char* kNoFigure = "----";
constexpr const char* kTables[] = {":TT_Bescheidswerte", ":TT_Fremdwasser", ":TT_FremdwasserQuer",
                                   ":TT_Jahresparameter"};

// The width-10 field of formatFixed is trimmed so only the number reaches the report.
std::string fixed(double v, int decimals) { return trim(formatFixed(v, 10, decimals)); }

// Enables the named table and disables the other three; a name not in kTables disables all four.
void only(ReportJob& job, const char* table) {
    for (const char* t : kTables) job.enableObject(t, std::string_view(t) == table);
}

// The seven rows of :TT_Bescheidswerte and the effluent block's column of each
// (the block runs BSB, CSB, NH4-N, NO3-N, NO2-N, N-ges, P-ges).
struct PermitRow {
    const char* text;
    std::size_t column;
};
// P-ges (column 6) prints before N-ges (column 5), so row order and column order differ in the
// last two rows.
constexpr PermitRow kPermitRows[] = {{"   BSB   ", 0}, {"   CSB   ", 1}, {"  NH4-N  ", 2}, {"  NO3-N  ", 3},
                                     {"  NO2-N  ", 4}, {"  P-ges  ", 6}, {"  N-ges  ", 5}};

void printPermitValues(ReportJob& job, const AnnualShortInput& in) {
    only(job, ":TT_Bescheidswerte");
    const std::optional<EffluentBlock>& block = in.data->effluent;
    // Seven rows are printed even without an effluent block; every field then falls back to its
    // placeholder.
    for (std::size_t r = 0; r < 7; ++r) {
        const PermitRow& row = kPermitRows[r];
        job.defineField("Bescheidswerte_Text", row.text);
        job.defineField("Bescheidswerte_Einheit", "mg/l");
        const EffluentColumn* c = block ? &block->columns[row.column] : nullptr;
        // A column with index 0 counts as not configured: its limits show kNone and its counts
        // fehlt.
        const bool configured = c && c->index != 0;
        // The mean does not depend on configured and shows whenever a value exists.
        job.defineField("Bescheidswerte_Mittelwerte", c && c->mean ? fixed(*c->mean, 2) : "n.v.");
        auto limit = [&](const std::optional<double>& v) { return configured && v ? fixed(*v, 2) : kNone; };
        auto count = [&](const std::optional<int>& v) {
            return !configured ? std::string("fehlt") : v ? std::to_string(*v) : std::string(kNone);
        };
        job.defineField("Bescheidswerte__Grenzwert1", limit(c ? c->permit : std::nullopt));
        job.defineField("Bescheidswerte__Grenzwert2", limit(c ? c->declared : std::nullopt));
        job.defineField("Bescheidswerte_Überschreit1", count(c ? c->permitExceed : std::nullopt));
        job.defineField("Bescheidswerte_Überschreit2", count(c ? c->declaredExceed : std::nullopt));
        const bool hasLevel = r != 3 && r != 4;  // NO3-N and NO2-N have none
        job.defineField("Bescheidswerte_NB_SB", hasLevel && c && c->level ? fixed(*c->level, 0) : kNone);
        // Only the first row, BSB, and the last row, N-ges, get a total; the others show kNone.
        std::string total = kNone;
        if (block && r == 0) total = fixed(block->levels.sb[3], 0);  // oxygen demand
        if (block && r == 6) total = fixed(block->levels.nb[2], 0);  // nutrients
        job.defineField("Bescheidswerte_Gesamt-NB_SB", total);
        // The efficiency uses the column's own number of decimals.
        job.defineField("Bescheidswerte_Wirkgrad", c && c->efficiency ? fixed(*c->efficiency, c->decimals) : kNone);
        job.printRow();
    }
}

void printExtraneousWater(ReportJob& job, const AnnualShortInput& in, bool across) {
    only(job, across ? ":TT_FremdwasserQuer" : ":TT_Fremdwasser");
    const CatalogueView& cat = in.catalogue;
    // The months 1 to 12 index table directly.
    for (int m = 1; m <= 12; ++m) {
        const MonthTableRow& t = in.out->table[std::size_t(m)];
        // A month without its record, or with an estimated minimum, has no minimum day.
        job.defineField("Fremdw_1", t.missing || t.day < 1 ? kNoFigure : std::to_string(t.day) + ". " + Monatsname(m));
        const double figures[] = {t.qMinTw, t.qNight, t.qForeign, t.foreignPerDay, t.dailyInflow, t.share};
        // The six figures go to Fremdw_2 to Fremdw_7 in the order of figures; a missing month
        // shows kNoFigure in all of them.
        for (int k = 0; k < 6; ++k)
            job.defineField("Fremdw_" + std::to_string(k + 2), t.missing ? kNoFigure : fixed(figures[k], 1));
        if (across)
            for (int n = 1; n <= 2; ++n) {
                const std::string f = "Fremdw_" + std::to_string(n + 7);
                const int idx = in.aux[std::size_t(n)];
                // An index outside 1 to 253 or without a catalogue entry gives kNoFigure as name
                // and an empty unit.
                const bool set = idx >= 1 && idx <= 253 && cat[idx].exists;
                job.defineField(f + "_Name", set ? trim(cat[idx].name) : kNoFigure);
                job.defineField(f + "_Einheit", set ? trim(cat[idx].unit) : "");
                const double v = t.aux[std::size_t(n - 1)];
                // The value on the minimum day may be negative (a temperature); kMissing is none.
                job.defineField(f + "_Wert", set && !t.missing && t.day >= 1 && v != kMissing ? fixed(v, 1) : kNoFigure);
            }
        job.printRow();
    }
}

// The name of a report column; the overview slots have their own.
std::string columnName(const AnnualColumn& c, const CatalogueView& cat) {
    const std::string kind = trim(c.row.statistic);
    switch (c.row.index) {
        // These indexes have fixed names; only 181 also depends on the statistic.
        case 181: return kind == "Sum" ? "Anzahl MW-Tage" : "Anzahl TW-Tage";
        case 182: return "Gesamtzulauf";
        case 183: return "Jahresschmutzwasser";
        case 184: return "TW-Zulauf m³/Tag";
        case 185: return "Fremdwasser";
        case 186: return "TW-Zulauf m³/Std.";
        case 187: return "alt: Summe TW-Zulauf";
        case 188: return "MW-Zulauf m³/Std.";
        default: break;
    }
    const int idx = c.row.index;
    // Otherwise the trimmed catalogue name, and without one a marker such as *Index 42.
    if (idx >= 1 && idx <= 253 && cat[idx].exists && !trim(cat[idx].name).empty()) return trim(cat[idx].name);
    return "*Index " + std::to_string(idx);
}

// A figure of the printed report's cell; " n.v." where that shows no value.
std::string cellFigure(const AnnualCell& c) { return c.value ? fixed(*c.value, c.decimals) : " n.v."; }

void printAnnualParameters(ReportJob& job, const AnnualShortInput& in) {
    only(job, ":TT_Jahresparameter");
    for (const AnnualColumn& c : in.data->columns) {
        const std::string kind = trim(c.row.statistic);
        job.defineField("JahrTab_1", columnName(c, in.catalogue));
        job.defineField("JahrTab_2", trim(c.row.unit));
        // The same special case as in columnName: 181 with Sum shows Anzahl instead of the usual
        // caption.
        job.defineField("JahrTab_3", c.row.index == 181 && kind == "Sum" ? std::string("Anzahl")
                                                                          : jparmStatisticCaption(kind));
        // Each annual column gives one row with its year, previous and difference cells.
        job.defineField("JahrTab_4", cellFigure(c.year));
        job.defineField("JahrTab_5", cellFigure(c.previous));
        job.defineField("JahrTab_6", cellFigure(c.difference));
        job.printRow();
    }
}

}  // namespace

// The returned input points into data and run.out, so both must outlive its use in
// printAnnualShortReport.
AnnualShortInput annualShortInput(PlantModel& model, const AnnualRunOutcome& run, const AnnualReportData& data,
                                  const AnnualLayout& layout) {
    AnnualShortInput in;
    in.data = &data;
    in.out = &run.out;
    in.catalogue = catalogueView(model.catalogue());
    in.settings = &model.settings();
    in.aux = run.settings.aux;
    in.extraneousWater = run.settings.month.CB6;
    // printPages feeds the signature variables as the page count.
    in.printPages = annualPrintoutPages(data, layout);
    return in;
}

void printAnnualShortReport(ReportJob& job, const AnnualShortInput& in) {
    messageLog().timestamped("List & Label wird aufgerufen...");
    defineSignatureVariables(job, std::to_string(in.data->year), in.data->head, *in.settings,
                             std::to_string(in.printPages));
    // Every schema field is defined blank first so fields of tables not printed are still defined.
    for (const SchemaName& f : findJobSchema("jahresbericht")->fields) job.defineField(f.name, " ");
    // print comes after the variables and before any row; each section then defines its fields row
    // by row.
    job.print();
    printPermitValues(job, in);
    if (in.extraneousWater) {
        printExtraneousWater(job, in, false);
        // Each extraneous-water table is followed by a new page, so the next table starts on its
        // own page.
        job.newPage();
        printExtraneousWater(job, in, true);
        job.newPage();
    }
    printAnnualParameters(job, in);
    // Ending the job here fulfils the fill contract of runReportJob.
    job.end();
}

}  // namespace orv::rd
