// The EKVO Hessen annual self-monitoring report without a window: ekvo JAHR ...
#include <ostream>
#include <unistd.h>

#include "cli/command_support.h"
#include "cli/context.h"
#include "core/files.h"
#include "core/ini.h"
#include "core/log.h"
#include "export/grid_export.h"
#include "graphics/graph_settings.h"
#include "platform/gui_app.h"
#include "platform/pdf_document.h"
#include "regulatory/aqs_store.h"
#include "regulatory/ekvo_print.h"
#include "regulatory/ekvo_report.h"

namespace orv::cli {
namespace {

// Usage line for the ekvo command, passed to expectPositionals for argument errors and again to
// the command registration at the end.
constexpr const char* kEkvoSynopsis =
    "ekvo JAHR [--anlage N] [--json] [--pdf DATEI] [--csv|--xls|--xlsx|--txt DATEI] [--tabelle VERZEICHNIS]";

// Maps an absent value to the JSON literal null and formats a present one with jsonNumber, so an
// empty report field stays distinct from zero.
std::string num(const std::optional<double>& v) { return v ? jsonNumber(*v) : "null"; }

// Serialises one statistic sample as a JSON object with the German keys index, anzahl, mittel, p50
// and pg; a missing sample becomes null instead of an object.
std::string sampleJson(const std::optional<EkvoSample>& s) {
    if (!s) return "null";
    return "{\"index\": " + std::to_string(s->index) + ", \"anzahl\": " + std::to_string(s->count) +
           ", \"mittel\": " + jsonNumber(s->mean) + ", \"p50\": " + jsonNumber(s->p50) +
           ", \"pg\": " + jsonNumber(s->pUpper) + "}";
}

// Builds the JSON array for the inlet or outlet analysis rows; each row carries its grab sample
// under stich and its 24-hour sample under h24, and either may be null.
std::string analysisJson(const std::vector<EkvoAnalysisRow>& rows) {
    std::string s = "[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& a = rows[i];
        s += (i ? ", " : "") + std::string("{\"zeile\": ") + std::to_string(a.row) + ", \"name\": " + jsonString(a.name) +
             ", \"einheit\": " + jsonString(a.unit) + ", \"analyse\": " + jsonString(a.analysis) +
             ", \"stich\": " + sampleJson(a.grab) + ", \"h24\": " + sampleJson(a.h24) + "}";
    }
    return s + "]";
}

// The sums of a row under the names of its columns.
std::string sumsJson(const std::vector<EkvoSumRow>& rows, std::initializer_list<const char*> names, bool withChoice) {
    std::string s = "[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        s += (i ? ", " : "") + std::string("{\"zeile\": ") + std::to_string(r.row) + ", \"name\": " + jsonString(r.name) +
             ", \"einheit\": " + jsonString(r.unit);
        // Only the waste rows pass withChoice, which adds the disposal choice ahead of the sums.
        if (withChoice) s += ", \"entsorgung\": " + jsonString(r.choice);
        std::size_t k = 0;
        // Each name takes the next entry of r.sums in order, so a call may pass no more names than
        // a row holds sums; for waste rows the names m3, t and ts read sums 0, 1 and 2.
        for (const char* n : names) s += ", \"" + std::string(n) + "\": " + num(r.sums[k++]);
        s += "}";
    }
    return s + "]";
}

// Turns the report grid into a JSON array of row arrays; an empty cell is written as null, the
// marker for an empty field named in the help text.
std::string tableJson(const TextTable& grid) {
    std::string s = "[";
    for (std::size_t r = 0; r < grid.size(); ++r) {
        s += r ? ", [" : "[";
        for (std::size_t c = 0; c < grid[r].size(); ++c) {
            const std::string& t = grid[r][c];
            s += (c ? ", " : "") + (t.empty() ? std::string("null") : jsonString(t));
        }
        s += "]";
    }
    return s + "]";
}

