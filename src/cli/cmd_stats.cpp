// Period statistics without a window: statistik VON BIS ...
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <unistd.h>

#include "cli/command_support.h"
#include "cli/context.h"
#include "core/dates.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/numtext.h"
#include "export/grid_export.h"
#include "model/month_cache.h"
#include "model/monthfile.h"
#include "monthly/report_source.h"
#include "platform/gui_app.h"
#include "platform/pdf_document.h"
#include "stats/period_stats.h"
#include "stats/stat_list.h"
#include "stats/stat_page.h"
#include "stats/day_protocol.h"
#include "core/recording_canvas.h"
#include "stats/sum_hauf.h"
#include "stats/sum_hauf_report.h"
#include "cli/report_jobs.h"
#include "reportdesigner/job_schemas.h"
#include "reportdesigner/report_job.h"
#include "reports/stats_jobs.h"

namespace orv::cli {
namespace {

constexpr const char* kSynopsis =
    "statistik VON BIS [--anlage N] [--parameter IDX,... | --auswahl NAME] [--json] [--pdf DATEI] [--csv DATEI] "
    "[--xlsx DATEI]";

// Parses a T.M.JJJJ argument and drops any time part, so both ends of a period compare as whole
// days.
double dayArg(const std::string& text) {
    const auto d = parseDate(text);
    if (!d) throw CliError("Ungültiges Datum : " + text + " (erwartet T.M.JJJJ)");
    return dateOnly(*d);
}

// Builds a selection flagged by journal index. The loops start at 1, so slot 0 is never set. "3,7"
// sets slots 3 and 7, and a repeated index just sets its slot again. An index outside the journal
// range or missing from the catalogue stops the command.
ParameterSelection selectionFrom(const std::optional<std::string>& list, const Catalogue& catalogue) {
    ParameterSelection sel{};
    if (!list) {  // as at journal start: every catalogue parameter
        for (int i = 1; i <= kMaxJournalIndex; ++i) sel[static_cast<std::size_t>(i)] = catalogue.exists(i);
        return sel;
    }
    std::stringstream in(*list);
    std::string item;
    while (std::getline(in, item, ',')) {
        const int i = parseIntArg(item, "--parameter");
        if (!isJournalIndex(i) || !catalogue.exists(i))
            throw CliError("Parameter " + std::to_string(i) + " ist nicht im Katalog der Anlage !");
        sel[static_cast<std::size_t>(i)] = true;
    }
    return sel;
}

// Removes trailing spaces only: "12,5  " becomes "12,5", while leading spaces stay.
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The day records of VON..BIS through the month cache, in a period file of
// this process's own, so a running client's "STATDAT.ZZZ" stays untouched.
std::vector<DayRecord> readPeriod(PlantModel& model, double from, double to) {
    // A failed refresh is tolerated as long as an earlier range is known, which is then used. Only
    // when neither exists does the command stop.
    if (!model.refreshDataRange() && !model.dataRange().known)
        throw CliError("Der Datenbereich von " + model.plant() + " konnte nicht gelesen werden !");
    const DataRange& range = model.dataRange();
    // Both ends must lie inside the plant's data range, compared as whole days.
    for (double day : {from, to})
        if (day < dateOnly(range.firstDate) || day > dateOnly(range.lastDate))
            throw CliError("Das Datum " + formatDate(day) + " liegt außerhalb des Datenbereichs " +
                           formatDate(range.firstDate) + " - " + formatDate(range.lastDate) + " !");
    // The process id in the name keeps concurrent CLI runs from sharing a period file.
    const std::string periodFile = model.env().path("STATDAT_CLI_" + std::to_string(::getpid()) + ".ZZZ");
    const int rc = model.monthCache().Lese_Monate(periodFile, to, from, range);
    RecordFile file;
    // The file is read only after a successful month read. It is removed before either error is
    // thrown, and the error_code overload keeps a failed removal from throwing.
    if (rc >= 0) file = readDayRecordFile(periodFile);
    std::error_code ec;
    std::filesystem::remove(periodFile, ec);
    if (rc < 0) throw CliError("Monate_Lesen : Fehler = " + std::to_string(rc));
    if (!file.ok()) throw CliError("Statistikdatei " + periodFile + " nicht gefunden !");
    return std::move(file.records);
}

// The report selection of a command: --auswahl NAME (stored, or Alle/Keine),
// --parameter IDX,..., else every catalogue parameter.
ParameterSelection commandSelection(const ParsedArgs& args, PlantModel& model, const char* synopsis) {
    // --parameter and --auswahl exclude each other. With neither, selectionFrom selects every
    // catalogue parameter.
    const Catalogue& cat = model.catalogue();
    if (args.value("--parameter") && args.value("--auswahl"))
        throw CliError("Entweder --parameter oder --auswahl angeben.\nAufruf : orventix-cli " + std::string(synopsis));
    if (const auto name = args.value("--auswahl")) {
        if (name->empty()) throw CliError("--auswahl braucht einen Namen");
        const ReportFlags flags = selectionFlags(model, *name);
        ParameterSelection sel{};
        for (int i = 1; i <= kMaxJournalIndex; ++i)
            sel[static_cast<std::size_t>(i)] = flags[static_cast<std::size_t>(i)] != 0 && cat.exists(i);
        return sel;
    }
    return selectionFrom(args.value("--parameter"), cat);
}

// Reorders the report head into the protocol head's order: plant name, district, sub-plant.
ProtocolHead protocolHead(PlantModel& model) {
    const ReportHead h = reportHead(model);
    return {h.plantName, h.district, h.subPlant};
}

constexpr const char* kProtocolSynopsis =
    "tagesprotokoll DATUM [--anlage N] [--parameter IDX,... | --auswahl NAME] [--json] [--pdf DATEI] [--csv DATEI]";

// Prints the values of one day. If the period read holds no record for that date, the
// default-constructed DayRecord is used.
int runTagesprotokoll(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args = parseArgs(argv, {"--anlage", "--parameter", "--auswahl", "--pdf", "--csv"}, {});
    expectPositionals(args, 1, kProtocolSynopsis);
    const double date = dayArg(args.positional[0]);
    const std::optional<std::string> pdfPath = args.value("--pdf");
    if (pdfPath && !platform::ensureGuiApplication())
        throw CliError("PDF-Ausgabe ist in diesem Programmzustand nicht möglich !");
    const int plant = plantNumber(args);
    LoadedPlant lp(ctx, plant);
    PlantModel& model = lp.model;
    const ParameterSelection sel = commandSelection(args, model, kProtocolSynopsis);
    DayRecord day;
    // Reads the single-day period. The last record whose date equals the day wins.
    for (const DayRecord& r : readPeriod(model, date, date))
        if (r.dateValue() && *r.dateValue() == date) day = r;
    const auto entries = protocolList(model.catalogue(), sel);
    const DayProtocolLayout layout = readDayProtocolLayout(IniFile(ctx.programPath("ORVENTIX.INI")));
    if (!layout.scaleMessage.empty()) ctx.err() << layout.scaleMessage << "\n";
    const ProtocolHead head = protocolHead(model);

    bool failed = false;
    int pages = 0;
    {
        // Renders onto a recording canvas of 2840 by 1990 only to count pages, so the count is
        // known without a PDF. The block discards the canvas right away.
        RecordingCanvas count({2840, 1990});
        pages = printDayProtocol(count, entries, day, date, head, protocolPrintStyle(layout, 2840));
    }
    if (pdfPath) {
        std::optional<std::string> failure;
        // With no parameters selected, no PDF is written and the case counts as a failure (exit
        // 1). Text, JSON and CSV output still run.
        if (entries.empty()) {
            failure = "Sie haben keine Parameter ausgewählt !";
        } else {
            platform::PdfDocument pdf(*pdfPath, Orientation::Landscape, "Tagesprotokoll");
            // The style takes the real page width of the PDF canvas, not the 2840 used for
            // counting.
            printDayProtocol(pdf.canvas(), entries, day, date, head,
                             protocolPrintStyle(layout, pdf.canvas().pageSize().width));
            failure = pdf.finish();
        }
        if (failure) {
            ctx.err() << *failure << "\n";
            failed = true;
        }
    }
    if (const auto csv = args.value("--csv")) {
        // The header row comes first. A missing value becomes an empty cell, and others are the
        // trimmed print text with the parameter's decimals.
        TextTable t{{"Gruppe", "Parameter", "Einheit", "Wert"}};
        for (const auto& e : entries) {
            const double v = day[e.index];
            t.push_back({e.group, e.name, e.unit, isMissing(v) ? "" : trimmed(protocolValueText(v, e.decimals))});
        }
        if (!writeGridCsv(t, *csv)) {
            ctx.err() << "Die Datei " << *csv << " konnte nicht geschrieben werden !\n";
            failed = true;
        }
    }
    std::ostream& out = ctx.out();
    if (ctx.json()) {
        out << "{\"anlage\": " << plant << ", \"datum\": " << jsonString(formatDate(date)) << ", \"seiten\": " << pages
            << ", \"gruppen\": [";
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto& e = entries[i];
            // Entries of one group follow each other, so a group changes only at a boundary.
            // Groups A, A, B give {A: [e1, e2]}, {B: [e3]}, and the "]}, " closes the previous
            // group.
            const bool opens = i == 0 || entries[i - 1].group != e.group;
            if (opens) out << (i ? "]}, " : "") << "{\"name\": " << jsonString(e.group) << ", \"parameter\": [";
            else out << ", ";
            const double v = day[e.index];
            out << "{\"index\": " << e.index << ", \"name\": " << jsonString(e.name)
                << ", \"einheit\": " << jsonString(e.unit)
                << ", \"wert\": " << (isMissing(v) || !std::isfinite(v) ? std::string("null") : jsonNumber(v)) << "}";
        }
        // The last group is closed only if one was opened; no entries gives "gruppen": [].
        out << (entries.empty() ? "" : "]}") << "]}\n";
    } else {
        out << protocolTitle(date) << "\n";
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto& e = entries[i];
            if (i == 0 || entries[i - 1].group != e.group) out << e.group << "\n";
            out << "  " << e.name << " : " << trimmed(protocolValueText(day[e.index], e.decimals)) << " " << e.unit
                << "\n";
        }
    }
    return failed ? 1 : 0;
}

