/*
 * Runs two report-generator jobs for the statistics. printSumHaufJob defines the head variables,
 * starts printing and fills :T_Uebersicht with one row per series. When `chosen` is a valid index,
 * it switches to :T2 for that series' classes. printTemplateForms prints `count` forms, each
 * starting on a new page, and records each form's first page. After the job ends, it turns those
 * page numbers into page counts.
 */
#include "reports/stats_jobs.h"

#include <exception>

#include "core/log.h"
#include "core/numtext.h"
#include "core/text.h"
#include "reportdesigner/report_job.h"
#include "stats/day_protocol.h"
#include "stats/sum_hauf_report.h"

namespace orv::rd {

namespace {

using VT = ValueType;

std::string number(double v, int decimals) { return trim(formatFigure(v, decimals)); }

}  // namespace

void printSumHaufJob(ReportJob& job, const SumHaufReport& report, std::size_t chosen, const std::string& plantLine) {
    // A chosen index at or beyond the series count leaves AktParam empty and skips :T2.
    const bool hasChosen = chosen < report.series.size();
    job.defineVariable("Zeitraum", report.period);
    job.defineVariable("Betreiber_Klärwerk", plantLine);
    job.defineVariable("AnzStufen", std::to_string(report.classes), VT::Integer);
    job.defineVariable("PercentLimit", std::to_string(report.upperPercent), VT::Integer);
    job.defineVariable("AktParam", hasChosen ? report.series[chosen].name : std::string());
    job.print();

    job.enableObject(":T_Uebersicht", true);
    job.enableObject(":T2", false);
    for (std::size_t i = 0; i < report.series.size(); ++i) {
        // The window's summary row: the same texts, "----" where there is no figure.
        const std::vector<std::string> row = sumHaufSummaryRow(report, i);
        job.defineField("ParamName", row[0]);
        const char* fields[] = {"MinWert", "MaxWert", "MitWert", "Anzahl", "Percentil", "Percentil2"};
        // Entry 0 of the summary row is the name; entries 1 to 6 fill the six figure fields in
        // order.
        for (std::size_t c = 0; c < 6; ++c) job.defineField(fields[c], trim(row[c + 1]), VT::Number);
        job.printRow();
    }

    if (hasChosen) {
        job.enableObject(":T_Uebersicht", false);
        job.enableObject(":T2", true);
        job.defineField("ParamName", report.series[chosen].name);
        const SumHaufResult& r = report.results[chosen];
        for (std::size_t k = 0; k < r.classes.size(); ++k) {
            const SumHaufClass& c = r.classes[k];
            // Classes are numbered from 1 in T2_Stufe.
            job.defineField("T2_Stufe", std::to_string(k + 1), VT::Number);
            job.defineField("T2_Anzahl", std::to_string(c.count), VT::Number);
            job.defineField("T2_Summe", number(c.cumulative, 1), VT::Number);
            job.defineField("T2_Grenzwert", number(c.upperBound, 1), VT::Number);
            job.defineField("T2_Prozent", number(c.percent, 1), VT::Number);
            job.printRow();
        }
    }
    job.end();
}

std::optional<std::vector<int>> printTemplateForms(ReportJob& job, const std::vector<ProtocolEntry>& entries,
                                                   double start, int count) {
    std::vector<int> firstPages;
    try {
        // Both fields are blank before the first print starts the job.
        job.defineField("Param_Name", " ");
        job.defineField("Param_Einheit", " ");
        for (int f = 0; f < count; ++f) {
            // The page head shows Zeile_1: every form begins on a page of its own.
            job.defineVariable("Zeile_1", formTitle(start + f));
            // The first form starts the job; each later form forces a new page so its own Zeile_1
            // heads it.
            if (f == 0) job.print();
            else job.newPage();
            // The tables are switched only once; the setting carries over to later forms.
            if (f == 0) {
                job.enableObject(":TT_Parameter", true);
                job.enableObject(":T_Dummy", false);
            }
            // Read after the page starts and before any row, so this is the form's first page.
            firstPages.push_back(job.pageNumber());
            std::string group;
            bool first = true;
            for (const ProtocolEntry& e : entries) {
                // The first entry always gets a group heading; later entries get one only when the
                // group text changes.
                if (first || e.group != group) {
                    job.defineField("Param_Name", e.group);
                    job.defineField("Param_Einheit", kFormGroupUnit);
                    job.keepWithNext(1);  // never alone at the foot of a column
                    job.printRow();
                    group = e.group;
                    first = false;
                }
                job.defineField("Param_Name", trim(e.name));
                job.defineField("Param_Einheit", trim(e.unit));
                job.printRow();
            }
        }
        job.end();
    } catch (const std::exception& e) {
        messageLog().info(std::string("Vorlagendruck : ") + e.what());
        job.end();
        return std::nullopt;
    }
    std::vector<int> pages;
    for (std::size_t f = 0; f < firstPages.size(); ++f) {
        // Each form's pages are the distance to the next form's first page; the last form runs to
        // pageCount. E.g. first pages 1, 3, 4 with 5 pages give 2, 1, 2.
        const int next = f + 1 < firstPages.size() ? firstPages[f + 1] : job.pageCount() + 1;
        pages.push_back(next - firstPages[f]);
    }
    return pages;
}

}  // namespace orv::rd
