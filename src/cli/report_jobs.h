#pragma once
// Report generator jobs that several commands print (cmd_reportdesigner.cpp).
#include <functional>
#include <optional>
#include <string>

namespace orv {
class PlantModel;
struct MonthReport;
}  // namespace orv
namespace orv::rd {
class ReportJob;
struct AnnualShortInput;
struct JobSchema;
}  // namespace orv::rd

namespace orv::cli {

class CliContext;

// The template of a job: `file` when given, else the one ORVENTIX.INI names
// (section ListLabel) in the program directory, written from the shipped
// default when missing.
std::string reportTemplateFile(CliContext& ctx, const rd::JobSchema& schema, const std::optional<std::string>& file);

struct ReportJobOutcome {
    bool ok = false;         // the job could be created (messages already on stderr otherwise)
    bool pdfFailed = false;
    std::string bericht;     // the job's data as JSON
};

// The designer monthly report ("Monatsbericht einrichten") with the template of
// --vorlage or of ORVENTIX.INI (Vorlage_Monat), optionally into a PDF file.
ReportJobOutcome printMonthShortReportCli(CliContext& ctx, const MonthReport& report, PlantModel& model,
                                           const std::optional<std::string>& templateFile,
                                           const std::optional<std::string>& pdfPath);

// The designer annual report ("Jahresbericht einrichten") with the template of
// --vorlage or of ORVENTIX.INI (Vorlage_Jahr), optionally into a PDF file.
ReportJobOutcome printAnnualShortReportCli(CliContext& ctx, const rd::AnnualShortInput& input,
                                           const std::optional<std::string>& templateFile,
                                           const std::optional<std::string>& pdfPath);

}  // namespace orv::cli
