// The online self-monitoring table and the DaBay provision without a window:
// eigenueberwachung JAHR ..., dabay JAHR ...
#include <ostream>

#include "cli/command_support.h"
#include "cli/context.h"
#include "core/files.h"
#include "core/ini.h"
#include "export/grid_export.h"
#include "model/plant_model.h"
#include "monthly/report_source.h"
#include "platform/gui_app.h"
#include "platform/pdf_document.h"
#include "platform/process_start.h"
#include "regulatory/aqs_print.h"
#include "regulatory/dabay.h"
#include "regulatory/eigenueberwachung.h"
#include "regulatory/eigenueberwachung_print.h"

namespace orv::cli {
namespace {

// Usage text for "eigenueberwachung"; only one of the four output files may be given.
constexpr const char* kEigenSynopsis =
    "eigenueberwachung JAHR [--anlage N] [--neu] [--einfuegen MONAT [--ueberschreiben]]\n"
    "    [--speichern --benutzer NAME [--passwort-datei D]] [--csv|--xls|--xlsx|--pdf DATEI] [--json]";

// Builds one table row as JSON. Cells 0..11 are January..December, the text comes from
// kEigenTextColumn, and the variable binding comes from the row of the same number.
std::string jsonRow(const TextTable& table, const EigenBindings& bindings, int r) {
    const auto& row = table[static_cast<std::size_t>(r)];
    const EigenBinding& b = bindings[static_cast<std::size_t>(r)];
    std::string s = "{\"zeile\": " + std::to_string(r) + ", \"text\": " + jsonString(row[kEigenTextColumn]) +
                    ", \"variable\": " + std::to_string(b.variable) + ", \"name\": " + jsonString(b.name) +
                    ", \"werte\": [";
    for (int m = 0; m < 12; ++m) s += (m ? ", " : "") + jsonString(row[static_cast<std::size_t>(m)]);
    return s + "]}";
}

int runEigenueberwachung(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args = parseArgs(argv, {"--anlage", "--einfuegen", "--benutzer", "--passwort-datei", "--csv", "--xls", "--xlsx", "--pdf"},
                                {"--neu", "--ueberschreiben", "--speichern"});
    expectPositionals(args, 1, kEigenSynopsis);
    const int year = parseIntArg(args.positional[0], "JAHR");
    // The year must lie in kEigenFirstYear..kEigenLastYear.
    if (year < kEigenFirstYear || year > kEigenLastYear)
        throw CliError("Ungültiges Jahr : " + args.positional[0] + " (1998..2050)");
    // month stays 0 when --einfuegen is absent, which skips the insertion below.
    int month = 0;
    if (const auto m = args.value("--einfuegen")) {
        month = parseIntArg(*m, "MONAT");
        if (month < 1 || month > 12) throw CliError("Ungültiger Monat : " + *m + " (1..12)");
    }
    int outputs = 0;
    for (const char* o : {"--csv", "--xls", "--xlsx", "--pdf"}) outputs += args.value(o) ? 1 : 0;
    // Two or more of --csv, --xls, --xlsx and --pdf are refused before anything is loaded.
    if (outputs > 1) throw CliError("Nur eines von --csv, --xls, --xlsx und --pdf angeben.");
    // Fonts and PDF need a GUI application; it must exist before the link creates a core one.
    if (args.value("--pdf") && !platform::ensureGuiApplication())
        throw CliError("PDF-Ausgabe ist in diesem Programmzustand nicht möglich !");
    // This check also runs before the plant is loaded.
    if (args.flag("--speichern") && !args.value("--benutzer")) throw CliError("--speichern braucht --benutzer NAME.");

    const int plant = plantNumber(args);
    LoadedPlant lp(ctx, plant);
    PlantModel& model = lp.model;
    // The login uses right 0 and comes before the table is opened, so save() further down runs
    // logged in.
    if (args.flag("--speichern"))
        loginWithRight(ctx, *args.value("--benutzer"), readPassword(args.value("--passwort-datei")), 0);

    EigenUeberwachung e(model, ctx.prompter());
    e.open(year);
    // A CliError with an empty message ends the command; the failing step has already reported
    // through the prompter.
    if (e.loadFailed()) throw CliError("");
    // A missing year file is created only with --neu. With an existing file, --neu presets the
    // answer false to "Alte Daten behalten ?", so createNew runs without asking.
    if (!fileExists(model.env().path(e.tableFileName()))) {
        if (!args.flag("--neu"))
            throw CliError("Datei für " + std::to_string(year) + " ist noch nicht vorhanden ! (--neu erzeugt sie)");
        if (!e.createNew()) throw CliError("");
    } else if (args.flag("--neu")) {
        ctx.batchPrompter().answers["Alte Daten behalten ?"] = false;
        if (!e.createNew()) throw CliError("");
    }
    // Inserting comes after any creation and before saving, so a saved table already holds the
    // inserted month.
    if (month > 0) {
        const EigenInsertResult r = e.insertReportValues(month, args.flag("--ueberschreiben"));
        if (!r.ok) throw CliError("");
    }
    if (args.flag("--speichern") && !e.save()) throw CliError("");

    // The upload file is written with ';' as separator and no prompter.
    if (const auto csv = args.value("--csv"); csv && !saveEigenTableFile(e.table(), *csv, ';', nullptr))
        throw CliError("Die Datei " + *csv + " konnte nicht geschrieben werden !");
    for (const char* o : {"--xls", "--xlsx"})
        if (const auto path = args.value(o); path && !writeGridSpreadsheet(e.table(), *path))
            throw CliError("Fehler beim Schreiben der MS-Excel Datei !");
    // The control print is A4 landscape; its plant line is built from the report head's plant
    // name, sub-plant and district.
    if (const auto pdfPath = args.value("--pdf")) {
        const ReportHead h = reportHead(model);
        platform::PdfDocument pdf(*pdfPath, Orientation::Landscape,
                                  "Eigenüberwachung Online " + std::to_string(year));
        drawEigenControlPrint(pdf.canvas(), e.table(), e.bindings(), year,
                              aqsPlantLine(h.plantName, h.subPlant, h.district));
        if (const auto failure = pdf.finish()) throw CliError(*failure);
    }

    std::ostream& out = ctx.out();
    if (ctx.json()) {
        out << "{\"anlage\": " << plant << ", \"jahr\": " << year << ", \"datei\": " << jsonString(e.tableFileName())
            << ", \"zeilen\": [";
        bool first = true;
        // JSON lists rows in use from row 1; row 0 never appears there.
        for (int r = 1; r < kEigenRows; ++r) {
            if (!eigenRowInUse(e.table(), e.bindings(), r)) continue;
            out << (first ? "" : ", ") << jsonRow(e.table(), e.bindings(), r);
            first = false;
        }
        out << "]}\n";
    } else {
        out << "Eigenüberwachung Online " << year << " (" << e.tableFileName() << ")\n";
        // Text output always prints row 0 and then only the rows in use, each row's cells
        // separated by tabs.
        for (int r = 0; r < kEigenRows; ++r) {
            if (r > 0 && !eigenRowInUse(e.table(), e.bindings(), r)) continue;
            const auto& row = e.table()[static_cast<std::size_t>(r)];
            out << r;
            for (const std::string& cell : row) out << "\t" << cell;
            const EigenBinding& b = e.bindings()[static_cast<std::size_t>(r)];
            // A bound variable is shown only for a row after row 0 whose variable number is above
            // 0.
            if (r > 0 && b.variable > 0) out << "\t-> " << b.variable << " " << b.name;
            out << "\n";
        }
    }
    // Every failure above throws, so reaching this line means success.
    return 0;
}

// Usage text for "dabay".
constexpr const char* kDabaySynopsis = "dabay JAHR [--anlage N] [--starten] [--json]";

int runDabay(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args = parseArgs(argv, {"--anlage"}, {"--starten"});
    expectPositionals(args, 1, kDabaySynopsis);
    const int year = parseIntArg(args.positional[0], "JAHR");
    // The DaBay provision accepts only the years 1995..2050.
    if (year < 1995 || year > 2050) throw CliError("Ungültiges Jahr : " + args.positional[0] + " (1995..2050)");
    const int plant = plantNumber(args);
    LoadedPlant lp(ctx, plant);
    PlantModel& model = lp.model;
    // SERVER.INI is read whole from the program directory; the plant chooser's name for this plant
    // becomes the sub-plant passed on.
    const IniFile serverIni = IniFile::fromText(readWholeFile(ctx.programPath("SERVER.INI")).bytes);
    const std::string subPlant = plantChooserName(serverIni, plant);

    // DaBay_AllStat from the plant settings is passed on to the provision.
    const DaBayOutcome r = provideDaBay(model, year, subPlant, model.settings().daBayAllStat, &ctx.prompter());
    DaBayStart start;
    // Starting is considered only after a complete provision. The start question is preset to the
    // --starten flag, and the launcher starts the program detached in the given directory.
    if (r.complete) {
        ctx.batchPrompter().answers["DaBay-Bereitstellung jetzt starten ?"] = args.flag("--starten");
        const IniFile programIni = IniFile::fromText(readWholeFile(ctx.programPath("ORVENTIX.INI")).bytes);
        start = startDaBay(ctx.programDir(), dabayProgram(programIni), year, ctx.prompter(),
                           [](const std::string& program, const std::string& dir) {
                               return platform::startProgramDetached(program, dir);
                           });
    }
    std::ostream& out = ctx.out();
    if (ctx.json()) {
        out << "{\"anlage\": " << plant << ", \"jahr\": " << year << ", \"verzeichnis\": "
            << jsonString(ctx.programDir()) << ", \"dateien\": [";
        for (std::size_t i = 0; i < r.files.size(); ++i)
            out << (i ? ", " : "") << "{\"name\": " << jsonString(r.files[i].name) << ", \"bytes\": " << r.files[i].bytes
                << "}";
        out << "], \"meldungen\": [";
        // The start message, if any, is appended to a copy of the provision's messages.
        std::vector<std::string> messages = r.messages;
        if (!start.message.empty()) messages.push_back(start.message);
        for (std::size_t i = 0; i < messages.size(); ++i) out << (i ? ", " : "") << jsonString(messages[i]);
        out << "], \"vollstaendig\": " << (r.complete ? "true" : "false")
            << ", \"gestartet\": " << (start.started ? "true" : "false") << "}\n";
    } else {
        // Text output lists only the files and their byte counts; messages appear only in JSON.
        for (const DaBayFile& f : r.files) out << f.name << "\t" << f.bytes << "\n";
    }
    // A start counts as failed only when it was asked for, did not start and left a message. The
    // exit status is 0 only for a complete provision without such a failure.
    const bool startFailed = start.asked && !start.started && !start.message.empty();
    return r.complete && !startFailed ? 0 : 1;
}

}  // namespace

// Registers "eigenueberwachung" with its usage text, its German help and its handler.
ORV_CLI_COMMAND({"eigenueberwachung", kEigenSynopsis,
                 "Tabelle der Eigenüberwachung Online (Rheinland-Pfalz) eines Jahres der Anlage: Zeilen an interne\n"
                 "Variable gebunden, Spalten Januar..Dezember. --neu erzeugt die Tabelle aus der Vorlage\n"
                 "EigUebOnline_neu.TXT, --einfuegen MONAT füllt die Spalte des Monats aus dem gespeicherten\n"
                 "Monatsbericht (vorhandene Werte nur mit --ueberschreiben), --speichern sendet Tabelle und Bindung\n"
                 "zum Server (Anmeldung). --csv schreibt die Datei zum Hochladen (Trennzeichen Semikolon),\n"
                 "--xls/--xlsx die Tabelle als Tabellenkalkulation, --pdf den Kontrollausdruck (A4 quer).",
                 &runEigenueberwachung});

// Registers "dabay" the same way.
ORV_CLI_COMMAND({"dabay", kDabaySynopsis,
                 "DaBay-Bereitstellung (Bayern): legt Katalog, Jahresrohdaten, Jahres- und Monatsberichte,\n"
                 "Monatstexte, (mit DaBay_AllStat) die Jahresstatistik und die AQS-Datei des Jahres unter\n"
                 "DABAY_-Namen ins Programmverzeichnis. --starten startet danach das in ORVENTIX.INI [DaBay]\n"
                 "Programm eingetragene Programm. Exit-Status 1 nach einem Abbruch.",
                 &runDabay});

}  // namespace orv::cli
