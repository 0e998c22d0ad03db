#pragma once
// What the annual computation reads before it runs: the options of the dialog
// "  Jahresbericht einstellen", the per-plant settings of the section
// "Jahresbericht" (season rule, permit and declared limits, Qs) and the two
// auxiliary indices of the extraneous-water table.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "model/plant_settings.h"
#include "monthly/month_inputs.h"

namespace orv {

class IniFile;
class Prompter;
class RoleIndices;

struct AnnualOptions {
    bool updateExisting = false;  // " Vorhandenen Jahresbericht aktualisieren"
    bool ignoreMissing = false;   // " Fehlende Monatsberichte ignorieren"
    bool movingMinimum = false;   // " Jahresschmutzwasser nach der Methode des gleitenden Minimums berechnen"
    bool compatibility = false;   // "Kompatibilität zu alten Versionen"
    bool designer = false;        // " Formular-Designer starten" (short report only)
    // The monthly run option "Fehlende TW-Tage schätzen" (the annual value of slot 182).
    bool estimateMissingDryDays = false;
};

// The dialog's check: the moving minimum needs an estimated Qs above 0.
// Otherwise shows the message and switches the option off (returns false).
bool checkMovingMinimum(AnnualOptions& options, std::int64_t qs, Prompter& prompter);

// Permit and declared limit of one parameter with their exceedance counters.
// 999 means no limit.
struct LimitCount {
    double permit = 999;
    double declared = 999;
    std::int32_t permitExceed = 0;
    std::int32_t declaredExceed = 0;
};
using LimitCounts = std::array<LimitCount, 254>;  // by parameter index

// Limit slot n (1..5) belongs to this effluent role position (MesAbl):
// 1 BSB, 2 CSB, 3 N-ges, 4 NH4-N, 5 P-ges.
inline constexpr std::array<int, 6> kLimitSlotRole = {0, 1, 2, 7, 3, 6};

struct AnnualSettings {
    ExceedanceOptions exceed;  // TempIndex checked: unusable forces UeberZeit
    MonthRoles roles;
    MonthSettings month;       // effluent limits, level tables, pumping station
    std::array<int, 3> aux{0, -1, -1};  // Zusatzindex_1/2; -1 = none
    double qs = 0;             // Schmutzwassermenge [m³/a]
    LimitCounts limits{};
};

using Report = std::function<void(const std::string&)>;

// "Bescheidsgrenzwerte_n" / "Erklärte_Grenzwerte_n" into the limits of the
// parameters of the effluent roles. "n.v." and empty mean no limit; a value
// that does not parse shows the message (naming the key) and stays 999.
void readAnnualLimits(const IniFile& limits, const MonthRoles& roles, LimitCounts& out, const Report& box);

// "Zusatzindex_1/2" of "Fremdwassertabelle"; an index that is no usable
// parameter of the catalogue is logged and becomes -1.
std::array<int, 3> readAuxIndices(const IniFile& limits, const CatalogueView& catalogue, const Report& log);

// Everything above from LIMITS.INI and the loaded plant.
AnnualSettings readAnnualSettings(const IniFile& limits, const PlantSettings& plant, const RoleIndices& roles,
                                  const CatalogueView& catalogue, const Report& box, const Report& log);

}  // namespace orv
