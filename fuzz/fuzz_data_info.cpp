// libFuzzer: the "DI" block, the data range of a plant.
#include <span>

#include "net/dayrecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto range = orv::decodeDataRange(std::span(data, size));
    if (range && orv::encodeDataRange(*range).size() != orv::kDataRangeSize) __builtin_trap();
    return 0;
}
