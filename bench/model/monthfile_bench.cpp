// A year of month files through the shared reader, against plain fread of the
// same bytes. Reports records per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/dates.h"
#include "model/monthfile.h"

namespace {

namespace fs = std::filesystem;

// Builds the twelve 2015 month files once in a temporary directory and deletes the directory on
// destruction; records counts them all, 365 since 2015 is no leap year.
struct Year {
    fs::path dir;
    std::vector<fs::path> files;
    std::size_t records = 0;

    Year() {
        dir = fs::temp_directory_path() / "orv_model_bench_year";
        fs::create_directories(dir);
        for (int m = 1; m <= 12; ++m) {
            std::vector<orv::DayRecord> recs;
            for (int d = 1; d <= orv::Tage_im_Monat(m, 2015); ++d) {
                orv::DayRecord r;
                r.setDate(2015, m, d);
                // Every third index from 1 to 247, so 83 values per record; index 4 on day 2 holds
                // 4 × 0.5 + 2 = 4.
                for (int i = 1; i <= 249; i += 3) r[i] = i * 0.5 + d;
                recs.push_back(r);
            }
            files.push_back(dir / ("localhost_@_ANL1_DATA_" + std::to_string(m) + "_2015.zzz"));
            orv::writeDayRecordFile(files.back(), recs);
            records += recs.size();
        }
    }
    ~Year() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// A function-local static, so both benchmarks share one set of files, written on first use only.
const Year& year() {
    static Year y;
    return y;
}

void BM_SharedReader(benchmark::State& state) {
    const Year& y = year();
    double sum = 0;
    for (auto _ : state) {
        for (const auto& f : y.files) {
            const orv::RecordFile rf = orv::readMonthFile(f);
            // Touch what every evaluation touches: the date and a value.
            for (const auto& r : rf.records) sum += r[1] + r.date()->day;
        }
        benchmark::DoNotOptimize(sum);
    }
    // The counter value is multiplied by the iteration count and divided by the time, so it
    // reports records read per second.
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(y.records), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SharedReader);

void BM_PlainFread(benchmark::State& state) {
    const Year& y = year();
    // Large enough for the longest month's 31 records; fread of a shorter month fills only the
    // front and returns fewer bytes.
    std::vector<unsigned char> buf(31 * orv::kDayRecordSize);
    double sum = 0;
    for (auto _ : state) {
        for (const auto& f : y.files) {
            std::FILE* fp = std::fopen(f.c_str(), "rb");
            const std::size_t n = std::fread(buf.data(), 1, buf.size(), fp);
            std::fclose(fp);
            // Using the byte count and the first byte keeps the reads from being optimized away.
            sum += static_cast<double>(n) + buf[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(y.records), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlainFread);

}  // namespace

BENCHMARK_MAIN();
