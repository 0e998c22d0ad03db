#pragma once
// "AQS-Werte eingeben" in the menu "Berichte": "bis 2013" opens the old table
// (TFo_AQS), "Ab 2014" the entry list (TFo_AQS_2015). Both need rights entry 8.
#include <functional>
#include <string>

class QDialog;
class QWidget;

namespace orv {
struct MenuContext;
class IniFile;
class PlantModel;
class Prompter;
}  // namespace orv

namespace orv::ui {

struct AqsWindowEnv;

struct AqsMenuContext {
    QWidget* parent = nullptr;
    PlantModel* model = nullptr;
    Prompter* prompter = nullptr;
    IniFile* programIni = nullptr;
    std::function<bool(int entry)> checkRight;  // shows its own refusal
    std::function<double()> journalDate;
    std::string exportDir, face = "Arial";
    // Tests: printouts into this PDF file; the window before it is shown (modal).
    std::string printFile;
    std::function<void(QDialog&)> onWindow;
};

// The windows' environment for the current plant (plant line of the printout included).
AqsWindowEnv aqsWindowEnv(const AqsMenuContext& ctx);

// The flows behind the two entries: 0 when the window was shown.
int AQS_alt_starten(const AqsMenuContext& ctx);
int AQS_neu_starten(const AqsMenuContext& ctx);

AqsMenuContext aqsMenuContext(const MenuContext& m);
void registerAqsMenus(const MenuContext& m);

}  // namespace orv::ui