// Validates the year, loads the plant, fetches its EKVO configuration, reads and evaluates the
// year's records and builds the report, then writes every requested file before printing JSON or
// tab-separated text; the exit status is 1 when any file could not be written.
int runEkvo(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args =
        parseArgs(argv, {"--anlage", "--pdf", "--csv", "--xls", "--xlsx", "--txt", "--tabelle"}, {});
    expectPositionals(args, 1, kEkvoSynopsis);
    const int year = parseIntArg(args.positional[0], "JAHR");
    // Both bounds are inclusive, so 1995 and 2050 are accepted and 1994 is rejected.
    if (year < 1995 || year > 2050) throw CliError("Ungültiges Jahr : " + args.positional[0] + " (1995..2050)");
    const auto pdfPath = args.value("--pdf");
    // Fonts and PDF need a GUI application; it must exist before the link creates a core one.
    if (pdfPath && !platform::ensureGuiApplication())
        throw CliError("PDF-Ausgabe ist in diesem Programmzustand nicht möglich !");
    const int plant = plantNumber(args);
    // model is a reference into lp, so lp must outlive every use of model below.
    LoadedPlant lp(ctx, plant);
    PlantModel& model = lp.model;

    // The plant's configuration from the server, never a copy left by another plant.
    const EkvoFetched config = fetchEkvoConfig(model.env(), model.plant());
    // Only a failed fetch aborts; any other non-empty message is printed to the error stream as a
    // warning and the report is still built.
    if (config.state == AqsLoadState::FetchFailed) throw CliError(config.message);
    if (!config.message.empty()) ctx.err() << config.message << "\n";

    // The sum classes and upper percentile read from ORVENTIX.INI in the program directory drive
    // the percentile statistics computed below.
    const SumSettings sum = readSumSettings(IniFile(ctx.programPath("ORVENTIX.INI")));
    std::string problem;
    // The scratch file name includes the process id, so concurrent CLI processes get different
    // names; on failure problem receives the reason and the optional stays empty.
    const auto records = readEkvoYearRecords(
        model, year, model.env().path("STATDAT_CLI_" + std::to_string(::getpid()) + ".ZZZ"), false, &problem);
    if (!records) throw CliError(problem);
    MessageLog runLog;
    const EkvoYear y = computeEkvoYear(*records, year, ekvoRoles(model.roles()), sum.classes, sum.upper, runLog);
    // An incomplete year is not fatal: the stop message goes to the error stream here and is also
    // appended to the JSON protocol further down.
    if (!y.stats.complete()) ctx.err() << y.stats.stopMessage << "\n";
    // The report joins the server configuration, the evaluated year, the catalogue units and the
    // plant data; its grid feeds every tabular output.
    const EkvoReport rep = buildEkvoReport(config.config, y, ekvoUnitsOf(model.catalogue()), ekvoPlantOf(model));

    bool failed = false;
    // Collects write failures without stopping: a failed file is reported to the error stream and
    // marks the run as failed, while the remaining outputs are still attempted.
    auto report = [&](bool ok, const std::string& path) {
        if (ok) return;
        ctx.err() << "Die Datei " << path << " konnte nicht geschrieben werden !\n";
        failed = true;
    };
    if (const auto p = args.value("--csv")) report(writeGridCsv(rep.grid, *p), *p);
    // Both spreadsheet options are checked independently, so giving --xls and --xlsx writes two
    // files.
    for (const char* opt : {"--xls", "--xlsx"})
        if (const auto p = args.value(opt)) report(writeGridSpreadsheet(rep.grid, *p), *p);
    if (const auto p = args.value("--txt")) {
        TableFileOptions opt;
        opt.firstRow = 0;
        report(saveTable(rep.grid, *p, opt), *p);
    }
    std::string tablesJson;
    if (const auto dir = args.value("--tabelle")) {
        const std::string base = joinPath(*dir, ekvoExportBaseName(rep.plant.name, year));
        // writeEkvoTables writes both the .XLS and the .TXT file from one base path, so a single
        // report line names both.
        report(writeEkvoTables(rep, base, nullptr), base + ".XLS/.TXT");
        // Kept with its leading comma so it can be appended straight into the JSON object; it
        // stays empty when --tabelle is absent.
        tablesJson = ", \"tabelle_dateien\": [" + jsonString(base + ".XLS") + ", " + jsonString(base + ".TXT") + "]";
    }
    std::string pdfJson;
    if (pdfPath) {
        platform::PdfDocument pdf(*pdfPath, Orientation::Portrait, "Jahresübersicht nach EKVO Hessen " + std::to_string(year));
        // drawEkvoReport returns the page count, which the JSON pdf entry reports.
        const int pages = drawEkvoReport(pdf.canvas(), rep);
        // finish yields an error text only on failure; the pdf entry is added to the JSON either
        // way.
        if (const auto failure = pdf.finish()) {
            ctx.err() << *failure << "\n";
            failed = true;
        }
        pdfJson = ", \"pdf\": {\"datei\": " + jsonString(*pdfPath) + ", \"seiten\": " + std::to_string(pages) + "}";
    }

    std::ostream& out = ctx.out();
    if (ctx.json()) {
        const EkvoFigures& f = rep.figures;
        out << "{\"anlage\": " << plant << ", \"jahr\": " << year << ", \"name\": " << jsonString(rep.plant.name)
            << ", \"perzentil\": " << rep.upperPercent << ", \"klassen\": " << y.classes << ", \"tage\": " << y.days
            << ", \"tage_gelesen\": " << y.stats.daysRead << ", \"kennzahlen\": {\"qmax_ist\": " << num(f.peakInflow)
            << ", \"ew_mittel\": " << jsonNumber(f.ewMean) << ", \"ew_max\": " << jsonNumber(f.ewMax)
            << ", \"jahresabwasser\": " << num(f.annualInflow) << ", \"schmutzwasser_tw\": " << num(f.dryWeather)
            << ", \"tw_tage_mit_zulauf\": " << f.dryDaysWithInflow << ", \"mittl_min_zulauf\": " << num(f.meanMinInflow)
            << "}, \"zulauf\": " << analysisJson(rep.inlet) << ", \"ablauf\": " << analysisJson(rep.outlet)
            << ", \"frachten\": {\"bsb5\": " << num(f.loads[0]) << ", \"csb\": " << num(f.loads[1])
            << ", \"n_ges\": " << num(f.loads[2]) << ", \"p_ges\": " << num(f.loads[3]) << "}"
            << ", \"betrieb\": " << sumsJson(rep.operation, {"summe"}, false)
            << ", \"zusatzstoffe\": " << sumsJson(rep.additives, {"abwasser", "schlamm"}, false)
            << ", \"abfaelle\": " << sumsJson(rep.waste, {"m3", "t", "ts"}, true)
            << ", \"protokoll\": [";
        // The protocol lists the year's notes followed by the stop message when the statistics are
        // incomplete.
        std::vector<std::string> lines = y.notes;
        if (!y.stats.complete()) lines.push_back(y.stats.stopMessage);
        for (std::size_t i = 0; i < lines.size(); ++i) out << (i ? ", " : "") << jsonString(lines[i]);
        out << "], \"tabelle\": " << tableJson(rep.grid) << tablesJson << pdfJson << "}\n";
    } else {
        for (const auto& row : rep.grid) {
            // Trailing empty cells are dropped so lines do not end in tabs; a row a, empty, b,
            // empty, empty prints as a, tab, tab, b.
            std::size_t last = row.size();
            while (last > 0 && row[last - 1].empty()) --last;
            for (std::size_t c = 0; c < last; ++c) out << (c ? "\t" : "") << row[c];
            out << "\n";
        }
    }
    return failed ? 1 : 0;
}

}  // namespace

// Registers the command under the name ekvo with its synopsis, German help text and handler.
ORV_CLI_COMMAND({"ekvo", kEkvoSynopsis,
                 "Jahresübersicht nach EKVO Hessen (Eigenkontrollbericht) der Anlage für JAHR: die Konfiguration\n"
                 "EKVO_Hessen.BDV der Anlage vom Server, die Jahresstatistik aller Parameter mit 50-Perzentil und\n"
                 "oberem Perzentil ([Multigrafik] SummenIntervalle/SummenGrenze), Zulauf- und Frachtkennzahlen.\n"
                 "Ohne --json die Tabelle (TAB-getrennt). --csv/--xls/--xlsx/--txt schreiben die Tabelle,\n"
                 "--tabelle VERZ die Dateien EKVO_<Name>_<Jahr>.XLS und .TXT wie \"Tabelle speichern\", --pdf den\n"
                 "Ausdruck (A4 hoch, \"Seite n von m\"). \"null\" steht für ein leeres Feld.",
                 &runEkvo});

}  // namespace orv::cli
