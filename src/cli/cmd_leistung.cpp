// The performance comparison without a window:
// leistungsvergleich VON_MONAT VON_JAHR BIS_MONAT BIS_JAHR
#include <cctype>
#include <ostream>

#include "cli/command_support.h"
#include "cli/context.h"
#include "core/config.h"
#include "core/text.h"
#include "export/grid_export.h"
#include "platform/gui_app.h"
#include "platform/pdf_document.h"
#include "regulatory/leistung_form.h"
#include "reportdesigner/job_schemas.h"

namespace orv::cli {
namespace {

constexpr const char* kSynopsis =
    "leistungsvergleich VON_MONAT VON_JAHR BIS_MONAT BIS_JAHR [--anlage N] [--bsb zulauf|vorklaerung] "
    "[--stickstoff nh4|nges] [--phosphor zulauf|vorklaerung] [--n-ganzjahr] [--probennahme ROLLE=2|24|SP]... "
    "[--bsb-umrechnen] [--p-umrechnen] [--vorlage DATEI] [--pdf DATEI] [--csv DATEI] [--xlsx DATEI] [--json]";

// Changes case byte by byte; where char is signed, bytes of 0x80 and above are negative and left
// untouched, so the bytes of a UTF-8 character such as "ä" are not altered.
std::string asciiCase(std::string s, bool upper) {
    for (char& c : s)
        if (c >= 0) c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c))
                                                : std::tolower(static_cast<unsigned char>(c)));
    return s;
}
std::string toLower(const std::string& s) { return asciiCase(s, false); }
std::string toUpper(const std::string& s) { return asciiCase(s, true); }

// The position of a role here is its slot in the sampling array, e.g. "NH4" at position 2 sets
// sampling[2].
constexpr std::array<std::string_view, 7> kSamplingRoles = {"BSB", "CSB", "NH4", "NO3", "NO2", "PGES", "NGES"};

// Maps the option's value case-insensitively to 0 for first and 1 for second, e.g. "--bsb
// Vorklaerung" gives 1; an absent option yields fallback and any other word throws.
int sourceArg(const std::optional<std::string>& v, std::string_view option, std::string_view first,
              std::string_view second, int fallback) {
    if (!v) return fallback;
    const std::string s = toLower(*v);
    if (s == first) return 0;
    if (s == second) return 1;
    throw CliError(std::string(option) + " erwartet " + std::string(first) + " oder " + std::string(second) +
                   " : " + *v);
}

// "--probennahme BSB=2" (repeatable, also "BSB=2,CSB=SP").
void samplingArgs(std::vector<std::string>& argv, std::array<int, 7>& sampling) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        std::string value;
        if (argv[i] == "--probennahme") {
            if (i + 1 >= argv.size()) throw CliError("--probennahme braucht ROLLE=2|24|SP");
            value = argv[++i];
        } else if (argv[i].rfind("--probennahme=", 0) == 0) {
            // 14 is the length of "--probennahme=", so "--probennahme=BSB=2" leaves "BSB=2".
            value = argv[i].substr(14);
        } else {
            rest.push_back(argv[i]);
            continue;
        }
        std::size_t start = 0;
        // Splits the value at commas: "BSB=2,CSB=SP" sets sampling[0] to 2 and sampling[1] to 0. A
        // trailing comma leaves start equal to the size, so the loop runs once more with an empty
        // item, whose empty role throws.
        while (start <= value.size()) {
            const std::size_t comma = value.find(',', start);
            const std::string item = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            const std::size_t eq = item.find('=');
            const std::string role = toUpper(trim(item.substr(0, eq)));
            // A missing '=' gives an empty kind, which the checks below reject; kind is
            // upper-cased, so "sp" is accepted as "SP".
            const std::string kind = eq == std::string::npos ? std::string() : toUpper(trim(item.substr(eq + 1)));
            std::size_t k = 0;
            while (k < kSamplingRoles.size() && kSamplingRoles[k] != role) ++k;
            if (k == kSamplingRoles.size())
                throw CliError("Unbekannte Rolle bei --probennahme : " + item + " (BSB, CSB, NH4, NO3, NO2, Pges, Nges)");
            if (kind == "2") sampling[k] = 2;
            else if (kind == "24") sampling[k] = 24;
            else if (kind == "SP") sampling[k] = 0;
            else throw CliError("Probennahme erwartet 2, 24 oder SP : " + item);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    argv = std::move(rest);
}

