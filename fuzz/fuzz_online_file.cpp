// libFuzzer: a tag mapping and a process-control system's export file, joined by
// kPartSeparator, through the reader. A mapping that is refused leaves a fixed
// one; the input's size picks the hour the plant day ends.
#include <cmath>

#include "fuzz_support.h"
#include "server/online_file.h"
#include "server/records.h"

namespace {
orv::server::OnlineMapping fixedMapping() {
    using orv::server::Aggregation;
    orv::server::OnlineMapping m;
    m.tags = {{"FT101", 1, 86.4, 0.0, Aggregation::Mean, false}, {"E1", 2, 1.0, 0.0, Aggregation::Sum, true},
              {"L1", 3, 1.0, -1.0, Aggregation::Minimum, false}, {"L2", 4, 1.0, 0.0, Aggregation::Maximum, false},
              {"Zulauf \xC3\x9C", 5, 0.5, 0.0, Aggregation::Last, false}};
    return m;
}

std::span<const std::uint8_t> bytesOf(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = orv::fuzz::splitParts(orv::fuzz::asText(data, size), 2);
    orv::server::OnlineMapping mapping = fixedMapping();
    try {
        mapping = orv::server::parseMapping(bytesOf(parts[0]));
    } catch (const orv::server::MappingError&) {
        // The administrator's refusal; the fixed mapping reads the file.
    }
    const auto r = orv::server::readOnlineFile(bytesOf(parts[1]), mapping, static_cast<int>(size % 24));
    // Days ascend, each value is a storable number of a mapped index, each
    // problem names a line of the file.
    for (std::size_t i = 0; i < r.days.size(); ++i) {
        if (i > 0 && r.days[i - 1].day >= r.days[i].day) __builtin_trap();
        if (r.days[i].values.empty() || r.days[i].values.size() != r.days[i].tags.size()) __builtin_trap();
        for (const auto& [index, value] : r.days[i].values)
            if (index < 1 || index > 249 || !std::isfinite(value) ||
                std::fabs(value) > orv::server::kMaxValueMagnitude)
                __builtin_trap();
    }
    for (const auto& p : r.problems)
        if (p.line < 0 || p.line > r.linesRead || p.reason.empty()) __builtin_trap();
    return 0;
}
