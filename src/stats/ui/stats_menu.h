#pragma once
// The menu flows of the statistics and protocols: "Berichte" > "Statistik"
// (period dialog, the months into the statistics file, TFo_Stat), "Berichte" >
// "Tagesprotokoll" (TFo_TaPrt on the journal's day) and the menu "Vordrucke"
// (blank daily forms after the start-date dialog).
#include <functional>
#include <optional>
#include <string>

#include "model/selections.h"
#include "stats/ui/tfo_stat.h"

class QDialog;
class QMenuBar;
class QAction;
class QWidget;

namespace orv {
struct MenuContext;
class IniFile;
class PlantModel;
class Prompter;
}  // namespace orv

namespace orv::ui {

class TFo_TaPrt;

struct StatsMenuContext {
    QWidget* parent = nullptr;
    PlantModel* model = nullptr;
    Prompter* prompter = nullptr;
    IniFile* programIni = nullptr;
    std::function<ReportFlags()> reportFlags;   // the report selection of the page "Auswahl"
    std::function<double()> journalDate;        // the date shown in the journal
    std::function<void(QAction*)> editLocked;   // entries disabled while editing
    ReportWindowOptions options;
    // Tests: the period instead of the dialog, and the windows before they are shown.
    std::function<std::optional<std::pair<double, double>>()> choosePeriod;
    std::function<std::optional<std::pair<double, int>>()> chooseStartDate;  // start, number of forms
    std::function<void(TFo_Stat&)> onStat;
    std::function<void(TFo_TaPrt&)> onProtocol;
    std::string formPrintFile;  // tests: forms into this PDF instead of the printer
};

// The flows' context from the main window's.
StatsMenuContext statsMenuContext(const MenuContext& m);
// "Berichte" > "Statistik", "Tagesprotokoll"; "Vordrucke" > its three entries.
void registerStatsMenus(const MenuContext& m);

// The flows behind the entries; 0 when a window was shown or forms printed.
int Statistik_starten(const StatsMenuContext& ctx);
int Tagesprotokoll_starten(const StatsMenuContext& ctx);
int Tagesformulare_drucken(const StatsMenuContext& ctx);

}  // namespace orv::ui
