#pragma once
// The EKVO Hessen entries of the main menu: "Einstellungen" >
// "Eigenkontrollbericht" > "Hessen" (rights entry 5, the plant's configuration
// fetched, TFo_EKVO1, stored back) and "Berichte" > "Eigenkontrollverordnung" >
// "Hessen" (the journal year's day records, TFo_EKVO1ber); also the report
// chooser's entry "EKVO".
#include <functional>
#include <string>

class QWidget;

namespace orv {
struct MenuContext;
class PlantModel;
class IniFile;
class Prompter;
}  // namespace orv

namespace orv::ui {

class TFo_EKVO1;
class TFo_EKVO1ber;

struct EkvoMenuContext {
    QWidget* parent = nullptr;
    PlantModel* model = nullptr;
    Prompter* prompter = nullptr;
    IniFile* programIni = nullptr;  // "SummenIntervalle"/"SummenGrenze", read when a report is built
    std::string exportDir;          // "Tabelle speichern", "PDF speichern"
    std::function<bool(int entry)> checkRight;
    std::function<double()> journalDate;
    // Tests: the windows before they are shown (the window is then not run when
    // the hook returns false).
    std::function<bool(TFo_EKVO1&)> onSettings;
    std::function<bool(TFo_EKVO1ber&)> onReport;
};

EkvoMenuContext ekvoMenuContext(const MenuContext& m);
void registerEkvoMenus(const MenuContext& m);

// The flows behind the entries; 0 when the window was shown.
int EKVO_Hessen_einstellen(const EkvoMenuContext& ctx);
int EKVO_Hessen_Bericht(const EkvoMenuContext& ctx);

}  // namespace orv::ui
