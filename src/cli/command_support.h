#pragma once
// What several commands share: the plant loaded as the client loads it, and
// the login of commands that store on the server (the password from a file
// or standard input, "PP", and the check of one rights table entry).
#include <optional>
#include <string>

#include "model/plant_model.h"
#include "model/selections.h"

namespace orv::cli {

class CliContext;

// The first line of the file, or of standard input without a file; CliError
// when the file cannot be read.
std::string readPassword(const std::optional<std::string>& file);

// Logs the user in and checks rights entry `right` (0: the login alone). CliError
// with the German reason when the login fails or the level does not do.
void loginWithRight(CliContext& ctx, const std::string& user, const std::string& password, int right);

// The model's environment as the client builds it: the connected link and its
// Session, the batch prompter, the program directory, ORVENTIX.INI (MaxName,
// Warnungen, Aktualisierung) and the file names of SERVER.INI. The one builder
// of every command.
ModelEnv cliModelEnv(CliContext& ctx);

// The report flags of "Alle", "Keine" or a saved report selection of the
// model's plant (fetched first); CliError when it cannot be applied.
ReportFlags selectionFlags(PlantModel& model, const std::string& name);

// The export directory of ORVENTIX.INI ("Exportverzeichnis"), ending in "/".
std::string cliExportDir(CliContext& ctx);

// The plant's catalogue and settings, loaded through the connected link.
// CliError when the plant cannot be loaded.
struct LoadedPlant {
    PlantModel model;
    LoadedPlant(CliContext& ctx, int plant);
};

}  // namespace orv::cli
