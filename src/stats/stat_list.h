#pragma once
// The statistics list (Statistik_Anzahl): the selected parameters in report
// order, i.e. the groups in group-chooser order, each group's members in
// catalogue order.
#include <vector>

#include "model/catalogue.h"
#include "stats/period_stats.h"

namespace orv {

struct StatListEntry {
    int index = 0;
    int group = 0;
};

// Every group is listed, the first one included. Parameter 1 (weather) gets no
// row: it has no mean; its days are reported as dry/wet counts.
std::vector<StatListEntry> Statistik_Anzahl(const Catalogue& catalogue, const ParameterSelection& selected);

// The parameter's sum is meaningful (report evaluation flag bit 8).
bool isSummable(const Catalogue& catalogue, int index);

}  // namespace orv
