#pragma once
// "Tagebuch" > "Export (.TXT)" in the desktop client: the selection check, the
// period, the dialog "Export von Daten" and the export with its progress.
#include <functional>
#include <optional>
#include <string>

#include "core/period.h"
#include "export/day_export.h"

class QWidget;

namespace orv {
class Catalogue;
struct MenuContext;
}

namespace orv::ui {

struct ExportMenuContext {
    ModelEnv env;                  // server and prompter of the main window
    std::string plant;             // "@_ANL1"
    const Catalogue* catalogue = nullptr;
    const GraphRecords* records = nullptr;
    ExportMenuState state;         // the page "Auswahl" in front, in which mode
    std::function<void()> showSelectionForExport;
    std::string exportDirectory;   // ends in '/'
    DateRange range;               // the plant's data range, for the period question
    double journalDate = 0;        // the period question starts from its year
};

// Runs the whole menu item; nullopt when it ended before exporting (no
// selection, a dialog cancelled).
std::optional<ExportOutcome> runExportMenu(QWidget* parent, const ExportMenuContext& context);

// The export itself with a progress dialog for long periods ("Abbrechen" stops
// after the current month; the file is ended properly).
ExportOutcome runExportWithProgress(QWidget* parent, const ModelEnv& env, ExportJob job);

// "Tagebuch" > "Export (.TXT)" and "Import (.TXT)", and "Auswahl für" = "Export"
// on the page "Auswahl" (the graph selection: a click selects exactly the
// highlighted lines, the chooser then reads "Variabel"; saved as ".CxG").
void registerExportMenus(const MenuContext& context);

}  // namespace orv::ui
