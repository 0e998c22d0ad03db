/*
 * Connects the day-value export to the desktop menu. registerExportMenus adds the "Export" purpose
 * to the Auswahl page and the two Tagebuch actions. The export action builds an ExportMenuContext
 * from the model on each click and calls runExportMenu. runExportMenu runs its steps in order:
 * selection check, period choice, ExportDialog, then an ExportJob run by exportDayValues under a
 * progress dialog. Any step that comes back empty or cancelled ends with nullopt before a file is
 * written.
 */
#include "export/ui/export_run.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <QAction>
#include <QMenu>

#include "core/config.h"
#include "core/dates.h"
#include "export/export_selection.h"
#include "shell/fo_datum.h"
#include "export/ui/export_dialog.h"
#include "model/catalogue.h"
#include "model/plant_model.h"
#include "model/ui/auswahl_page.h"
#include "shell/menu_context.h"

namespace orv::ui {

ExportOutcome runExportWithProgress(QWidget* parent, const ModelEnv& env, ExportJob job) {
    // The 0..100 range is only a starting value; the callback replaces the maximum with the job's
    // total on every call.
    QProgressDialog progress(QStringLiteral("Tageswerte werden exportiert ..."), QStringLiteral("Abbrechen"), 0,
                             100, parent);
    progress.setWindowTitle(QStringLiteral("Export"));
    progress.setWindowModality(Qt::WindowModal);
    // The dialog shows only when the export takes longer than half a second.
    progress.setMinimumDuration(500);
    // With autoClose and autoReset off, reaching the maximum neither hides nor resets the dialog.
    // It stays up until close() after exportDayValues returns.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // The callback holds `progress` by reference, so it is valid only while exportDayValues runs,
    // which happens synchronously here. processEvents repaints the dialog and delivers the
    // "Abbrechen" click, and a false return asks the export to stop.
    job.progress = [&](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    };
    const ExportOutcome outcome = exportDayValues(env, job);
    progress.close();
    return outcome;
}

std::optional<ExportOutcome> runExportMenu(QWidget* parent, const ExportMenuContext& context) {
    Prompter& prompter = *context.env.prompter;
    const auto params =
        exportMenuCheck(prompter, context.state, *context.records, *context.catalogue, context.showSelectionForExport);
    if (!params) return std::nullopt;

    const PeriodResult period = choosePeriod(prompter, context.range, context.journalDate, parent);
    if (period.cancelled) return std::nullopt;

    // The same period dates feed the dialog's label and the job, so the file covers what the user
    // was shown.
    ExportDialog dialog(static_cast<int>(params->size()), period.startDate(), period.endDate(), parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;

    ExportJob job;
    job.plant = context.plant;
    job.from = period.startDate();
    job.to = period.endDate();
    job.parameters = *params;
    // One name per parameter, in the same order as job.parameters.
    for (int p : *params) job.names.push_back(context.catalogue->name(p));
    job.options = dialog.options();
    // A non-empty exportDirectory already ends in '/', so the file name is appended directly. An
    // empty directory leaves a bare file name.
    job.path = context.exportDirectory + exportFileName(job.options.format);
    return runExportWithProgress(parent, context.env, std::move(job));
}

namespace {

AuswahlPage::Purpose exportPurpose(PlantModel& model) {
    AuswahlPage::Purpose p;
    p.name = "Export";
    p.chooserItems = [&model] {
        // The chooser always starts with "Keine" and "Variabel", followed by the names read from
        // CxG.TXT. Duplicates of a name already in the list are dropped.
        QStringList items{"Keine", "Variabel"};
        for (const std::string& name : readSelectionNames(model.env().path("CxG.TXT")))
            if (!items.contains(QString::fromStdString(name))) items << QString::fromStdString(name);
        return items;
    };
    p.selected = [&model] {
        std::vector<int> out;
        // Indices run from 1 to kDayValues inclusive, so element 0 of graphRecords is never looked
        // at.
        for (int i = 1; i <= kDayValues; ++i)
            if (model.graphRecords()[static_cast<std::size_t>(i)].selected()) out.push_back(i);
        return out;
    };
    // Any change of highlight marks exactly those lines, and the chooser then shows "Variabel".
    p.listChanged = [&model](const std::vector<int>& highlighted) {
        markHighlighted(model.graphRecords(), highlighted);
        return QStringLiteral("Variabel");
    };
    p.choose = [&model](const QString& name) {
        return applyGraphSelection(model.env(), model.plant(), name.toStdString(), model.graphRecords());
    };
    p.save = [&model]() -> std::optional<QString> {
        const auto name = saveExportSelection(model.env(), model.plant(), model.graphRecords());
        if (!name) return std::nullopt;
        return QString::fromStdString(*name);
    };
    return p;
}

}  // namespace

void registerExportMenus(const MenuContext& c) {
    c.auswahl->addPurpose(exportPurpose(*c.model));
    QMenu* tagebuch = c.menu("Tagebuch");
    // The lambda copies `c` so it outlives this call. The context is rebuilt on each click, so it
    // reflects the model's current plant, data range and settings.
    QAction* exp = tagebuch->addAction(QStringLiteral("Export (.TXT)"), c.window, [c] {
        PlantModel& model = *c.model;
        ExportMenuContext ctx;
        ctx.env = model.env();
        ctx.plant = model.plant();
        ctx.catalogue = &model.catalogue();
        ctx.records = &model.graphRecords();
        ctx.state.selectionPageInFront = c.auswahlInFront && c.auswahlInFront();
        ctx.state.reportMode = c.auswahl->reportMode();
        ctx.showSelectionForExport = [c] {
            if (c.showAuswahl) c.showAuswahl();
            c.auswahl->setPurpose("Export");
        };
        ctx.exportDirectory = c.config->settings().exportverzeichnis;
        if (!ctx.exportDirectory.empty() && ctx.exportDirectory.back() != '/') ctx.exportDirectory += '/';
        // When the data range is unknown, ctx.range keeps its default.
        if (model.dataRange().known) ctx.range = {model.dataRange().firstDate, model.dataRange().lastDate};
        // Without a journalDate callback, 0 is passed.
        ctx.journalDate = c.journalDate ? c.journalDate() : 0;
        runExportMenu(c.window, ctx);
    });
    QAction* imp = tagebuch->addAction(QStringLiteral("Import (.TXT)"), c.window, [c] { showImportHint(*c.prompter); });
    // Both actions go through editLocked.
    c.editLocked(exp);
    c.editLocked(imp);
}

}  // namespace orv::ui
