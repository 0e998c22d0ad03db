// libFuzzer: an IntVarDat_ file, the internal variables of a month.
#include <span>

#include "model/intvar_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto table = orv::decodeIntVarFile(std::span(data, size));
    if (table && orv::encodeIntVarFile(*table).size() != orv::kIntVarFileSize) __builtin_trap();
    return 0;
}
