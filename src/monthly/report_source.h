#pragma once
// Everything the drawn monthly report needs after a month run, gathered from
// the plant model and the files of the program directory: the evaluation, the
// column list, the additional parameters, the head and the settings. The
// window and orventix-cli draw from the same object.
#include <memory>
#include <string>
#include <vector>

#include "net/dayrecord.h"
#include "monthly/month_run.h"
#include "monthly/report_pages.h"

namespace orv {

class IniFile;
class PlantModel;

// Head of printed pages: SERVER.INI Klaerwerk and Landkreis, the plant settings.
ReportHead reportHead(PlantModel& model);
// "Monat_Opt_1.bdv" of the program directory (missing = empty list).
std::vector<ExtraParam> readExtraParams(const std::string& programDir);

struct MonthReport {
    int month = 0, year = 0;
    MonthRunOutcome run;
    CatalogueView view;
    std::vector<DayRecord> records;
    MonthEvalInput in;  // points into view and records
    std::vector<ReportColumn> columns;
    std::vector<ExtraParam> extras;
    ReportHead head;
    MonthReportSettings settings;
    const IniFile* limits = nullptr;

    bool pumpingStation() const { return run.pumpingStation; }
    // An overview exists: a treatment plant whose evaluation succeeded.
    bool hasOverview() const { return !run.pumpingStation && run.month && !run.month->errorFlag; }
    const DayTable* days() const;
    const StatTable* stats() const;
    int printColumns(double printableWidth) const { return limitPrintColumns(settings.Druckspalten, printableWidth); }

    OverviewDraw overview(const PageStyle& style) const;
    DayPageDraw dayPage(const PageStyle& style) const;
    // The printed report as "Alle" prints it, with the printer font size.
    int print(Canvas& canvas, const std::function<void(const std::string&)>& progress = {}) const;
};

// After runMonthReport: builds the report for the model's current plant.
std::unique_ptr<MonthReport> prepareMonthReport(PlantModel& model, MonthRunOutcome run, int month, int year,
                                                const ReportFlags& flags, IniFile& programIni);

}  // namespace orv
