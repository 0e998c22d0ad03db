#pragma once
// What a new plant starts with: its LIMITS.INI with every key at its default,
// and a small catalogue that every client loads without a warning (weather key,
// precipitation, inflow, the usual effluent values, the annual-report entries
// 181..189, groups and annual rows). The engineer then exports the catalogue,
// edits it and imports it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orv::server {

struct NewPlant {
    std::string name;          // UTF-8
    bool pumpingStation = false;
    std::string ausbaugroesse;  // population equivalents as typed ("12000")
};

// "LIMITS.INI", "XNAM32.BDV", "XGRUP.BDV", "JPARM32.BDV" by name.
std::map<std::string, std::vector<std::uint8_t>> startingPlantFiles(const NewPlant& p);

// SERVER.INI (Windows-1252 bytes) with [Multi] "Anlage" + n set to name, or
// removed when name is nullopt. A missing file starts from the defaults.
std::vector<std::uint8_t> serverIniWithPlant(const std::optional<std::vector<std::uint8_t>>& ini, int n,
                                             const std::optional<std::string>& name);

}  // namespace orv::server
