// libFuzzer: the history file beside a journal CSV, as `import` reads it.
#include <span>
#include <string_view>

#include "server/day_history.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const orv::server::ParsedHistory h =
        orv::server::parseHistoryFile(std::string_view(reinterpret_cast<const char*>(data), size));
    // Either refused with a reason and no rows, or a chain whose every row matches its hash.
    if (!h.fault.empty() && !h.rows.empty()) __builtin_trap();
    for (std::size_t i = 0; i < h.rows.size(); ++i) {
        if (orv::server::rowHash(h.rows[i]) != h.rows[i].hash) __builtin_trap();
        if (i > 0 && h.rows[i].prev != h.rows[i - 1].hash) __builtin_trap();
    }
    return 0;
}
