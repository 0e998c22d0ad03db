// The batch path over a demo year: twelve months evaluated in memory, without
// the network; reports months per second.
#include <benchmark/benchmark.h>

#include "core/dates.h"
#include "monthly/demo_month.h"

namespace {

using orv::testing::DemoPlantInMemory;

// The demo data runs through 2012-12-31; the twelve months of the first plant are taken before the
// loop, so each iteration times only building the input and evaluating each month.
void BM_DemoYear(benchmark::State& state) {
    const orv::server::DemoServer demo = orv::server::buildDemo(orv::encodeDate(2012, 12, 31));
    const DemoPlantInMemory plant(demo.plants.at(0));
    std::vector<std::vector<orv::DayRecord>> months;
    for (int m = 1; m <= 12; ++m) months.push_back(plant.month(m, 2012));
    for (auto _ : state) {
        for (int m = 1; m <= 12; ++m) {
            orv::MonthEvalInput in = plant.input(months[static_cast<std::size_t>(m - 1)], m, 2012);
            // A new EvalIO for each month, in BatchAll mode with its three pointer arguments null.
            orv::EvalIO io(orv::EvalMode::BatchAll, nullptr, nullptr, nullptr);
            auto out = orv::Monat_Auswerten(in, io);
            benchmark::DoNotOptimize(out.record);
        }
    }
    // Twelve months per iteration, divided by the elapsed time, give months per second.
    state.counters["months/s"] = benchmark::Counter(12.0 * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DemoYear)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