std::string exportDirectory(CliContext& ctx, ProgramConfig& config) {
    // Uses the configured export directory, falls back to ORVENTIX_EXPORT/ under the program path
    // when that is empty, and always returns the path with a trailing '/'.
    std::string dir = config.settings().exportverzeichnis;
    if (dir.empty()) dir = ctx.programPath("ORVENTIX_EXPORT/");
    if (dir.back() != '/') dir += '/';
    return dir;
}

// The period is always printed; when the run produced no result, only "monate": 0 and the failure
// text follow.
void printJson(CliContext& ctx, int plant, const LeistungRequest& req, const LeistungRun& run,
               const std::string& bericht) {
    std::ostream& out = ctx.out();
    const LeistungPeriod& p = req.period;
    out << "{\"anlage\": " << plant << ", \"von\": {\"monat\": " << p.fromMonth << ", \"jahr\": " << p.fromYear
        << "}, \"bis\": {\"monat\": " << p.toMonth << ", \"jahr\": " << p.toYear << "}";
    if (!run.result) {
        out << ", \"monate\": 0, \"fehler\": " << jsonString(run.failure) << "}\n";
        return;
    }
    const LeistungResult& r = *run.result;
    const MonthOverviewRecord& rec = r.record;
    // Each statistic prints as null when its own count or flag shows no data, e.g.
    // tw_zulauf_mittel when dryInflowCount is 0.
    auto num = [](double v, bool has) { return has ? jsonNumber(v) : std::string("null"); };
    out << ", \"monate\": " << r.months << ", \"tw_tage\": " << rec.dryDays
        << ", \"tw_zulauf_mittel\": " << num(rec.dryDailyMean, rec.dryInflowCount > 0)
        << ", \"tw_zulauf_max_ls\": " << num(rec.dryMaxInflowLs, rec.dryDays > 0)
        << ", \"tw_zulauf_max_tag\": " << num(rec.dryMaxDaily, rec.dryDays > 0)
        << ", \"zulauf_jahr\": " << num(rec.totalInflow, rec.totalInflow > 0)
        << ", \"tw_abwasser_jahr\": " << num(rec.dryMonthVolume, !r.noDryDays)
        << ", \"fremdwasser_prozent\": " << num(rec.foreignPercent, rec.workWeekInflow != 0)
        << ", \"ew\": " << num(rec.populationEq, rec.bsbInflowLoadCount > 0)
        << ", \"bsb_fracht\": "
        << (req.choices.bsbSource == 0 ? num(rec.bsbInflowLoad, rec.bsbInflowLoadCount > 0)
                                       : num(rec.bsbBioLoad, rec.bsbBioLoadCount > 0))
        << ", \"zulauf\": {";
    for (std::size_t i = 0; i < kPerfParams; ++i)
        out << (i ? ", " : "") << jsonString(kPerfNames[i]) << ": {\"mittel\": "
            << num(rec.perfMeans[i], rec.perfCounts[i] > 0) << ", \"anzahl\": " << rec.perfCounts[i] << "}";
    out << "}, \"ablauf\": [";
    for (std::size_t k = 0; k < 7; ++k) {
        const bool has = rec.effCount[k] > 0;
        out << (k ? ", " : "") << "{\"rolle\": " << jsonString(kConcRoleNames[k]) << ", \"anzahl\": " << rec.effCount[k]
            << ", \"mittel\": " << num(rec.effMean[k], has) << ", \"max\": " << num(rec.effMax[k], has)
            << ", \"ueberschreitungen\": " << rec.effExceed[k]
            << ", \"grenzwert\": " << num(r.permitLimits[k], r.permitLimits[k] > 0 && r.permitLimits[k] < 999)
            << ", \"probennahme\": " << int(r.sampling[k]) << "}";
    }
    // sb_stufen takes levels 0 to 2, and nb_stufen takes levels 5 and 6.
    out << "], \"sb_stufen\": [" << int(r.levels[0]) << ", " << int(r.levels[1]) << ", " << int(r.levels[2])
        << "], \"nb_stufen\": [" << int(r.levels[5]) << ", " << int(r.levels[6])
        << "], \"sb_gesamt\": " << jsonNumber(r.sbTotal) << ", \"nb_gesamt\": " << jsonNumber(r.nbTotal)
        << ", \"bsb_umgerechnet\": " << (run.bsbConverted ? "true" : "false")
        << ", \"p_umgerechnet\": " << (run.pConverted ? "true" : "false")
        << ", \"datei\": " << (run.recordPath.empty() ? std::string("null") : jsonString(run.recordPath))
        << ", \"bericht\": " << (bericht.empty() ? std::string("null") : bericht) << "}\n";
}

