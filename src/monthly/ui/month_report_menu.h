#pragma once
// The menu flow of the monthly report ("Berichte" > "Monatsbericht"): the save
// question with the rights check, fetch before the window, evaluate and draw
// in TFo_MoPrt, store on the server after it has closed.
#include <functional>

#include "monthly/month_run.h"
#include "monthly/ui/tfo_monatsberichte.h"
#include "monthly/ui/tfo_moprt.h"
#include "reportdesigner/ui/report_flow.h"

class QWidget;

namespace orv {
struct MenuContext;
}

namespace orv::ui {

struct MonthReportMenu {
    PlantModel* model = nullptr;  // talks to the server through its ServerAccess
    Prompter* prompter = nullptr;
    IniFile* programIni = nullptr;
    TFo_Fremd* fremd = nullptr;     // the dry-weather day selection
    ReportFlags flags{};            // the current report selection
    MoPrtOptions options;
    // The rights check of a protected function (entry 1 = "Monatsprotokoll speichern");
    // it shows its own refusal.
    std::function<bool(int entry)> checkRight;
    // Called with the window before it is shown (tests drive it from here).
    std::function<void(TFo_MoPrt&)> onWindow;
    QWidget* parent = nullptr;
};

// askSave: the menu entry asks "Monatsbericht nach der Anzeige speichern ?";
// otherwise store and showStored are the run dialog's choices (rights already checked).
// "Fehlende TW-Tage schätzen" comes from the current run options.
MonthRunOutcome Monatsbericht_anzeigen(const MonthReportMenu& m, int month, int year, bool askSave,
                                       bool store = false, bool showStored = false);

// "Einstellungen" > "Berichte" > "Monatsbericht": rights entry 4, "Monat_Opt_1.bdv"
// fetched before and uploaded after TFo_MonBerEinstell (a failed upload is shown).
// onDialog (optional) drives the dialog in tests.
class TFo_MonBerEinstell;
bool Monatsbericht_einstellen(const MonthReportMenu& m, const std::function<void(TFo_MonBerEinstell&)>& onDialog = {});

// The batch window's context from the menu's.
MonthBatchContext batchContext(const MonthReportMenu& m);

// The designer monthly report of an evaluated month: template, designer or
// "Drucker einstellen", the job, the preview (flow.schema is set here).
std::function<void(const MonthReport&)> monthShortReport(ReportJobFlow flow, PlantModel& model);

// The batch window " Monatsberichte erstellen": short mode ("Monatsbericht kurz")
// evaluates the month at once and prints the designer report; otherwise
// ("Monatsbericht tabellarisch") nothing runs until the user asks.
// onWindow (optional) drives the window in tests.
void Monatsberichte_erstellen(const MonthBatchContext& ctx, int month, int year, bool shortMode,
                              const std::function<void(TFo_Monatsberichte&)>& onWindow = {});

// The monthly report's entries of the main menu: "Berichte" > "Monatsbericht"
// (the report month, with the save question), "Berichte" > "Monatsbericht lang"
// (the run dialog chooses the month and the run options; that month becomes
// the report month), "Monatsbericht kurz" (the run dialog in short mode, then
// the batch window with the designer report), "Monatsbericht tabellarisch"
// (the batch window) and "Einstellungen" > "Berichte" > "Monatsbericht".
void registerMonthlyMenus(const MenuContext& context);

}  // namespace orv::ui
