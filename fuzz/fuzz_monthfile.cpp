// libFuzzer: a month file as the month cache and the evaluations read it (at
// most 31 records), and the same bytes as a period file.
#include "fuzz_support.h"
#include "model/monthfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path =
        orv::fuzz::ScratchDir::get().put("localhost_@_ANL1_DATA_3_2024.zzz", orv::fuzz::asText(data, size));
    const orv::RecordFile month = orv::readMonthFile(path);
    for (const auto& r : month.records) (void)r.date();
    const orv::MappedRecordFile period(path);
    for (const auto& r : period.records()) (void)r.date();
    return 0;
}
