// Report templates without a window: vorlage JOB [--datei VORLAGE] [--pdf DATEI]
#include <ostream>

#include "cli/context.h"
#include "cli/report_jobs.h"
#include "core/config.h"
#include "platform/gui_app.h"
#include "platform/pdf_document.h"
#include "reports/annual_short_report.h"
#include "reportdesigner/job_schemas.h"
#include "reports/month_short_report.h"
#include "reportdesigner/report_job.h"

namespace orv::cli {

// An explicit --datei path is returned as given. Otherwise the template name comes from the
// program configuration, and ensureTemplate returns its path in the program directory, creating
// the shipped template there when it is missing.
std::string reportTemplateFile(CliContext& ctx, const rd::JobSchema& schema, const std::optional<std::string>& file) {
    if (file) return *file;
    ProgramConfig config(ctx.programDir(), executableDir());
    config.open();
    config.read();
    return rd::ensureTemplate(ctx.programDir(), rd::templateFileName(schema, config.settings()), schema, ctx.log());
}

namespace {

// A job of the schema filled by fill, its pages optionally into a PDF file.
ReportJobOutcome runJobCli(CliContext& ctx, const char* jobName, const std::optional<std::string>& templateFile,
                           const std::optional<std::string>& pdfPath,
                           const std::function<void(rd::ReportJob&)>& fill) {
    // Shared by the month and annual short reports. ok is set only once the template has loaded,
    // so a failed load returns before fill runs and no PDF is created.
    ReportJobOutcome out;
    const rd::JobSchema& schema = *rd::findJobSchema(jobName);
    rd::ReportJob job(reportTemplateFile(ctx, schema, templateFile), schema.title, {&ctx.prompter(), &ctx.log(), nullptr});
    if (!job.ok()) return out;
    out.ok = true;
    // The PDF is opened before fill so the job measures text with the PDF's own canvas. replay
    // then draws the recorded pages onto that canvas.
    std::optional<platform::PdfDocument> pdf;
    if (pdfPath) {
        pdf.emplace(*pdfPath, job.orientation(), schema.title);
        job.setMeasureCanvas(&pdf->canvas());
    }
    fill(job);
    if (pdf) {
        job.replay(pdf->canvas());
        // A PDF failure is reported on stderr and marked in pdfFailed, but the report data is
        // still returned.
        if (auto failure = pdf->finish()) {
            ctx.err() << *failure << "\n";
            out.pdfFailed = true;
        }
    }
    // The job's filled values as JSON, also when no PDF was requested.
    out.bericht = job.dataJson();
    return out;
}

}  // namespace

// Runs the job "monatsbericht" with the month report and the plant model as its data.
ReportJobOutcome printMonthShortReportCli(CliContext& ctx, const MonthReport& report, PlantModel& model,
                                          const std::optional<std::string>& templateFile,
                                          const std::optional<std::string>& pdfPath) {
    return runJobCli(ctx, "monatsbericht", templateFile, pdfPath,
                     [&](rd::ReportJob& job) { rd::printMonthShortReport(job, report, model); });
}

// Runs the job "jahresbericht" with the prepared annual input.
ReportJobOutcome printAnnualShortReportCli(CliContext& ctx, const rd::AnnualShortInput& input,
                                           const std::optional<std::string>& templateFile,
                                           const std::optional<std::string>& pdfPath) {
    return runJobCli(ctx, "jahresbericht", templateFile, pdfPath,
                     [&](rd::ReportJob& job) { rd::printAnnualShortReport(job, input); });
}

namespace {

constexpr const char* kSynopsis = "vorlage JOB [--datei VORLAGE] [--pdf DATEI] [--json]";

// Comma-separated job names for the error text when an unknown job is given, e.g. "a, b" for two
// schemas.
std::string jobList() {
    std::string s;
    for (const rd::JobSchema& j : rd::jobSchemas()) s += (s.empty() ? "" : ", ") + j.job;
    return s;
}

// Prints a template with its job's sample values. It then reports every name the template uses
// that the job's schema lacks.
int runVorlage(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args = parseArgs(argv, {"--datei", "--pdf"}, {});
    expectPositionals(args, 1, kSynopsis);
    const rd::JobSchema* schema = rd::findJobSchema(args.positional[0]);
    if (!schema) throw CliError("Unbekannter Job : " + args.positional[0] + " (" + jobList() + ")");
    const std::optional<std::string> pdfPath = args.value("--pdf");
    if (pdfPath && !platform::ensureGuiApplication())
        throw CliError("PDF-Ausgabe ist in diesem Programmzustand nicht möglich !");

    // Resolved only after the PDF check, so a default template is not created when PDF output
    // cannot run.
    const std::string path = reportTemplateFile(ctx, *schema, args.value("--datei"));

    rd::ReportJob job(path, schema->title, {&ctx.prompter(), &ctx.log(), nullptr});
    if (!job.ok()) return 1;
    std::optional<platform::PdfDocument> pdf;
    if (pdfPath) {
        pdf.emplace(*pdfPath, job.orientation(), schema->title);
        job.setMeasureCanvas(&pdf->canvas());
    }
    // Fills the job with its schema's sample values; this happens between setting the measure
    // canvas and replaying.
    rd::printSamples(job, *schema);
    bool failed = false;
    if (pdf) {
        job.replay(pdf->canvas());
        if (auto failure = pdf->finish()) {
            ctx.err() << *failure << "\n";
            failed = true;
        }
    }
    // Each name the template uses outside its schema goes to stderr and makes the exit status 1,
    // even though the pages were printed.
    const std::vector<std::string> foreign = rd::namesNotInSchema(*job.reportTemplate(), *schema);
    for (const std::string& n : foreign) ctx.err() << "Die Vorlage verwendet einen Namen, den der Job nicht kennt : " << n << "\n";

    if (ctx.json()) {
        ctx.out() << "{\"job\": " << jsonString(schema->job) << ", \"titel\": " << jsonString(schema->title)
                  << ", \"vorlage\": " << jsonString(path) << ", \"unbekannt\": [";
        for (std::size_t i = 0; i < foreign.size(); ++i) ctx.out() << (i ? ", " : "") << jsonString(foreign[i]);
        ctx.out() << "], \"bericht\": " << job.dataJson() << "}\n";
    } else {
        ctx.out() << schema->title << " : Vorlage " << path << ", " << job.pageCount() << " Seite(n)";
        if (pdfPath) ctx.out() << ", PDF " << *pdfPath;
        ctx.out() << "\n";
    }
    // Exit 1 on a PDF failure or on any unknown name, otherwise 0.
    return failed || !foreign.empty() ? 1 : 0;
}

}  // namespace

ORV_CLI_COMMAND({"vorlage", kSynopsis,
                 "Druckt eine Berichtsvorlage mit den Beispielwerten ihres Jobs (monatsbericht, "
                 "leistungsvergleich, jahresbericht, summenhaeufigkeit, vordruck). Ohne --datei gilt die Vorlage "
                 "aus ORVENTIX.INI (Abschnitt ListLabel) im Programmverzeichnis; fehlt sie, wird die "
                 "mitgelieferte Vorlage dort angelegt. --pdf schreibt die Seiten in eine PDF-Datei. Namen, die "
                 "der Job nicht kennt, stehen auf stderr (Rückgabe 1).",
                 &runVorlage});

}  // namespace orv::cli
