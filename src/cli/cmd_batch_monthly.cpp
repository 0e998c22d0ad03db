// "Alle Monate" without a window: monatsberichte JAHR ...
#include <algorithm>
#include <array>
#include <cstdlib>
#include <ostream>
#include <span>

#include "cli/command_support.h"
#include "cli/context.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/files.h"
#include "core/ini.h"
#include "core/numtext.h"
#include "core/tablefile.h"
#include "core/text.h"
#include "export/grid_export.h"
#include "journal/rights.h"
#include "model/fetch.h"
#include "model/intvars.h"
#include "model/plant_model.h"
#include "monthly/month_run.h"
#include "monthly/month_tables.h"
#include "monthly/report_source.h"
#include "net/link.h"

namespace orv::cli {
namespace {

// Usage text for "monatsberichte"; it is shown again in the registration below.
constexpr const char* kSynopsis =
    "monatsberichte JAHR [--anlage N] [--speichern --benutzer NAME [--passwort-datei DATEI]] [--details] "
    "[--tw-tage-schaetzen] [--auswahl NAME] [--tabelle DATEI] [--csv DATEI] [--xlsx DATEI] [--json]";

// Per-month result for the JSON output. failed starts as true, so a month that was never read
// reports "gelesen": false and "fehler": true.
struct MonthLine {
    bool read = false, failed = true, stored = false, details = false;
};

int runMonatsberichte(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args = parseArgs(argv, {"--anlage", "--benutzer", "--passwort-datei", "--tabelle", "--csv", "--xlsx",
                                       "--auswahl"},
                                {"--speichern", "--details", "--tw-tage-schaetzen"});
    expectPositionals(args, 1, kSynopsis);
    const int year = parseIntArg(args.positional[0], "Jahr");
    // Only years 1990..2050 are accepted.
    if (year < 1990 || year > 2050) throw CliError("Jahr außerhalb 1990..2050 : " + args.positional[0]);
    const int plant = plantNumber(args);
    const bool store = args.flag("--speichern");
    const bool details = args.flag("--details");
    if (store && !args.value("--benutzer")) throw CliError("--speichern braucht --benutzer NAME");
    // Storing logs in with the right kRightMonatsprotokollSpeichern before the plant is loaded and
    // before any month runs.
    if (store)
        loginWithRight(ctx, *args.value("--benutzer"), readPassword(args.value("--passwort-datei")),
                       kRightMonatsprotokollSpeichern);
    LoadedPlant loaded(ctx, plant);
    PlantModel& model = loaded.model;
    // Without --auswahl the selection "Alle" decides which columns the details export contains.
    const std::string selection = args.value("--auswahl").value_or("Alle");
    const ReportFlags flags = selectionFlags(model, selection);
    IniFile programIni(ctx.programPath("ORVENTIX.INI"));
    // The export directory is looked up only when --details asks for it; otherwise it stays empty
    // and unused.
    const std::string exportDir = details ? cliExportDir(ctx) : std::string();

    fetchIntVarDefinitions(model);
    YearTable table = makeYearTable(model);

    std::vector<std::string> protocol;
    // There are 13 entries so months are indexed 1..12 directly; entry 0 is never read.
    std::array<MonthLine, 13> months{};
    bool detailsFailed = false;
    for (int m = 1; m <= 12; ++m) {
        MonthRunRequest req;
        req.month = m;
        req.year = year;
        req.mode = EvalMode::BatchAll;
        req.store = store;
        // The plant settings may change only when the month is stored.
        req.settingsReadOnly = !store;
        req.estimateMissingDryDays = args.flag("--tw-tage-schaetzen");
        req.prompter = &ctx.prompter();
        MonthRunOutcome r = runMonthReport(model, req);
        for (auto& l : r.batchLog) protocol.push_back(l);
        // The read-failure line is added only if the run's log does not already contain it, so it
        // appears once per month. continue leaves that month's MonthLine at its defaults.
        if (!r.monthFetched) {
            if (std::find(r.batchLog.begin(), r.batchLog.end(), "Monatsdaten konnten nicht gelesen werden !") ==
                r.batchLog.end())
                protocol.push_back("Monatsdaten konnten nicht gelesen werden !");
            // Without this month's days there is nothing to export.
            if (details) protocol.push_back(monthDetailsSkipped(m, year));
            continue;
        }
        // failed takes the run's error flag; details becomes true only after a successful export
        // below.
        months[std::size_t(m)] = {true, r.errorFlag, r.stored, false};
        // Only error-free months fill their column of the year table, so a failed month leaves its
        // cells empty, which JSON prints as null.
        if (!r.errorFlag) fillYearTableMonth(table, model, m, year);
        if (details) {
            // r is moved into the report here and not used again in this iteration.
            const auto report = prepareMonthReport(model, std::move(r), m, year, flags, programIni);
            if (!hasMonthDays(*report)) protocol.push_back(monthDetailsSkipped(m, year));
            else if (!(months[std::size_t(m)].details = writeMonthDetails(*report, exportDir, &ctx.prompter()).has_value()))
                detailsFailed = true;
        }
    }
    // Changed limits are sent to the server once, after all twelve months, and only when storing.
    if (store && model.limitsChanged()) model.saveLimitsToServer();

    // Each requested file is tried even after an earlier one failed; the failures are combined
    // with OR.
    bool fileFailed = detailsFailed;
    if (const auto t = args.value("--tabelle")) {
        TableFileOptions opt;
        opt.firstRow = 0;
        fileFailed |= !saveTable(table.cells, *t, opt, &ctx.prompter());
    }
    if (const auto c = args.value("--csv")) fileFailed |= !writeGridCsv(table.cells, *c);
    if (const auto x = args.value("--xlsx")) fileFailed |= !writeGridSpreadsheet(table.cells, *x, &ctx.prompter());

    std::ostream& out = ctx.out();
    if (ctx.json()) {
        out << "{\"anlage\": " << plant << ", \"jahr\": " << year << ", \"monate\": [";
        for (int m = 1; m <= 12; ++m) {
            const MonthLine& l = months[std::size_t(m)];
            out << (m > 1 ? ", " : "") << "{\"monat\": " << m << ", \"gelesen\": " << (l.read ? "true" : "false")
                << ", \"fehler\": " << (l.failed ? "true" : "false") << ", \"gespeichert\": "
                << (l.stored ? "true" : "false") << ", \"details\": " << (l.details ? "true" : "false") << "}";
        }
        out << "], \"tabelle\": [";
        bool first = true;
        // Rows 1..100 of the table are scanned and row 0 is skipped. A row is listed only if its
        // name cell is filled, and January sits in column 2 (m + 1).
        for (int r = 1; r <= 100; ++r) {
            const auto& row = table.cells[std::size_t(r)];
            if (row[0].empty()) continue;
            out << (first ? "" : ", ") << "{\"variable\": " << table.variable[std::size_t(r)]
                << ", \"name\": " << jsonString(row[0]) << ", \"einheit\": " << jsonString(trim(row[1]))
                << ", \"werte\": [";
            for (int m = 1; m <= 12; ++m)
                out << (m > 1 ? ", " : "")
                    << (row[std::size_t(m + 1)].empty() ? std::string("null") : jsonString(row[std::size_t(m + 1)]));
            out << "]}";
            first = false;
        }
        out << "], \"protokoll\": [";
        for (std::size_t i = 0; i < protocol.size(); ++i) out << (i ? ", " : "") << jsonString(protocol[i]);
        out << "]}\n";
    } else {
        // Without --json only the protocol is printed; the table goes only to the requested files.
        for (const auto& l : protocol) out << l << "\n";
    }
    // The status reflects only the details export and the file writes, not month errors or unread
    // months.
    return fileFailed ? 1 : 0;
}

}  // namespace

// Registers "monatsberichte" with its usage text, its German help and its handler.
ORV_CLI_COMMAND({"monatsberichte", kSynopsis,
                 "Erstellt die Monatsberichte aller zwölf Monate eines Jahres wie \"Alle Monate\" (ohne Rückfragen, "
                 "das Protokoll je Monat; --tw-tage-schaetzen ist \"Fehlende TW-Tage schätzen\"); --speichern meldet den Benutzer an und speichert jeden ausgewerteten Monat. "
                 "--tabelle schreibt die Jahrestabelle der internen Variablen (TAB-getrennt), --csv und --xlsx "
                 "dieselben Zellen. --details exportiert die Einzelwerte jedes gelesenen Monats (alle Spalten der "
                 "--auswahl, Vorgabe \"Alle\") als \"Monatsdetails-JAHR_MONAT.txt\" ins Exportverzeichnis.",
                 &runMonatsberichte});

}  // namespace orv::cli
