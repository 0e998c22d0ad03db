// libFuzzer: the selection files. Part 1 is a ".CxP" report selection, part 2
// a ".CxG" graph selection, part 3 a list file ("CxP.TXT"), part 4 the selective
// display file (SELEKTION<plant>.BDV) against an empty catalogue.
#include "fuzz_support.h"
#include "model/catalogue.h"
#include "model/selections.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = orv::fuzz::splitParts(orv::fuzz::asText(data, size), 4);
    orv::ReportFlags flags{};
    (void)orv::decodeReportSelection(parts[0], flags);
    orv::GraphRecords records{};
    if (orv::decodeGraphSelection(parts[1], records) &&
        orv::encodeGraphSelection(records).size() != orv::kGraphSelectionSize)
        __builtin_trap();
    (void)orv::readSelectionNames(orv::fuzz::ScratchDir::get().put("CxP.TXT", parts[2]));
    const orv::Catalogue catalogue;
    (void)orv::selectiveDisplayOrder(parts[3], catalogue);
    return 0;
}
