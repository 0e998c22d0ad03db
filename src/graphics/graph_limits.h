#pragma once
// The limit lines of a parameter: its warning (plausibility) limits from the
// catalogue, and for the parameters of the effluent roles the permit limit of
// the plant settings ("Bescheidsgrenzwerte_1".."_5"; 999 or "n.v." = none).
#include <array>
#include <optional>

#include "graphics/graph_series.h"

namespace orv {

class Catalogue;
class IniFile;
class RoleIndices;

using PermitLimits = std::array<std::optional<double>, 254>;  // by parameter index

PermitLimits permitLimits(const IniFile& limits, const RoleIndices& roles);
GraphLimits graphLimits(const Catalogue& catalogue, const PermitLimits& permits, int index);

}  // namespace orv
