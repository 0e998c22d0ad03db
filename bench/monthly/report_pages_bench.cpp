// Drawing the monthly report: a day page (13 columns with statistics) and the
// overview on a 1600 × 1130 image, as the window paints them while resizing,
// and the printed report of a month with 200 parameters written to PDF.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <filesystem>

#include "core/dates.h"
#include "monthly/demo_month.h"
#include "monthly/report_pages.h"
#include "platform/gui_app.h"
#include "platform/pdf_document.h"
#include "platform/qt_canvas.h"

namespace {

using orv::testing::DemoPlantInMemory;

// Members are initialized in declaration order, and each uses the one before: the demo, its first
// plant, May 2012's records and the evaluation input built from them.
struct DemoMonth {
    orv::server::DemoServer demo = orv::server::buildDemo(orv::encodeDate(2012, 12, 31));
    DemoPlantInMemory plant{demo.plants.at(0)};
    std::vector<orv::DayRecord> records = plant.month(5, 2012);
    orv::MonthEvalInput in = plant.input(records, 5, 2012);
    orv::MonthEvalOutput out;
    std::vector<orv::ReportColumn> columns;
    orv::MonthReportSettings settings;

    // Evaluates the month, then repeats the real columns cyclically until columnCount are listed:
    // column k is real[k % real.size()], so 200 columns reuse the real ones over and over when
    // fewer exist.
    explicit DemoMonth(std::size_t columnCount) {
        orv::EvalIO io(orv::EvalMode::BatchAll, nullptr, nullptr, nullptr);
        out = orv::Monat_Auswerten(in, io);
        orv::ReportFlags all{};
        all.fill(1);
        const auto real = orv::buildReportColumns(plant.catalogue, plant.limits, all);
        while (columns.size() < columnCount) columns.push_back(real[columns.size() % real.size()]);
    }
    // The result points into out, plant.limits and columns of this object, so it is valid only
    // while the DemoMonth lives.
    orv::DayPageDraw dayPage(const orv::PageStyle& style) const {
        orv::DayPageDraw d;
        d.month = 5;
        d.year = 2012;
        d.days = &out.days;
        d.stats = &out.stats;
        d.limits = &plant.limits;
        d.columns = &columns;
        d.head = {"Musterstadt", "Musterland", "", "071 234 567 001", "24500"};
        d.style = style;
        return d;
    }
};

// The image is not cleared between iterations; each one draws the 13-column day page with
// statistics over the last, mapping the 2840 × 1990 page onto 1600 × 1130 pixels.
void BM_DayPageOnImage(benchmark::State& state) {
    orv::platform::ensureGuiApplication();
    const DemoMonth m(13);
    QImage img(1600, 1130, QImage::Format_RGB32);
    orv::DayPageDraw d = m.dayPage({false, 8, 1.0, true});
    d.count = 13;
    d.statistics = true;
    for (auto _ : state) {
        QPainter p(&img);
        orv::platform::QtPainterCanvas c(p, {2840, 1990}, QRectF(0, 0, 1600, 1130));
        orv::Details_2(c, d);
    }
}
BENCHMARK(BM_DayPageOnImage)->Unit(benchmark::kMillisecond);

// Same image and page mapping as BM_DayPageOnImage, with the overview instead of a day page.
void BM_OverviewOnImage(benchmark::State& state) {
    orv::platform::ensureGuiApplication();
    const DemoMonth m(13);
    QImage img(1600, 1130, QImage::Format_RGB32);
    orv::OverviewDraw o;
    o.out = &m.out;
    o.in = &m.in;
    o.settings = &m.settings;
    o.style = {false, 7, 1.0, true};
    for (auto _ : state) {
        QPainter p(&img);
        orv::platform::QtPainterCanvas c(p, {2840, 1990}, QRectF(0, 0, 1600, 1130));
        orv::Monats_Uebersicht(c, o);
    }
}
BENCHMARK(BM_OverviewOnImage)->Unit(benchmark::kMillisecond);

// Each iteration writes a new PDF to the same temporary path, holding the overview and the day
// pages of 200 columns with druckspalten 13; the file is removed once the loop ends.
void BM_PrintedReport200ToPdf(benchmark::State& state) {
    orv::platform::ensureGuiApplication();
    const DemoMonth m(200);
    orv::OverviewDraw o;
    o.out = &m.out;
    o.in = &m.in;
    o.settings = &m.settings;
    o.style = {true, 4, 1.0, false};
    const std::string path = (std::filesystem::temp_directory_path() / "orv_bench_monatsbericht.pdf").string();
    for (auto _ : state) {
        orv::platform::PdfDocument pdf(path, orv::Orientation::Landscape, "Monatsbericht_5_2012");
        orv::WholeReport w;
        w.overview = &o;
        w.dayPages = m.dayPage({true, 4, 1.0, false});
        w.druckspalten = 13;
        benchmark::DoNotOptimize(orv::printWholeReport(pdf.canvas(), w));
        if (pdf.finish()) state.SkipWithError("PDF not written");
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_PrintedReport200ToPdf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
