#include "monthly/ui/month_report_menu.h"

#include <QTimer>

#include "core/files.h"
#include "core/prompter.h"
#include "model/plant_model.h"
#include "monthly/month_adapters.h"
#include "monthly/ui/settings_dialog.h"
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

bool Monatsbericht_einstellen(const MonthReportMenu& m, const std::function<void(TFo_MonBerEinstell&)>& onDialog) {
    if (!(m.checkRight && m.checkRight(kRightMonatsprotokollEinstellen))) return false;
    static constexpr const char* kFile = "Monat_Opt_1.bdv";
    fetchMonthOptionList(*m.model);
    const MonthRoles roles = monthRoles(m.model->roles());
    bool accepted = false;
    {
        TFo_MonBerEinstell dlg(m.model->limits(), m.model->catalogue(), *m.prompter, m.model->env().path(kFile),
                               roles.perf, m.parent);
        if (onDialog) QTimer::singleShot(0, &dlg, [&dlg, &onDialog] { onDialog(dlg); });
        accepted = dlg.exec() == QDialog::Accepted;
    }
    // An emptied list is an empty file: uploading it clears the server's copy as well.
    if (fileExists(m.model->env().path(kFile)) && !uploadProgramFile(*m.model, kFile))
        m.prompter->message(std::string(kFile) + " konnte nicht gespeichert werden !", MessageKind::Error);
    return accepted;
}

}  // namespace orv::ui
