#pragma once
// Jahr_berechnen: one plant's year. The year pass (annual wastewater by the
// dry-weather method or the moving minimum), the month table of the
// extraneous-water evaluation, the month loop (Lese_Monat, or
// Einfache_Statistik for a pumping station) with the exceedance rules and the
// monthly wastewater, and the aggregation of the months into the year.
// Pure computation: the caller loads the files (annual_run.h) and writes
// "_TEMP1.BDV" from the months returned.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "annual/annual_records.h"
#include "annual/annual_setup.h"
#include "net/dayrecord.h"
#include "monthly/eval_io.h"
#include "monthly/levels.h"
#include "monthly/overview_record.h"

namespace orv {

struct AnnualMonthInput {
    std::optional<std::span<const DayRecord>> records;  // nullopt: no month file
    bool trailingBytes = false;
    std::string fileName;
    std::optional<MonthOverviewRecord> overview;  // "LEIST_<m>_<y>.zzz"; nullopt: missing or unreadable
    bool overviewUnreadable = false;              // present but not a record
};

struct AnnualInput {
    int year = 0;
    AnnualOptions options;
    const AnnualSettings* settings = nullptr;
    const CatalogueView* catalogue = nullptr;
    // The plant's data range (date Doubles); unknown: the whole year counts as present.
    bool rangeKnown = false;
    double firstDate = 0;
    double lastDate = 0;
    // "JAHRDAT.ZZZ": nullopt when it does not exist.
    std::optional<std::span<const DayRecord>> yearDays;
    std::string yearFileName = kYearFile;
    std::array<AnnualMonthInput, 13> months{};  // 1..12
};

enum class JswMethod { None, DryWeather, MovingMinimum };

// One row of the extraneous-water month table.
struct MonthTableRow {
    bool missing = true;        // no monthly overview record
    int day = 0;                // day of the working-week minimum, 0 = estimated
    double qMinTw = 0;          // [l/s]
    double qNight = 0;          // [l/s]
    double qForeign = 0;        // [l/s]
    double foreignPerDay = 0;   // [m³/d]
    double dailyInflow = 0;     // [m³/d]
    double share = 0;           // [%]
    std::array<double, 2> aux{-1, -1};
};

// One day of the moving-minimum table; −1 means none.
struct MovingMinimumDay {
    double q = kMissing;
    double qa = -1;
    double windowMin = -1;
    double upper = -1;
    double accepted = -1;
};

struct MovingMinimumResult {
    std::vector<MovingMinimumDay> days;  // day d at index d−1
    int acceptedDays = 0;
    double jsw = 0;
};

// The moving minimum over the year's daily inflows (kMissing = no value) with
// threshold T: 21-day windows, minimum of the accepted inflows, acceptance up
// to 1.2 × that minimum; JSW = mean accepted × number of days.
MovingMinimumResult movingMinimum(std::span<const double> inflow, double threshold);

// The weather key of a day: integer part of parameter 1; below 1 or from 8 on, 0.
int weatherKey(double v);

struct AnnualMonth {
    JahrProto proto;
    bool estimated = false;  // wastewater taken from the monthly report
    bool overviewStored = false;  // the month's stored monthly report was read
    int endDay = 0;          // last day evaluated
};

struct AnnualOutput {
    bool abort = false;        // no report
    bool noReportSaid = false; // "Kein Jahresbericht möglich !" has been shown
    bool monthError = false;   // a month ended the loop early
    int lastMonth = 0;         // last evaluated month
    int endMonth = 0;          // last month to evaluate
    int endDay = 0;            // its last day
    bool pumpingStation = false;
    std::vector<AnnualMonth> months;  // 1..lastMonth at index m−1
    std::array<MonthTableRow, 13> table{};  // 1..12
    std::string missingMonths;              // "3,4,"
    double jsw = 0;
    JswMethod method = JswMethod::None;
    double foreignShare = 0;   // annual extraneous-water share [%]
    double sum182 = 0;         // annual sum of slot 182 from the monthly reports
    int zeroMonths186 = 0;
    StatTable annual;          // the aggregated year (what "WJ" stores)
    LimitCounts limits{};
};

AnnualOutput Jahr_berechnen(const AnnualInput& in, EvalIO& io);

// The effluent roles of the annual report, in the order of its block:
// BSB, CSB, NH4-N, NO3-N, NO2-N, N-ges, P-ges (positions of MesAbl).
inline constexpr std::array<int, 7> kEffluentBlockRoles = {1, 2, 3, 4, 5, 7, 6};
inline constexpr std::array<const char*, 7> kEffluentBlockNames = {"BSB",   "CSB",   "NH4-N", "NO3-N",
                                                                   "NO2-N", "N-ges", "P-ges"};

// SBNB_Jahr: the annual levels from the annual means of BSB, CSB, NH4-N, P-Ges, N-Ges.
Levels SBNB_Jahr(const StatTable& annual, const MonthRoles& roles, const LevelTableTexts& tables,
                 const Report& report);

}  // namespace orv
