// Reading a process-control system's export file: a year of 15-minute values of
// 40 tags as one row per tag and time stamp (about 1.4 million lines, German
// stamps, decimal comma, sorted by time as such systems write them), aggregated
// to the plant day ending at 06:00.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/dates.h"
#include "server/online_file.h"

namespace {

using orv::server::Aggregation;
using orv::server::OnlineMapping;

constexpr int kTags = 40;

// Tag t is named ANL.PLS.FT(100+t) to match the identifiers written by yearFile, lands on index
// t+1 and takes kinds[t % 5], so tags 0, 5, 10 and so on all sum.
const OnlineMapping& mapping() {
    static const OnlineMapping m = [] {
        OnlineMapping out;
        const Aggregation kinds[] = {Aggregation::Sum, Aggregation::Mean, Aggregation::Minimum, Aggregation::Maximum,
                                     Aggregation::Last};
        for (int t = 0; t < kTags; ++t)
            out.tags.push_back({"ANL.PLS.FT" + std::to_string(100 + t), t + 1, 0.9, 0.0, kinds[t % 5], false});
        return out;
    }();
    return m;
}

const std::string& yearFile() {
    static const std::string file = [] {
        std::string out = "Kennung;Zeitpunkt;Wert\r\n";
        // 365 days x 96 quarter hours x 40 tags is 1,401,600 lines; the longest, such as
        // "ANL.PLS.FT139;31.12.2025 23:45:00;499,999\r\n", has 41 bytes, so 44 per line covers
        // them all.
        out.reserve(365 * 96 * kTags * 44);
        char line[96];
        for (int d = 0; d < 365; ++d) {
            const orv::CivilDate date = orv::decodeDate(orv::encodeDate(2025, 1, 1) + d);
            for (int q = 1; q <= 96; ++q) {
                // Quarter q ends at q*15 minutes; q=96 gives 1440, which prints as 00:00 through
                // minutes % 1440 and is dated the next day. The file therefore runs from
                // 01.01.2025 00:15 to 01.01.2026 00:00.
                const int minutes = q * 15;  // the interval's end; 24:00 is written as the next day's 00:00
                const orv::CivilDate at = minutes == 1440 ? orv::decodeDate(orv::encodeDate(2025, 1, 1) + d + 1) : date;
                for (int t = 0; t < kTags; ++t) {
                    // The value's integer part, (d*7+q*3+t) % 500, and its three-digit fraction
                    // are joined by a decimal comma, giving for example "123,045".
                    const int n = std::snprintf(line, sizeof line, "ANL.PLS.FT%d;%02d.%02d.%04d %02d:%02d:00;%d,%03d\r\n",
                                                100 + t, at.day, at.month, at.year, minutes % 1440 / 60, minutes % 60,
                                                (d * 7 + q * 3 + t) % 500, (q * 37 + t * 11) % 1000);
                    out.append(line, static_cast<std::size_t>(n));
                }
            }
        }
        return out;
    }();
    return file;
}

void BM_ReadOnlineYear(benchmark::State& state) {
    const std::string& file = yearFile();
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    std::int64_t lines = 0;
    for (auto _ : state) {
        const auto r = orv::server::readOnlineFile(bytes, mapping(), 6);
        // Cutting at 06:00 splits these stamps into 366 plant days: the hours before 06:00 on 1
        // January form a day of their own.
        if (!r.problems.empty() || r.days.size() != 366) {
            state.SkipWithError("unexpected result");
            break;
        }
        lines += r.linesRead;
        benchmark::DoNotOptimize(r.days.data());
    }
    // The counter is marked kIsRate, so the summed line count is divided by the elapsed time.
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_ReadOnlineYear)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
