#pragma once
// The EKVO Hessen configuration: which journal parameter feeds which line of the
// annual self-monitoring report. 100 rows of five texts (name, index 1, choice,
// index 2, index 3), stored per plant as "EKVO_Hessen.BDV": a tagged list of 500
// strings (0x01, the strings field by field, 0x00).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv {

inline constexpr const char* kEkvoConfigFile = "EKVO_Hessen.BDV";
inline constexpr int kEkvoRows = 100;

enum class EkvoField { Name, Index1, Choice, Index2, Index3 };

struct EkvoRow {
    std::string name, index1, choice, index2, index3;
    std::string& field(EkvoField f);
    const std::string& field(EkvoField f) const;
};

struct EkvoConfig {
    std::array<EkvoRow, kEkvoRows> rows{};  // row r (1..100) at rows[r-1]
    EkvoRow& row(int r) { return rows[static_cast<std::size_t>(r - 1)]; }
    const EkvoRow& row(int r) const { return rows[static_cast<std::size_t>(r - 1)]; }
};

// Whether the settings dialog has a control for this field of row r; fields
// without one are stored as "$" + r and skipped on reading.
bool ekvoHasField(int row, EkvoField field);
// The defaults: the block's line names, indices "0", empty choices.
EkvoConfig defaultEkvoConfig();

// The dialog's choices.
const std::vector<std::string>& ekvoAnalysisChoices();   // "DIN", "v.V.", "Moni."
const std::vector<std::string>& ekvoDisposalChoices();   // "1.0 Deponie" ...

std::vector<std::uint8_t> encodeEkvoConfig(const EkvoConfig& config);

struct EkvoDecoded {
    EkvoConfig config;   // the defaults, overwritten by every field read
    int valuesRead = 0;  // 500 for a complete file
    std::string error;   // "Fehler beim Laden der EKVO-Konfigurationsdatei !" when not complete
};
// A truncated or damaged file keeps the fields read before the damage.
EkvoDecoded decodeEkvoConfig(const std::vector<std::uint8_t>& bytes);

// An index text as a parameter index: a whole number 1..249; 0 for "0" and
// empty (not used); nullopt for anything else (counted as missing).
std::optional<int> ekvoIndex(const std::string& text);

// Block name of a row for the list of missing indices.
std::string ekvoBlockName(int row);
// "Zulauf / Ablauf , Index : 17" for each used index 1 whose parameter is not in
// use (`inUse`), and for index texts that are no parameter index at all.
std::vector<std::string> ekvoMissingIndices(const EkvoConfig& config, const std::function<bool(int)>& inUse);
// "Einträge auf >0< setzen": such indices 1 become "0".
void ekvoZeroMissing(EkvoConfig& config, const std::function<bool(int)>& inUse);
// "Indizes 181..189 sind reserviert !" when an index 1 lies there; nullopt otherwise.
std::optional<std::string> ekvoReservedCheck(const EkvoConfig& config);

}  // namespace orv
