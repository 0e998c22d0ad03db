#pragma once
// The tables of the batch monthly reports: the year table of the internal
// variables (one column per month) and the detail table of one month (every
// column of the column list, day values and statistics as the day pages show
// them), with the files they are saved in.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/tablefile.h"

namespace orv {

class PlantModel;
class Prompter;
struct MonthReport;

// 101 rows x 14 columns: row 0 the headings ("Januar" .. "Dezember" in columns
// 2..13); row r shows the variable whose number definition row r names:
// column 0 its name, column 1 its unit, column m + 1 its value of month m.
struct YearTable {
    TextTable cells;
    std::array<int, 101> variable{};  // the variable number of each row, 0 = none
    std::array<int, 101> decimals{};
    bool fromDefinitions = false;     // the definition file could be read
};

// "InterneVariable" of SERVER.INI fetched with "CX" into the program directory,
// as the client does at its start (an old copy stays when the fetch fails).
void fetchIntVarDefinitions(PlantModel& model);
// The empty year table with the names and units of the definition file of the
// program directory (without it, rows follow the value files' variable numbers).
YearTable makeYearTable(PlantModel& model);
// Column month + 1 from the month's value file; false when there is none.
bool fillYearTableMonth(YearTable& table, PlantModel& model, int month, int year);
// The lines a single month adds to the report text: (name + " : ", cut to 33
// characters) + value + unit, for every named row.
std::vector<std::string> yearTableMonthLines(const YearTable& table, int month);
// The unit with the first "[" and the first "]" replaced by blanks.
std::string yearTableUnit(std::string unit);
// "Monatstabelle_" + year + ".TXT"
std::string yearTableFileName(int year);

// The detail table of a month: column 0 "Gruppe", "Name-1", "Name-2", "Einheit",
// one row per day ("Mo,3.2"), an empty row, the six statistics rows; then one
// column per entry of the column list. Empty without the month's days.
TextTable monthDetailTable(const MonthReport& report);
// The month's days were read (its file was fetched and holds records).
bool hasMonthDays(const MonthReport& report);
// "Monatsdetails-" + year + "_" + month + ".txt"
std::string monthDetailsFileName(int year, int month);
// The batch log line of a month without days: its details would show nothing
// of the month (or, in a shared day table, the previous month's days), so none
// are written.
std::string monthDetailsSkipped(int month, int year);
// Saves the detail table (an existing file is replaced) in exportDir; the path
// written, or nullopt (the failure shown through prompter, when given).
std::optional<std::string> writeMonthDetails(const MonthReport& report, const std::string& exportDir,
                                             Prompter* prompter);

}  // namespace orv
