/*
 * Wires the monthly report into the main window's menus and runs its variants.
 * registerMonthlyMenus adds the entries. Each entry, when chosen, takes a fresh MonthReportMenu
 * snapshot from menuFor and passes it on: to Monatsbericht_anzeigen for the long report in its
 * window, to Monatsberichte_erstellen for the short and tabular batch window, or to
 * Monatsbericht_einstellen for the option list dialog. All entries share one report month: it
 * starts as the journal's month and then follows the month the run dialog last chose. Storing and
 * changing settings are gated by the right-check callback carried in the snapshot.
 */
#include "monthly/ui/month_report_menu.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <memory>
#include <optional>
#include <string_view>

#include "core/config.h"
#include "core/dates.h"
#include "shell/report_choice.h"
#include "shell/menu_context.h"
#include "monthly/ui/run_dialog.h"
#include "monthly/ui/tfo_fremd.h"
#include "core/files.h"
#include "core/prompter.h"
#include "model/plant_model.h"
#include "monthly/month_adapters.h"
#include "monthly/report_options.h"
#include "monthly/ui/settings_dialog.h"
#include "journal/rights.h"
#include "reportdesigner/job_schemas.h"
#include "reports/month_short_report.h"

namespace orv::ui {

// When askSave is set, the caller's store flag is discarded. The report is stored only after a yes
// and only with the storing right. Without a checkRight callback nothing is stored.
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
    req.estimateMissingDryDays = currentRunOptions().estimateMissingDryDays;
    req.prompter = m.prompter;
    req.dialog = m.fremd;
    MonthRun run(*m.model, req);
    // If fetching the month fails, no window opens and the run's outcome is returned at once.
    if (!run.fetch()) return run.finish();
    {
        TFo_MoPrt window(run, *m.model, *m.programIni, *m.prompter, m.flags, m.options, m.parent);
        if (m.onWindow) m.onWindow(window);
        window.exec();
    }
    // The window lives in its own block, so it is destroyed before the run stores anything.
    run.store();
    return run.finish();
}

bool Monatsbericht_einstellen(const MonthReportMenu& m, const std::function<void(TFo_MonBerEinstell&)>& onDialog) {
    // Without the right, or without any checkRight callback, no dialog opens and false is
    // returned.
    if (!(m.checkRight && m.checkRight(kRightMonatsprotokollEinstellen))) return false;
    static constexpr const char* kFile = "Monat_Opt_1.bdv";
    // The option list is fetched from the server before the dialog edits the local file.
    fetchMonthOptionList(*m.model);
    const MonthRoles roles = monthRoles(m.model->roles());
    bool accepted = false;
    {
        TFo_MonBerEinstell dlg(m.model->limits(), m.model->catalogue(), *m.prompter, m.model->env().path(kFile),
                               roles.perf, m.parent);
        // The zero-delay timer fires only once exec has started the dialog's event loop, so
        // onDialog sees the shown dialog. The reference captures stay valid because exec blocks
        // inside this scope.
        if (onDialog) QTimer::singleShot(0, &dlg, [&dlg, &onDialog] { onDialog(dlg); });
        accepted = dlg.exec() == QDialog::Accepted;
    }
    // An emptied list is an empty file: uploading it clears the server's copy as well.
    if (fileExists(m.model->env().path(kFile)) && !uploadProgramFile(*m.model, kFile))
        m.prompter->message(std::string(kFile) + " konnte nicht gespeichert werden !", MessageKind::Error);
    return accepted;
}

MonthBatchContext batchContext(const MonthReportMenu& m) {
    MonthBatchContext b;
    b.model = m.model;
    b.prompter = m.prompter;
    b.programIni = m.programIni;
    b.flags = m.flags;
    b.exportDir = m.options.exportDir;
    b.checkRight = m.checkRight;
    b.fremd = m.fremd;
    b.parent = m.parent;
    return b;
}

// The job schema is always "monatsbericht". flow is copied into the returned function, but model
// is captured by reference and must outlive it.
std::function<void(const MonthReport&)> monthShortReport(ReportJobFlow flow, PlantModel& model) {
    flow.schema = rd::findJobSchema("monatsbericht");
    return [flow, &model](const MonthReport& report) {
        runReportJob(flow, [&](rd::ReportJob& job) { rd::printMonthShortReport(job, report, model); });
    };
}

void Monatsberichte_erstellen(const MonthBatchContext& ctx, int month, int year, bool shortMode,
                              const std::function<void(TFo_Monatsberichte&)>& onWindow) {
    // The names of the year table's rows, as fresh as the server has them.
    fetchIntVarDefinitions(*ctx.model);
    // The row names are fetched first, so the window shows the server's current names.
    TFo_Monatsberichte window(ctx, month, year, shortMode, ctx.parent);
    if (onWindow) onWindow(window);
    window.exec();
}

