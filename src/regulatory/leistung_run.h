#pragma once
// The run of the performance comparison: the plant's settings (section
// Leistungsgrenzen and the level tables of LIMITS.INI), the source choices the
// plant's roles allow, fetching each month's record ("RM") and text summary
// ("CX"), the aggregation, "LEISTUNG32.BDV" and the two conversion questions.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "regulatory/leistung.h"

namespace orv {

class IniFile;
class PlantModel;
class Prompter;
class RoleIndices;

inline constexpr std::string_view kLeistungSection = "Leistungsgrenzen";

// LeiGr1 "Abwasserzufluß bei TW" [l/s], LeiGr2 "Tageszufluß bei TW" [m³/d],
// LeiGr3 "Fremdwasseranteil" [%], LeiGr4 "BSB-Fracht" [kg/d].
struct LeistungSettings {
    std::array<double, 4> limits{};
    int rg7 = 0, rg8 = 0;
    LevelTableTexts levelTables;
    bool limitsRewritten = false;  // a limit that did not convert was set to "0"
    bool anyLimitZero = false;     // "Bitte stellen Sie noch Ihre Grenzwerte ein !"
};

// Reads the settings; a limit that does not convert is written back as "0".
LeistungSettings readLeistungSettings(IniFile& limits);

// The level tables' keys: (section, key) of BSB, CSB, NH4-N, P-Ges, N-Ges.
struct LevelKey {
    std::string_view section, key;
};
inline constexpr std::array<LevelKey, 5> kLevelKeys = {{{"Sauerstoffbedarf", "BSBStufen"},
                                                        {"Sauerstoffbedarf", "CSBStufen"},
                                                        {"Sauerstoffbedarf", "NH4Stufen"},
                                                        {"Nährstoffbelastung", "PgesStufen"},
                                                        {"Nährstoffbelastung", "NGesStufen"}}};

// The four limit texts as typed: checked all before any is written.
// "Unzulässiger Grenzwert !" when one does not convert; empty on success.
std::string storeLeistungLimits(IniFile& limits, const std::array<std::string, 4>& texts);
// One level grid: rows 1..5 × the given tables (column titles for the
// message "Falsche Angabe in " + column + " Stufe " + row). Empty on success.
std::string storeLevelTables(IniFile& limits, const std::vector<std::size_t>& tables,
                             const std::vector<std::string>& columnTitles,
                             const std::vector<std::array<std::string, 5>>& cells);

// The source choices the roles allow: forced where only one source exists;
// the messages of the window's opening in order.
std::vector<std::string> forceSources(const RoleIndices& roles, LeistungChoices& choices);

struct LeistungRequest {
    LeistungPeriod period;
    LeistungChoices choices;
    bool designOnly = false;   // "Formular einrichten": no record file, no questions
    std::string exportDir;     // where "LEISTUNG32.BDV" and "LEISTXT.BDV" live
    // Answers to the conversion questions; unset: asked through the prompter.
    std::optional<bool> convertBsb, convertP;
};

struct LeistungRun {
    bool ok = false;        // every month read (the form may be printed)
    std::string failure;    // the message that ended the run
    std::optional<LeistungResult> result;
    bool bsbConverted = false, pConverted = false;
    std::string recordPath;  // "LEISTUNG32.BDV" written there (empty: not written)
    LeistungSettings settings;
    LeistungTexts texts;
};

// Every message goes through `prompter` as well.
LeistungRun runLeistungsvergleich(PlantModel& model, const LeistungRequest& req, Prompter& prompter);

// "LEISTXT.BDV" of the export directory, written from the shipped texts when
// missing (Windows-1252). An unreadable file reads as empty ("Datei leer !").
LeistungTexts readLeistungTexts(const std::string& exportDir);

// The text summary of one month ("CX", the local copy deleted first); nullopt
// when the server has none.
std::optional<MonthTextSummary> fetchMonthTextSummary(PlantModel& model, int month, int year);
// The message for a month without text summary.
std::string missingSummaryMessage(int month);

}  // namespace orv
