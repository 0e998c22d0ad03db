#pragma once
// The designer monthly report (short mode, "Monatsbericht einrichten", template
// Vorlage_Monat): the month's variables and the tables :TT_Frachten,
// :TT_Messungen, :TT_Mess_Ablauf and :TT_Einzelwerte, printed into a ReportJob.
namespace orv {
class PlantModel;
struct MonthReport;
}  // namespace orv

namespace orv::rd {

class ReportJob;

// Defines the variables, prints every table alone and ends the job.
void printMonthShortReport(ReportJob& job, const MonthReport& report, PlantModel& model);

}  // namespace orv::rd
