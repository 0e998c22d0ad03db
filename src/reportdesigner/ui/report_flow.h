#pragma once
// A report job in the desktop client from start to preview: the template
// (configured, or chosen in a dialog titled as the job), the designer instead
// of printing when asked for, "Drucker einstellen", the job filled by the
// caller, then the preview with "Drucken" and "PDF speichern".
#include <functional>
#include <optional>
#include <string>

#include "reportdesigner/ui/report_run.h"

class QWidget;

namespace orv {
class Prompter;
struct ProgramSettings;
}  // namespace orv
namespace orv::rd {
struct JobSchema;
class ReportJob;
}  // namespace orv::rd

namespace orv::ui {

class ReportPreview;

struct ReportJobFlow {
    const rd::JobSchema* schema = nullptr;
    std::string programDir;
    const ProgramSettings* settings = nullptr;
    bool chooseTemplate = false;  // the template chosen in a file dialog first
    bool designer = false;        // open the designer instead of printing
    bool printOptions = true;     // "Drucker einstellen" before the preview
    Prompter* prompter = nullptr;
    QWidget* parent = nullptr;
    // Tests: answer "Drucker einstellen" and see the preview instead of its exec().
    std::function<std::optional<PrintChoice>()> askOptions;
    std::function<void(ReportPreview&)> onPreview;
};

enum class ReportFlowResult { Cancelled, Designer, NoJob, Shown };

// fill defines the variables, prints the rows and ends the job.
ReportFlowResult runReportJob(const ReportJobFlow& flow, const std::function<void(rd::ReportJob&)>& fill);

}  // namespace orv::ui
