// The monthly report without a window: monatsbericht MONAT JAHR.
#include <fstream>
#include <iostream>
#include <ostream>
#include <sstream>

#include "cli/context.h"
#include "cli/command_support.h"
#include "cli/report_jobs.h"
#include "core/clock.h"
#include "core/numtext.h"
#include "core/text.h"
#include "journal/login.h"
#include "journal/rights.h"
#include "model/plant_model.h"
#include "net/dayrecord.h"
#include "monthly/month_adapters.h"
#include "monthly/month_run.h"
#include "monthly/month_tables.h"
#include "monthly/report_source.h"
#include "net/link.h"
#include "platform/gui_app.h"
#include "platform/pdf_document.h"

namespace orv::cli {
namespace {

// Usage text shared by the positional-argument check and the command registration.
constexpr const char* kSynopsis =
    "monatsbericht MONAT JAHR [--anlage N] [--auswahl NAME] [--pdf DATEI] "
    "[--speichern --benutzer NAME [--passwort-datei DATEI]] [--kurz [--vorlage DATEI]] [--details] [--tw-tage-schaetzen] "
    "[--json]";


// Writes one JSON object: run flags, day counts, the overview when the month was evaluated,
// per-parameter statistics and the batch log. The caller's extra text is appended just before the
// closing brace.
void printJson(CliContext& ctx, int plant, int month, int year, const MonthRunOutcome& r,
               const CatalogueView& view, const std::string& extra) {
    std::ostream& out = ctx.out();
    // Statistics come from the month result if there is one, otherwise from the pumping-station
    // result. When neither exists the pointer is null, and the parameter object stays empty.
    const StatTable* stats = r.month ? &r.month->stats : (r.pump ? &r.pump->stats : nullptr);
    // Without a month result, all three day counts are written as 0.
    const MonthResults* res = r.month ? &r.month->results : nullptr;
    out << "{\"anlage\": " << plant << ", \"monat\": " << month << ", \"jahr\": " << year
        << ", \"fehler\": " << (r.errorFlag ? "true" : "false")
        << ", \"pumpwerk\": " << (r.pumpingStation ? "true" : "false")
        << ", \"tw_tage\": " << (res ? res->dryDays : 0) << ", \"rw_tage\": " << (res ? res->otherDays : 0)
        << ", \"tage_ohne_schluessel\": " << (res ? res->noKeyDays : 0);
    // The overview depends on the month result's own errorFlag. The run's overall errorFlag is
    // reported separately as "fehler".
    if (res && r.month && !r.month->errorFlag) {
        const MonthOverviewRecord& rec = r.month->record;
        // stats cannot be null here, because r.month is set and stats was taken from it.
        const StatTable& s = *stats;
        out << ", \"uebersicht\": {\"zulauf_summe\": " << jsonNumber(rec.totalInflow)
            << ", \"zulauf_mittel\": " << jsonNumber(s[182].Mean)
            << ", \"tw_zulauf_mittel\": " << jsonNumber(res->dryDailyMean)
            << ", \"tw_abwasser\": " << jsonNumber(res->dryMonthVolume)
            << ", \"fremdwasser_prozent\": " << jsonNumber(res->foreignPercent)
            << ", \"fremdwasser_tag\": " << jsonNumber(res->foreignPerDay)
            << ", \"nachtzufluss\": " << jsonNumber(res->nightInflow) << ", \"ew\": " << jsonNumber(res->populationEq)
            << ", \"auslastung\": " << jsonNumber(res->utilisation) << ", \"sb_stufen\": [";
        // sb holds four level values and nb holds three. Text output labels the last value of each
        // array "gesamt".
        for (std::size_t i = 0; i < 4; ++i) out << (i ? ", " : "") << jsonNumber(res->levels.sb[i]);
        out << "], \"nb_stufen\": [";
        for (std::size_t i = 0; i < 3; ++i) out << (i ? ", " : "") << jsonNumber(res->levels.nb[i]);
        out << "]}";
    }
    out << ", \"parameter\": {";
    bool first = true;
    if (stats) {
        // Walks indices 1..249, skipping indices that are not parameters and parameters the
        // catalogue view marks as absent.
        for (int p = 1; p <= 249; ++p) {
            if (!isParameterIndex(p) || !view[p].exists) continue;
            const ParamStat& st = (*stats)[p];
            out << (first ? "" : ", ") << "\"" << p << "\": {\"anzahl\": " << st.Count
                << ", \"summe\": " << jsonNumber(st.Sum) << ", \"mittel\": " << jsonNumber(st.Mean);
            // Min, max and their days are written only when the parameter has values. With Count 0
            // the object holds just count, sum, mean and exceedances.
            if (st.Count > 0)
                out << ", \"min\": " << jsonNumber(st.Min) << ", \"min_tag\": " << int(st.MinDay)
                    << ", \"max\": " << jsonNumber(st.Max) << ", \"max_tag\": " << int(st.MaxDay);
            out << ", \"ueberschreitungen\": " << st.Exceed << "}";
            first = false;
        }
    }
    out << "}, \"protokoll\": [";
    for (std::size_t i = 0; i < r.batchLog.size(); ++i) out << (i ? ", " : "") << jsonString(r.batchLog[i]);
    // extra starts with ", ", so it is spliced in as further members of the same object.
    out << "]" << extra << "}\n";
}

// Prints a header line, the overview block for an evaluated month, and then a tab-separated
// statistics table for each existing parameter.
void printText(CliContext& ctx, int plant, int month, int year, const MonthRunOutcome& r,
               const CatalogueView& view) {
    std::ostream& out = ctx.out();
    out << "Monatsbericht " << Monatsname(month) << " " << year << ", Anlage " << plant
        << (r.pumpingStation ? " (Pumpwerk)" : "") << (r.errorFlag ? " - FEHLER" : "") << "\n";
    // Uses the same statistics source as printJson: month first, then pumping station.
    const StatTable* stats = r.month ? &r.month->stats : (r.pump ? &r.pump->stats : nullptr);
    if (r.month && !r.month->errorFlag) {
        const MonthResults& res = r.month->results;
        const MonthOverviewRecord& rec = r.month->record;
        out << "TW-Tage : " << res.dryDays << "   RW-Tage : " << res.otherDays
            << "   ohne Schlüssel : " << res.noKeyDays << "\n"
            << "Gesamtzulauf : " << formatFigure(rec.totalInflow, 0) << " m³"
            << (res.extrapolated ? " (hochgerechnet aus " + std::to_string(res.inflowValues) + " Tagen)" : "")
            << "\n"
            << "Zulauf-Mittel : " << formatFigure((*stats)[182].Mean, 1) << " m³/d\n"
            << "Tages-TW-Mittel : " << formatFigure(res.dryDailyMean, 1) << " m³/d\n"
            << "Monatsschmutzwasserzul. : " << formatFigure(res.dryMonthVolume, 0) << " m³\n"
            << "Fremdwasserzufluß : " << formatFigure(res.foreignPercent, 1) << " % (" << formatFigure(res.foreignPerDay, 1)
            << " m³/d) bei " << formatFigure(res.nightInflow, 2) << " l/s Nachtzufluß (EW+Ind.)"
            << (res.foreignByRule ? "  (geschätzt)" : "") << "\n"
            << "Einwohnerwerte : " << formatFigure(res.populationEq, 0) << " EW\n"
            << "Auslastung : " << formatFigure(res.utilisation, 1) << " %\n"
            << "SB-Stufen : " << formatFigure(res.levels.sb[0], 0) << " " << formatFigure(res.levels.sb[1], 0) << " "
            << formatFigure(res.levels.sb[2], 0) << "  gesamt " << formatFigure(res.levels.sb[3], 0) << "\n"
            << "NB-Stufen : " << formatFigure(res.levels.nb[0], 0) << " " << formatFigure(res.levels.nb[1], 0) << "  gesamt "
            << formatFigure(res.levels.nb[2], 0) << "\n";
    }
    // Without statistics only the header line is printed; no table follows.
    if (!stats) return;
    out << "Index\tName\tEinheit\tAnzahl\tSumme\tMittel\tMinimum (Tag)\tMaximum (Tag)\tÜberschreitungen\n";
    for (int p = 1; p <= 249; ++p) {
        if (!isParameterIndex(p) || !view[p].exists) continue;
        const ParamStat& st = (*stats)[p];
        // The decimals configured for each parameter apply to its sum, mean, minimum and maximum.
        const int d = view[p].decimals;
        out << p << "\t" << view[p].name << "\t" << view[p].unit << "\t" << st.Count << "\t";
        // A parameter with no values shows a dash for sum, mean, minimum and maximum, but still
        // shows its exceedance count.
        if (st.Count == 0) {
            out << "-\t-\t-\t-\t" << st.Exceed << "\n";
            continue;
        }
        // The weather key gets no mean; a 0 there would read like one.
        out << formatFigure(st.Sum, d) << "\t" << (p == 1 ? std::string("-") : formatFigure(st.Mean, d)) << "\t" << formatFigure(st.Min, d)
            << " (" << int(st.MinDay)
            << ")\t" << formatFigure(st.Max, d) << " (" << int(st.MaxDay) << ")\t" << st.Exceed << "\n";
    }
}

// Checks the arguments, logs in when storing, loads the plant and evaluates the month. It then
// builds the report, optionally writes details, the short report or a PDF, prints the result and
// chooses the exit code.
int runMonatsbericht(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args =
        parseArgs(argv, {"--anlage", "--benutzer", "--passwort-datei", "--auswahl", "--pdf", "--vorlage"},
                  {"--speichern", "--kurz", "--details", "--tw-tage-schaetzen"});
    expectPositionals(args, 2, kSynopsis);
    const int month = parseIntArg(args.positional[0], "Monat");
    const int year = parseIntArg(args.positional[1], "Jahr");
    if (month < 1 || month > 12) throw CliError("Monat außerhalb 1..12 : " + args.positional[0]);
    if (year < 1901 || year > 9999) throw CliError("Jahr ungültig : " + args.positional[1]);
    const int plant = plantNumber(args);
    const bool store = args.flag("--speichern");
    // Storing requires a user name. The password comes from --passwort-datei or, through
    // readPassword, from standard input.
    if (store && !args.value("--benutzer")) throw CliError("--speichern braucht --benutzer NAME");
    const std::optional<std::string> pdfPath = args.value("--pdf");
    // The selection defaults to "Alle". An explicitly empty --auswahl is rejected.
    const std::string selection = args.value("--auswahl").value_or("Alle");
    if (selection.empty()) throw CliError("--auswahl braucht einen Namen");
    // Fonts and PDF need a GUI application; it must exist before the link creates a core one.
    if (pdfPath && !platform::ensureGuiApplication())
        throw CliError("PDF-Ausgabe ist in diesem Programmzustand nicht möglich !");

    // Login and the right check happen before the plant is loaded, so a missing right fails before
    // any evaluation.
    if (store)
        loginWithRight(ctx, *args.value("--benutzer"), readPassword(args.value("--passwort-datei")),
                       kRightMonatsprotokollSpeichern);

    LoadedPlant loaded(ctx, plant);
    PlantModel& model = loaded.model;
    // The column flags are resolved from the selection before the run. They are used later by
    // prepareMonthReport.
    const ReportFlags flags = selectionFlags(model, selection);

    MonthRunRequest req;
    req.month = month;
    req.year = year;
    req.mode = EvalMode::BatchAll;
    req.store = store;
    // Without --speichern the run only reads: nothing goes to the server, not even settings.
    req.settingsReadOnly = !store;
    req.estimateMissingDryDays = args.flag("--tw-tage-schaetzen");
    req.prompter = &ctx.prompter();
    MonthRunOutcome r = runMonthReport(model, req);
    // The batch log goes to stderr line by line, which keeps stdout for the report or JSON.
    for (const auto& line : r.batchLog) ctx.err() << line << "\n";
    if (store && r.pumpingStation) ctx.err() << "Pumpwerk: es wird kein Monatsbericht gespeichert.\n";
    // Warns only when storing was asked for, the plant is not a pumping station, the run had no
    // error, and the report still was not stored.
    if (store && !r.pumpingStation && !r.errorFlag && !r.stored)
        ctx.err() << "Der Monatsbericht wurde nicht gespeichert !\n";
    // Changed limits are sent back to the server only under --speichern, matching settingsReadOnly
    // above.
    if (store && model.limitsChanged()) model.saveLimitsToServer();

    // These three flags are copied out before r is moved into prepareMonthReport. From then on the
    // outcome is read only as report->run.
    const bool errorFlag = r.errorFlag;
    const bool stored = r.stored;
    const bool pumping = r.pumpingStation;
    IniFile programIni(ctx.programPath("ORVENTIX.INI"));
    const auto report = prepareMonthReport(model, std::move(r), month, year, flags, programIni);
    bool pdfFailed = false;

    std::string extra;
    // A failed details export is counted through pdfFailed, so it turns the exit code to 1.
    if (args.flag("--details")) {
        // The detail export of the window's "Exportieren": every column of the selection.
        const auto path = writeMonthDetails(*report, cliExportDir(ctx), &ctx.prompter());
        if (!path) ctx.err() << "Es wurden keine Detaildaten geschrieben.\n";
        else if (!ctx.json()) ctx.err() << "Detaildaten wurden in " << *path << " gespeichert.\n";
        extra += ", \"details\": " + (path ? jsonString(*path) : std::string("null"));
        pdfFailed |= !path;
    }
    // Lists the index of each report column, in order, as the JSON member "spalten".
    extra += ", \"spalten\": [";
    for (std::size_t i = 0; i < report->columns.size(); ++i)
        extra += (i ? ", " : "") + std::to_string(report->columns[i].index);
    extra += "]";
    if (args.flag("--kurz")) {
        // The designer monthly report; --pdf then holds its pages.
        if (errorFlag) throw CliError("Der Monat konnte nicht ausgewertet werden, es gibt keinen Monatsbericht kurz.");
        const ReportJobOutcome s = printMonthShortReportCli(ctx, *report, model, args.value("--vorlage"), pdfPath);
        // When the short report fails, the command returns 1 right away and neither JSON nor text
        // output is printed.
        if (!s.ok) return 1;
        pdfFailed = s.pdfFailed;
        extra += ", \"bericht\": " + s.bericht;
    } else if (pdfPath) {
        int pages = 0;
        std::optional<std::string> failure;
        // After an evaluation error no PDF is written. pages stays 0, but the "pdf" member is
        // still added.
        if (errorFlag) {
            failure = "Der Monat konnte nicht ausgewertet werden, es wird keine PDF-Datei geschrieben.";
        } else {
            platform::PdfDocument pdf(*pdfPath, Orientation::Landscape,
                                      "Monatsbericht_" + std::to_string(month) + "_" + std::to_string(year));
            report->print(pdf.canvas());
            // finish yields a failure message, or none on success, and the page count is read
            // after it.
            failure = pdf.finish();
            pages = pdf.pages();
        }
        if (failure) {
            ctx.err() << *failure << "\n";
            pdfFailed = true;
        }
        extra += ", \"pdf\": {\"datei\": " + jsonString(*pdfPath) + ", \"seiten\": " + std::to_string(pages) + "}";
    }

    const CatalogueView& view = report->view;
    if (ctx.json())
        printJson(ctx, plant, month, year, report->run, view, extra);
    else
        printText(ctx, plant, month, year, report->run, view);
    // Exit code 1 on an evaluation error or any output failure. Otherwise it is 1 only when
    // storing was asked for on a non-pumping plant and nothing was stored; --speichern on a
    // pumping station exits 0.
    if (errorFlag || pdfFailed) return 1;
    return store && !pumping && !stored ? 1 : 0;
}

}  // namespace

// The help text describes the options parsed in runMonatsbericht; the handler is bound to the
// shared synopsis.
ORV_CLI_COMMAND({"monatsbericht", kSynopsis,
                 "Wertet einen Monat aus wie \"Alle Monate\" (Fremdwasser automatisch, keine Rückfragen; "
                 "das Protokoll auf stderr) und gibt die Übersicht und die Statistik jedes Parameters aus. "
                 "--speichern meldet den Benutzer an (Passwort aus der Datei oder von der Standardeingabe), "
                 "prüft das Recht \"Monatsprotokoll speichern\" und speichert den Bericht auf dem Server. "
                 "--auswahl wählt die Spalten der Tagesseiten (\"Alle\", \"Keine\" oder eine gespeicherte "
                 "Auswahl); --pdf schreibt den gedruckten Bericht (Übersicht und Tagesseiten, Querformat) "
                 "in eine PDF-Datei, ohne Bildschirm. --tw-tage-schaetzen ist \"Fehlende TW-Tage schätzen\". --details exportiert die Einzelwerte und die Statistik aller "
                 "Spalten der Auswahl als \"Monatsdetails-JAHR_MONAT.txt\" (TAB-getrennt) ins Exportverzeichnis.",
                 &runMonatsbericht});

}  // namespace orv::cli
