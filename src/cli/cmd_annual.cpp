// The annual report without a window: jahresbericht JAHR.
#include <ostream>

#include "annual/annual_cells.h"
#include "annual/annual_pages.h"
#include "annual/annual_report.h"
#include "annual/annual_run.h"
#include "cli/command_support.h"
#include "cli/context.h"
#include "cli/report_jobs.h"
#include "core/dates.h"
#include "core/ini.h"
#include "core/numtext.h"
#include "core/text.h"
#include "export/grid_export.h"
#include "journal/rights.h"
#include "model/annual_rows.h"
#include "model/month_cache.h"
#include "monthly/month_adapters.h"
#include "net/link.h"
#include "platform/gui_app.h"
#include "platform/pdf_document.h"
#include "reports/annual_short_report.h"

namespace orv::cli {
namespace {

// Usage text for the "jahresbericht" command; the registration at the end of the file also shows
// it.
constexpr const char* kSynopsis =
    "jahresbericht JAHR [--anlage N] [--gleitendes-minimum] [--fehlende-ignorieren] [--kompatibel] "
    "[--tw-tage-schaetzen] [--speichern [--aktualisieren --benutzer NAME [--passwort-datei DATEI]]] [--csv DATEI] "
    "[--xls DATEI] [--xlsx DATEI] [--pdf DATEI] [--kurz [--vorlage DATEI]] [--json]";

// Turns an absent optional into the JSON literal null, so missing figures stay distinguishable
// from zero.
std::string jnum(const std::optional<double>& v) { return v ? jsonNumber(*v) : "null"; }
std::string jint(const std::optional<int>& v) { return v ? std::to_string(*v) : "null"; }
std::string jbool(bool b) { return b ? "true" : "false"; }

// "      n.v." or the number with the decimal comma.
std::string cellText(const AnnualCell& c) {
    // A missing value prints as "n.v."; the cell's mark is appended in both cases.
    return c.value ? formatFigure(*c.value, c.decimals) + c.mark : "n.v." + c.mark;
}
std::string optText(const std::optional<double>& v, int decimals) {
    return v ? formatFigure(*v, decimals) : "-";
}

// Maps the method to the word used in the JSON output; None and any value not listed fall through
// to "keine".
const char* methodName(JswMethod m) {
    switch (m) {
        case JswMethod::DryWeather: return "tw";
        case JswMethod::MovingMinimum: return "gleitendes_minimum";
        case JswMethod::None: break;
    }
    return "keine";
}

// Collects what both printers need; r and view point to locals of runJahresbericht, so a Report
// must not outlive that call.
struct Report {
    int plant = 0;
    int year = 0;
    AnnualOptions options;
    const AnnualRunOutcome* r = nullptr;
    std::vector<AnnualColumn> columns;
    std::optional<EffluentBlock> effluent;
    const CatalogueView* view = nullptr;
    // An error is an aborted run, a month error, or a negative leseMonate from the preparation
    // step; an abort alone also shows as "abgebrochen".
    bool error() const { return r->out.abort || r->out.monthError || r->prep.leseMonate < 0; }
    // The day up to which the year was evaluated, taken as the endDay of the last month; it is 0
    // when no month was evaluated.
    int lastDay() const { return r->out.months.empty() ? 0 : r->out.months.back().endDay; }
};

// Writes the whole report as one JSON object on one line. extra is inserted verbatim before the
// closing brace, so it must be empty or begin with ", ", as runJahresbericht builds it.
void printJson(std::ostream& out, const Report& rep, const std::string& extra) {
    const AnnualOutput& o = rep.r->out;
    const bool pump = o.pumpingStation;
    out << "{\"anlage\": " << rep.plant << ", \"jahr\": " << rep.year << ", \"fehler\": " << jbool(rep.error())
        << ", \"abgebrochen\": " << jbool(o.abort) << ", \"pumpwerk\": " << jbool(pump)
        << ", \"letzter_monat\": " << o.lastMonth << ", \"letzter_tag\": " << rep.lastDay()
        << ", \"vorjahr\": " << jbool(rep.r->prep.previousAvailable) << ", \"gespeichert\": " << jbool(rep.r->stored)
        << ", \"optionen\": {\"aktualisieren\": " << jbool(rep.options.updateExisting)
        << ", \"fehlende_ignorieren\": " << jbool(rep.options.ignoreMissing)
        << ", \"gleitendes_minimum\": " << jbool(rep.options.movingMinimum)
        << ", \"kompatibel\": " << jbool(rep.options.compatibility)
        << ", \"tw_tage_schaetzen\": " << jbool(rep.options.estimateMissingDryDays) << "}";
    // For a pumping station the annual wastewater, the method and the foreign-water share are left
    // out, and each month also drops its "fremdwasser" block.
    if (!pump)
        out << ", \"jsw\": " << jsonNumber(o.jsw) << ", \"jsw_methode\": \"" << methodName(o.method)
            << "\", \"fremdwasser_prozent\": " << jsonNumber(o.foreignShare);
    out << ", \"monate\": [";
    for (std::size_t i = 0; i < o.months.size(); ++i) {
        const AnnualMonth& m = o.months[i];
        // o.table is indexed by month number, so January is table[1] and entry 0 is not read here.
        const int month = static_cast<int>(i) + 1;
        out << (i ? ", " : "") << "{\"monat\": " << month
            << ", \"tw_tage_mit_zulauf\": " << int(m.proto.DryDaysWithInflow)
            << ", \"zulauf_summe\": " << jsonNumber(m.proto.MonthInflowSum)
            << ", \"schmutzwasser\": " << jsonNumber(m.proto.MonthWastewater)
            << ", \"geschaetzt\": " << jbool(m.estimated) << ", \"tw_zulauf_max\": " << jsonNumber(m.proto.MaxDryInflow);
        if (!pump) {
            const MonthTableRow& t = o.table[static_cast<std::size_t>(month)];
            out << ", \"fehlt\": " << jbool(t.missing) << ", \"fremdwasser\": {\"tag\": " << t.day
                << ", \"q_min_tw\": " << jsonNumber(t.qMinTw) << ", \"q_nacht\": " << jsonNumber(t.qNight)
                << ", \"q_fremd\": " << jsonNumber(t.qForeign) << ", \"fremdwasser_tag\": " << jsonNumber(t.foreignPerDay)
                << ", \"tageszulauf\": " << jsonNumber(t.dailyInflow) << ", \"anteil\": " << jsonNumber(t.share)
                << ", \"zusatz\": [" << jsonNumber(t.aux[0]) << ", " << jsonNumber(t.aux[1]) << "]}";
        }
        out << "}";
    }
    out << "], \"spalten\": [";
    for (std::size_t i = 0; i < rep.columns.size(); ++i) {
        const AnnualColumn& c = rep.columns[i];
        out << (i ? ", " : "") << "{\"nr\": " << c.nr << ", \"index\": " << c.row.index
            << ", \"art\": " << jsonString(c.row.statistic) << ", \"titel\": [" << jsonString(c.row.titles[0]) << ", "
            << jsonString(c.row.titles[1]) << ", " << jsonString(c.row.titles[2]) << "], \"einheit\": "
            << jsonString(c.row.unit) << ", \"monate\": [";
        // Values and marks come out as two parallel arrays of equal length, one entry per month.
        for (std::size_t m = 0; m < c.months.size(); ++m) out << (m ? ", " : "") << jnum(c.months[m].value);
        out << "], \"marken\": [";
        for (std::size_t m = 0; m < c.months.size(); ++m) out << (m ? ", " : "") << jsonString(c.months[m].mark);
        out << "], \"jahr\": " << jnum(c.year.value) << ", \"jahr_marke\": " << jsonString(c.year.mark)
            << ", \"vorjahr\": " << jnum(c.previous.value) << ", \"differenz\": " << jnum(c.difference.value) << "}";
    }
    out << "]";
    if (rep.effluent) {
        out << ", \"ablauf\": [";
        for (std::size_t i = 0; i < rep.effluent->columns.size(); ++i) {
            const EffluentColumn& e = rep.effluent->columns[i];
            out << (i ? ", " : "") << "{\"rolle\": " << jsonString(e.name) << ", \"index\": " << e.index
                << ", \"mittel\": " << jnum(e.mean) << ", \"bescheid\": " << jnum(e.permit)
                << ", \"bescheid_ueberschreitungen\": " << jint(e.permitExceed) << ", \"erklaert\": " << jnum(e.declared)
                << ", \"erklaert_ueberschreitungen\": " << jint(e.declaredExceed) << ", \"stufe\": " << jnum(e.level)
                << ", \"wirkgrad\": " << jnum(e.efficiency) << "}";
        }
        const Levels& l = rep.effluent->levels;
        // sb has four levels and nb three, and each is written in full.
        out << "], \"sb_stufen\": [" << jsonNumber(l.sb[0]) << ", " << jsonNumber(l.sb[1]) << ", "
            << jsonNumber(l.sb[2]) << ", " << jsonNumber(l.sb[3]) << "], \"nb_stufen\": [" << jsonNumber(l.nb[0])
            << ", " << jsonNumber(l.nb[1]) << ", " << jsonNumber(l.nb[2]) << "]";
    }
    out << ", \"parameter\": {";
    bool first = true;
    // Parameters run 1..kMaxJournalIndex. Those absent from the catalogue are skipped, and the
    // reserved range is listed only for a pumping station.
    for (int p = 1; p <= kMaxJournalIndex; ++p) {
        if (!(*rep.view)[p].exists || (!pump && p >= kFirstReservedIndex && p <= kLastReservedIndex)) continue;
        const ParamStat& s = o.annual[p];
        // With Count 0, mean, min and max are written as null; sum and exceedances are still
        // written.
        const bool has = s.Count > 0;
        out << (first ? "" : ", ") << "\"" << p << "\": {\"anzahl\": " << s.Count << ", \"summe\": " << jsonNumber(s.Sum)
            << ", \"mittel\": " << (has ? jsonNumber(s.Mean) : "null") << ", \"min\": " << (has ? jsonNumber(s.Min) : "null")
            << ", \"max\": " << (has ? jsonNumber(s.Max) : "null") << ", \"ueberschreitungen\": " << s.Exceed << "}";
        first = false;
    }
    out << "}, \"protokoll\": [";
    for (std::size_t i = 0; i < rep.r->log.size(); ++i) out << (i ? ", " : "") << jsonString(rep.r->log[i]);
    // protokoll repeats the run's log lines, which runJahresbericht has already printed to stderr.
    out << "]" << extra << "}\n";
}

// The same report as tab-separated text, with German headings and decimal commas from
// formatFigure.
void printText(std::ostream& out, const Report& rep) {
    const AnnualOutput& o = rep.r->out;
    out << "Jahresbericht " << rep.year << ", Anlage " << rep.plant << (o.pumpingStation ? " (Pumpwerk)" : "")
        << (o.abort ? " - ABGEBROCHEN" : (rep.error() ? " - FEHLER" : "")) << "\n";
    out << "Ausgewertet bis : " << rep.lastDay() << "." << o.lastMonth << "." << rep.year
        << (rep.r->stored ? "   (gespeichert)" : "") << "\n";
    // After an abort only the two header lines are printed.
    if (o.abort) return;
    if (!o.pumpingStation) {
        out << "Jahresschmutzwasser : " << formatFigure(o.jsw, 0) << " m³/a ("
            << (o.method == JswMethod::MovingMinimum ? "gleitendes Minimum"
                : o.method == JswMethod::DryWeather ? "aus dem Jahres-TW-Zulauf" : "nicht berechnet")
            << ")\nFremdwasseranteil : " << formatFigure(o.foreignShare, 1) << " %\n\n";
        out << "Monat\tTW-Tage\tZulauf [m³]\tSchmutzwasser [m³]\tTag\tQ min TW\tQ Nacht\tQ Fremd\tFremdw. [m³/d]\t"
               "Tageszulauf\tAnteil [%]\n";
        for (std::size_t i = 0; i < o.months.size(); ++i) {
            const AnnualMonth& m = o.months[i];
            // The table row is taken by month number (i + 1), matching printJson.
            const MonthTableRow& t = o.table[i + 1];
            out << Monatsname(static_cast<int>(i) + 1) << "\t" << int(m.proto.DryDaysWithInflow) << "\t"
                << formatFigure(m.proto.MonthInflowSum, 0) << "\t" << formatFigure(m.proto.MonthWastewater, 0)
                << (m.estimated ? " *" : "") << "\t";
            // A month without foreign-water data ends its line after "fehlt" and leaves the
            // remaining columns empty.
            if (t.missing)
                out << "fehlt\n";
            else
                out << t.day << "\t" << formatFigure(t.qMinTw, 2) << "\t" << formatFigure(t.qNight, 2) << "\t"
                    << formatFigure(t.qForeign, 2) << "\t" << formatFigure(t.foreignPerDay, 1) << "\t"
                    << formatFigure(t.dailyInflow, 1) << "\t" << formatFigure(t.share, 1) << "\n";
        }
        out << "\n";
    }
    for (const AnnualColumn& c : rep.columns) {
        out << c.nr << ". " << c.row.titles[0] << " " << c.row.titles[1] << " " << c.row.titles[2] << " ["
            << c.row.unit << "] " << c.row.statistic << " (Index " << c.row.index << ")\n  ";
        // The monthly cells of a column are separated by two spaces on one indented line.
        for (std::size_t m = 0; m < c.months.size(); ++m) out << (m ? "  " : "") << cellText(c.months[m]);
        out << "\n  " << rep.year << ": " << cellText(c.year) << "   Werte " << rep.year - 1 << ": "
            << cellText(c.previous) << "   Differenz: " << cellText(c.difference) << "\n";
    }
    if (rep.effluent) {
        out << "\nWichtige Ablaufwerte :\tMittelwerte <mg/l>\tBescheids-Grenzwerte\tÜberschreitungen\t"
               "Erklärte Grenzwerte\tÜberschreitungen\tNB/SB-Stufe\tWirkgrad < % >\n";
        for (const EffluentColumn& e : rep.effluent->columns) {
            auto count = [](const std::optional<int>& v) { return v ? std::to_string(*v) : std::string("-"); };
            out << e.name << "\t" << optText(e.mean, 2) << "\t" << optText(e.permit, e.decimals) << "\t"
                << count(e.permitExceed) << "\t" << optText(e.declared, e.decimals) << "\t" << count(e.declaredExceed)
                << "\t" << optText(e.level, 0) << "\t" << optText(e.efficiency, e.decimals) << "\n";
        }
        const Levels& l = rep.effluent->levels;
        // The totals line shows the last entry of each array, sb[3] and nb[2].
        out << "Gesamt NB/SB : SB " << formatFigure(l.sb[3], 0) << "   NB " << formatFigure(l.nb[2], 0) << "\n";
    }
}

// Parses the options, runs the annual report for one plant and year, and prints it. It then writes
// the optional short report or PDF and the optional tables, and returns the exit status.
int runJahresbericht(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args = parseArgs(argv, {"--anlage", "--benutzer", "--passwort-datei", "--csv", "--xls", "--xlsx", "--pdf",
                                       "--vorlage"},
                                {"--gleitendes-minimum", "--fehlende-ignorieren", "--kompatibel", "--tw-tage-schaetzen",
                                 "--speichern", "--aktualisieren", "--kurz"});
    expectPositionals(args, 1, kSynopsis);
    const int year = parseIntArg(args.positional[0], "Jahr");
    // The year must lie in 1901..9999; a non-number is already refused by parseIntArg.
    if (year < 1901 || year > 9999) throw CliError("Jahr ungültig : " + args.positional[0]);
    const int plant = plantNumber(args);
    const bool store = args.flag("--speichern");
    AnnualOptions options;
    options.updateExisting = args.flag("--aktualisieren");
    options.ignoreMissing = args.flag("--fehlende-ignorieren");
    options.movingMinimum = args.flag("--gleitendes-minimum");
    options.compatibility = args.flag("--kompatibel");
    options.estimateMissingDryDays = args.flag("--tw-tage-schaetzen");
    // The option checks run before the plant is loaded or anyone logs in, so a bad combination
    // costs nothing.
    if (options.updateExisting && !store) throw CliError("--aktualisieren braucht --speichern");
    const bool shortReport = args.flag("--kurz");
    // The short report is the tabular one's short form, which never stores.
    if (shortReport && store) throw CliError("--kurz speichert nicht : --speichern weglassen");
    // --vorlage names the template of the short report and has no meaning without --kurz.
    if (args.value("--vorlage") && !shortReport) throw CliError("--vorlage gehört zu --kurz");
    if (options.updateExisting && !args.value("--benutzer")) throw CliError("--aktualisieren braucht --benutzer NAME");

    const std::optional<std::string> pdfPath = args.value("--pdf");
    // Fonts and PDF need a GUI application; it must exist before the link creates a core one.
    if (pdfPath && !platform::ensureGuiApplication())
        throw CliError("PDF-Ausgabe ist in diesem Programmzustand nicht möglich !");

    // Loads the plant for the rest of the command; model refers into loaded and is valid only
    // while loaded exists.
    LoadedPlant loaded(ctx, plant);
    PlantModel& model = loaded.model;
    // With DaBay_AllStat the statistics file goes to the server, which stores only for a logged-in user.
    if (store && model.settings().daBayAllStat && args.value("--benutzer"))
        loginWithRight(ctx, *args.value("--benutzer"), readPassword(args.value("--passwort-datei")), 0);
    model.refreshDataRange();
    checkMovingMinimum(options, model.settings().schmutzwassermenge, ctx.prompter());

    // The run talks to the server through this link with the context's access; it is created only
    // after the GUI application check above.
    LinkAnnualServer server(ctx.access(), model);
    AnnualRunRequest req;
    req.year = year;
    req.options = options;
    // The run is marked as printed only when storing.
    req.printed = store;
    // Called by the run to get permission to replace a stored report. It logs in with the right
    // kRightJahresberichtSpeichern, returns true on success and returns false on a CliError.
    req.mayReplace = [&] {
        try {
            loginWithRight(ctx, *args.value("--benutzer"), readPassword(args.value("--passwort-datei")),
                           kRightJahresberichtSpeichern);
            return true;
        } catch (const CliError& e) {
            // A refused right or a failed login says why, once.
            if (*e.what()) ctx.err() << e.what() << "\n";
            return false;
        }
    };
    // The run's log goes to stderr at once, before any report output, so messages come first even
    // in JSON mode.
    const AnnualRunOutcome r = runAnnualReport(model, server, req);
    for (const auto& line : r.log) ctx.err() << line << "\n";

    // view and r are locals that rep points to; both outlive every use of rep below.
    const CatalogueView view = catalogueView(model.catalogue());
    Report rep;
    rep.plant = plant;
    rep.year = year;
    rep.options = options;
    rep.r = &r;
    rep.view = &view;
    // The same figures the window and the table show.
    const AnnualReportData data =
        buildAnnualReportData(model, r, options, year, [&](const std::string& t) { ctx.err() << t << "\n"; });
    // The columns and effluent block are copied out of data, which also feeds the short report,
    // the PDF and the tables.
    rep.columns = data.columns;
    rep.effluent = data.effluent;
    // There is no report when the run aborted or evaluated no month (lastMonth 0). Then the short
    // report returns 1, the PDF counts as failed without being written, and tables are refused.
    const bool noReport = r.out.abort || r.out.lastMonth < 1;
    std::string extra;
    bool pdfFailed = false;
    if (shortReport) {
        // The designer annual report; --pdf then holds its pages.
        if (noReport) return 1;  // the run has said why
        // The short report's layout comes from ORVENTIX.INI in the program directory, and the
        // template from --vorlage if given.
        IniFile programIni(ctx.programPath("ORVENTIX.INI"));
        const rd::AnnualShortInput input = rd::annualShortInput(model, r, data, readAnnualLayout(programIni));
        const ReportJobOutcome s = printAnnualShortReportCli(ctx, input, args.value("--vorlage"), pdfPath);
        // A failed short-report job ends the command with 1 before the report is printed on
        // stdout.
        if (!s.ok) return 1;
        pdfFailed = s.pdfFailed;
        // The job's own JSON text is added under "bericht" to the JSON output.
        extra = ", \"bericht\": " + s.bericht;
    } else if (pdfPath) {
        int pages = 0;
        std::optional<std::string> failure;
        if (noReport) {
            pdfFailed = true;  // the run has said why
        } else {
            IniFile programIni(ctx.programPath("ORVENTIX.INI"));
            const AnnualLayout layout = readAnnualLayout(programIni);
            // The PDF is A4 landscape, as the help text says, and titled Jahresbericht_YEAR, for
            // example Jahresbericht_2023.
            platform::PdfDocument pdf(*pdfPath, Orientation::Landscape, "Jahresbericht_" + std::to_string(year));
            printAnnualReport(pdf.canvas(), data, layout);
            // finish returns a message only on failure; the page count is read after finishing.
            failure = pdf.finish();
            pages = pdf.pages();
        }
        if (failure) {
            ctx.err() << *failure << "\n";
            pdfFailed = true;
        }
        // The "pdf" entry is added even when nothing was written; pages then stays 0.
        extra = ", \"pdf\": {\"datei\": " + jsonString(*pdfPath) + ", \"seiten\": " + std::to_string(pages) + "}";
    }
    // The report is printed even when the PDF failed, so the figures are still visible before the
    // exit status says 1.
    if (ctx.json())
        printJson(ctx.out(), rep, extra);
    else
        printText(ctx.out(), rep);
    // An abort or a failed PDF returns 1 and skips the CSV and spreadsheet files.
    if (r.out.abort || pdfFailed) return 1;
    const auto csv = args.value("--csv");
    const auto xls = args.value("--xls");
    const auto xlsx = args.value("--xlsx");
    if ((csv || xls || xlsx) && noReport) return 1;  // the run has said why
    if (csv || xls || xlsx) {
        // The warning does not stop the export; the table is still written.
        if (data.effluent && data.effluent->incomplete) ctx.err() << "Indizes für Ablaufwerte möglicherweise unvollständig !\n";
        const TextTable table = annualTable(data);
        if (csv && !writeGridCsv(table, *csv)) throw CliError("Datei " + *csv + " konnte nicht geschrieben werden !");
        // XLS and XLSX are written from the same table, and the first path that cannot be written
        // throws.
        for (const auto& path : {xls, xlsx})
            if (path && !writeGridSpreadsheet(table, *path, &ctx.prompter()))
                throw CliError("Datei " + *path + " konnte nicht geschrieben werden !");
    }
    // With --speichern the status is 1 unless the run actually stored the statistics; without it
    // the status is 0.
    return store && !r.stored ? 1 : 0;
}

}  // namespace

// Registers "jahresbericht" with its usage text, its German help text and its handler.
ORV_CLI_COMMAND({"jahresbericht", kSynopsis,
                 "Berechnet den Jahresbericht eines Jahres wie der gedruckte Bericht (Meldungen auf stderr): "
                 "Jahresschmutzwasser, Fremdwassertabelle, die Spalten der Jahresparameterliste mit Monaten, Jahr, "
                 "Vorjahr und Differenz, die wichtigen Ablaufwerte. Ohne --speichern wird nur die DaBay-Datei "
                 "geschrieben (wie beim tabellarischen Bericht); --speichern speichert die Jahresstatistik auf dem "
                 "Server, wenn das Jahr vollständig bis 31.12. ausgewertet ist. Einen vorhandenen Bericht ersetzt "
                 "nur --aktualisieren mit einem Benutzer, der das Recht \"Jahresbericht speichern\" hat. "
                 "--csv, --xls und --xlsx schreiben die Tabelle des tabellarischen Jahresberichts (wie im Fenster "
                 "\" Jahresberichts-Export\") als CSV-, XLS- oder XLSX-Datei; "
                 "--pdf schreibt den gedruckten Bericht (alle Seiten, A4 quer, mit Unterschriften und den "
                 "wichtigen Ablaufwerten). --kurz druckt statt dessen den Jahresbericht kurz (\"Jahresbericht einrichten\", "
                 "Vorlage Vorlage_Jahr aus ORVENTIX.INI oder --vorlage) mit Bescheidswerten, Fremdwassertabellen "
                 "und Jahresparametern; --pdf enthält dann dessen Seiten, --json zusätzlich \"bericht\".",
                 &runJahresbericht});

}  // namespace orv::cli
