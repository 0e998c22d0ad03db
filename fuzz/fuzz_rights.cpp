// libFuzzer: RECHTE.BDV as the login loads it.
#include <span>

#include "core/log.h"
#include "journal/rights.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orv::RightsTable table;
    orv::MessageLog log;
    (void)orv::loadRightsFile(table, std::span(data, size), log);
    return 0;
}
