#pragma once
// The annual report's menu entries: "Jahresbericht" > "Bildschirmansicht"
// (settings dialog, compute, TFo_JaPrt, store after it has closed) and
// "Tabellarisch mit Excel-Export" (settings dialog, the tabular window).
#include <functional>
#include <string>

#include "annual/annual_setup.h"

class QAction;
class QMenuBar;
class QWidget;

namespace orv {
struct MenuContext;
class IniFile;
class PlantModel;
class Prompter;
class ServerLink;
}  // namespace orv

namespace orv::ui {

class TFo_JaPrt;
class TFo_JahrEinstellen;
class TFo_JahrExport;

struct AnnualMenuContext {
    QWidget* parent = nullptr;
    PlantModel* model = nullptr;
    ServerLink* link = nullptr;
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
};

// The options of the dialog, kept for the program's lifetime.
AnnualOptions& annualSessionOptions();

// "Jahresbericht" > "Bildschirmansicht": 0 when the window was shown.
int Jahresbericht_anzeigen(const AnnualMenuContext& ctx);
// "Jahresbericht" > "Tabellarisch mit Excel-Export": 0 when the window was shown.
int Jahresbericht_tabellarisch(const AnnualMenuContext& ctx);

// The flows' context from the main window's.
AnnualMenuContext annualMenuContext(const MenuContext& m, ServerLink& link);
// "Jahresbericht" > "Bildschirmansicht", "Tabellarisch mit Excel-Export".
void registerAnnualMenus(const MenuContext& m, ServerLink& link);

}  // namespace orv::ui
