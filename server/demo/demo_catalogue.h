#pragma once
// The catalogues of the two demo plants as tables: parameters, groups and the
// rows of the annual report. The settings (LIMITS.INI) and the generated
// journal refer to the same indices, so they are named here once.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/catalogue_files.h"

namespace orv::server::demo {

// Report evaluation flags: which statistics rows a day-value page shows
// (bit 5 also marks implausible values).
inline constexpr std::uint8_t kStMin = 0x01, kStMax = 0x02, kStCount = 0x04, kStSum = 0x08,
                              kStMean = 0x10, kStExceed = 0x20;

enum class FormulaMode : std::uint8_t {
    None,        // the parameter is entered or has an arithmetic formula
    Difference,  // "D": the mode goes to [Differenzberechnung] Par_<index>
    RunningSum,  // "S": [Summenberechnung]
    Comparison,  // "V": [Vergleichsberechnung]
};

struct ParamDef {
    int index;
    int group;
    std::string_view name;   // at most 30 characters
    std::string_view unit;   // at most 8
    std::array<std::string_view, 3> titles;  // at most 10 each
    double hardLow, hardHigh;  // value entry refuses outside
    double warnLow, warnHigh;  // plausibility limits of the evaluations
    int precision, decimals;
    std::uint8_t flags;
    std::string_view formula = {};     // as typed in the catalogue
    std::string_view formulaPar = {};  // value of the D/S/V settings key, "" = none
    bool missingAsZero = false;

    FormulaMode mode() const;
};

struct GroupDef {
    int number;
    std::string_view name;
};

struct AnnualRowDef {
    std::array<std::string_view, 3> titles;
    std::string_view unit;
    int index;
    std::string_view statistic;
};

// Parameter indices the generator and the settings refer to.
namespace idx {
// Treatment plant "Musterstadt".
inline constexpr int Weather = 1, Rain = 2, AirTemp = 3, RainDay = 4, BioTemp = 5, PhIn = 6,
                     O2Tank1 = 10, O2Tank2 = 11, PhTank = 12, Precipitant = 13, ReturnSludge = 14,
                     PrimarySludge = 20, RainMonth = 8, RainYear = 9,
                     BsbIn = 34, BsbPc = 35, BsbOut = 36, CsbIn = 37, CsbPc = 38, CsbOut = 39,
                     Nh4In = 40, Nh4Pc = 41, Nh4Out = 42, No3In = 43, No3Pc = 44, No3Out = 45,
                     No2In = 46, No2Pc = 47, No2Out = 48, PIn = 49, PPc = 50, POut = 51,
                     NIn = 152, NPc = 153, NOut = 154,
                     InflowMin = 56, InflowMax = 57, Inflow = 61, Overflow = 63,
                     OverflowEvent = 64,
                     SettleableOut = 90, SolidsOut = 91, PhOut = 92, TempOut = 93, SampleTaken = 95,
                     NoInflowSample = 96,
                     BsbLoadIn = 138, BsbLoadPc = 139, BsbLoadOut = 140, CsbLoadIn = 141,
                     CsbLoadPc = 142, CsbLoadOut = 143, NLoadIn = 144, NLoadPc = 145, NLoadOut = 146,
                     PLoadIn = 148, PLoadPc = 149, PLoadOut = 150,
                     BsbRemoval = 133, CsbRemoval = 134, PRemoval = 151, NRemoval = 147,
                     PopEquivalents = 155, Utilisation = 156,
                     PowerMeter = 70, Power = 71, PowerMeterBio = 72, PowerBio = 73,
                     PowerSpecific = 74, ChpPower = 75, DigesterGas = 76,
                     ExcessSludge = 80, SolidsTank = 81, SludgeVolume = 82, SludgeIndex = 83,
                     DigesterTemp = 84, SludgeDewatered = 85, SludgeDryMatter = 86;
// Pumping station.
inline constexpr int PsHoursMeter1 = 10, PsHours1 = 11, PsHoursMeter2 = 12, PsHours2 = 13,
                     PsStarts1 = 14, PsStarts2 = 15, PsVolume = 20, PsFlowMin = 21, PsFlowMax = 22,
                     PsVolumeMonth = 23, PsPowerMeter = 30, PsPower = 31, PsPowerSpecific = 32,
                     PsOverflow = 40, PsOverflowEvent = 41, PsLevelMax = 42, PsH2s = 43,
                     PsInspection = 44, PsInspected = 45;
}  // namespace idx

std::span<const ParamDef> plantParams();
std::span<const GroupDef> plantGroups();
std::span<const AnnualRowDef> plantAnnualRows();
// The records 181..189 of the annual report ("Jahresbericht" group).
std::span<const ParamDef> plantAnnualEntries();

std::span<const ParamDef> pumpParams();
std::span<const GroupDef> pumpGroups();
std::span<const AnnualRowDef> pumpAnnualRows();

// The files, from the tables.
std::vector<XnamRecord> xnamRecords(std::span<const ParamDef> params);
std::vector<GroupLine> groupLines(std::span<const GroupDef> groups);
std::vector<JparmRow> jparmRows(std::span<const AnnualRowDef> rows);

// The formula text as the catalogue load keeps it: "$F" + upper-cased formula
// (+ "*" + settings value for D/S/V when that is not "0") + "$"; empty when
// the parameter is not computed.
std::string storedFormula(const ParamDef& p);

}  // namespace orv::server::demo