void printText(CliContext& ctx, const LeistungForm& form, const LeistungRun& run) {
    std::ostream& out = ctx.out();
    // The heading prints only when the form has a Zeitraum variable.
    if (const FormValue* z = form.variable("Zeitraum")) out << "Leistungsvergleich - " << z->value << "\n";
    for (const FormTable& t : form.tables) {
        out << "\n" << t.name << "\n";
        for (const auto& row : t.rows) {
            for (std::size_t i = 0; i < row.size(); ++i) out << (i ? "\t" : "") << row[i];
            out << "\n";
        }
    }
    // No newline follows SB-Gesamt, so NB-Gesamt lands on the same line; if NB-Gesamt is absent,
    // the line stays open.
    if (const FormValue* sb = form.variable("SB-Gesamt")) out << "\nSB-Gesamt : " << sb->value;
    if (const FormValue* nb = form.variable("NB-Gesamt")) out << "   NB-Gesamt : " << nb->value << "\n";
    if (!run.recordPath.empty()) out << "Gesamt-Leistungsbericht : " << run.recordPath << "\n";
}

int runLeistungsvergleich(CliContext& ctx, const std::vector<std::string>& argvIn) {
    std::vector<std::string> argv = argvIn;
    LeistungRequest req;
    // Sampling must be taken out of argv first, since parseArgs is not told about --probennahme.
    samplingArgs(argv, req.choices.sampling);
    ParsedArgs args = parseArgs(argv,
                                {"--anlage", "--bsb", "--stickstoff", "--phosphor", "--vorlage", "--pdf", "--csv",
                                 "--xlsx"},
                                {"--n-ganzjahr", "--bsb-umrechnen", "--p-umrechnen"});
    expectPositionals(args, 4, kSynopsis);
    LeistungPeriod& p = req.period;
    p.fromMonth = parseIntArg(args.positional[0], "Monat");
    p.fromYear = parseIntArg(args.positional[1], "Jahr");
    p.toMonth = parseIntArg(args.positional[2], "Monat");
    p.toYear = parseIntArg(args.positional[3], "Jahr");
    // Years outside 1901..9999 are rejected before checkLeistungPeriod checks the rest of the
    // period.
    if (p.fromYear < 1901 || p.fromYear > 9999 || p.toYear < 1901 || p.toYear > 9999)
        throw CliError("Jahr ungültig : " + args.positional[1] + " / " + args.positional[3]);
    if (const std::string m = checkLeistungPeriod(p); !m.empty()) throw CliError(m);
    const int plant = plantNumber(args);
    const std::optional<std::string> pdfPath = args.value("--pdf");
    // The GUI check runs before config and plant are loaded, so an impossible PDF request fails
    // early.
    if (pdfPath && !platform::ensureGuiApplication())
        throw CliError("PDF-Ausgabe ist in diesem Programmzustand nicht möglich !");

    ProgramConfig config(ctx.programDir(), executableDir());
    config.open();
    config.read();
    // The export directory is set on the request before the run, which receives req.
    req.exportDir = exportDirectory(ctx, config);

    LoadedPlant loaded(ctx, plant);
    PlantModel& model = loaded.model;
    const LeistungSettings settings = readLeistungSettings(model.limits());
    // BSB and nitrogen default to the plant's RG7 and RG8 settings; phosphor defaults to 1, which
    // sourceArg assigns to vorklaerung.
    req.choices.bsbSource = sourceArg(args.value("--bsb"), "--bsb", "zulauf", "vorklaerung", settings.rg7);
    req.choices.nitrogen = sourceArg(args.value("--stickstoff"), "--stickstoff", "nh4", "nges", settings.rg8);
    req.choices.pSource = sourceArg(args.value("--phosphor"), "--phosphor", "zulauf", "vorklaerung", 1);
    // Nitrogen exceedances are limited to the summer unless --n-ganzjahr is given.
    req.choices.nSummerOnly = !args.flag("--n-ganzjahr");
    req.convertBsb = args.flag("--bsb-umrechnen");
    req.convertP = args.flag("--p-umrechnen");
    // forceSources is given the plant's roles and the choices, and each message it returns is
    // printed to stderr before the run.
    for (const std::string& m : forceSources(model.roles(), req.choices)) ctx.err() << m << "\n";
    if (settings.anyLimitZero) ctx.err() << "Bitte stellen Sie noch Ihre Grenzwerte ein !\n";

    // This call resolves to the overload taking the model, the request and a prompter, not to this
    // command handler; on failure, JSON mode still reports the request and the failure text, and
    // the exit code is 1.
    const LeistungRun run = runLeistungsvergleich(model, req, ctx.prompter());
    if (!run.ok) {
        if (ctx.json()) printJson(ctx, plant, req, run, {});
        return 1;
    }
    const LeistungForm form = buildLeistungForm(run, req, model);

    bool failed = false;
    std::string bericht;
    {
        // The schema registered as "leistungsvergleich" must exist, because the lookup result is
        // used directly.
        const rd::JobSchema& schema = *rd::findJobSchema("leistungsvergleich");
        std::string path;
        if (const auto file = args.value("--vorlage"))
            path = *file;
        else
            path = rd::ensureTemplate(ctx.programDir(), rd::templateFileName(schema, config.settings()), schema,
                                      ctx.log());
        rd::ReportJob job(path, schema.title, {&ctx.prompter(), &ctx.log(), nullptr});
        // A job that cannot be set up ends the command with 1 before any file or result is
        // written.
        if (!job.ok()) return 1;
        std::optional<platform::PdfDocument> pdf;
        // The PDF canvas is set as the measuring canvas before printLeistungForm, so the layout is
        // measured against it; replay then draws the job onto that canvas.
        if (pdfPath) {
            pdf.emplace(*pdfPath, job.orientation(), "Leistungsvergleich");
            job.setMeasureCanvas(&pdf->canvas());
        }
        printLeistungForm(job, form);
        if (pdf) {
            job.replay(pdf->canvas());
            if (auto failure = pdf->finish()) {
                ctx.err() << *failure << "\n";
                failed = true;
            }
        }
        // The report data is taken whether or not a PDF was requested, so JSON output always
        // carries it.
        bericht = job.dataJson();
    }
    // CSV and XLSX are written from the same table; a failure is reported and marked, but the
    // remaining outputs are still written.
    const TextTable table = leistungFormTable(form);
    if (const auto csv = args.value("--csv"); csv && !writeGridCsv(table, *csv)) {
        ctx.err() << "Kann Daten nicht in >" << *csv << "< speichern !\n";
        failed = true;
    }
    if (const auto xlsx = args.value("--xlsx"); xlsx && !writeGridSpreadsheet(table, *xlsx)) {
        ctx.err() << "Fehler beim Schreiben der MS-Excel Datei !\n";
        failed = true;
    }
    if (ctx.json())
        printJson(ctx, plant, req, run, bericht);
    else
        printText(ctx, form, run);
    // Returns 1 when any output failed or no record file path came back, even though the result
    // was printed.
    return failed || run.recordPath.empty() ? 1 : 0;
}

}  // namespace

// Registers the command with its synopsis and help text, pointing to the handler above.
ORV_CLI_COMMAND({"leistungsvergleich", kSynopsis,
                 "Leistungsvergleich KA-Nachbarschaften über 1 bis 12 aufeinanderfolgende Monate aus den "
                 "gespeicherten Monatsberichten (RM) und ihren Textauszügen (MOTXT_). Schreibt LEISTUNG32.BDV "
                 "ins Exportverzeichnis (LEISTXT.BDV wird dort angelegt, wenn sie fehlt) und druckt das Formular "
                 "über die Vorlage Vorlage_Leistung (--vorlage eine andere, --pdf in eine PDF-Datei). Vorgaben: "
                 "BSB und Stickstoff wie RG7/RG8 der Anlage, Pges aus dem Ablauf der Vorklärung, Überschreitungen "
                 "der N-Verbindungen nur Mai bis Oktober (--n-ganzjahr: immer), Probennahme 24 h. --bsb-umrechnen "
                 "(x 1,5) und --p-umrechnen (x 1,125) beantworten die Umrechnungsfragen mit Ja. --csv/--xlsx "
                 "schreiben die Tabellen des Formulars.",
                 &runLeistungsvergleich});

}  // namespace orv::cli
