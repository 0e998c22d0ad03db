#pragma once
// The export selection on the page "Auswahl" ("Auswahl für" = "Export"): it is
// the graph selection, edited by highlighting lines and saved as a ".CxG".
#include <optional>
#include <string>
#include <vector>

#include "model/model_env.h"
#include "model/selections.h"

namespace orv {

// A click in the list: exactly the highlighted parameters are selected (mode 0),
// all others are not. The chooser then shows "Variabel".
void markHighlighted(GraphRecords& records, const std::vector<int>& highlighted);

// "  Auswahl als Vorlage speichern" in the mode "Export": with at least one
// selected parameter asks "Auswahl speichern als ?" (title "Berichtsauswahl
// speichern"), refuses a name with "." ("Name mit . nicht erlaubt !"), ignores
// "Keine", "Alle" and "Variabel", writes name + ".CxG" into the program
// directory and sends it with "WX". Returns the name stored (for the chooser).
std::optional<std::string> saveExportSelection(const ModelEnv& env, const std::string& plant,
                                               const GraphRecords& records);

// Writes a selection file into the program directory and sends it ("WX") with
// the messages of both selection kinds; true when the server has it.
bool storeSelectionFile(const ModelEnv& env, const std::string& plant, const std::string& fileName,
                        const std::vector<std::uint8_t>& bytes);

}  // namespace orv
