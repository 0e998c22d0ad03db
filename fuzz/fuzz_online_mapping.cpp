// libFuzzer: a tag mapping CSV through the import; what it accepts must come
// back equal through the export.
#include "fuzz_support.h"
#include "server/online_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orv::server::OnlineMapping m;
    try {
        m = orv::server::parseMapping({data, size});
    } catch (const orv::server::MappingError&) {
        return 0;  // the refusal the administrator sees
    }
    const std::string written = orv::server::writeMapping(m);
    try {
        const auto back = orv::server::parseMapping(
            {reinterpret_cast<const std::uint8_t*>(written.data()), written.size()});
        if (!(back == m)) __builtin_trap();
    } catch (const orv::server::MappingError&) {
        __builtin_trap();
    }
    return 0;
}
