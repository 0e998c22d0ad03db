#pragma once
// What the AQS windows need from the program around them: the server and
// program directory of the current plant, the user's questions, the heading of
// the printout and where the spreadsheet files go. The printer is the one
// chosen for every printout.
#include <string>
#include <vector>

#include "model/model_env.h"
#include "shell/report_window.h"

class QPlainTextEdit;
class QWidget;

namespace orv {
class IniFile;
class Prompter;
}  // namespace orv

namespace orv::ui {

struct AqsWindowEnv {
    ModelEnv env;             // server access and program directory
    std::string plant;        // "@_ANLn" of the current plant
    Prompter* prompter = nullptr;
    IniFile* settings = nullptr;  // ORVENTIX.INI (section AQS of the old table, window geometry)
    std::string plantLine;    // second line of the printout
    std::string exportDir;    // spreadsheet export directory
    std::string reportFont = "Arial";
    std::string printFile;    // non-empty: printouts go into this PDF file (tests)
};

// Whole-year helpers shared by both windows.
int journalYear(double journalDate);
// The lines of a remarks field, trailing blank lines dropped.
std::vector<std::string> remarkLines(const QPlainTextEdit* field);
// The report window's part of the environment: font and export directory.
ReportWindowOptions aqsReportOptions(const AqsWindowEnv& env);

}  // namespace orv::ui
