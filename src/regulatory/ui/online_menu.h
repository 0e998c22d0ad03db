#pragma once
// "Berichte" > "Eigenkontrollverordnung": "Rheinland-Pfalz / Eigenüberwachung
// Online" (the yearly table for the authority's portal) and "Bayern / DaBay"
// (the files of the year for the DaBay program, then its start).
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

class TFo_Eigenueberwachung;

struct OnlineMenuContext {
    QWidget* parent = nullptr;
    PlantModel* model = nullptr;
    Prompter* prompter = nullptr;
    IniFile* programIni = nullptr;
    std::function<double()> journalDate;
    std::function<double()> today;                  // the window opens on today's year
    std::function<void(TFo_Eigenueberwachung&)> onWindow;  // tests: before the (modal) window is shown
};

// The window on today's year and the previous month.
int Eigenueberwachung_starten(const OnlineMenuContext& ctx);
// The provision for the year of the journal's date, then the start of the program.
int DaBay_starten(const OnlineMenuContext& ctx);

OnlineMenuContext onlineMenuContext(const MenuContext& m);
void registerOnlineMenus(const MenuContext& m);

}  // namespace orv::ui
