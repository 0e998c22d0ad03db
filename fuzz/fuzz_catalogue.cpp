// libFuzzer: XNAM32.BDV, XGRUP.BDV and LIMITS.INI (three parts) through the
// steps of the catalogue load: the size check, the names with their formulas,
// the counter check, the groups.
#include <span>

#include "core/ini.h"
#include "fuzz_support.h"
#include "model/catalogue_builder.h"
#include "model/catalogue_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = orv::fuzz::splitParts(orv::fuzz::asText(data, size), 3);
    const std::string_view xnam = parts[0];
    if (xnam.size() % orv::kXnamRecordSize != 0) return 0;  // "Veraltetes Format"
    const orv::IniFile limits = orv::IniFile::fromText(parts[2]);
    orv::Catalogue catalogue;
    orv::CatalogueBuilder builder(catalogue, limits, 30);
    std::vector<std::string> messages;
    const int st = builder.readNames(
        std::span(reinterpret_cast<const std::uint8_t*>(xnam.data()), xnam.size()), messages);
    if (st != orv::catalogue_status::kOk) return 0;
    builder.finishNames(messages);
    builder.applyGroups(orv::parseXgrup(parts[1]));
    return 0;
}
