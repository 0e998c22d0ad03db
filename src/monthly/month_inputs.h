#pragma once
// What one month evaluation reads: the run options, the plant settings it
// uses, the report role indices and a view of the catalogue. Filled from the
// model by month_adapters.h; tests fill them by hand.
#include <array>
#include <string>

#include "net/dayrecord.h"
#include "monthly/levels.h"

namespace orv {

// The run options chosen before a monthly report run.
struct MonthRunOptions {
    int year = 0;
    int month = 0;
    bool foreignWaterAutomatic = true;      // "Fremdwasser automatisch berechnen"
    bool extrapolateInflow = true;          // "Unvollständige Gesamtzulauf-Messungen hochrechnen"
    bool storeReports = false;              // "Monatsberichte speichern"
    bool showStoredOverview = false;        // "Bei vorhandenen Berichten die Übersicht anzeigen"
    bool estimateMissingDryDays = false;    // "Fehlende TW-Tage schätzen"
    double estNightInflow = 16.0;           // EW+Ind. [l/s]
    double estMinDryInflow = 25.0;          // [l/s]
    double estDailyDryInflow = 3000.0;      // [m³/d]
};

// Plant settings of the monthly evaluation (LIMITS.INI).
struct MonthSettings {
    // Monatsbericht
    int RG14 = 2;
    bool CB16 = false;
    bool CB6 = true;
    bool CB61 = false;
    int Fremdwassertage = 0;
    // display switches of the overview
    bool CB1 = true, CB2 = true, CB3 = true, CB4 = true, CB5 = true, CB7 = true, CB8 = true,
         CB9 = true, CB11 = true, CB12 = true, CB13 = true, CB15 = false;
    int RGM1 = 0, RGM2 = 1, RGM3 = 1, RGM4 = 1;
    std::array<std::string, 3> Textzusatz;
    // Jahresbericht: permit limits of the effluent
    double bsbLimit = 999, csbLimit = 999, nh4Limit = 999, pLimit = 999, ngesLimit = 999;
    // Jahresbericht: Zulaufgrenzen_12/13/14
    double dryHourLimit = 999;   // [m³/h]
    double dryDayLimit = 999;    // [m³/d]
    double wetHourLimit = 999;   // [m³/h]
    LevelTableTexts levelTables;
    double Ausbaugroesse = 30000;
    bool Pumpstation = false;
};

// Report role indices; a value outside 1..249 (or a reserved one) is "not configured".
struct MonthRoles {
    std::array<int, 13> MesZul{};      // 1..12
    std::array<int, 13> MesZulBio{};
    std::array<int, 13> MesAbl{};
    std::array<int, 5> FraZul{};       // 1 BSB, 2 CSB, 3 P-Ges, 4 N-Ges
    std::array<int, 5> FraZulBio{};
    std::array<int, 5> FraAbl{};
    std::array<int, 4> Zulauf{};       // 1 min [l/s], 2 max [l/s], 3 daily [m³]
    std::array<int, 5> Abbau{};        // 1 BSB, 2 CSB, 3 P-Ges, 4 N-Ges
    std::array<int, 3> StromGB{};      // 1 total, 2 biology
    // The six performance-comparison inflow parameters, in the order of kPerfNames.
    std::array<int, 6> perf{};
};

inline constexpr std::array<const char*, 6> kPerfNames = {"BSB",       "CSB-Bio", "Nges-Bio.",
                                                          "Pges-Bio.", "BSB-Bio.", "NH4-N"};

// A usable role index: inside the journal range and not a reserved position.
constexpr bool roleSet(int index) {
    return isParameterIndex(index);
}

// Derives the six performance-comparison parameters from the role indices.
void derivePerfParams(MonthRoles& roles);

struct ParamInfo {
    bool exists = false;
    std::string name;
    std::string unit;
    int decimals = 0;
    double warnLow = 0;
    double warnHigh = 0;
};

// The catalogue as the evaluation sees it, by parameter index 1..253.
struct CatalogueView {
    std::array<ParamInfo, 254> params{};
    const ParamInfo& operator[](int p) const { return params[static_cast<std::size_t>(p)]; }
    ParamInfo& operator[](int p) { return params[static_cast<std::size_t>(p)]; }
};

// How messages and questions reach the user.
enum class EvalMode {
    Report,       // monthly report window: message boxes, questions, dialog
    BatchSingle,  // batch window, one month: messages to the batch log, questions asked
    BatchAll,     // batch window, "Alle Monate": no questions, batch log only
};

}  // namespace orv
