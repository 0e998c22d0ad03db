/*
 * Wires the annual report into the main window's menus and runs its two flows. Both flows start
 * with chooseYear, which opens the settings dialog over the plant's data range and keeps the
 * dialog's options in the process-wide annualSessionOptions; request then turns those options into
 * an AnnualRunRequest. The screen flow computes once, shows TFo_JaPrt only when the run evaluated
 * at least one month, and calls closeAnnualReport in every case. The tabular flow prepares once
 * and recomputes from that prepared outcome on each build, keeping the latest successful build in
 * a shared slot that the short report's print action reads. registerAnnualMenus gives every entry
 * a shared copy of one AnnualMenuContext.
 */
#include "annual/ui/annual_menu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <memory>

#include "annual/annual_report.h"
#include "annual/annual_run.h"
#include "annual/ui/jahr_einstellen.h"
#include "annual/ui/tfo_japrt.h"
#include "annual/ui/tfo_jahrexport.h"
#include "core/dates.h"
#include "core/config.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/prompter.h"
#include "shell/report_choice.h"
#include "journal/rights.h"
#include "model/plant_model.h"
#include "monthly/report_options.h"
#include "shell/menu_context.h"
#include "reports/annual_short_report.h"
#include "reportdesigner/job_schemas.h"
#include "reportdesigner/report_job.h"
#include "reportdesigner/ui/report_flow.h"

