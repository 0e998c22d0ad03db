// Period statistics over ten years of all 249 parameters, against the raw rate
// of the day-record reader on the same file (records/s for both).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "core/dates.h"
#include "core/log.h"
#include "model/monthfile.h"
#include "stats/period_stats.h"
#include "stats/sum_hauf.h"

namespace {

using namespace orv;

constexpr int kDays = 3653;  // 2010..2019

const std::filesystem::path& periodFile() {
    static const std::filesystem::path path = [] {
        auto p = std::filesystem::temp_directory_path() / "orv_stats_bench.zzz";
        std::mt19937 gen(7);
        std::lognormal_distribution<double> skewed(2.0, 0.8);
        std::vector<DayRecord> recs;
        const double first = encodeDate(2010, 1, 1);
        for (int d = 0; d < kDays; ++d) {
            DayRecord r;
            r.setDate(decodeDate(first + d));
            r[1] = 1 + d % 7;
            for (int i = 2; i <= kMaxJournalIndex; ++i) r[i] = (d + i) % 17 == 0 ? kMissing : skewed(gen) * i;
            recs.push_back(r);
        }
        writeDayRecordFile(p, recs);
        return p;
    }();
    return path;
}

void BM_ReadDayRecordFile(benchmark::State& state) {
    for (auto _ : state) {
        auto f = readDayRecordFile(periodFile());
        benchmark::DoNotOptimize(f.records.data());
    }
    state.SetItemsProcessed(state.iterations() * kDays);
}
BENCHMARK(BM_ReadDayRecordFile)->Unit(benchmark::kMillisecond);

// The statistics window's work from the file on, as the window does it: the
// file mapped in place, Statistik_berechnen with the median and upper
// percentile of every parameter (K = 30), without the day series (the window
// shows none). The figure a user sees is the whole run
// (`orventix-cli statistik 01.01.2011 31.12.2020 --pdf DATEI`), where this is a few milliseconds.
void BM_PeriodStatistics(benchmark::State& state) {
    ParameterSelection sel{};
    sel.fill(true);
    sel[0] = false;
    MessageLog log;
    for (auto _ : state) {
        const MappedRecordFile f(periodFile());
        PeriodStatistics s = Statistik_berechnen(f.records(), encodeDate(2010, 1, 1), encodeDate(2019, 12, 31), sel,
                                                 log, PercentileRequest{30, 90}, DaySeries::drop);
        benchmark::DoNotOptimize(s.params[2].p50);
    }
    state.SetItemsProcessed(state.iterations() * kDays);
}
BENCHMARK(BM_PeriodStatistics)->Unit(benchmark::kMillisecond);

// The multigraph's cumulative-frequency view on series already in memory: the
// class table and both percentiles of 248 series at its own class count.
void BM_SumHaufSeries(benchmark::State& state) {
    ParameterSelection sel{};
    sel.fill(true);
    sel[0] = false;
    MessageLog log;
    auto f = readDayRecordFile(periodFile());
    const PeriodStatistics s = Statistik_berechnen(f.records, encodeDate(2010, 1, 1), encodeDate(2019, 12, 31), sel, log);
    for (auto _ : state) {
        for (int p = 2; p <= kMaxJournalIndex; ++p) {
            const auto r = SumHauf(s.series[static_cast<std::size_t>(p)], 16);
            benchmark::DoNotOptimize(r.percentile(50).value);
            benchmark::DoNotOptimize(r.percentile(90).value);
        }
    }
    state.SetItemsProcessed(state.iterations() * kDays);
}
BENCHMARK(BM_SumHaufSeries)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
