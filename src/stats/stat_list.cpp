/*
 * Builds the statistics list by walking each group's members in group order, keeping selected,
 * existing journal parameters except weather; isSummable tests evaluation flag value 8.
 */
#include "stats/stat_list.h"

namespace orv {

std::vector<StatListEntry> Statistik_Anzahl(const Catalogue& catalogue, const ParameterSelection& selected) {
    std::vector<StatListEntry> out;
    ParameterSelection listed{};
    for (const auto& g : catalogue.groupList()) {
        for (int p : catalogue.members(g.number)) {
            if (!isJournalIndex(p) || p == 1 || !catalogue.exists(p)) continue;
            const auto i = static_cast<std::size_t>(p);
            // A parameter that belongs to several groups is listed only under the first group in
            // which it appears.
            if (!selected[i] || listed[i]) continue;
            listed[i] = true;
            out.push_back({p, g.number});
        }
    }
    return out;
}

bool isSummable(const Catalogue& catalogue, int index) {
    return catalogue.exists(index) && (catalogue.slotOf(index).evalFlags & 8) != 0;
}

}  // namespace orv
