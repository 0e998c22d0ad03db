// libFuzzer: a "VH" reply's payload, the change history of a day.
#include <string_view>

#include "net/value_history.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const orv::HistoryPage page = orv::parseHistoryPayload(text);
    // Every line is a row or counted as skipped.
    std::size_t lines = 0;
    for (std::size_t p = 0; p < size;) {
        const std::size_t end = text.find('\n', p);
        ++lines;
        p = end == std::string_view::npos ? size : end + 1;
    }
    if (page.rows.size() + static_cast<std::size_t>(page.malformed) != lines) __builtin_trap();
    // A row's time reads back from the form it is written in.
    for (const orv::HistoryRow& r : page.rows) {
        std::int64_t back = 0;
        if (!orv::parseHistoryTime(orv::formatHistoryTimeUtc(r.zeitUtc), back) || back != r.zeitUtc) __builtin_trap();
        if (r.index < 0 || r.index > 249) __builtin_trap();
    }
    return 0;
}
