/*
 * Runs the statistics and protocol menu flows. The statistics flow asks for a period, has the
 * month cache write those months into STATDAT.ZZZ, reads that file, computes the statistics and
 * shows them in TFo_Stat. The day protocol opens TFo_TaPrt on the journal date. Both form flows
 * share askFormRun: one draws the forms itself, the other prints them through a report template.
 * registerStatsMenus builds one shared context that every menu action captures. Each flow returns
 * 0 when it showed a window or printed, and -1 otherwise.
 */
#include "stats/ui/stats_menu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <filesystem>
#include <unistd.h>

#include "core/config.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/period.h"
#include "core/prompter.h"
#include "shell/fo_datum.h"
#include "shell/report_choice.h"
#include "model/month_cache.h"
#include "model/monthfile.h"
#include "model/plant_model.h"
#include "shell/menu_context.h"
#include "monthly/report_source.h"
#include "stats/day_protocol.h"
#include "shell/print_job.h"
#include "reportdesigner/job_schemas.h"
#include "reportdesigner/report_job.h"
#include "reports/stats_jobs.h"
#include "reportdesigner/ui/report_designer.h"
#include "reportdesigner/ui/report_preview.h"
#include "reportdesigner/ui/report_run.h"
#include "stats/ui/tfo_taprt.h"

