#pragma once
// The computed parameters of stored days, by the client's own formula engine:
// what a workplace would show and save for the day is what the server stores.
#include <cstdint>

#include "model/catalogue.h"
#include "model/dayrecord.h"
#include "store.h"

namespace orv::server {

// The plant's catalogue as a client loads it (names, limits and formulas from
// XNAM32.BDV, the formula settings of LIMITS.INI).
Catalogue storedCatalogue(Store& s, std::string_view plant);
// The catalogue of the given files.
Catalogue catalogueOf(std::span<const std::uint8_t> xnam, std::span<const std::uint8_t> limitsIni);

// Evaluates every computed parameter of `day` against the day before, like the
// journal: three passes, so a formula may use one computed later in the list.
void recomputeDay(const Catalogue& c, DayRecord& day, const DayRecord& previous);

}  // namespace orv::server
