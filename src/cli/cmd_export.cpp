// Export of day values without a window: export VON BIS ...
#include <algorithm>
#include <ostream>
#include <sstream>

#include "cli/command_support.h"
#include "cli/context.h"
#include "core/config.h"
#include "core/dates.h"
#include "export/day_export.h"
#include "model/plant_model.h"
#include "net/link.h"

namespace orv::cli {
namespace {

// Usage line shown by expectPositionals and in the error for a missing or doubled parameter
// choice.
constexpr const char* kSynopsis =
    "export VON BIS [--anlage N] (--parameter 2,5,61 | --parameter alle | --auswahl NAME) "
    "[--format txt|xls|xlsx|csv] [--namen] [--ohne-datum] [--fehlwerte-null] [--datei PFAD] [--json]";

// Parses a T.M.JJJJ date, throws with the offending text if it cannot be read and returns the day
// with its time part removed by dateOnly.
double dayArg(const std::string& text) {
    const auto d = parseDate(text);
    if (!d) throw CliError("Ungültiges Datum : " + text + " (erwartet T.M.JJJJ)");
    return dateOnly(*d);
}

// "2,5,61" or "alle": parameters 1..249 with a catalogue entry, in index order.
std::vector<int> parameterList(const std::string& text, const Catalogue& catalogue) {
    std::vector<int> out;
    if (text == "alle") {
        for (int i = 1; i <= kMaxJournalIndex; ++i)
            if (catalogue.exists(i)) out.push_back(i);
        return out;
    }
    std::stringstream in(text);
    std::string item;
    // Items are parsed one by one; any index outside the journal range or absent from the plant's
    // catalogue aborts the whole command.
    while (std::getline(in, item, ',')) {
        const int i = parseIntArg(item, "--parameter");
        if (!isJournalIndex(i) || !catalogue.exists(i))
            throw CliError("Parameter " + std::to_string(i) + " ist nicht im Katalog der Anlage !");
        out.push_back(i);
    }
    // Sorting and removing duplicates make the result ascending like the alle branch; 61,2,5,2
    // becomes 2, 5, 61.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

int runExport(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args = parseArgs(argv, {"--anlage", "--parameter", "--auswahl", "--format", "--datei"},
                                {"--namen", "--ohne-datum", "--fehlwerte-null"});
    expectPositionals(args, 2, kSynopsis);
    const double from = dayArg(args.positional[0]);
    const double to = dayArg(args.positional[1]);
    // Equal dates pass, so a single day can be exported.
    if (from > to) throw CliError("Datumsauswahl ist nicht korrekt !");
    // Comparing the two has_value results rejects both the case where both options are given and
    // the case where neither is.
    if (args.value("--parameter").has_value() == args.value("--auswahl").has_value())
        throw CliError("Entweder --parameter oder --auswahl angeben.\nAufruf : orventix-cli " + std::string(kSynopsis));
    ExportOptions options;
    if (const auto f = args.value("--format")) {
        const auto format = parseExportFormat(*f);
        if (!format) throw CliError("Unbekanntes Format : " + *f + " (txt, xls, xlsx oder csv)");
        options.format = *format;
    }
    options.names = args.flag("--namen");
    options.dateColumn = !args.flag("--ohne-datum");
    options.missingAsZero = args.flag("--fehlwerte-null");
    // Some formats fix the missing-value handling; when the rule is locked its checked value
    // replaces the --fehlwerte-null flag, as the help states for xls.
    const MissingOption rule = missingOptionFor(options.format);
    if (rule.locked) options.missingAsZero = rule.checked;

    const int plant = plantNumber(args);
    LoadedPlant loaded(ctx, plant);
    PlantModel& model = loaded.model;

    ExportJob job;
    job.plant = plantId(plant);
    job.from = from;
    job.to = to;
    job.options = options;
    if (const auto p = args.value("--parameter")) {
        job.parameters = parameterList(*p, model.catalogue());
    } else {
        GraphRecords records{};
        // Every slot starts with selection -1 before the saved selection NAME is applied to the
        // records.
        for (auto& r : records) r.selection = -1;
        if (!applyGraphSelection(model.env(), job.plant, *args.value("--auswahl"), records)) throw CliError("");
        job.parameters = exportParameters(records, model.catalogue());
    }
    // An empty list, from either source, stops the command before any file is written.
    if (job.parameters.empty()) throw CliError("Sie haben keine Werte ausgewählt (s.Auswahl, Grafik u. Export) !");
    // names is filled in the same order as parameters, one catalogue name per index.
    for (int p : job.parameters) job.names.push_back(model.catalogue().name(p));

    if (const auto path = args.value("--datei")) {
        job.path = *path;
    } else {
        // Without --datei the file goes to the CLI export directory under the name exportFileName
        // gives for the chosen format.
        job.path = cliExportDir(ctx) + exportFileName(options.format);
    }

    const ExportOutcome r = exportDayValues(model.env(), job);
    std::ostream& out = ctx.out();
    if (ctx.json()) {
        out << "{\"anlage\": " << plant << ", \"von\": " << jsonString(formatDate(from))
            << ", \"bis\": " << jsonString(formatDate(to)) << ", \"format\": "
            << jsonString(exportFormatKey(options.format)) << ", \"datei\": " << jsonString(job.path)
            << ", \"parameter\": [";
        for (std::size_t k = 0; k < job.parameters.size(); ++k) out << (k ? ", " : "") << job.parameters[k];
        out << "], \"tage\": " << r.days << ", \"vollstaendig\": " << (r.complete ? "true" : "false") << "}\n";
    } else {
        out << r.days << " Tage, " << job.parameters.size() << " Parameter : " << job.path << "\n";
    }
    // Exit status 1 reports an export that did not complete, shown in JSON as vollstaendig false.
    return r.complete ? 0 : 1;
}

}  // namespace

// Registers the command under the name export with synopsis, help and handler.
ORV_CLI_COMMAND({"export", kSynopsis,
                 "Exportiert die Tageswerte der Parameter (Indizes, \"alle\" mit Katalogeintrag 1..249 oder\n"
                 "die gespeicherte Grafik-Auswahl NAME) vom Tag VON bis BIS (T.M.JJJJ) in die Datei\n"
                 "\"BDV_EXP.\" + Format im Exportverzeichnis (oder --datei). txt: Semikolon-Text mit 2\n"
                 "Nachkommastellen, Fehlwerte -999,00 (mit --fehlwerte-null 0,00); xls: Excel-Tabelle,\n"
                 "Fehlwerte immer 0; xlsx: Excel-Arbeitsmappe, Fehlwerte leer; csv: verlustfrei wie\n"
                 "'orventix-server export' (Datum und Indizes, Fehlwerte leer). Exit-Status 1, wenn der\n"
                 "Export vorzeitig endete.",
                 &runExport});

}  // namespace orv::cli
