#pragma once
// The graph selection as the graphs read it: the band settings stored in a
// ".CxG" record (y-scale mode, lower and upper limit, step: little-endian
// Doubles after the mode), and the series of a graph: the first seven selected
// journal parameters in index order.
#include <vector>

#include "graphics/graph_scale.h"
#include "model/selections.h"

namespace orv {

class Catalogue;

BandSettings bandSettingsOf(const GraphRecord& record);
// Stores mode and the three numbers into the record.
void setBandSettings(GraphRecord& record, const BandSettings& settings);

// The first seven parameters 1..249 (in index order) the selection marks and
// the catalogue knows.
std::vector<int> selectedGraphSeries(const GraphRecords& records, const Catalogue& catalogue);
// Parameters 1..253 the selection marks (the limit of seven is checked on this).
int countSelected(const GraphRecords& records);

}  // namespace orv