namespace {

constexpr int kMonthlyReportChoice = 2;
// The static_assert keeps index 2 tied to the chooser's "Monatsbericht" entry.
static_assert(std::string_view(kReportChoiceNames[kMonthlyReportChoice]) == "Monatsbericht");

// The menu's view of the main window at the moment an entry is chosen.
MonthReportMenu menuFor(const MenuContext& c, TFo_Fremd& fremd) {
    MonthReportMenu m;
    m.model = c.model;
    m.prompter = c.prompter;
    m.programIni = &c.config->ini();
    m.fremd = &fremd;
    m.flags = c.model->reportFlags();
    m.options.reportFont = c.config->settings().schriftart;
    // Without a whiteBackground callback the option is false.
    m.options.whiteBackground = c.whiteBackground && c.whiteBackground();
    m.options.exportDir = c.config->settings().exportverzeichnis;
    m.checkRight = c.checkRight;
    m.parent = c.window;
    return m;
}

}  // namespace

void registerMonthlyMenus(const MenuContext& c) {
    // The report month: the journal's month until "Monatsbericht lang" chooses another.
    auto reportMonth = std::make_shared<std::pair<int, int>>(0, 0);
    auto current = [c, reportMonth] {
        if (reportMonth->second < 1901) {
            // Without a journalDate callback, decodeDate(0) is used.
            const CivilDate d = decodeDate(c.journalDate ? c.journalDate() : 0);
            return std::pair{d.month, d.year};
        }
        return *reportMonth;
    };
    QMenu* berichte = c.menu("Berichte");
    berichte->addAction(QStringLiteral("Monatsbericht"), c.window, [c, current] {
        QtFremdDialog fremd(c.window);
        const auto [month, year] = current();
        // The plain entry asks whether to save and ignores the stored-overview choice.
        Monatsbericht_anzeigen(menuFor(c, fremd), month, year, true);
    });
    // The run dialog (short mode: with the designer button); the chosen month
    // becomes the report month. nullopt: nothing to run.
    const auto runDialog = [c, current, reportMonth](bool shortMode) -> std::optional<RunDialogChoice> {
        PlantModel& model = *c.model;
        TFo_Monatsbericht_einstellen dlg(model.limits(), *c.prompter, model.dataRange(), current().second, shortMode,
                                         shortMode && c.config->settings().llDesigner,
                                         model.roles().gesamtzulaufHochrechnen,
                                         [c] { return c.checkRight && c.checkRight(kRightMonatsprotokollSpeichern); },
                                         c.window);
        dlg.exec();
        const RunDialogChoice& choice = dlg.choice();
        // A year below 1901 or a month below 1 counts as cancelled, and the report month stays as
        // it was.
        if (choice.year < 1901 || choice.month < 1) return std::nullopt;
        *reportMonth = {choice.month, choice.year};
        return choice;
    };
    const auto lang = [c, runDialog] {
        const auto choice = runDialog(false);
        if (!choice) return;
        QtFremdDialog fremd(c.window);
        Monatsbericht_anzeigen(menuFor(c, fremd), choice->month, choice->year, false, choice->store,
                               choice->showStored);
    };
    const auto kurz = [c, runDialog] {
        const auto choice = runDialog(true);
        if (!choice) return;
        // The template choice and the designer both require the llDesigner setting, even when the
        // dialog asked for the designer.
        const bool designerRight = c.config->settings().llDesigner;
        QtFremdDialog fremd(c.window);
        MonthBatchContext b = batchContext(menuFor(c, fremd));
        ReportJobFlow flow;
        flow.programDir = c.config->programDir();
        flow.settings = &c.config->settings();
        // The template choice with LL_Designer; the designer when it was asked for, too.
        flow.chooseTemplate = designerRight;
        flow.designer = choice->designer && designerRight;
        flow.prompter = c.prompter;
        flow.parent = c.window;
        b.shortReport = monthShortReport(flow, *c.model);
        Monatsberichte_erstellen(b, choice->month, choice->year, true);
    };
    const auto tabellarisch = [c, current] {
        QtFremdDialog fremd(c.window);
        const auto [month, year] = current();
        Monatsberichte_erstellen(batchContext(menuFor(c, fremd)), month, year, false);
    };
    // The variants sit in the pop-up of the journal's button "Berichte".
    if (QMenu* popup = c.reportPopup) {
        popup->addAction(QStringLiteral("Monatsbericht lang"), c.window, lang);
        popup->addAction(QStringLiteral("Monatsbericht kurz"), c.window, kurz);
        popup->addAction(QStringLiteral("Monatsbericht tabellarisch"), c.window, tabellarisch);
    }
    // The report chooser "Bericht oder Auswertung wählen" starts the long variant, too.
    reportChoices().enable(kMonthlyReportChoice, lang);
    c.editLocked(berichte->menuAction());
    c.menu("Einstellungen/Berichte")->addAction(QStringLiteral("Monatsbericht"), c.window, [c] {
        QtFremdDialog fremd(c.window);
        Monatsbericht_einstellen(menuFor(c, fremd));
    });
}

}  // namespace orv::ui
