#pragma once
// The report generator jobs of the statistics: the cumulative frequency report
// ("Summenhäufigkeit", template "Summenhäufigkeit_2018.lst") and the blank daily
// forms from the two-column template (Vorlage_Vordruck). The window, the menu
// and orventix-cli print through these, so every output has the same rows.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace orv {
struct SumHaufReport;
struct ProtocolEntry;
}  // namespace orv

namespace orv::rd {

class ReportJob;

// Variables Zeitraum (the period of the figures), Betreiber_Klärwerk,
// AnzStufen, PercentLimit and AktParam (the chosen series); table :T_Uebersicht
// with one row per series, then :T2 with the classes of series `chosen`. Ends the job.
void printSumHaufJob(ReportJob& job, const SumHaufReport& report, std::size_t chosen, const std::string& plantLine);

// `count` forms from `start`, one day after the other, each starting on a new
// page with Zeile_1 = "Tagesformular für " + the long date: per entry one row of
// :TT_Parameter (:T_Dummy off), a group change first as a row with the group's
// name and "*******" as unit. Ends the job. The pages of each form, or nullopt
// when printing failed (the job is ended all the same).
std::optional<std::vector<int>> printTemplateForms(ReportJob& job, const std::vector<ProtocolEntry>& entries,
                                                   double start, int count);

// The group heading's unit in the template forms.
inline constexpr const char* kFormGroupUnit = "*******";

}  // namespace orv::rd
