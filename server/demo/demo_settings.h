#pragma once
// The text files of the demo plants: SERVER.INI, each plant's LIMITS.INI, the
// internal variables definitions, the additional overview parameters and the
// saved selections. All Windows-1252 with CR LF, as the client stores them.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "regulatory/ekvo_config.h"

namespace orv::server::demo {

// A small INI builder: sections and keys in the order they were added.
class IniText {
public:
    void set(std::string_view section, std::string_view key, std::string_view value);
    void setInt(std::string_view section, std::string_view key, long long value);
    void setBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"
    // Windows-1252 bytes with CR LF line ends.
    std::vector<std::uint8_t> bytes() const;

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> keys;
    };
    std::vector<Section> sections_;
};

struct DemoPlantNames {
    std::string treatmentPlant;  // [Multi] Anlage1
    std::string pumpingStation;  // [Multi] Anlage2
};
DemoPlantNames demoPlantNames();

std::vector<std::uint8_t> serverIniBytes();
std::vector<std::uint8_t> plantLimitsIniBytes();
std::vector<std::uint8_t> pumpLimitsIniBytes();

// Name of the internal variables definitions file (SERVER.INI [Dateien]).
inline constexpr std::string_view kInternalVariablesFile = "ORVENTIX_VARIABLE.BDV";
std::vector<std::uint8_t> internalVariablesBytes();

// Further plant files: additional overview parameters, saved report selections
// and the selective display list, by file name.
std::map<std::string, std::vector<std::uint8_t>> plantExtraFiles(std::string_view plantId);
// The EKVO Hessen configuration "EKVO_Hessen.BDV" of the treatment plant.
EkvoConfig demoEkvoConfig();

}  // namespace orv::server::demo
