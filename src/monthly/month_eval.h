#pragma once
// Monat_Auswerten: one calendar month of a treatment plant. Reads the month's
// day records, classifies the days by weather key, builds the month
// statistics, runs the dry-weather and extraneous-water evaluation, derives
// loads, population equivalents, utilisation and SB/NB levels, and fills the
// monthly result record, the text summary and the internal variables.
// Pure computation: no files, no network (month_run.h does those).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/dayrecord.h"
#include "monthly/eval_io.h"
#include "monthly/levels.h"
#include "monthly/month_inputs.h"
#include "monthly/overview_record.h"
#include "monthly/paramstat.h"

namespace orv {

// Day table: days 1..31 of the evaluated month (element 0 unused).
struct DayTable {
    std::array<DayRecord, 32> days{};
    std::array<bool, 32> dryDay{};
    void reset() {
        for (auto& d : days) d.clear();
        dryDay.fill(false);
    }
};

// A minimum search of the dry-weather evaluation.
struct MinSearch {
    double value = 99999.9;  // [l/s]
    double inflow = 0.9;     // [m³/d] of that day
    int day = 0;
};

// Everything the month leaves besides the day table and the statistics.
struct MonthResults {
    int dryDays = 0;
    int otherDays = 0;
    int noKeyDays = 0;
    int daysRead = 0;
    int daysEvaluated = 0;
    double dryInflowSum = 0;        // daily inflows on dry days [m³]
    int dryInflowCount = 0;
    double dryMaxDaily = 0;         // highest daily inflow on a dry day [m³/d]
    int dryMaxDailyDay = 0;
    double dryMaxInflowLs = 0;      // highest maximum inflow on a dry day [l/s]
    int dryMaxInflowDay = 0;
    int inflowValues = 0;           // days with a daily inflow value
    int dryDayLimitExceed = 0;      // internal variable 84
    int dryHourLimitExceed = 0;     // 85
    int wetHourLimitExceed = 0;     // 86
    bool extrapolated = false;

    // dry weather and extraneous water
    MinSearch overall, workWeek, outside;
    bool foundInWorkWeek = false;
    bool dryFound = false;
    bool dryEstimated = false;
    double nightInflow = 16.0;
    double foreignPercent = 21.9;
    double foreignPerDay = 0;
    double dryDailyMean = 0;
    double dryMonthVolume = 0;
    bool foreignByRule = false;     // the percentage was set by a batch rule, not computed

    // loads [kg/d] by point (0 inflow, 1 biology inflow, 2 effluent) and substance
    // (0 BSB, 1 CSB, 2 P-Ges, 3 N-Ges); kMissing for a role that is not configured
    std::array<std::array<double, 4>, 3> loads{};
    std::array<double, 4> removal{};  // BSB, CSB, P-Ges, N-Ges [%]
    double populationEq = 0;
    double utilisation = 0;
    Levels levels;
    std::array<double, 7> effMaxDayInflow{};  // effluent roles 1..7
    std::array<double, 6> perfMeans{};
    std::array<int, 6> perfCounts{};
    // Per performance-comparison parameter: [0] dry weather, [1] other weather.
    struct ClassStat {
        double max = 0;
        double sum = 0;
        int count = 0;
    };
    std::array<std::array<ClassStat, 2>, 6> perfClasses{};

    std::vector<DryDayRow> dryRows;
};

// Internal variables 1..100 that the evaluation sets (element 0 unused).
using IntVarValues = std::array<std::optional<double>, 101>;

struct MonthEvalInput {
    int year = 0;
    int month = 0;
    int endDay = 0;              // last day to evaluate; 0 = the month's length
    MonthRunOptions options;
    MonthSettings settings;
    MonthRoles roles;
    const CatalogueView* catalogue = nullptr;
    // The month file: nullopt when it does not exist locally.
    std::optional<std::span<const DayRecord>> records;
    bool trailingBytes = false;  // the month file ends inside a record
    std::string monthFileName;
    // "LEIST_" files of the previous and of this month; nullopt = not present.
    std::optional<std::vector<std::uint8_t>> previousRecord;
    std::optional<std::vector<std::uint8_t>> storedRecord;
    std::string previousRecordName;
    std::string storedRecordName;
};

struct MonthEvalOutput {
    int status = 0;           // 0 success, negative failure
    bool errorFlag = false;   // the month could not be evaluated: no overview, nothing stored
    bool storable = false;    // success flag: a store on the server is allowed
    bool fromStored = false;  // a stored report was taken back
    bool resultsFilled = false;  // record/summary (normal) or internal variables (stored) are ready
    DayTable days;
    StatTable stats;
    MonthResults results;
    MonthOverviewRecord record;  // filled by a normal evaluation
    std::string motxt;           // the text summary, Windows-1252 with CR LF
    IntVarValues intVars{};
    // Text to write to Monatsbericht/Geschätzte_Werte_1_3, when due.
    std::optional<std::string> estimateWriteBack;
    // Previous month's dry-weather daily mean and working-week minimum (defaults 5000/20).
    double previousDryMean = 5000.0;
    double previousWorkWeekMin = 20.0;
};

// The month evaluation. Never throws: an unexpected failure sets the error flag.
MonthEvalOutput Monat_Auswerten(const MonthEvalInput& in, EvalIO& io);

// A stored record taken back as a stored report is shown: its statistics table,
// SB/NB levels and the internal variables, without reading the month's days.
// nullopt when the record could not be taken over (message given).
std::optional<MonthEvalOutput> takeBackStoredRecord(const MonthEvalInput& in, const MonthOverviewRecord& stored,
                                                    EvalIO& io);

// The statistics table before an evaluation (every position at its start values).
StatTable initialStats();

// Weekday 1 = Sunday ... 7 = Saturday of a civil date.
int weekdaySunday1(int year, int month, int day);

}  // namespace orv
