#pragma once
// Report generator jobs that several commands print (cmd_reportdesigner.cpp).
#include <optional>
#include <string>

namespace orv {
class PlantModel;
struct MonthReport;
}  // namespace orv
namespace orv::rd {
struct JobSchema;
}

namespace orv::cli {

class CliContext;

// The template of a job: `file` when given, else the one ORVENTIX.INI names
// (section ListLabel) in the program directory, written from the shipped
// default when missing.
std::string reportTemplateFile(CliContext& ctx, const rd::JobSchema& schema, const std::optional<std::string>& file);

struct MonthShortOutcome {
    bool ok = false;         // the job could be created (messages already on stderr otherwise)
    bool pdfFailed = false;
    std::string bericht;     // the job's data as JSON
};

// The designer monthly report ("Monatsbericht einrichten") with the template of
// --vorlage or of ORVENTIX.INI (Vorlage_Monat), optionally into a PDF file.
MonthShortOutcome printMonthShortReportCli(CliContext& ctx, const MonthReport& report, PlantModel& model,
                                           const std::optional<std::string>& templateFile,
                                           const std::optional<std::string>& pdfPath);

}  // namespace orv::cli
