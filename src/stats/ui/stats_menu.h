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
class ProgramConfig;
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
    const ProgramConfig* config = nullptr;      // program directory and [ListLabel]; none: the defaults
    std::function<ReportFlags()> reportFlags;   // the report selection of the page "Auswahl"
    std::function<double()> journalDate;        // the date shown in the journal
    std::function<void(QAction*)> editLocked;   // entries disabled while editing
    std::function<bool()> whiteBackground;      // main menu "Grafikhintergrund weiß" (read per window)
    ReportWindowOptions options;
    // Tests: the period instead of the dialog, and the windows before they are shown.
    std::function<std::optional<std::pair<double, double>>()> choosePeriod;
    std::function<std::optional<std::pair<double, int>>()> chooseStartDate;  // start, number of forms
    std::function<void(TFo_Stat&)> onStat;
    std::function<void(TFo_TaPrt&)> onProtocol;
    std::string formPrintFile;  // tests: forms into this PDF instead of the printer (drawn forms, and
                                // the template forms without LL_Abfrage)
};

// The flows' context from the main window's.
StatsMenuContext statsMenuContext(const MenuContext& m);
// "Berichte" > "Statistik", "Tagesprotokoll"; "Vordrucke" > its three entries
// (the template design only with LL_Designer).
void registerStatsMenus(const MenuContext& m);

// The flows behind the entries; 0 when a window was shown or forms printed.
int Statistik_starten(const StatsMenuContext& ctx);
int Tagesprotokoll_starten(const StatsMenuContext& ctx);
int Tagesformulare_drucken(const StatsMenuContext& ctx);
// "Tagesprotokoll aus 2-spaltiger Vorlage": the same questions, then the forms
// through the template Vorlage_Vordruck; with LL_Abfrage the template is chosen
// in "Vordruck einrichten", "Drucker einstellen" asked and the preview shown,
// otherwise they go straight to the printer.
int Tagesformulare_aus_Vorlage(const StatsMenuContext& ctx);
// "Vorlage (2-spaltig) bearbeiten": the template in the designer.
void Vordruck_bearbeiten(const StatsMenuContext& ctx);

}  // namespace orv::ui
