// Frames of the graphs on a 1920 × 1080 antialiased image: the multi-graph with
// five series over ten years of days, and the annual graph with seven curves
// over a leap year. A frame should stay within 16 ms so zoom and pan are smooth.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <random>

#include "core/dates.h"
#include "graphics/jgraf_draw.h"
#include "graphics/multigrafik_draw.h"
#include "platform/gui_app.h"
#include "platform/qt_canvas.h"

namespace {

using namespace orv;

// Logical page size the drawing code works in; frames() maps it onto the 1920 × 1080 image through
// fitPage.
constexpr SizeF kPage{2840, 1990};

// The seed is fixed, so every run draws the same skewed values; days 0, 23, 46 and every further
// multiple of 23 are kMissing, so each series has regular gaps for the graph to handle.
std::vector<double> series(int days, double scale, unsigned seed) {
    std::mt19937 gen(seed);
    std::lognormal_distribution<double> skewed(2.0, 0.6);
    std::vector<double> v(static_cast<std::size_t>(days));
    for (int d = 0; d < days; ++d) v[static_cast<std::size_t>(d)] = d % 23 == 0 ? kMissing : skewed(gen) * scale;
    return v;
}

// Code 4 on days 0, 5, 10 and so on, 1 on all others.
std::vector<int> weather(int days) {
    std::vector<int> w(static_cast<std::size_t>(days));
    for (int d = 0; d < days; ++d) w[static_cast<std::size_t>(d)] = d % 5 == 0 ? 4 : 1;
    return w;
}

// Each iteration is one whole frame: clear to white, a new antialiased painter and canvas, then
// the draw call. The painter is scoped to the loop body, so it has ended on the image before the
// next fill.
template <class Draw>
void frames(benchmark::State& state, Draw draw) {
    platform::ensureGuiApplication();
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        platform::QtPainterCanvas canvas(p, kPage, platform::QtPainterCanvas::fitPage(kPage, QRectF(0, 0, 1920, 1080)));
        canvas.setBaseFont("Arial", 6);
        draw(canvas);
        // Reading the pixel buffer keeps the rendering from being dropped as unused.
        benchmark::DoNotOptimize(image.constBits());
    }
    // kIsRate divides the iteration count by the elapsed time, giving frames per second.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MultiGraphTenYears(benchmark::State& state) {
    MultiView v;
    v.plantName = "Musterstadt";
    v.periodTitle = "01.01.2010 - 31.12.2019";
    v.from = encodeDate(2010, 1, 1);
    // 2010-01-01 to 2019-12-31 inclusive, with the leap days of 2012 and 2016: 10 × 365 + 2 = 3652
    // days.
    const int days = static_cast<int>(encodeDate(2019, 12, 31) - v.from) + 1;
    v.weather = weather(days);
    for (int k = 0; k < 5; ++k) {
        MultiSeries s;
        s.index = 61 + k;
        s.name = "Reihe " + std::to_string(k + 1);
        s.unit = "mg/l";
        s.values = series(days, 10.0 * (k + 1), static_cast<unsigned>(k));
        v.series.push_back(std::move(s));
    }
    v.cumulative = state.range(0) != 0;
    frames(state, [&](Canvas& c) { drawMultigrafik(c, v); });
}
BENCHMARK(BM_MultiGraphTenYears)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_AnnualGraphSevenCurves(benchmark::State& state) {
    JGrafView v;
    v.plantName = "Musterstadt";
    v.year = 2012;
    v.month = 0;
    // 2012 is a leap year, hence 366 days.
    v.weather = weather(366);
    v.lineGraph = state.range(0) != 0;
    for (int k = 0; k < 7; ++k)
        v.curves.push_back({61 + k, "Kurve " + std::to_string(k + 1), "mg/l", series(366, 5.0 * (k + 1), 40u + k), {}});
    frames(state, [&](Canvas& c) { WertGrafik(c, v); });
}
BENCHMARK(BM_AnnualGraphSevenCurves)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
