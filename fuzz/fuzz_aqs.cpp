// libFuzzer: the AQS files. Part 1 is an old binary file (AQS32_<year>.BDV)
// read with 1..20 parameters, part 2 a new entries file (AQS_<year>.BDS), part 3
// a remark text (AQS<year>_<k>.TXT), part 4 the parameter list.
#include <vector>

#include "core/text.h"
#include "fuzz_support.h"
#include "regulatory/aqs.h"

namespace {
std::vector<std::uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = orv::fuzz::splitParts(orv::fuzz::asText(data, size), 4);
    const int parameters = orv::clampAqsParameterCount(1 + static_cast<int>(parts[0].size() % 20));
    if (const auto old = orv::decodeAqsOld(bytesOf(parts[0]), parameters)) {
        std::vector<std::string> names;
        for (int i = 1; i <= parameters; ++i) names.push_back(orv::aqsDefaultParameterName(i));
        (void)orv::aqsOldGrid(*old, names);
    }
    const orv::AqsEntries entries = orv::decodeAqsEntries(bytesOf(parts[1]));
    (void)orv::aqsEntryTable(entries.entries);
    (void)orv::aqsRemarkLines(parts[2]);
    (void)orv::parseAqsParameterList(orv::textFileToUtf8(parts[3]));
    return 0;
}
