#include "monthly/ui/month_report_menu.h"

#include "core/prompter.h"
#include "journal/rights.h"

namespace orv::ui {

MonthRunOutcome Monatsbericht_anzeigen(const MonthReportMenu& m, int month, int year, bool askSave, bool store,
                                       bool showStored) {
    if (askSave) {
        store = false;
        if (m.prompter->askYesNo("Monatsbericht nach der Anzeige speichern ?"))
            store = m.checkRight && m.checkRight(kRightMonatsprotokollSpeichern);
    }
    MonthRunRequest req;
    req.month = month;
    req.year = year;
    req.mode = EvalMode::Report;
    req.store = store;
    // The menu entry switches "Bei vorhandenen Berichten die Übersicht anzeigen" off.
    req.showStoredOverview = !askSave && showStored;
    req.prompter = m.prompter;
    req.dialog = m.fremd;
    MonthRun run(*m.model, req);
    if (!run.fetch()) return run.finish();
    {
        TFo_MoPrt window(run, *m.model, *m.programIni, *m.prompter, m.flags, m.options, m.parent);
        if (m.onWindow) m.onWindow(window);
        window.exec();
    }
    run.store();
    return run.finish();
}

}  // namespace orv::ui
