// Laying out tables of 1000 and 10 000 rows × 8 columns on the recording canvas.
#include <benchmark/benchmark.h>

#include "core/log.h"
#include "reportdesigner/report_job.h"

namespace {

// Page head band 150 high, holding one 1900-wide text with the placeholders {Zeitraum}, {Seite}
// and {Seiten}, and table T of eight 240-wide columns bound to fields F1 to F8, the first
// left-aligned and the rest right-aligned.
orv::rd::ReportTemplate benchTemplate() {
    orv::rd::ReportTemplate t;
    t.fonts["normal"] = {"Arial", 30, false, false};
    t.fonts["fett"] = {"Arial", 30, true, false};
    t.bands[orv::rd::kPageHead].height = 150;
    orv::rd::Element head;
    head.width = 1900;
    head.text = "Kopf {Zeitraum} Seite {Seite} von {Seiten}";
    t.bands[orv::rd::kPageHead].elements.push_back(head);
    orv::rd::Table table;
    table.name = "T";
    for (int c = 0; c < 8; ++c) {
        orv::rd::Column col;
        col.title = "Spalte " + std::to_string(c + 1);
        col.field = "F" + std::to_string(c + 1);
        col.width = 240;
        col.align = c == 0 ? orv::rd::HAlign::Left : orv::rd::HAlign::Right;
        table.columns.push_back(col);
    }
    t.tables.push_back(table);
    return t;
}

void BM_TableLayout(benchmark::State& state) {
    const orv::rd::ReportTemplate tpl = benchTemplate();
    const int rows = static_cast<int>(state.range(0));
    orv::MessageLog log;
    // A fresh job each iteration, driven in this order: variable, print, then the eight fields
    // before each printRow, then end; the argument gives 1000 or 10 000 rows.
    for (auto _ : state) {
        orv::rd::ReportJob job(tpl, "bench.lst", "Bench", {nullptr, &log, nullptr});
        job.defineVariable("Zeitraum", "März 2011");
        job.print();
        for (int r = 0; r < rows; ++r) {
            job.defineField("F1", "Zeile " + std::to_string(r));
            for (int c = 2; c <= 8; ++c) job.defineField("F" + std::to_string(c), "1234,56");
            job.printRow();
        }
        job.end();
        // Reading the page count keeps the layout from being discarded.
        benchmark::DoNotOptimize(job.pageCount());
    }
}
BENCHMARK(BM_TableLayout)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
