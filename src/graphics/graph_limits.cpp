#include "graphics/graph_limits.h"

#include "annual/annual_setup.h"
#include "model/catalogue.h"
#include "monthly/month_adapters.h"

namespace orv {

PermitLimits permitLimits(const IniFile& limits, const RoleIndices& roles) {
    LimitCounts counts{};
    // A limit that does not parse has already been reported by the annual
    // settings; the graph just draws no line for it.
    readAnnualLimits(limits, monthRoles(roles), counts, [](const std::string&) {});
    PermitLimits out{};
    for (std::size_t i = 1; i < counts.size(); ++i)
        if (counts[i].permit != 999) out[i] = counts[i].permit;
    return out;
}

GraphLimits graphLimits(const Catalogue& catalogue, const PermitLimits& permits, int index) {
    GraphLimits g;
    if (!catalogue.exists(index)) return g;
    const IndexEntry& e = catalogue.index(index);
    if (e.warnLow < e.warnHigh) {
        g.warnLow = e.warnLow;
        g.warnHigh = e.warnHigh;
    }
    if (index >= 1 && index < static_cast<int>(permits.size())) g.permit = permits[static_cast<std::size_t>(index)];
    return g;
}

}  // namespace orv
