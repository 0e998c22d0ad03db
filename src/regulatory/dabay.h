#pragma once
// The DaBay provision: the plant's files of one year gathered into the program
// directory under fixed "DABAY_" names for the Bavarian data program, which is
// then offered a start. Steps 1..8 collect; a step that ends with a stop
// message ends the provision, files written before it stay.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class IniFile;
class PlantModel;
class Prompter;

// P = plant identifier ("@_ANL1"), S = sub-plant name (as in the plant chooser;
// "/" becomes "_"), m = month without leading zero.
std::string dabayCatalogueName(std::string_view file, std::string_view plant, std::string_view subPlant);  // file "XNAM32"/"JPARM32"
std::string dabayDataName(std::string_view plant, int year);
std::string dabayAnnualName(std::string_view plant, int year);
std::string dabayMonthName(std::string_view plant, int month, int year);
std::string dabayMonthTextName(std::string_view plant, int month, int year);
std::string dabayAqsName(std::string_view plant, int year);

struct DaBayFile {
    std::string name;
    std::uintmax_t bytes = 0;
};

struct DaBayOutcome {
    std::vector<std::string> messages;  // in order, each also shown through the prompter
    std::vector<DaBayFile> files;       // written into the program directory, in order
    bool complete = false;              // steps 1..8 ran to the end
};

// Steps 1..8 for `year` of the model's plant. `allStat` = plant setting
// DaBay_AllStat (step 7). Messages go to `prompter` when given.
DaBayOutcome provideDaBay(PlantModel& model, int year, const std::string& subPlant, bool allStat,
                          Prompter* prompter);

// The plant's name in the plant chooser (SERVER.INI [Multi] Anlage<n>).
std::string plantChooserName(const IniFile& serverIni, int plantNumber);

// ORVENTIX.INI [DaBay] Programm: the program started in step 9 (empty = none).
std::string dabayProgram(const IniFile& programIni);

// Starts `program` detached in `workingDir`, no arguments: 0 when started,
// otherwise an error number.
using ProgramStarter = std::function<int(const std::string& program, const std::string& workingDir)>;

struct DaBayStart {
    bool asked = false;    // "DaBay-Bereitstellung jetzt starten ?" was asked
    bool started = false;
    std::string message;   // shown through the prompter; empty when started or declined
};

// Step 9. Without a configured program: "Die DaBay-Dateien für " + Y + " liegen
// im Verzeichnis " + dir + " bereit." With one (relative to the program
// directory): the question, then "Programm " + path + " wurde nicht gefunden !"
// or "DaBay-Startfehler " + number + " !".
DaBayStart startDaBay(const std::string& programDir, const std::string& program, int year, Prompter& prompter,
                      const ProgramStarter& start);

}  // namespace orv
