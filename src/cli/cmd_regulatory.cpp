// The reports the authorities ask for, without a window: aqs JAHR ...
#include <algorithm>
#include <ostream>

#include "cli/command_support.h"
#include "cli/context.h"
#include "core/dates.h"
#include "core/files.h"
#include "core/text.h"
#include "export/grid_export.h"
#include "model/fetch.h"
#include "monthly/report_source.h"
#include "platform/gui_app.h"
#include "platform/pdf_document.h"
#include "regulatory/aqs.h"
#include "regulatory/aqs_print.h"
#include "regulatory/aqs_store.h"

namespace orv::cli {
namespace {

constexpr const char* kAqsSynopsis =
    "aqs JAHR [--anlage N] [--format alt|neu] [--textdatei] [--json] [--csv|--xlsx DATEI] [--pdf DATEI]\n"
    "    [--import DATEI --benutzer NAME [--passwort-datei D]]";

// Copies each char of the string into one byte, so file contents held in a std::string can be
// handed to the byte decoders and to the store.
std::vector<std::uint8_t> asBytes(const std::string& s) { return {s.begin(), s.end()}; }

// Fetches `name` of the plant into the program directory: false when the server
// has no such file yet; CliError when the transfer fails.
bool fetchYearFile(PlantModel& model, const std::string& name) {
    // Copies the server file into the program directory under the same name. Ok and Empty are the
    // only results that return; every other result reaches the throw after the switch.
    switch (fetchFile(model.env(), "CX", model.plant(), name, name)) {
    case FetchResult::Ok: return true;
    case FetchResult::Empty: return false;
    // An unknown file and a failed transfer both end the command with a CliError. Only Empty
    // counts as "not there yet".
    case FetchResult::NotKnown:
    case FetchResult::NetworkError: break;
    }
    throw CliError("AQS-Datei " + name + " konnte nicht übertragen werden !");
}

// Reads back a file that fetchYearFile has just placed in the program directory. Any read status
// other than Ok stops the command, and the raw bytes come back unchanged in a std::string.
std::string readFetched(PlantModel& model, const std::string& name) {
    const FileContents f = readWholeFile(model.env().path(name));
    if (f.status != FileStatus::Ok) throw CliError("Kann Daten nicht aus >" + model.env().path(name) + "< lesen !");
    return f.bytes;
}

// runAqs rejects --csv together with --xlsx, so at most one file is written here. A failed write
// throws instead of only warning.
void writeTable(const ParsedArgs& args, const TextTable& table) {
    const auto csv = args.value("--csv");
    const auto xlsx = args.value("--xlsx");
    if (csv && !writeGridCsv(table, *csv)) throw CliError("Die Datei " + *csv + " konnte nicht geschrieben werden !");
    if (xlsx && !writeGridSpreadsheet(table, *xlsx))
        throw CliError("Die Datei " + *xlsx + " konnte nicht geschrieben werden !");
}

// The printout into a PDF file (A4 portrait), drawn by the window's routine.
template <class Draw>
void writePdf(const ParsedArgs& args, PlantModel& model, int year, Draw draw) {
    // Without --pdf no PDF document is created and draw is never called, so draw's file reads
    // happen only for PDF output.
    const auto path = args.value("--pdf");
    if (!path) return;
    const ReportHead h = reportHead(model);
    platform::PdfDocument pdf(*path, Orientation::Portrait, "AQS-Werte für " + std::to_string(year));
    // The draw routine gets the page canvas and a single plant line made from the report head's
    // plant name, sub-plant and district.
    draw(pdf.canvas(), aqsPlantLine(h.plantName, h.subPlant, h.district));
    if (const auto failure = pdf.finish()) throw CliError(*failure);
}

// Joins the lines into a JSON array of strings, e.g. {"a","b"} gives ["a", "b"] with jsonString
// quoting, and an empty vector gives [].
std::string jsonLines(const std::vector<std::string>& lines) {
    std::string s = "[";
    for (std::size_t i = 0; i < lines.size(); ++i) s += (i ? ", " : "") + jsonString(lines[i]);
    return s + "]";
}

// Reads the year file of the new format, writes the optional table and PDF, then prints JSON or
// text. A missing file only warns, so the output then has zero entries and the exit status is
// still 0.
int runAqsNew(CliContext& ctx, PlantModel& model, int plant, int year, const ParsedArgs& args) {
    const std::string name = aqsNewFileName(year);
    std::vector<AqsEntry> entries;
    const bool present = fetchYearFile(model, name);
    if (present) {
        const AqsEntries read = decodeAqsEntries(asBytes(readFetched(model, name)));
        // A truncated file is not an error: the entries decoded before the break are kept, and
        // their count is reported on stderr.
        if (read.truncated) ctx.err() << "AQS-Datei " << name << " ist unvollständig; gelesen : " << read.entries.size() << " Einträge.\n";
        entries = read.entries;
    } else {
        ctx.err() << "AQS-Datei " << name << " von " << year << " noch nicht vorhanden !\n";
    }
    writeTable(args, aqsEntryTable(entries));
    writePdf(args, model, year, [&](Canvas& c, const std::string& plantLine) {
        // The parameter list is read only while the PDF is being drawn, from the program
        // directory, not from the server.
        const FileContents list = readWholeFile(model.env().path(kAqsParameterListFile));
        std::vector<AqsParameter> params;
        if (list.status == FileStatus::Ok) {
            params = parseAqsParameterList(textFileToUtf8(list.bytes)).parameters;
        } else {
            // Without the list of this program directory: the parameters the entries name.
            for (const auto& en : entries)
                if (en.rows.size() > params.size()) {
                    params.clear();
                    for (const auto& r : en.rows) params.push_back({r.index, r.unit, r.name});
                }
        }
        drawAqsNew(c, year, plantLine, entries, params);
    });
    std::ostream& out = ctx.out();
    // One object per entry with its date, its values (qualifier and value of LM and EM as strings)
    // and its remark lines. "vorhanden" tells a missing file apart from an empty one.
    if (ctx.json()) {
        out << "{\"anlage\": " << plant << ", \"jahr\": " << year << ", \"format\": \"neu\", \"datei\": "
            << jsonString(name) << ", \"vorhanden\": " << (present ? "true" : "false") << ", \"eintraege\": [";
        for (std::size_t e = 0; e < entries.size(); ++e) {
            const AqsEntry& en = entries[e];
            out << (e ? ", " : "") << "{\"nummer\": " << en.number << ", \"datum\": " << jsonString(formatDate(en.date))
                << ", \"werte\": [";
            for (std::size_t k = 0; k < en.rows.size(); ++k) {
                const AqsRow& r = en.rows[k];
                out << (k ? ", " : "") << "{\"index\": " << r.index << ", \"name\": " << jsonString(r.name)
                    << ", \"einheit\": " << jsonString(r.unit) << ", \"zusatz_lm\": " << jsonString(r.lmQualifier)
                    << ", \"lm\": " << jsonString(r.lmValue) << ", \"zusatz_em\": " << jsonString(r.emQualifier)
                    << ", \"em\": " << jsonString(r.emValue) << "}";
            }
            // Closes the "werte" array, then adds the entry's remark lines as a string array.
            out << "], \"bemerkungen\": " << jsonLines(en.remarkLines()) << "}";
        }
        out << "]}\n";
    } else {
        // In text form, each entry is its date line, then one indented line per value with LM and
        // EM, each qualifier written directly before its value.
        out << "AQS-Werte für " << year << " (" << name << ") : " << entries.size() << " Einträge\n";
        for (const AqsEntry& en : entries) {
            out << formatDate(en.date) << "\n";
            for (const AqsRow& r : en.rows)
                out << "  " << r.name << " [" << r.unit << "] LM " << r.lmQualifier << r.lmValue << ", EM "
                    << r.emQualifier << r.emValue << "\n";
            for (const auto& l : en.remarkLines()) out << "  " << l << "\n";
        }
    }
    return 0;
}

// Reads the old-format table of six parameters, either as a text grid or as a binary record. It
// then gathers the remark file of each date column and writes the same table, PDF and output as
// the new format.
int runAqsOld(CliContext& ctx, PlantModel& model, int plant, int year, const ParsedArgs& args) {
    const bool textFile = args.flag("--textdatei");
    const std::string name = aqsOldFileName(year, textFile);
    std::vector<std::string> names;
    // Default names of parameters 1..6. The text-grid path passes them by pointer to
    // aqsOldFromGrid, so they may be replaced from the file.
    for (int i = 1; i <= 6; ++i) names.push_back(aqsDefaultParameterName(i));
    // An empty six-parameter table stays in use when the year file is missing, so the outputs
    // below still have their full shape.
    AqsOldTable table(6);
    const bool present = fetchYearFile(model, name);
    if (!present) {
        ctx.err() << "AQS-Datei " << name << " von " << year << " noch nicht vorhanden !\n";
    } else if (textFile) {
        TextTable grid;
        // Loads from the first row on, with growing allowed. A load failure throws, unlike a
        // missing file.
        if (!loadTable(grid, model.env().path(name), {.firstRow = 0, .grow = true}))
            throw CliError("Kann Daten nicht aus >" + model.env().path(name) + "< lesen !");
        table = aqsOldFromGrid(grid, 6, &names);
    } else {
        // decodeAqsOld returns no value for a record it cannot decode, and that ends the command.
        const auto decoded = decodeAqsOld(asBytes(readFetched(model, name)), 6);
        if (!decoded) throw CliError("AQS-Datei " + name + " ist fehlerhaft !");
        table = *decoded;
    }
    // Remarks of the date columns.
    struct Remark { int column; std::string date; std::vector<std::string> lines; };
    std::vector<Remark> remarks;
    // Columns are numbered from 1. A column without a remark file on the server is skipped, and
    // one whose file gives no lines adds nothing. The remark takes its date from table.dates[k-1],
    // so column 1 uses dates[0].
    for (int k = 1; k <= kAqsOldColumns; ++k) {
        const std::string file = aqsOldRemarkFileName(year, k);
        // Remarks are fetched even when the year file was missing; their dates then come from the
        // empty default table.
        if (!fetchYearFile(model, file)) continue;
        const std::vector<std::string> lines = aqsRemarkLines(readFetched(model, file));
        if (!lines.empty()) remarks.push_back({k, table.dates[static_cast<std::size_t>(k - 1)], lines});
    }
    const TextTable grid = aqsOldGrid(table, names);
    writeTable(args, grid);
    writePdf(args, model, year, [&](Canvas& c, const std::string& plantLine) {
        // One slot per date column (column k in slot k-1); columns without remarks stay empty
        // vectors.
        std::array<std::vector<std::string>, kAqsOldColumns> lines;
        for (const Remark& r : remarks) lines[static_cast<std::size_t>(r.column - 1)] = r.lines;
        const std::vector<AqsOldRemarks> items = aqsOldRemarkItems(table, lines);
        drawAqsOld(c, year, plantLine, table, names, items);
    });
    std::ostream& out = ctx.out();
    if (ctx.json()) {
        out << "{\"anlage\": " << plant << ", \"jahr\": " << year << ", \"format\": \"alt\", \"datei\": "
            << jsonString(name) << ", \"vorhanden\": " << (present ? "true" : "false") << ", \"daten\": ";
        out << jsonLines(std::vector<std::string>(table.dates.begin(), table.dates.end())) << ", \"parameter\": [";
        // Each parameter has two table rows: EM in row 2i-1 and LM in row 2i. Parameter 1 uses
        // rows 1 and 2, and parameter 3 uses rows 5 and 6. Column k is the k-th date.
        for (int i = 1; i <= table.parameters; ++i) {
            std::vector<std::string> em, lm;
            for (int k = 1; k <= kAqsOldColumns; ++k) {
                em.push_back(table.cell(2 * i - 1, k));
                lm.push_back(table.cell(2 * i, k));
            }
            out << (i > 1 ? ", " : "") << "{\"name\": " << jsonString(names[static_cast<std::size_t>(i - 1)])
                << ", \"em\": " << jsonLines(em) << ", \"lm\": " << jsonLines(lm) << "}";
        }
        out << "], \"bemerkungen\": [";
        for (std::size_t r = 0; r < remarks.size(); ++r)
            out << (r ? ", " : "") << "{\"spalte\": " << remarks[r].column << ", \"datum\": "
                << jsonString(remarks[r].date) << ", \"zeilen\": " << jsonLines(remarks[r].lines) << "}";
        out << "]}\n";
    } else {
        out << "AQS-Werte für " << year << " (" << name << ")\n";
        // Prints the same grid that --csv/--xlsx write, one tab-separated line per row.
        for (const auto& row : grid) {
            for (std::size_t c = 0; c < row.size(); ++c) out << (c ? "\t" : "") << row[c];
            out << "\n";
        }
    }
    return 0;
}

// Right number checked by loginWithRight before an import may store anything.
constexpr int kAqsRight = 8;  // "AQS-Werte eingeben"

// A prepared year file onto the server, checked as the window would write it.
void importAqsFile(CliContext& ctx, PlantModel& model, int year, const std::string& format, bool textFile,
                   const std::string& path) {
    // Checks the size of the prepared file before touching the server. The new format needs whole
    // entries and at most kAqsMaxEntries of them, so n entries must be exactly n*kAqsEntrySize
    // bytes. A binary old file needs exactly one record, and a text old file is not size-checked.
    const FileContents f = readWholeFile(path);
    if (f.status != FileStatus::Ok) throw CliError("Kann Daten nicht aus >" + path + "< lesen !");
    const std::vector<std::uint8_t> bytes = asBytes(f.bytes);
    const bool neu = format == "neu";
    if (neu && (bytes.size() % kAqsEntrySize != 0 || bytes.size() / kAqsEntrySize > kAqsMaxEntries))
        throw CliError(path + " ist keine AQS-Datei (je Eintrag " + std::to_string(kAqsEntrySize) +
                       " Bytes, höchstens 9 Einträge) !");
    if (!neu && !textFile && bytes.size() != kAqsOldRecordSize)
        throw CliError(path + " ist keine AQS-Datei (" + std::to_string(kAqsOldRecordSize) + " Bytes) !");
    const std::string name = neu ? aqsNewFileName(year) : aqsOldFileName(year, textFile);
    // The server's year first: a year that does not load is never overwritten.
    const AqsFetched before = fetchAqsFile(model.env(), model.plant(), name, year);
    const AqsStored stored = storeAqsFile(model.env(), model.plant(), name, before.state, bytes);
    // Failure ends the command with the store's message; on success that message goes to stderr,
    // keeping stdout for the report.
    if (!stored.ok) throw CliError(stored.message);
    ctx.err() << stored.message << "\n";
}

// Validates the arguments, loads the plant, optionally imports, then prints the year in the chosen
// format. Because the import runs first, the report that follows shows the file just stored.
int runAqs(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args = parseArgs(argv, {"--anlage", "--format", "--csv", "--xlsx", "--pdf", "--import", "--benutzer", "--passwort-datei"}, {"--textdatei"});
    expectPositionals(args, 1, kAqsSynopsis);
    const int year = parseIntArg(args.positional[0], "JAHR");
    // Years outside 1995..2050 are rejected before any plant is loaded.
    if (year < 1995 || year > 2050) throw CliError("Ungültiges Jahr : " + args.positional[0] + " (1995..2050)");
    // Without --format, 2013 gives "alt" and 2014 gives "neu".
    const std::string format = args.value("--format").value_or(year >= 2014 ? "neu" : "alt");
    if (format != "alt" && format != "neu") throw CliError("--format alt oder neu erwartet.");
    if (format == "neu" && year < 2013) throw CliError("Das neue AQS-Format wird erst ab 2014 genutzt !");
    if (args.value("--csv") && args.value("--xlsx")) throw CliError("Nur eines von --csv und --xlsx angeben.");
    // Fonts and PDF need a GUI application; it must exist before the link creates a core one.
    if (args.value("--pdf") && !platform::ensureGuiApplication())
        throw CliError("PDF-Ausgabe ist in diesem Programmzustand nicht möglich !");
    // LoadedPlant supplies the model that every later step fetches through.
    const int plant = plantNumber(args);
    LoadedPlant lp(ctx, plant);
    if (const auto import = args.value("--import")) {
        const auto user = args.value("--benutzer");
        // An import always needs a user. The password comes through readPassword, given the
        // optional --passwort-datei path.
        if (!user) throw CliError("--import braucht --benutzer NAME.");
        loginWithRight(ctx, *user, readPassword(args.value("--passwort-datei")), kAqsRight);
        importAqsFile(ctx, lp.model, year, format, args.flag("--textdatei"), *import);
    }
    // The same format decides the file name in importAqsFile and the reader here, so an import is
    // read back in its own format.
    return format == "neu" ? runAqsNew(ctx, lp.model, plant, year, args) : runAqsOld(ctx, lp.model, plant, year, args);
}

}  // namespace

// Registers the command name, synopsis, help text and runAqs as its entry point.
ORV_CLI_COMMAND({"aqs", kAqsSynopsis,
                 "AQS-Werte (Eigenmessung EM, Labormessung LM) eines Jahres der Anlage: --format neu (Vorgabe ab\n"
                 "2014) liest AQS_JAHR.BDS mit bis zu 9 Einträgen, --format alt die Tabelle AQS32_JAHR.BDV\n"
                 "(mit --textdatei AQS32_JAHR.TXT) samt Bemerkungen. --csv/--xlsx schreiben die Tabelle, --pdf den\n"
                 "Ausdruck (A4 hoch). --import speichert eine vorbereitete Jahresdatei auf dem Server (Anmeldung,\n"
                 "Rechte-Eintrag 8 \"AQS-Werte eingeben\"; ein Jahr, das nicht geladen werden kann, bleibt unberührt).",
                 &runAqs});

}  // namespace orv::cli
