// libFuzzer: the annual computation's files. Part 1 is JAHRDAT.ZZZ (day
// records of the year), part 2 _TEMP1.BDV (one record per month), part 3 the
// stored annual statistics record.
#include <span>

#include "annual/annual_records.h"
#include "fuzz_support.h"
#include "model/monthfile.h"

namespace {
std::span<const std::uint8_t> bytesOf(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = orv::fuzz::splitParts(orv::fuzz::asText(data, size), 3);
    const std::string year = orv::fuzz::ScratchDir::get().put(orv::kYearFile, parts[0]);
    const orv::RecordFile days = orv::readDayRecordFile(year);
    for (const auto& r : days.records) (void)r.date();
    const auto months = bytesOf(parts[1]);
    for (std::size_t off = 0; off + orv::kJahrProtoSize <= months.size(); off += orv::kJahrProtoSize)
        (void)orv::decodeJahrProto(months.subspan(off, orv::kJahrProtoSize));
    (void)orv::decodeJahrProto(months);
    (void)orv::decodeAnnualStatRecord(bytesOf(parts[2]));
    return 0;
}
