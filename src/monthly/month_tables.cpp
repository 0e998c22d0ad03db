/*
 * Builds the batch report tables and writes the detail table to a file. A year table is made once
 * by makeYearTable from the internal-variable definition file, which fetchIntVarDefinitions can
 * refresh beforehand. fillYearTableMonth is then called once per month to fill that month's column
 * from its value file, and yearTableMonthLines turns one month column into text lines. The table's
 * variable and decimals arrays tie each row to a variable number and precision, and filling and
 * output both rely on them. monthDetailTable lays out one month's day values and statistics from a
 * MonthReport, and writeMonthDetails saves that table under a per-month file name.
 */
#include "monthly/month_tables.h"

#include <cstdlib>
#include <filesystem>
#include <span>

#include "core/dates.h"
#include "core/files.h"
#include "core/ini.h"
#include "core/missing.h"
#include "core/numtext.h"
#include "core/text.h"
#include "model/fetch.h"
#include "model/intvars.h"
#include "model/plant_model.h"
#include "monthly/report_source.h"

namespace orv {

void fetchIntVarDefinitions(PlantModel& model) {
    ModelEnv& env = model.env();
    // The current name is passed as the default, so it is kept when SERVER.INI lacks the key.
    const IniFile server = IniFile::fromText(readWholeFile(env.path("SERVER.INI")).bytes);
    env.interneVariable = server.readString("Dateien", "InterneVariable", env.interneVariable);
    const std::string name = env.interneVariable;
    try {
        // The same name is used as both source and destination; a thrown fetch error is swallowed,
        // so an existing local copy stays in use.
        fetchFile(env, "CX", std::string(kServerScope), name, name);
    } catch (const std::exception&) {  // an old copy that cannot be replaced: keep it
    }
}

std::string yearTableUnit(std::string unit) {
    // Only the first occurrence of each bracket is replaced, so "[m³/d]" becomes " m³/d " and any
    // later brackets remain.
    for (char c : {'[', ']'})
        if (auto p = unit.find(c); p != std::string::npos) unit[p] = ' ';
    return unit;
}

std::string yearTableFileName(int year) { return "Monatstabelle_" + std::to_string(year) + ".TXT"; }

YearTable makeYearTable(PlantModel& model) {
    YearTable t;
    // Row 0 holds the headings and rows 1..100 the variables; the 14 columns are name, unit and
    // twelve months.
    t.cells.assign(101, std::vector<std::string>(14));
    for (int m = 1; m <= 12; ++m) t.cells[0][std::size_t(m + 1)] = Monatsname(m);
    TextTable defs;
    IntVarTable records{};
    const ModelEnv& env = model.env();
    // Both checks must pass; otherwise rows are assigned later, from the value files, by
    // fillYearTableMonth.
    t.fromDefinitions = fileExists(env.path(env.interneVariable)) && loadIntVarDefinitions(env, defs, records);
    if (!t.fromDefinitions) return t;
    for (std::size_t r = 1; r <= 100 && r < defs.size(); ++r) {
        const auto& d = defs[r];
        // A short definition row leaves variable 0 and an empty name, so every later step skips
        // that row.
        if (d.size() < kIntVarColumns) continue;
        t.variable[r] = std::atoi(d[kIntVarIndex].c_str());
        t.decimals[r] = std::atoi(d[kIntVarDecimals].c_str());
        // Variable number and decimals are still recorded, but an unnamed row is never filled or
        // printed.
        if (trim(d[kIntVarName]).empty()) continue;
        t.cells[r][0] = trim(d[kIntVarName]);
        t.cells[r][1] = yearTableUnit(d[kIntVarUnit]);
    }
    return t;
}

bool fillYearTableMonth(YearTable& t, PlantModel& model, int month, int year) {
    if (month < 1 || month > 12) return false;
    const FileContents f = readWholeFile(model.env().path(intVarFileName(model.plant(), month, year)));
    if (f.status != FileStatus::Ok) return false;
    const auto values =
        decodeIntVarFile(std::span(reinterpret_cast<const std::uint8_t*>(f.bytes.data()), f.bytes.size()));
    if (!values) return false;
    // Without definitions, row v takes the first value file that names variable v; the name check
    // keeps rows set by earlier months from being overwritten.
    if (!t.fromDefinitions)  // one row per variable number, as the value file names it
        for (int v = 1; v <= kIntVarCount; ++v) {
            const IntVarRecord& rec = (*values)[std::size_t(v - 1)];
            if (trim(rec.name).empty() || !t.cells[std::size_t(v)][0].empty()) continue;
            t.cells[std::size_t(v)][0] = trim(rec.name);
            t.cells[std::size_t(v)][1] = yearTableUnit(rec.unit);
            t.variable[std::size_t(v)] = v;
            t.decimals[std::size_t(v)] = rec.decimals;
        }
    for (std::size_t row = 1; row <= 100; ++row) {
        const int v = t.variable[row];
        if (t.cells[row][0].empty() || v < 1 || v > kIntVarCount) continue;
        const IntVarRecord& rec = (*values)[std::size_t(v - 1)];
        // The value is formatted 10 wide with the row's decimals and then trimmed; a missing value
        // leaves the cell empty.
        t.cells[row][std::size_t(month + 1)] =
            rec.value == kMissing ? std::string() : trim(formatFixed(rec.value, 10, t.decimals[row]));
    }
    return true;
}

std::vector<std::string> yearTableMonthLines(const YearTable& t, int month) {
    std::vector<std::string> lines;
    if (month < 1 || month > 12) return lines;
    for (std::size_t row = 1; row < t.cells.size(); ++row) {
        const auto& r = t.cells[row];
        if (r[0].empty()) continue;
        const std::string unit = trim(r[1]);
        // The label is cut to 33 code points rather than bytes, so a multibyte character such as
        // "³" is never split. For example, name "Zulauf", value "12.5" and unit "m³" give "Zulauf
        // : 12.5 m³".
        lines.push_back(fromCodePoints(toCodePoints(r[0] + " : ").substr(0, 33)) + r[std::size_t(month + 1)] +
                        (unit.empty() ? "" : " " + unit));
    }
    return lines;
}

bool hasMonthDays(const MonthReport& report) {
    return report.days() && report.stats() && report.in.records && !report.in.records->empty();
}

TextTable monthDetailTable(const MonthReport& report) {
    if (!hasMonthDays(report)) return {};
    const DayTable* days = report.days();
    const StatTable* stats = report.stats();
    const int dayCount = Tage_im_Monat(report.month, report.year);
    // Four heading rows, one row per day, one blank row, then the statistics rows. A 28-day
    // February gives 33 rows before the statistics.
    const std::size_t rows = 4 + std::size_t(dayCount) + 1 + kDetailStatRows.size();
    TextTable t(rows, std::vector<std::string>(report.columns.size() + 1));
    const char* heads[] = {"Gruppe", "Name-1", "Name-2", "Einheit"};
    for (std::size_t r = 0; r < 4; ++r) t[r][0] = heads[r];
    // Day d goes to row 3 + d, so day 1 lands in row 4, directly below the four headings.
    for (int day = 1; day <= dayCount; ++day)
        t[std::size_t(3 + day)][0] = weekdayText(day, report.month, report.year) + "," + std::to_string(day) + "." +
                                     std::to_string(report.month);
    // The row at 4 + dayCount stays blank as the separator.
    const std::size_t statRow = 4 + std::size_t(dayCount) + 1;
    for (std::size_t k = 0; k < kDetailStatRows.size(); ++k) t[statRow + k][0] = kDetailStatRows[k];
    // Column c of the column list goes to table column c + 1, because column 0 holds the row
    // labels.
    for (std::size_t c = 0; c < report.columns.size(); ++c) {
        const ReportColumn& col = report.columns[c];
        for (std::size_t k = 0; k < 3; ++k) t[k][c + 1] = headCellText(col.titles[k]);
        t[3][c + 1] = headCellText(col.unit);
        for (int day = 1; day <= dayCount; ++day)
            t[std::size_t(3 + day)][c + 1] = dayCellText(col, days->days[std::size_t(day)][col.index], report.limits);
        for (std::size_t k = 0; k < kDetailStatRows.size(); ++k)
            t[statRow + k][c + 1] = statCellText(col, (*stats)[col.index], int(k));
    }
    return t;
}

std::string monthDetailsFileName(int year, int month) {
    return "Monatsdetails-" + std::to_string(year) + "_" + std::to_string(month) + ".txt";
}

std::string monthDetailsSkipped(int month, int year) {
    return "Keine Detaildaten für " + std::to_string(month) + "/" + std::to_string(year) +
           " : die Monatsdaten fehlen.";
}

std::optional<std::string> writeMonthDetails(const MonthReport& report, const std::string& exportDir,
                                             Prompter* prompter) {
    const TextTable table = monthDetailTable(report);
    // Without days, the function returns before creating any directory or file.
    if (table.empty()) return std::nullopt;
    std::error_code ec;
    // The error-code overload does not throw; a directory that cannot be created surfaces as a
    // failure of saveTable.
    std::filesystem::create_directories(exportDir, ec);
    const std::string path = joinPath(exportDir, monthDetailsFileName(report.year, report.month));
    TableFileOptions opt;
    opt.firstRow = 0;
    if (!saveTable(table, path, opt, prompter)) return std::nullopt;
    return path;
}

}  // namespace orv
