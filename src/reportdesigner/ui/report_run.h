#pragma once
// The steps around a report job in the desktop client: which template (the
// configured one, or chosen in a file dialog titled as the job), the options
// dialog "Drucker einstellen" before the preview.
#include <optional>
#include <string>

class QWidget;

namespace orv {
class MessageLog;
class Prompter;
struct ProgramSettings;
}  // namespace orv
namespace orv::rd {
struct JobSchema;
}

namespace orv::ui {

// The template of a job: the configured file in the program directory
// (written from the shipped default when missing); with chooseTemplate the
// user picks it first in a dialog titled as the job. nullopt = cancelled.
std::optional<std::string> reportTemplatePath(const rd::JobSchema& schema, const std::string& programDir,
                                              const ProgramSettings& settings, bool chooseTemplate,
                                              Prompter& prompter, MessageLog& log);

struct PrintChoice {
    std::string printer;  // empty: the default printer
    int copies = 1;
    std::string pdfFile;  // set: into this PDF file instead of a printer
};

// "Drucker einstellen": printer or PDF file and copies; nullopt = cancelled (the job ends).
std::optional<PrintChoice> askPrintOptions(const std::string& jobTitle, QWidget* parent = nullptr);

}  // namespace orv::ui
