#pragma once
// Building the in-memory catalogue from the bytes of XNAM32.BDV and the parsed
// XGRUP.BDV. The builder never touches the server; Init_Names_und_Groups fetches
// the files and shows the messages collected here.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/catalogue.h"

namespace orv {

class IniFile;

// Status of a catalogue load (callers test "above 0").
namespace catalogue_status {
inline constexpr int kOk = 0;
inline constexpr int kXnamMissing = 1;      // XNAM32.BDV missing or cannot be opened
inline constexpr int kDuplicateIndex = 3;   // an index occurs twice
inline constexpr int kXgrupMissing = 5;     // XGRUP.BDV cannot be opened
inline constexpr int kXnamOutdated = 9;     // size not a multiple of 178
inline constexpr int kOldFormula = 10;      // a formula contains "#"
inline constexpr int kPlantUnknown = 11;    // the server does not know the plant
inline constexpr int kNetworkError = 12;    // a catalogue file or LIMITS.INI could not be fetched
inline constexpr int kLimitsMissing = 13;   // LIMITS.INI missing after the fetch
inline constexpr int kBadField = 14;        // index, group or length byte out of range
inline constexpr int kGroupOverflow = 15;   // a group with more than 50 members
inline constexpr int kException = 16;       // anything unexpected
}  // namespace catalogue_status

inline constexpr int kMaxCatalogueRecords = 249;

class CatalogueBuilder {
public:
    // `limits` provides the alias/automatic-value flags and the formula parameters.
    CatalogueBuilder(Catalogue& target, const IniFile& limits, int maxName);

    // Clears the tables and reads at most 249 records. Returns a status; the
    // messages to show (in order) are appended to `messages`.
    int readNames(std::span<const std::uint8_t> xnam, std::vector<std::string>& messages);
    // Counter consistency check and padding of names and units.
    void finishNames(std::vector<std::string>& messages);
    // Group names, group list and display order; marks the catalogue loaded.
    void applyGroups(const XgrupParse& groups);

    int recordsRead() const { return recordsRead_; }

private:
    std::string buildFormula(const XnamRecord& r, int& status, std::vector<std::string>& messages) const;
    Catalogue& c_;
    const IniFile& limits_;
    int maxName_;
    int recordsRead_ = 0;
};

}  // namespace orv
