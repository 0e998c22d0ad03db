// libFuzzer: a LEIST_ file, the monthly overview record.
#include <span>

#include "monthly/overview_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto record = orv::decodeMonthOverviewRecord(std::span(data, size));
    if (record && orv::encodeMonthOverviewRecord(*record).size() != orv::kMonthOverviewRecordSize)
        __builtin_trap();
    return 0;
}
