#pragma once
// Saved parameter selections of reports (".CxP") and graphs (".CxG"), their
// name lists ("CxP.TXT", "CxG.TXT") and the selective display of the journal
// ("SELEKTION" + plant + ".BDV").
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/dayrecord.h"
#include "model/model_env.h"

namespace orv {

class Catalogue;

inline constexpr std::size_t kReportSelectionSize = 253;
inline constexpr std::size_t kGraphRecordSize = 28;
inline constexpr std::size_t kGraphSelectionSize = kGraphRecordSize * kDayValues;

// Report selection flags by index (element 0 unused).
using ReportFlags = std::array<std::uint8_t, kDayValues + 1>;

// One ".CxG" record: the first 4 bytes a signed 32-bit integer (negative = not
// selected), the rest the graph settings, kept as stored.
struct GraphRecord {
    std::int32_t selection = -1;
    std::array<std::uint8_t, kGraphRecordSize - 4> settings{};
    bool selected() const { return selection >= 0; }
};
using GraphRecords = std::array<GraphRecord, kDayValues + 1>;  // element 0 unused

// Deletes the local "CxP.TXT" and "CxG.TXT" and fetches them ("C1", "C2") for `plant`.
void AuswahlHolen(const ModelEnv& env, const std::string& plant);
// The names of a list file, one per line (empty when missing).
std::vector<std::string> readSelectionNames(const std::string& path);

// A selection name becomes a local file name: anything that could leave the
// program directory is refused.
bool isSafeSelectionName(std::string_view name);

// Report mode: "Alle", "Keine" or a saved name. Returns true when the flags were
// replaced (the caller then selects the list lines with flag 1).
bool applyReportSelection(const ModelEnv& env, const std::string& plant, const std::string& name,
                          ReportFlags& flags);
// Graph mode: "Keine", "Variabel" or a saved name. True when the records changed.
bool applyGraphSelection(const ModelEnv& env, const std::string& plant, const std::string& name,
                         GraphRecords& records);

// "  Auswahl als Vorlage speichern" for reports: a name with "." is refused, "Keine"
// and "Alle" are ignored; otherwise name + ".CxP" is written in the program
// directory and sent with "WX" for the plant, and the result shown. True when
// stored (the caller adds the name to its chooser).
bool storeReportSelection(const ModelEnv& env, const std::string& plant, const std::string& name,
                          const ReportFlags& flags);

// A ".CxP" file's bytes into the flags (1 = selected); false, flags untouched,
// unless the file has exactly one byte per index.
bool decodeReportSelection(std::string_view bytes, ReportFlags& flags);
// A ".CxG" file's bytes into the records; false, records untouched, unless the
// file has exactly one record per index.
bool decodeGraphSelection(std::string_view bytes, GraphRecords& records);
std::vector<std::uint8_t> encodeReportSelection(const ReportFlags& flags);
std::vector<std::uint8_t> encodeGraphSelection(const GraphRecords& records);

// The selective display order: index 1 first, then the file's indices until a
// line of 0 or above 249; unknown indices are logged and skipped, repeats
// skipped silently. A line that is no number counts as 0.
std::vector<int> selectiveDisplayOrder(std::string_view fileText, const Catalogue& catalogue);
std::string selectionFileName(std::string_view plant);

}  // namespace orv
