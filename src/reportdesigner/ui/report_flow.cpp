/*
 * Runs one report job from template to preview: it finds the template, then either opens the
 * designer or asks the optional printer options, builds the job, lets the caller fill it and shows
 * the preview. Each exit returns its own ReportFlowResult, so a cancel can be told apart from a
 * job that could not be opened.
 */
#include "reportdesigner/ui/report_flow.h"

#include <memory>

#include "core/log.h"
#include "reportdesigner/job_schemas.h"
#include "reportdesigner/report_job.h"
#include "reportdesigner/ui/report_designer.h"
#include "reportdesigner/ui/report_preview.h"

namespace orv::ui {

ReportFlowResult runReportJob(const ReportJobFlow& flow, const std::function<void(rd::ReportJob&)>& fill) {
    const rd::JobSchema& schema = *flow.schema;
    const auto path = reportTemplatePath(schema, flow.programDir, *flow.settings, flow.chooseTemplate,
                                         *flow.prompter, messageLog());
    // A missing path means the template dialog was cancelled; nothing has been opened yet.
    if (!path) return ReportFlowResult::Cancelled;
    if (flow.designer) {
        runReportDesigner(schema, *path, *flow.prompter, flow.parent);
        return ReportFlowResult::Designer;
    }
    std::optional<PrintChoice> choice;
    if (flow.printOptions) {
        choice = flow.askOptions ? flow.askOptions() : askPrintOptions(schema.title, flow.parent);
        if (!choice) return ReportFlowResult::Cancelled;
    }
    rd::ReportJob job(*path, schema.title, {flow.prompter, &messageLog(), nullptr});
    if (!job.ok()) return ReportFlowResult::NoJob;
    // Texts are measured with the fonts of the printer and the PDF file.
    const std::unique_ptr<Canvas> measure = makeReportMeasureCanvas(job.orientation());
    // measure lives until this function returns, so the pointer handed to the job stays valid
    // while fill and the preview run.
    job.setMeasureCanvas(measure.get());
    fill(job);
    ReportPreview preview(job, *flow.prompter, flow.parent);
    // With a choice, Drucken prints straight to that printer or PDF file without the Qt print
    // dialog.
    if (choice) preview.setPrintChoice(*choice);
    // onPreview replaces exec so a test can inspect the preview without a modal loop.
    if (flow.onPreview)
        flow.onPreview(preview);
    else
        preview.exec();
    return ReportFlowResult::Shown;
}

}  // namespace orv::ui