constexpr const char* kFormSynopsis =
    "tagesformular STARTDATUM --pdf DATEI [--anzahl N] [--vorlage] [--anlage N] [--parameter IDX,... | --auswahl NAME] "
    "[--json]";

// A finished report job into a PDF file measured with that file's fonts; the
// failure text, or nullopt.
std::optional<std::string> jobIntoPdf(rd::ReportJob& job, const std::string& path, const std::string& title,
                                      const std::function<void()>& print) {
    platform::PdfDocument pdf(path, job.orientation(), title);
    job.setMeasureCanvas(&pdf.canvas());
    print();
    job.replay(pdf.canvas());
    return pdf.finish();
}

// Prints blank day forms for count consecutive days into a PDF. --pdf is required, so a GUI
// application is always needed. Page counts per form are collected for the output.
int runTagesformular(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args = parseArgs(argv, {"--anlage", "--parameter", "--auswahl", "--pdf", "--anzahl"}, {"--vorlage"});
    expectPositionals(args, 1, kFormSynopsis);
    const double start = dayArg(args.positional[0]);
    const auto pdfPath = args.value("--pdf");
    if (!pdfPath) throw CliError("--pdf fehlt.\nAufruf : orventix-cli " + std::string(kFormSynopsis));
    // Defaults to one form. Counts outside 1..31 are rejected before the plant is loaded.
    const int count = args.value("--anzahl") ? parseIntArg(*args.value("--anzahl"), "--anzahl") : 1;
    if (count < 1 || count > 31) throw CliError("Fehlerhafter Wert für --anzahl (1..31).");
    if (!platform::ensureGuiApplication()) throw CliError("PDF-Ausgabe ist in diesem Programmzustand nicht möglich !");
    const int plant = plantNumber(args);
    LoadedPlant lp(ctx, plant);
    PlantModel& model = lp.model;
    const auto entries = protocolList(model.catalogue(), commandSelection(args, model, kFormSynopsis));
    // An empty selection is an error here, unlike in tagesprotokoll, because a form needs at least
    // one field.
    if (entries.empty()) throw CliError("Sie haben keine Parameter ausgewählt !");
    std::vector<int> perForm;
    if (args.flag("--vorlage")) {
        // The two-column template (ORVENTIX.INI, ListLabel, Vorlage_Vordruck).
        const rd::JobSchema& schema = *rd::findJobSchema("vordruck");
        rd::ReportJob job(reportTemplateFile(ctx, schema, std::nullopt), schema.title,
                          {&ctx.prompter(), &ctx.log(), nullptr});
        if (!job.ok()) return 1;
        std::optional<std::vector<int>> pages;
        // A PDF failure is thrown at once. A job that runs but returns no page list is a template
        // printing error.
        if (auto failure = jobIntoPdf(job, *pdfPath, "Tagesformular",
                                      [&] { pages = rd::printTemplateForms(job, entries, start, count); }))
            throw CliError(*failure);
        if (!pages) throw CliError("Fehler beim List&Label-Vorlagendruck !");
        perForm = *pages;
    } else {
        IniFile ini(ctx.programPath("ORVENTIX.INI"));
        const DayFormLayout layout = readDayFormLayout(ini);
        const ProtocolHead head = protocolHead(model);
        platform::PdfDocument pdf(*pdfPath, Orientation::Landscape, "Tagesformular");
        const SheetStyle style = formStyle(layout, pdf.canvas().pageSize().width, pdf.canvas().pageSize().height);
        // One form per day: f = 0..count-1 prints start, start+1, ..., each as its own call with
        // count 1, so each day's page count is recorded separately.
        for (int f = 0; f < count; ++f)
            perForm.push_back(printDayForms(pdf.canvas(), entries, start + f, 1, head, style));
        if (auto failure = pdf.finish()) throw CliError(*failure);
    }
    std::ostream& out = ctx.out();
    if (ctx.json()) {
        out << "{\"formulare\": [";
        for (int f = 0; f < count; ++f)
            out << (f ? ", " : "") << "{\"datum\": " << jsonString(formatDate(start + f))
                << ", \"titel\": " << jsonString(formTitle(start + f)) << ", \"seiten\": " << perForm[static_cast<std::size_t>(f)] << "}";
        out << "], \"eintraege\": " << entries.size() << ", \"gruppen\": " << protocolGroups(entries) << "}\n";
    } else {
        for (int f = 0; f < count; ++f) out << formTitle(start + f) << " : " << perForm[static_cast<std::size_t>(f)] << " Seite(n)\n";
    }
    return 0;
}