namespace orv::ui {

namespace {


// Index 0 is never set. Parameter i is selected only when its report flag is nonzero and the
// catalogue has it. Without a reportFlags callback, nothing is selected.
ParameterSelection selectionOf(const StatsMenuContext& ctx) {
    ParameterSelection sel{};
    const ReportFlags flags = ctx.reportFlags ? ctx.reportFlags() : ReportFlags{};
    const Catalogue& cat = ctx.model->catalogue();
    for (int i = 1; i <= kMaxJournalIndex; ++i)
        sel[static_cast<std::size_t>(i)] = flags[static_cast<std::size_t>(i)] != 0 && cat.exists(i);
    return sel;
}

DateRange rangeOf(PlantModel& model) { return {model.dataRange().firstDate, model.dataRange().lastDate}; }

// Without a callback, the date is 0.
double journalDate(const StatsMenuContext& ctx) { return ctx.journalDate ? ctx.journalDate() : 0; }

// The window options with the main menu's current background choice.
ReportWindowOptions windowOptions(const StatsMenuContext& ctx) {
    // Works on a copy of the options. The background choice is read again on each call, so every
    // window gets the current menu setting.
    ReportWindowOptions o = ctx.options;
    if (ctx.whiteBackground) o.whiteBackground = ctx.whiteBackground();
    return o;
}

ProtocolHead headOf(PlantModel& model) {
    const ReportHead h = reportHead(model);
    return {h.plantName, h.district, h.subPlant};
}

}  // namespace

int Statistik_starten(const StatsMenuContext& ctx) {
    try {
        PlantModel& model = *ctx.model;
        double from = 0, to = 0;
        // choosePeriod replaces the dialog; nullopt counts as cancel.
        if (ctx.choosePeriod) {
            const auto p = ctx.choosePeriod();
            if (!p) return -1;
            std::tie(from, to) = *p;
        } else {
            const PeriodResult p = choosePeriod(*ctx.prompter, rangeOf(model), journalDate(ctx), ctx.parent);
            if (p.cancelled) return -1;
            from = p.startDate();
            to = p.endDate();
        }
        // The months into "STATDAT.ZZZ", rebuilt for every run.
        const std::string file = model.env().path("STATDAT.ZZZ");
        // The wait cursor is set from here on, so every later exit restores it, including the
        // catch handler.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // A negative result is an error, reported together with its code.
        const int rc = model.monthCache().Lese_Monate(file, to, from, model.dataRange());
        if (rc < 0) {
            QApplication::restoreOverrideCursor();
            ctx.prompter->message("Monate_Lesen : Fehler = " + std::to_string(rc));
            return -1;
        }
        const ParameterSelection sel = selectionOf(ctx);
        const StatLayout layout = readStatLayout(*ctx.programIni);
        PeriodStatistics stats;
        {
            // Read in place (the statistics take each record once); the file
            // is let go before the window opens.
            const MappedRecordFile records(file);
            // The mapped file lives only in this block, so it is released before the window opens.
            if (!records.ok()) {
                QApplication::restoreOverrideCursor();
                ctx.prompter->message("Statistikdatei " + file + " nicht gefunden !");
                return -1;
            }
            // The window shows figures and percentiles, no day series.
            stats = Statistik_berechnen(records.records(), from, to, sel, messageLog(),
                                        statPercentiles(layout.summenGrenze), DaySeries::drop);
        }
        StatReport report = makeStatReport(model.catalogue(), std::move(stats), sel, layout.summenGrenze);
        const ProtocolHead head = headOf(model);
        report.plantName = head.plantName;
        report.district = head.district;
        report.subPlant = head.subPlant;
        QApplication::restoreOverrideCursor();
        // After an early stop the window shows what was read up to that day.
        if (!report.stats.complete()) ctx.prompter->message(report.stats.stopMessage);
        TFo_Stat window(std::move(report), layout, *ctx.prompter, ctx.programIni, windowOptions(ctx), ctx.parent);
        // onStat sees the window before the modal exec.
        if (ctx.onStat) ctx.onStat(window);
        window.exec();
        return 0;
    } catch (...) {
        // The cursor is restored only if one is set, because the exception may come before or
        // after it.
        if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        messageLog().info("Fehler ! Statistik_starten");
        return -1;
    }
}

// No period dialog here: the protocol uses the journal date and the days shown by the model. A
// scale message is only informational; the flow continues.
int Tagesprotokoll_starten(const StatsMenuContext& ctx) {
    PlantModel& model = *ctx.model;
    const double date = journalDate(ctx);
    DayProtocolLayout layout = readDayProtocolLayout(*ctx.programIni);
    if (!layout.scaleMessage.empty()) ctx.prompter->message(layout.scaleMessage);
    auto entries = protocolList(model.catalogue(), selectionOf(ctx));
    if (entries.empty()) {
        ctx.prompter->message("Sie haben keine Parameter ausgewählt !");
        return -1;
    }
    TFo_TaPrt window(std::move(entries), model.days().shown, date, headOf(model), layout, *ctx.prompter,
                     ctx.programIni, windowOptions(ctx), ctx.parent);
    if (ctx.onProtocol) ctx.onProtocol(window);
    window.exec();
    return 0;
}

namespace {

// The start date, the number of forms, and the selected parameters of one forms run.
struct FormRun {
    double start = 0;
    int count = 0;
    std::vector<ProtocolEntry> entries;
};

// The steps both kinds of forms share: the hint, start date and number, the
// selection check. nullopt: nothing to print.
std::optional<FormRun> askFormRun(const StatsMenuContext& ctx) {
    PlantModel& model = *ctx.model;
    ctx.prompter->message(
        "Leere Tagesformulare werden für Sie gedruckt.\r\nWählen Sie im nächsten Dialog das Startdatum und die Anzahl.");
    FormRun run;
    if (ctx.chooseStartDate) {
        const auto r = ctx.chooseStartDate();
        if (!r) return std::nullopt;
        std::tie(run.start, run.count) = *r;
    } else {
        const StartDateResult r = chooseStartDate(rangeOf(model), journalDate(ctx), true, ctx.parent);
        if (r.cancelled) return std::nullopt;
        run.start = r.startDate();
        run.count = r.counter;
    }
    // A count of zero or less prints nothing and shows no message.
    if (run.count <= 0) return std::nullopt;
    run.entries = protocolList(model.catalogue(), selectionOf(ctx));
    if (run.entries.empty()) {
        ctx.prompter->message("Sie haben keine Parameter ausgewählt !");
        return std::nullopt;
    }
    // Fewer selected entries than values shown asks for confirmation; answering no ends the run.
    const int shown = model.catalogue().shownValues();
    if (static_cast<int>(run.entries.size()) < shown &&
        !ctx.prompter->askYesNo("Sie haben nicht alle Parameter ausgewählt. Trotzdem drucken ?"))
        return std::nullopt;
    return run;
}

const ProgramSettings& listLabelSettings(const StatsMenuContext& ctx) {
    // A static default keeps the returned reference valid when there is no config.
    static const ProgramSettings defaults;
    return ctx.config ? ctx.config->settings() : defaults;
}

std::string programDirOf(const StatsMenuContext& ctx) {
    return ctx.config ? ctx.config->programDir() : ctx.model->env().programDir;
}

// The schema named "vordruck" is shared by template printing and the designer.
const rd::JobSchema& formSchema() { return *rd::findJobSchema("vordruck"); }

}  // namespace

int Tagesformulare_drucken(const StatsMenuContext& ctx) {
    PlantModel& model = *ctx.model;
    const std::optional<FormRun> run = askFormRun(ctx);
    if (!run) return -1;
    IniFile& ini = *ctx.programIni;
    const DayFormLayout layout = readDayFormLayout(ini);
    writeDayFormLayout(ini, layout);
    PrintTarget target;
    target.file = ctx.formPrintFile;
    target.orientation = Orientation::Landscape;
    target.title = "Tagesformular";
    target.face = ctx.options.reportFont;
    target.size = layout.druckgroesse;
    // One print job for all forms of the run.
    const bool ok = runPrintJob(target, *ctx.prompter, [&](Canvas& c) {
        printDayForms(c, run->entries, run->start, run->count, headOf(model),
                      formStyle(layout, c.pageSize().width, c.pageSize().height),
                      [](const std::string& s) { messageLog().info(s); });
    });
    return ok ? 0 : -1;
}

int Tagesformulare_aus_Vorlage(const StatsMenuContext& ctx) {
    const std::optional<FormRun> run = askFormRun(ctx);
    if (!run) return -1;
    // llAbfrage decides both the template choice in reportTemplatePath and, further down, the
    // print dialog and preview.
    const ProgramSettings& settings = listLabelSettings(ctx);
    const bool ask = settings.llAbfrage;
    const rd::JobSchema& schema = formSchema();
    const std::optional<std::string> path =
        reportTemplatePath(schema, programDirOf(ctx), settings, ask, *ctx.prompter, messageLog());
    if (!path) return -1;
    // A job that fails to load returns -1; this flow shows no message of its own for it.
    rd::ReportJob job(*path, schema.title, {ctx.prompter, &messageLog(), nullptr});
    if (!job.ok()) return -1;
    // The job measures its layout through a canvas made for the template's orientation.
    const std::unique_ptr<Canvas> measure = makeReportMeasureCanvas(job.orientation());
    job.setMeasureCanvas(measure.get());
    std::optional<PrintChoice> choice;
    // Print options are asked before the pages are rendered; cancelling ends the flow.
    if (ask) {
        choice = askPrintOptions(schema.title, ctx.parent);
        if (!choice) return -1;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The pages are rendered into the job; nullopt means the template print failed.
    const auto pages = rd::printTemplateForms(job, run->entries, run->start, run->count);
    QApplication::restoreOverrideCursor();
    if (!pages) {
        ctx.prompter->message("Fehler beim List&Label-Vorlagendruck !");
        return -1;
    }
    // With llAbfrage the preview prints with the chosen options, and 0 is returned whatever
    // happens in it. Otherwise the recorded pages are replayed straight to the print target.
    if (ask) {
        ReportPreview preview(job, *ctx.prompter, ctx.parent);
        preview.setPrintChoice(*choice);
        preview.exec();
        return 0;
    }
    PrintTarget target;
    target.file = ctx.formPrintFile;
    target.orientation = job.orientation();
    target.title = "Tagesformular";
    return runPrintJob(target, *ctx.prompter, [&](Canvas& c) { job.replay(c); }) ? 0 : -1;
}

void Vordruck_bearbeiten(const StatsMenuContext& ctx) {
    const rd::JobSchema& schema = formSchema();
    // ensureTemplate gives a template path, which is then opened in the designer.
    const std::string path = rd::ensureTemplate(programDirOf(ctx), rd::templateFileName(schema, listLabelSettings(ctx)),
                                                schema, messageLog());
    runReportDesigner(schema, path, *ctx.prompter, ctx.parent);
}

// m.config is dereferenced here, so it must be set.
StatsMenuContext statsMenuContext(const MenuContext& m) {
    StatsMenuContext c;
    c.parent = m.window;
    c.model = m.model;
    c.prompter = m.prompter;
    c.programIni = &m.config->ini();
    c.config = m.config;
    PlantModel* model = m.model;
    // The lambda keeps only the model pointer and reads the flags at each call, so the selection
    // is current when a flow runs.
    c.reportFlags = [model] { return model->reportFlags(); };
    c.journalDate = m.journalDate;
    c.editLocked = m.editLocked;
    c.whiteBackground = m.whiteBackground;
    const ProgramSettings& s = m.config->settings();
    c.options.reportFont = s.schriftart;
    c.options.exportDir = s.exportverzeichnis;
    return c;
}

void registerStatsMenus(const MenuContext& m) {
    // Every action and chooser entry holds a copy of this pointer, so the context lives as long as
    // any of them.
    auto shared = std::make_shared<StatsMenuContext>(statsMenuContext(m));
    QWidget* owner = m.window;
    QMenu* berichte = m.menu(QStringLiteral("Berichte"));
    QAction* stat = berichte->addAction(QStringLiteral("Statistik"));
    QObject::connect(stat, &QAction::triggered, owner, [shared] { Statistik_starten(*shared); });
    QAction* protocol = berichte->addAction(QStringLiteral("Tagesprotokoll"));
    QObject::connect(protocol, &QAction::triggered, owner, [shared] { Tagesprotokoll_starten(*shared); });
    // The journal's button "Berichte" offers both, too.
    if (m.reportPopup) m.reportPopup->addActions({protocol, stat});

    // The report chooser's entries "Tagesprotokoll" (0) and "Statistik" (1).
    reportChoices().enable(0, [shared] { Tagesprotokoll_starten(*shared); });
    reportChoices().enable(1, [shared] { Statistik_starten(*shared); });

    QMenu* vordrucke = m.menu(QStringLiteral("Vordrucke"));
    QAction* forms = vordrucke->addAction(QStringLiteral("Tagesprotokoll"));
    QObject::connect(forms, &QAction::triggered, owner, [shared] { Tagesformulare_drucken(*shared); });
    QAction* template2 = vordrucke->addAction(QStringLiteral("Tagesprotokoll aus 2-spaltiger Vorlage"));
    template2->setToolTip(QStringLiteral("Voransicht bei LL_Abfrage=1"));
    QObject::connect(template2, &QAction::triggered, owner, [shared] { Tagesformulare_aus_Vorlage(*shared); });
    QAction* design = vordrucke->addAction(QStringLiteral("Vorlage (2-spaltig) bearbeiten"));
    design->setToolTip(QStringLiteral("LL_Designer muss auf 1 stehen"));
    // The designer entry is enabled only when a config exists and llDesigner is set.
    design->setEnabled(m.config && m.config->settings().llDesigner);
    QObject::connect(design, &QAction::triggered, owner, [shared] { Vordruck_bearbeiten(*shared); });
    vordrucke->setToolTipsVisible(true);
    // Only "Statistik", "Tagesprotokoll" and the whole "Vordrucke" menu are handed over for
    // locking while editing; the chooser entries are not.
    if (shared->editLocked) {
        shared->editLocked(stat);
        shared->editLocked(protocol);
        shared->editLocked(vordrucke->menuAction());
    }
}

}  // namespace orv::ui
