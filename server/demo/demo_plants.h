#pragma once
// The demo plants that `orventix-server init --demo` stores: a municipal
// treatment plant and a pumping station, with catalogue, settings and a
// generated journal from 1 January 2010 up to a given day, so that every
// report works on a fresh installation without any configuration.
//
// Generation is deterministic: the same `today` gives the same bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orv::server {

inline constexpr std::size_t kDemoDayRecordSize = 2024;
using DemoDayBytes = std::array<std::uint8_t, kDemoDayRecordSize>;

struct DemoPlant {
    std::string id;    // plant identifier, "@_ANL1", "@_ANL2"
    std::string name;  // display name, as under [Multi] AnlageN of SERVER.INI
    // Files of the plant by their exact name ("XNAM32.BDV", "XGRUP.BDV",
    // "JPARM32.BDV", "LIMITS.INI", "Monat_Opt_1.bdv", selections ...), as the
    // exact bytes the client receives.
    std::map<std::string, std::vector<std::uint8_t>> files;
    double firstDate = 0;  // date of days.front() (1.1.2010)
    // One record per calendar day from firstDate up to `today`, without gaps,
    // each the exact 2024 bytes (elements 251..253 carry the day's date).
    std::vector<DemoDayBytes> days;
};

struct DemoServer {
    std::vector<std::uint8_t> serverIni;  // "SERVER.INI" of the server scope "@_ANL0"
    // Further files of the server scope besides SERVER.INI (the internal
    // variables definitions "ORVENTIX_VARIABLE.BDV").
    std::map<std::string, std::vector<std::uint8_t>> serverFiles;
    std::vector<DemoPlant> plants;  // plants[0] is "@_ANL1"
};

// Builds both plants with their journal from 1.1.2010 to the day of `today`
// (a date Double; its time of day is ignored). Days of the years before the
// year of `today` are locked. A `today` before 1.1.2010 gives empty journals.
DemoServer buildDemo(double today);

// A plant of a generated load (`demo-last`): the treatment plant's catalogue and
// settings under the number `number`, with its own weather and journal from
// 1 January `years` - 1 years before the year of `today` up to `today`.
DemoPlant loadPlant(int number, int years, double today);

}  // namespace orv::server
