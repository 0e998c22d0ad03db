#include "export/ui/export_run.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include "export/ui/export_dialog.h"
#include "model/catalogue.h"

namespace orv::ui {

ExportOutcome runExportWithProgress(QWidget* parent, const ModelEnv& env, ExportJob job) {
    QProgressDialog progress(QStringLiteral("Tageswerte werden exportiert ..."), QStringLiteral("Abbrechen"), 0,
                             100, parent);
    progress.setWindowTitle(QStringLiteral("Export"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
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

    PeriodDialog period(context.from, context.to, prompter, parent);
    if (period.exec() != QDialog::Accepted) return std::nullopt;

    ExportDialog dialog(static_cast<int>(params->size()), period.from(), period.to(), parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;

    ExportJob job;
    job.plant = context.plant;
    job.from = period.from();
    job.to = period.to();
    job.parameters = *params;
    for (int p : *params) job.names.push_back(context.catalogue->name(p));
    job.options = dialog.options();
    job.path = context.exportDirectory + exportFileName(job.options.format);
    return runExportWithProgress(parent, context.env, std::move(job));
}

}  // namespace orv::ui