// Computes period statistics from VON to BIS and writes the optional CSV, XLSX and PDF. It prints
// JSON or text, and exits 1 if the data ended early or any output failed.
int runStatistik(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args = parseArgs(argv, {"--anlage", "--parameter", "--auswahl", "--csv", "--xlsx", "--pdf"}, {});
    expectPositionals(args, 2, kSynopsis);
    const double from = dayArg(args.positional[0]);
    const double to = dayArg(args.positional[1]);
    // A single day (VON equal to BIS) is allowed, while a reversed period is not.
    if (from > to) throw CliError("Datumsauswahl ist nicht korrekt !");
    const std::optional<std::string> pdfPath = args.value("--pdf");
    // Fonts and PDF need a GUI application; it must exist before the link creates a core one.
    if (pdfPath && !platform::ensureGuiApplication())
        throw CliError("PDF-Ausgabe ist in diesem Programmzustand nicht möglich !");
    const int plant = plantNumber(args);
    LoadedPlant lp(ctx, plant);
    PlantModel& model = lp.model;
    const Catalogue& cat = model.catalogue();
    const ParameterSelection sel = commandSelection(args, model, kSynopsis);
    const StatLayout layout = readStatLayout(IniFile(ctx.programPath("ORVENTIX.INI")));
    const std::vector<DayRecord> records = readPeriod(model, from, to);

    // The calculation's messages go to a log of their own so they appear in the JSON "protokoll".
    MessageLog runLog;
    StatReport report = makeStatReport(
        cat, Statistik_berechnen(records, from, to, sel, runLog, statPercentiles(layout.summenGrenze), DaySeries::drop),
        sel, layout.summenGrenze);
    const ReportHead head = reportHead(model);
    report.plantName = head.plantName;
    report.district = head.district;
    report.subPlant = head.subPlant;
    const PeriodStatistics& s = report.stats;
    // Data that ended early is reported on stderr; the statistics up to that point are still
    // written.
    if (!s.complete()) ctx.err() << s.stopMessage << "\n";

    bool failed = false;
    const TextTable table = statTable(report);
    if (const auto csv = args.value("--csv"); csv && !writeGridCsv(table, *csv)) {
        ctx.err() << "Die Datei " << *csv << " konnte nicht geschrieben werden !\n";
        failed = true;
    }
    // A failed spreadsheet only sets the exit status; no message is written here.
    if (const auto xlsx = args.value("--xlsx"); xlsx && !writeGridSpreadsheet(table, *xlsx, &ctx.prompter()))
        failed = true;
    std::string pdfJson;
    if (pdfPath) {
        int pages = 0;
        std::optional<std::string> failure;
        // With no rows no PDF is created, the failure is reported, and the page count stays 0.
        if (report.rows.empty()) {
            failure = "Sie haben keine Parameter ausgewählt !";
        } else {
            platform::PdfDocument pdf(*pdfPath, Orientation::Portrait, "Statistik");
            printStatistik(pdf.canvas(), report, layout);
            failure = pdf.finish();
            pages = pdf.pages();
        }
        if (failure) {
            ctx.err() << *failure << "\n";
            failed = true;
        }
        // The "pdf" member is built even after a failure, with 0 pages if nothing was written.
        pdfJson = ", \"pdf\": {\"datei\": " + jsonString(*pdfPath) + ", \"seiten\": " + std::to_string(pages) + "}";
    }

    std::ostream& out = ctx.out();
    if (ctx.json()) {
        out << "{\"anlage\": " << plant << ", \"von\": " << jsonString(formatDate(from))
            << ", \"bis\": " << jsonString(formatDate(to)) << ", \"tage\": " << s.days << ", \"gelesen_bis\": "
            << (s.readUntil ? jsonString(formatDate(*s.readUntil)) : "null")
            << ", \"fehler\": " << (s.complete() ? "false" : "true") << ", \"tw_tage\": " << s.dryDays
            << ", \"rw_tage\": " << s.wetDays << ", \"klassen\": " << kStatClasses
            << ", \"grenze\": " << report.upperPercent << ", \"parameter\": [";
        bool first = true;
        for (const StatRow& row : report.rows) {
            // The per-parameter statistics are indexed by journal index, not by row position.
            const auto& ps = s.params[static_cast<std::size_t>(row.index)];
            out << (first ? "" : ", ") << "{\"index\": " << row.index << ", \"gruppe\": " << jsonString(row.group)
                << ", \"name\": " << jsonString(row.name) << ", \"einheit\": " << jsonString(row.unit)
                << ", \"anzahl\": " << ps.stat.Count;
            first = false;
            // Mean, minimum and maximum with their dates appear only when the parameter had
            // values. Sum and the percentiles are added only when they apply.
            if (ps.stat.Count > 0) {
                out << ", \"mittel\": " << jsonNumber(ps.stat.Mean) << ", \"min\": " << jsonNumber(ps.stat.Min)
                    << ", \"min_datum\": " << jsonString(formatDate(ps.minDate))
                    << ", \"max\": " << jsonNumber(ps.stat.Max)
                    << ", \"max_datum\": " << jsonString(formatDate(ps.maxDate));
                if (row.summable) out << ", \"summe\": " << jsonNumber(ps.stat.Sum);
                if (ps.p50) out << ", \"p50\": " << jsonNumber(*ps.p50);
                if (ps.pUpper) out << ", \"p_oben\": " << jsonNumber(*ps.pUpper);
            }
            out << "}";
        }
        out << "], \"protokoll\": [";
        // The stop message is added to the protocol lines so the JSON alone shows why the run
        // ended early.
        std::vector<std::string> lines = runLog.lines();
        if (!s.complete()) lines.push_back(s.stopMessage);
        for (std::size_t i = 0; i < lines.size(); ++i) out << (i ? ", " : "") << jsonString(lines[i]);
        out << "]" << pdfJson << "}\n";
    } else {
        out << "Statistik vom " << formatDate(from) << " bis " << formatDate(to) << " : " << s.daysRead
            << " Tage, " << report.rows.size() << " Parameter\n";
        for (std::size_t i = 0; i < report.rows.size(); ++i) {
            const StatRow& row = report.rows[i];
            const auto cells = statCells(report, i);
            // Uses cells 0, 1 and 5 of the row's statCells for count, mean and P50. Mean and P50
            // are printed only when the count is above zero.
            out << row.index << " " << row.name << " [" << row.unit << "] Anz. " << trimmed(cells[0]);
            if (s.params[static_cast<std::size_t>(row.index)].stat.Count > 0)
                out << ", Mit. " << trimmed(cells[1]) << ", P50 " << trimmed(cells[5]);
            out << "\n";
        }
    }
    return s.complete() && !failed ? 0 : 1;
}


