// libFuzzer: a remarks file through the RTF reader, written back as the
// remarks window saves it.
#include "core/log.h"
#include "fuzz_support.h"
#include "journal/rtf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orv::MessageLog log;
    const orv::RtfDocument doc = orv::readRtf(orv::fuzz::asText(data, size), &log);
    (void)orv::writeRtf(doc);
    (void)orv::writePlainText(doc);
    return 0;
}
