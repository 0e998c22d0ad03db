#pragma once
// The EKVO Hessen annual self-monitoring report ("Eigenkontrollbericht (gem.
// Anhang 3 EKVO)"): the year statistics of every journal parameter with median
// and upper percentile, the derived figures of the plant, and the report grid
// the window shows, the spreadsheet and text files copy and the printout draws.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/tablefile.h"
#include "net/dayrecord.h"
#include "regulatory/ekvo_config.h"
#include "stats/period_stats.h"

namespace orv {

class Catalogue;
class MessageLog;
class PlantModel;
class RoleIndices;

// The role indices the figures come from (0 = the plant has none).
struct EkvoRoles {
    int inflow = 0;       // Zulauf3, daily inflow volume [m³]
    int minInflow = 0;    // Zulauf1 [l/s]
    int peakInflow = 0;   // Zulauf2 [l/s]
    int bsbLoadIn = 0;    // FraZul1 [kg/d]
    std::array<int, 4> effluentLoads{};  // FraAbl: BSB5, CSB, N-Ges, P-Ges [kg/d]
};
EkvoRoles ekvoRoles(const RoleIndices& roles);

// The derived figures. A figure without its role (or, for the dry-weather
// wastewater, without a dry-weather day with inflow) stays empty; the
// population equivalents are 0 without the load role.
struct EkvoFigures {
    std::optional<double> peakInflow;     // largest daily value [l/s]
    std::optional<double> annualInflow;   // [m³/a]
    std::optional<double> dryWeather;     // dry-weather inflow sum / dry days with inflow × D
    std::optional<double> meanMinInflow;  // mean × 86,4 × D
    double ewMean = 0, ewMax = 0;
    std::array<std::optional<double>, 4> loads;  // D × mean: BSB5, CSB, N-Ges, P-Ges [kg/a]
    int dryDaysWithInflow = 0;
};

struct EkvoYear {
    int year = 0;
    int days = 0;          // D: days of the year
    int classes = 16;      // "SummenIntervalle"
    int upperPercent = 90; // "SummenGrenze"
    PeriodStatistics stats;  // every parameter 1..249, with p50 and pUpper
    EkvoFigures figures;
    // Why figures stayed empty (also written to the message log).
    std::vector<std::string> notes;
};

// The year statistics over the records of 1 January .. 31 December (records
// outside are skipped; an early end leaves stats.stopMessage).
EkvoYear computeEkvoYear(const std::vector<DayRecord>& records, int year, const EkvoRoles& roles, int classes,
                         int upperPercent, MessageLog& log);

// The day records of the year collected by Lese_Monate into `periodFile` (a
// path; removed afterwards when `keepFile` is false). nullopt with the German
// message in *problem ("Monate_Lesen : Fehler = " + status, ...).
std::optional<std::vector<DayRecord>> readEkvoYearRecords(PlantModel& model, int year, const std::string& periodFile,
                                                          bool keepFile, std::string* problem);

// What the head and section 1 take from the plant.
struct EkvoPlant {
    std::string name;           // plant or sub-plant name
    std::string operatorTitle;  // SERVER.INI Klaerwerk
    std::string abgabenummer;
    std::string qmax;           // settings texts; shown only when a whole number >= 1
    std::string einwohner;
};
// The sub-plant ("Teilanlage") when set, else the plant's name of the plant list.
std::string ekvoPlantName(const std::string& subPlant, const std::string& listName);
// The head of `model`: sub-plant or SERVER.INI [Multi] Anlage<n>, Klaerwerk, settings.
EkvoPlant ekvoPlantOf(PlantModel& model);

// One sample column block (count, mean, median, upper percentile) of an analysis row.
struct EkvoSample {
    int index = 0;
    int count = 0;
    double mean = 0, p50 = 0, pUpper = 0;  // 0 without values
};
struct EkvoAnalysisRow {
    int row = 0;  // configuration row
    std::string name, unit, analysis;
    std::optional<EkvoSample> grab, h24;  // index 1 (2-h / grab sample), index 2 (24-h sample)
};
struct EkvoSumRow {
    int row = 0;
    std::string name, unit, choice;
    std::array<std::optional<double>, 3> sums;  // of the parameters of index 1, 2, 3
};

struct EkvoReport {
    int year = 0;
    int upperPercent = 90;
    EkvoPlant plant;
    EkvoFigures figures;
    std::vector<EkvoAnalysisRow> inlet, outlet;
    std::vector<EkvoSumRow> operation, additives, waste;
    // First rows of the sections.
    int S1 = 0, S2 = 0, S5 = 0, S52 = 0, S53 = 0, S6 = 0, S7 = 0, S8 = 0;
    // The grid: 11 columns, rows up to the last one written.
    TextTable grid;
};

// Unit of a parameter index (trimmed, "" without entry).
using EkvoUnits = std::function<std::string(int index)>;
EkvoUnits ekvoUnitsOf(const Catalogue& catalogue);

// The unit of a sum over the days of a year: a per-day unit loses its "/d"
// ("kWh/d" -> "kWh", "m³/d" -> "m³"); any other unit is kept.
std::string yearSumUnit(const std::string& unit);

EkvoReport buildEkvoReport(const EkvoConfig& config, const EkvoYear& year, const EkvoUnits& units,
                           const EkvoPlant& plant);

// The list of the report window: "->" + name + " " + index 1 + " " + choice + " " + index 2 + " " + index 3.
std::vector<std::string> ekvoConfigLines(const EkvoConfig& config);

// "EKVO_" + name + "_" + year with "/" in the name made "_" (no directory).
std::string ekvoExportBaseName(const std::string& plantName, int year);
// "Tabelle speichern": base + ".XLS" by the spreadsheet writer and base + ".TXT"
// (TAB, every row from the heading row on). The outcome of the spreadsheet goes
// to `prompter` when given; returns false when either file failed.
class Prompter;
bool writeEkvoTables(const EkvoReport& report, const std::string& basePath, Prompter* prompter);

}  // namespace orv
