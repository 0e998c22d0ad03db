#pragma once
// What the AQS windows need from the program around them: the server and
// program directory of the current plant, the user's questions, the heading of
// the printout and where the printer and the spreadsheet files go.
#include <string>

#include "shell/print_job.h"
#include "model/model_env.h"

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
    IniFile* settings = nullptr;  // ORVENTIX.INI (section AQS of the old table)
    std::string plantLine;    // second line of the printout
    std::string exportDir;    // spreadsheet export directory
    PrintTarget print;        // printer, font; a file name prints into that PDF (tests)
};

// Whole-year helpers shared by both windows.
int journalYear(double journalDate);

}  // namespace orv::ui