constexpr const char* kPercentileSynopsis =
    "perzentile VON BIS --parameter IDX,... (1..7) [--anlage N] [--klassen K] [--grenze G] [--json] [--pdf DATEI] "
    "[--reihe IDX] [--xlsx DATEI]";

// "Mai 2012" for a whole month, "2012" for a whole year, else the two dates.
std::string periodTitle(double from, double to) {
    // The full-year test comes first: 1.1.2012 to 31.12.2012 gives "2012". 1.2.2012 to 29.2.2012
    // gives the month name and 2012. 1.2.2012 to 28.2.2012 falls back to both dates, since 28 is
    // not Tage_im_Monat for that February.
    const CivilDate a = decodeDate(from), b = decodeDate(to);
    if (a.day == 1 && a.month == 1 && b.day == 31 && b.month == 12 && a.year == b.year) return std::to_string(a.year);
    if (a.day == 1 && a.year == b.year && a.month == b.month && b.day == Tage_im_Monat(b.month, b.year))
        return Monatsname(a.month) + " " + std::to_string(a.year);
    return formatDate(from) + " - " + formatDate(to);
}

// Computes the cumulative frequency of 1 to 7 series and prints each series' percentiles and
// classes. It optionally writes an XLSX and a PDF report through the "summenhaeufigkeit" template.
int runPerzentile(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args =
        parseArgs(argv, {"--anlage", "--parameter", "--klassen", "--grenze", "--xlsx", "--pdf", "--reihe"}, {});
    expectPositionals(args, 2, kPercentileSynopsis);
    const std::optional<std::string> pdfPath = args.value("--pdf");
    if (pdfPath && !platform::ensureGuiApplication())
        throw CliError("PDF-Ausgabe ist in diesem Programmzustand nicht möglich !");
    const double from = dayArg(args.positional[0]);
    const double to = dayArg(args.positional[1]);
    if (from > to) throw CliError("Datumsauswahl ist nicht korrekt !");
    // Defaults: 16 classes (allowed 5..30) and an upper percentile of 90 (allowed 1..100). All are
    // checked before the plant is loaded.
    const int classes = args.value("--klassen") ? parseIntArg(*args.value("--klassen"), "--klassen") : 16;
    if (classes < 5 || classes > 30) throw CliError("Nur 5..30 Intervalle erlaubt!");
    const int upper = args.value("--grenze") ? parseIntArg(*args.value("--grenze"), "--grenze") : 90;
    if (upper < 1 || upper > 100) throw CliError("Fehlerhafter Wert für --grenze (1..100).");
    if (!args.value("--parameter")) throw CliError("--parameter fehlt.\nAufruf : orventix-cli " + std::string(kPercentileSynopsis));

    const int plant = plantNumber(args);
    LoadedPlant lp(ctx, plant);
    PlantModel& model = lp.model;
    const Catalogue& cat = model.catalogue();
    // The series in the order given, as the graph holds them.
    std::vector<int> series;
    {
        std::stringstream in(*args.value("--parameter"));
        std::string item;
        // Indices stay in the given order and a repeated index is added again, so "4,4" makes two
        // series and counts twice toward the limit of seven.
        while (std::getline(in, item, ',')) {
            const int i = parseIntArg(item, "--parameter");
            if (!isJournalIndex(i) || !cat.exists(i))
                throw CliError("Parameter " + std::to_string(i) + " ist nicht im Katalog der Anlage !");
            series.push_back(i);
        }
    }
    if (series.empty() || series.size() > 7) throw CliError("1 bis 7 Parameter angeben (--parameter).");
    // The series whose classes the printed report lists (the window's series chooser).
    std::size_t chosen = 0;
    if (const auto r = args.value("--reihe")) {
        const int p = parseIntArg(*r, "--reihe");
        const auto it = std::find(series.begin(), series.end(), p);
        if (it == series.end()) throw CliError("--reihe muss einer der Parameter von --parameter sein.");
        chosen = static_cast<std::size_t>(it - series.begin());
    }
    ParameterSelection sel{};
    for (int p : series) sel[static_cast<std::size_t>(p)] = true;
    const std::vector<DayRecord> records = readPeriod(model, from, to);
    MessageLog runLog;
    const PeriodStatistics s = Statistik_berechnen(records, from, to, sel, runLog);
    if (!s.complete()) ctx.err() << s.stopMessage << "\n";

    // The cumulative frequency window's report: the figures of the JSON, the
    // spreadsheet copy and the printed report.
    std::vector<SumHaufSeries> data;
    // Built in series order, so report.results[k] belongs to series[k] in the loop below.
    for (int p : series)
        data.push_back({trimmed(cat.name(p)), trimmed(cat.unit(p)), s.series[static_cast<std::size_t>(p)]});
    const SumHaufReport report = makeSumHaufReport(std::move(data), classes, upper, periodTitle(from, to));
    std::ostream& out = ctx.out();
    // The JSON object is opened before the loop and its array closed only after the PDF, so the
    // page count can be added at the end.
    if (ctx.json())
        out << "{\"anlage\": " << plant << ", \"zeitraum\": " << jsonString(periodTitle(from, to))
            << ", \"von\": " << jsonString(formatDate(from)) << ", \"bis\": " << jsonString(formatDate(to))
            << ", \"klassen\": " << classes << ", \"grenze\": " << upper << ", \"reihen\": [";
    for (std::size_t k = 0; k < series.size(); ++k) {
        const int p = series[k];
        const SumHaufResult& r = report.results[k];
        // A percentile may have no value. JSON then omits the member, and the text shows "----".
        const Percentile p50 = r.percentile(50), pUp = r.percentile(upper);
        if (ctx.json()) {
            out << (k ? ", " : "") << "{\"index\": " << p << ", \"name\": " << jsonString(trimmed(cat.name(p)))
                << ", \"einheit\": " << jsonString(trimmed(cat.unit(p))) << ", \"anzahl\": " << r.n;
            if (r.n > 0)
                out << ", \"min\": " << jsonNumber(r.minimum) << ", \"max\": " << jsonNumber(r.maximum)
                    << ", \"mittel\": " << jsonNumber(r.mean());
            if (p50.value) out << ", \"p50\": " << jsonNumber(*p50.value);
            if (pUp.value) out << ", \"p_oben\": " << jsonNumber(*pUp.value);
            out << ", \"stufen\": [";
            for (std::size_t c = 0; c < r.classes.size(); ++c)
                out << (c ? ", " : "") << "{\"stufe\": " << c + 1 << ", \"grenzwert\": "
                    << jsonNumber(r.classes[c].upperBound) << ", \"anzahl\": " << r.classes[c].count
                    << ", \"summe\": " << r.classes[c].cumulative << ", \"prozent\": "
                    << jsonNumber(r.classes[c].percent) << "}";
            out << "]}";
        } else {
            out << p << " " << trimmed(cat.name(p)) << " : Anz. " << r.n << ", 50 % - Wert "
                << (p50.value ? formatFixed(*p50.value, 6, 2) : "----") << ", " << upper << " % - Wert "
                << (pUp.value ? formatFixed(*pUp.value, 6, 2) : "----") << "\n";
        }
    }
    bool failed = false;
    if (const auto xlsx = args.value("--xlsx")) failed = !writeGridSpreadsheet(sumHaufSpreadsheet(report), *xlsx, &ctx.prompter());
    int pages = 0;
    if (pdfPath) {
        const rd::JobSchema& schema = *rd::findJobSchema("summenhaeufigkeit");
        rd::ReportJob job(reportTemplateFile(ctx, schema, std::nullopt), schema.title,
                          {&ctx.prompter(), &ctx.log(), nullptr});
        if (!job.ok()) {
            failed = true;
        } else {
            const ReportHead h = reportHead(model);
            // The plant line holds plant name and district only; the sub-plant is left empty.
            const std::string plantLine = ProtocolHead{h.plantName, h.district, {}}.plantLine();
            if (auto failure = jobIntoPdf(job, *pdfPath, schema.title,
                                          [&] { rd::printSumHaufJob(job, report, chosen, plantLine); })) {
                ctx.err() << *failure << "\n";
                failed = true;
            }
            // The job's page count is taken even when writing the PDF failed.
            pages = job.pageCount();
        }
    }
    if (ctx.json()) {
        out << "]";
        if (pdfPath) out << ", \"seiten\": " << pages;
        out << "}\n";
    }
    // Exit 1 if the data ended early, the template did not load, or the XLSX or PDF failed.
    return s.complete() && !failed ? 0 : 1;
}

}  // namespace

