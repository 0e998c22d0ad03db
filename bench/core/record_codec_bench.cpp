// Decoding speed of day records: 253 little-endian Doubles (2024 bytes) per record,
// read field by field with ByteReader as every record codec does.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "core/bytes.h"

namespace {

// Builds a buffer of synthetic day records and times reading it back field by field with
// ByteReader, then times writing a month of records with ByteWriter; both report bytes per
// iteration. Each record is kValues doubles of eight bytes.
constexpr std::size_t kValues = 253;
constexpr std::size_t kRecordBytes = kValues * 8;
static_assert(kRecordBytes == 2024);

std::vector<std::uint8_t> makeRecords(std::size_t count) {
    orv::ByteWriter w(count * kRecordBytes);
    for (std::size_t r = 0; r < count; ++r)
        for (std::size_t i = 0; i < kValues; ++i) w.f64(i % 7 == 0 ? -999.0 : static_cast<double>(r * 1000 + i) / 8);
    return w.take();
}

void decodeDayRecords(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<std::uint8_t> bytes = makeRecords(count);
    std::array<double, kValues> record{};
    for (auto _ : state) {
        orv::ByteReader r(bytes);
        // The loop stops when less than a whole record remains; makeRecords writes whole records
        // only, so every byte is read.
        while (r.remaining() >= kRecordBytes) {
            for (double& v : record) v = r.f64();
            // Marking the array as used keeps the compiler from dropping the reads of each record.
            benchmark::DoNotOptimize(record.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
// One day, one month, one year of records.
BENCHMARK(decodeDayRecords)->Arg(1)->Arg(31)->Arg(366);

void encodeDayRecords(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        orv::ByteWriter w(count * kRecordBytes);
        for (std::size_t r = 0; r < count; ++r)
            for (std::size_t i = 0; i < kValues; ++i) w.f64(static_cast<double>(i));
        benchmark::DoNotOptimize(w.data().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * count * kRecordBytes));
}
BENCHMARK(encodeDayRecords)->Arg(31);

}  // namespace

BENCHMARK_MAIN();
