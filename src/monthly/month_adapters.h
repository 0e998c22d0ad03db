#pragma once
// The evaluation's inputs taken from the plant model: catalogue view, role
// indices, the settings of LIMITS.INI and the run options of a batch run.
#include "monthly/month_inputs.h"

namespace orv {

class Catalogue;
class IniFile;
class RoleIndices;
struct PlantSettings;

CatalogueView catalogueView(const Catalogue& catalogue);
MonthRoles monthRoles(const RoleIndices& roles);
MonthSettings monthSettings(const IniFile& limits, const PlantSettings& plant);
// Run options as the run dialog leaves them: night inflow and the two estimates
// from LIMITS.INI, the extrapolation switch of the plant.
MonthRunOptions runOptionsFromSettings(const IniFile& limits, const RoleIndices& roles, int month, int year);

}  // namespace orv