namespace orv::ui {

namespace {


// The settings dialog; the chosen year, or -1 (cancel opens nothing).
int chooseYear(const AnnualMenuContext& ctx, bool shortReport) {
    PlantModel& model = *ctx.model;
    const DataRange& range = model.dataRange();
    // With an unknown data range the first year falls back to the last date's year, so the dialog
    // offers that single year.
    const int first = range.known ? decodeDate(range.firstDate).year : decodeDate(range.lastDate).year;
    const int last = decodeDate(range.lastDate).year;
    TFo_JahrEinstellen dialog(first, last, annualSessionOptions(), shortReport, ctx.designerAvailable,
                              model.settings().schmutzwassermenge, *ctx.prompter, ctx.parent);
    if (ctx.onSettings) ctx.onSettings(dialog);
    // Cancel leaves the session options untouched. On accept they are stored even when no year was
    // picked; the dialog's -1 for no choice, or any year of 1900 or below, still returns -1.
    if (dialog.exec() != QDialog::Accepted) return -1;
    annualSessionOptions() = dialog.options();
    return dialog.year() > 1900 ? dialog.year() : -1;
}

AnnualRunRequest request(const AnnualMenuContext& ctx, int year, bool printed) {
    AnnualRunRequest req;
    req.year = year;
    req.options = annualSessionOptions();
    // "Fehlende TW-Tage schätzen" is the monthly run option (the annual sum of slot 182).
    req.options.estimateMissingDryDays = currentRunOptions().estimateMissingDryDays;
    req.printed = printed;
    req.mode = EvalMode::Report;  // message boxes and questions
    req.prompter = ctx.prompter;
    // The lambda captures ctx by reference, so the request must not outlive the context. Replacing
    // is allowed only when a checkRight callback exists and returns true.
    req.mayReplace = [&ctx] { return ctx.checkRight && ctx.checkRight(kRightJahresberichtSpeichern); };
    return req;
}

}  // namespace

AnnualOptions& annualSessionOptions() {
    static AnnualOptions options;
    return options;
}

int Jahresbericht_anzeigen(const AnnualMenuContext& ctx) {
    const int year = chooseYear(ctx, false);
    if (year < 0) return -1;
    PlantModel& model = *ctx.model;
    LinkAnnualServer server(*ctx.server, model);
    const AnnualRunRequest req = request(ctx, year, true);
    // The wait cursor covers computing and building the report data, and it is restored before any
    // window opens.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    AnnualRunOutcome run = computeAnnualReport(model, server, req);
    AnnualReportData data = buildAnnualReportData(model, run, req.options, year,
                                                  [](const std::string& t) { messageLog().info(t); });
    QApplication::restoreOverrideCursor();
    int rc = -1;
    // A run without a report has said so itself.
    if (!run.out.abort && run.out.lastMonth >= 1) {
        TFo_JaPrt window(std::move(data), readAnnualLayout(*ctx.programIni), *ctx.prompter, ctx.programIni,
                         ctx.exportDir, ctx.parent);
        window.setWhiteBackground(ctx.whiteBackground && ctx.whiteBackground());
        if (ctx.onReport) ctx.onReport(window);
        window.exec();
        rc = 0;
    }
    // Storing and the DaBay file once the window has closed.
    closeAnnualReport(model, server, req, run);
    return rc;
}

bool& annualShortMode() {
    static bool shortMode = false;
    return shortMode;
}

int Jahresbericht_tabellarisch(const AnnualMenuContext& ctx) {
    const bool shortMode = annualShortMode();
    const int year = chooseYear(ctx, shortMode);
    if (year < 0) return -1;
    // The last build's run and figures, for the designer report of the short mode.
    struct Built {
        AnnualRunOutcome run;
        AnnualReportData data;
    };
    // Both the build lambda and the short-report action share this slot. Each build resets it
    // first, so after a failed build the print action finds it empty and does nothing.
    auto last = std::make_shared<std::optional<Built>>();
    // The server is asked once, when the window opens (storing is not allowed
    // here); each "Bericht erstellen" computes again from what it delivered.
    PlantModel& model = *ctx.model;
    LinkAnnualServer server(*ctx.server, model);
    const AnnualRunRequest req = request(ctx, year, false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const AnnualRunOutcome prepared = prepareAnnualReport(model, server, req);
    QApplication::restoreOverrideCursor();
    // Model, server, req and prepared are captured by reference. This works only because
    // window.exec() blocks until the window closes, while these locals still live. Copying
    // prepared on every call lets repeated builds start from the same server data.
    auto build = [&model, &server, &req, &prepared, year, last]() -> std::optional<AnnualReportData> {
        AnnualRunOutcome run = prepared;
        computePreparedReport(model, req, run);
        std::optional<AnnualReportData> data;
        if (!run.out.abort && run.out.lastMonth >= 1) data = buildAnnualReportData(model, run, req.options, year);
        closeAnnualReport(model, server, req, run);  // the DaBay file after each build, never storing
        last->reset();
        // The slot keeps its own copy of the figures, while the optional returned to the window
        // keeps another.
        if (data) last->emplace(Built{std::move(run), *data});
        return data;
    };
    TFo_JahrExport window(year, build, *ctx.prompter, ctx.exportDir, ctx.parent);
    if (shortMode)
        window.setShortReport([&ctx, last, &window] {
            // Without a successful build or program settings, the print action returns silently.
            if (!*last || !ctx.settings) return;
            // LL_Abfrage decides both whether a template is chosen and whether print options are
            // asked.
            const bool ask = ctx.settings->llAbfrage;
            ReportJobFlow flow;
            flow.schema = rd::findJobSchema("jahresbericht");
            flow.programDir = ctx.programDir;
            flow.settings = ctx.settings;
            flow.chooseTemplate = ask;
            // The designer starts only when the session option is set and the installation offers
            // it.
            flow.designer = annualSessionOptions().designer && ctx.designerAvailable;
            flow.printOptions = ask;
            flow.prompter = ctx.prompter;
            flow.parent = &window;
            flow.askOptions = ctx.askPrintOptions;
            flow.onPreview = ctx.onPreview;
            // The layout is read from the program INI at print time, so later changes to it apply
            // to the next print.
            const rd::AnnualShortInput input = rd::annualShortInput(*ctx.model, (*last)->run, (*last)->data,
                                                                    readAnnualLayout(*ctx.programIni));
            runReportJob(flow, [&input](rd::ReportJob& job) { rd::printAnnualShortReport(job, input); });
        });
    if (ctx.onTable) ctx.onTable(window);
    window.exec();
    return 0;
}

// Only pointers and callbacks are copied from the main window's context; the test hooks and
// print-option callbacks stay empty.
AnnualMenuContext annualMenuContext(const MenuContext& m, ServerAccess& server) {
    AnnualMenuContext c;
    c.parent = m.window;
    c.model = m.model;
    c.server = &server;
    c.prompter = m.prompter;
    c.programIni = &m.config->ini();
    c.exportDir = m.config->settings().exportverzeichnis;
    c.designerAvailable = m.config->settings().llDesigner;
    c.settings = &m.config->settings();
    c.programDir = m.config->programDir();
    c.checkRight = m.checkRight;
    c.editLocked = m.editLocked;
    c.whiteBackground = m.whiteBackground;
    return c;
}

void registerAnnualMenus(const MenuContext& m, ServerAccess& server) {
    // One context serves all entries. The shared pointer in each lambda keeps it alive after this
    // function returns.
    auto shared = std::make_shared<AnnualMenuContext>(annualMenuContext(m, server));
    QMenu* menu = m.menu(QStringLiteral("Berichte/Jahresbericht"));
    QAction* screen = menu->addAction(QStringLiteral("Bildschirmansicht"));
    QObject::connect(screen, &QAction::triggered, m.window, [shared] { Jahresbericht_anzeigen(*shared); });
    QAction* table = menu->addAction(QStringLiteral("Tabellarisch mit Excel-Export"));
    QObject::connect(table, &QAction::triggered, m.window, [shared] { Jahresbericht_tabellarisch(*shared); });
    // The long, tabular and short annual report in the pop-up of the journal's
    // button "Berichte" (the button is locked while the journal is edited).
    if (QMenu* popup = m.reportPopup) {
        popup->addAction(QStringLiteral("Jahresbericht lang"), m.window, [shared] { Jahresbericht_anzeigen(*shared); });
        popup->addAction(QStringLiteral("Jahresbericht tabellarisch"), m.window, [shared] {
            annualShortMode() = false;
            Jahresbericht_tabellarisch(*shared);
        });
        popup->addAction(QStringLiteral("Jahresbericht kurz"), m.window, [shared] {
            annualShortMode() = true;
            Jahresbericht_tabellarisch(*shared);
        });
    }
    // The report chooser's entry "Jahresbericht" (3).
    reportChoices().enable(3, [shared] { Jahresbericht_anzeigen(*shared); });
    // Only the two menu-bar actions are passed to editLocked.
    if (shared->editLocked) {
        shared->editLocked(screen);
        shared->editLocked(table);
    }
}

}  // namespace orv::ui
