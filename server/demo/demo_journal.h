#pragma once
// The generated journals of the demo plants: one day record per day from the
// first date on, measured values first, then every computed parameter by the
// formula engine (the day before is the previous record), then the lock marker.
#include <cstdint>
#include <span>
#include <vector>

#include "journal/formula.h"
#include "net/dayrecord.h"
#include "server/demo/demo_catalogue.h"
#include "server/demo/demo_weather.h"

namespace orv::server::demo {

inline constexpr int kDemoFirstYear = 2010;

struct DemoJournal {
    double firstDate = 0;
    std::vector<DayRecord> days;
};

// `days` days from `firstDate`; days before 1 January of `unlockedYear` are locked.
// Another seed gives another plant of the same kind.
inline constexpr std::uint64_t kTreatmentPlantSeed = 0x4D5553544552ull;  // "MUSTER"
DemoJournal treatmentPlantJournal(double firstDate, const std::vector<DemoWeather>& weather,
                                  int unlockedYear, std::uint64_t seed = kTreatmentPlantSeed);
DemoJournal pumpingStationJournal(double firstDate, const std::vector<DemoWeather>& weather,
                                  int unlockedYear);

// Evaluates every computed parameter of `params` once, in display order
// (group by group, catalogue order within a group), as the journal does, and
// returns the formula faults it met.
std::vector<FormulaFault> computeFormulas(std::span<const ParamDef> params, DayRecord& day,
                                          const DayRecord& previousDay);

}  // namespace orv::server::demo