// Each registration pairs a command name with its synopsis, help text and handler.
ORV_CLI_COMMAND({"tagesprotokoll", kProtocolSynopsis,
                 "Tagesprotokoll eines Tages (T.M.JJJJ): die Werte der ausgewählten Parameter (ohne Auswahl alle des\n"
                 "Katalogs) gruppenweise; \"wert\": null, wenn kein Wert vorliegt. --pdf druckt alle Seiten wie das\n"
                 "Fenster (A4 quer, [Tagesprotokoll] Druckzeilen/Druckspalten), --csv schreibt die Liste.",
                 &runTagesprotokoll});

ORV_CLI_COMMAND({"tagesformular", kFormSynopsis,
                 "Leere Tagesformulare ab STARTDATUM für --anzahl Tage (1..31, Vorgabe 1) als PDF (A4 quer,\n"
                 "[Tagesvordruck] Druckspalten/Druckgroesse/Skalierung): je Parameter ein Feld zum Eintragen.\n"
                 "--vorlage druckt über die 2-spaltige Vorlage (ORVENTIX.INI [ListLabel] Vorlage_Vordruck).",
                 &runTagesformular});

ORV_CLI_COMMAND({"statistik", kSynopsis,
                 "Statistik der Parameter (Indizes, ohne --parameter alle des Katalogs) vom Tag VON bis BIS\n"
                 "(T.M.JJJJ, im Datenbereich; ein einzelner Tag ist erlaubt): Anzahl, Mittel, Minimum und\n"
                 "Maximum mit Datum, Summe (summierbare Parameter), Median und oberes Perzentil (30 Klassen,\n"
                 "[Multigrafik] SummenGrenze, Vorgabe 90), Trocken- und Regenwettertage. --auswahl nimmt eine\n"
                 "gespeicherte Berichtsauswahl (oder Alle). --pdf druckt alle Seiten (A4 hoch, \"Seite n von m\"),\n"
                 "--csv und --xlsx schreiben die Tabelle. Exit-Status 1, wenn die Daten vorzeitig endeten.",
                 &runStatistik});

ORV_CLI_COMMAND({"perzentile", kPercentileSynopsis,
                 "Summenhäufigkeit von 1 bis 7 Parametern vom Tag VON bis BIS (T.M.JJJJ): K gleich breite\n"
                 "Klassen zwischen Minimum und Maximum (--klassen 5..30, Vorgabe 16) mit Grenzwert, Anzahl,\n"
                 "Summe und Prozent, dazu 50 % - Wert und oberes Perzentil (--grenze 1..100, Vorgabe 90).\n"
                 "--xlsx schreibt die Tabelle des Fensters \"Summenhäufigkeit\" (je Reihe ein Block), --pdf den\n"
                 "Bericht über die Vorlage \"Summenhäufigkeit_2018.lst\" (Übersicht aller Reihen, Klassen der\n"
                 "Reihe --reihe, Vorgabe die erste).\n"
                 "Exit-Status 1, wenn die Daten vorzeitig endeten.",
                 &runPerzentile});

}  // namespace orv::cli
