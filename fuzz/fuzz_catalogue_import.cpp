// libFuzzer: the server's `katalog import`: parameter.csv, gruppen.csv,
// jahreszeilen.csv and the plant's LIMITS.INI (four parts).
#include "core/ini.h"
#include "fuzz_support.h"
#include "server/catalogue_admin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = orv::fuzz::splitParts(orv::fuzz::asText(data, size), 4);
    const orv::server::CatalogueTexts texts{std::string(parts[0]), std::string(parts[1]), std::string(parts[2])};
    try {
        const auto files = orv::server::importCatalogue(texts, orv::IniFile::fromText(parts[3]));
        // What was accepted must read back.
        (void)orv::server::exportCatalogue(files);
    } catch (const orv::server::CatalogueError&) {
        // The refusal the administrator sees.
    }
    return 0;
}
