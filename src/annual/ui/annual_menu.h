#pragma once
// The annual report's menu entries: "Jahresbericht" > "Bildschirmansicht"
// (settings dialog, compute, TFo_JaPrt, store after it has closed) and
// "Tabellarisch mit Excel-Export" (settings dialog, the tabular window).
#include <functional>
#include <optional>
#include <string>

#include "annual/annual_setup.h"
#include "reportdesigner/ui/report_run.h"

class QAction;
class QMenuBar;
class QWidget;

namespace orv {
struct MenuContext;
class IniFile;
class PlantModel;
class Prompter;
class ServerAccess;
struct ProgramSettings;
}  // namespace orv

namespace orv::ui {

class TFo_JaPrt;
class TFo_JahrEinstellen;
class TFo_JahrExport;
class ReportPreview;

struct AnnualMenuContext {
    QWidget* parent = nullptr;
    PlantModel* model = nullptr;
    ServerAccess* server = nullptr;
    Prompter* prompter = nullptr;
    IniFile* programIni = nullptr;
    std::string exportDir;
    bool designerAvailable = false;              // ORVENTIX.INI LL_Designer
    std::function<bool(int entry)> checkRight;   // the rights check (shows its own refusal)
    std::function<void(QAction*)> editLocked;
    std::function<bool()> whiteBackground;       // main menu "Grafikhintergrund weiß" (read per window)
    // Tests: drive the dialog and the windows before they are shown.
    std::function<void(TFo_JahrEinstellen&)> onSettings;
    std::function<void(TFo_JaPrt&)> onReport;
    std::function<void(TFo_JahrExport&)> onTable;
    // The designer annual report's steps (template, options, preview); tests answer them.
    std::function<std::optional<PrintChoice>()> askPrintOptions;
    std::function<void(ReportPreview&)> onPreview;
    const ProgramSettings* settings = nullptr;  // template names, LL_Abfrage
    std::string programDir;
};

// The options of the dialog, kept for the program's lifetime.
AnnualOptions& annualSessionOptions();
// The mode flag of the tabular report: short after "Jahresbericht kurz", long
// after "Jahresbericht tabellarisch"; "Tabellarisch mit Excel-Export" keeps it.
bool& annualShortMode();

// "Jahresbericht" > "Bildschirmansicht": 0 when the window was shown.
int Jahresbericht_anzeigen(const AnnualMenuContext& ctx);
// "Jahresbericht" > "Tabellarisch mit Excel-Export" (the mode flag as it is) and
// "Jahresbericht tabellarisch"/"Jahresbericht kurz" (which set it first): the
// settings dialog, then the tabular window; in short mode it builds at once and
// prints the designer annual report. 0 when the window was shown.
int Jahresbericht_tabellarisch(const AnnualMenuContext& ctx);

// The flows' context from the main window's.
AnnualMenuContext annualMenuContext(const MenuContext& m, ServerAccess& server);
// "Jahresbericht" > "Bildschirmansicht", "Tabellarisch mit Excel-Export";
// "Berichte" > "Jahresbericht lang", "Jahresbericht tabellarisch", "Jahresbericht kurz".
void registerAnnualMenus(const MenuContext& m, ServerAccess& server);

}  // namespace orv::ui
