// schnelleingabe: the quick entry month without a window — printed in the
// layout of `orventix-server export`, or fed back from such a file and saved
// through Monat_Schreiben.
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_support.h"
#include "cli/context.h"
#include "core/dates.h"
#include "core/numtext.h"
#include "core/text.h"
#include "core/files.h"
#include "journal/quick_csv.h"
#include "journal/quick_entry.h"
#include "journal/rights.h"
#include "model/month_cache.h"
#include "net/link.h"

namespace orv::cli {
namespace {

// --csv needs either --benutzer or --pruefen, and --pruefen or --benutzer without --csv is
// refused.
constexpr const char* kSynopsis =
    "schnelleingabe MONAT JAHR [--anlage N] [--csv DATEI (--benutzer NAME [--passwort-datei DATEI] | --pruefen)] "
    "[--json]";

// "d.m.yyyy" as the server's export writes it.
std::string shortDate(double date) {
    // Writes day and month without leading zeros; day 5 of month 3 starts "5.3.", followed by the
    // full year.
    const CivilDate d = decodeDate(date);
    return std::to_string(d.day) + "." + std::to_string(d.month) + "." + std::to_string(d.year);
}

// JSON lists the row indices once and then, for each day, the values in the same order, with null
// for missing. Text prints a "Datum;index;..." header and one semicolon-separated line per day.
void printMonth(CliContext& ctx, const QuickMonth& m, int plant) {
    const auto& rows = m.rows();
    if (ctx.json()) {
        std::ostream& o = ctx.out();
        o << "{\"anlage\": " << plant << ", \"monat\": " << m.month() << ", \"jahr\": " << m.year()
          << ", \"parameter\": [";
        for (std::size_t i = 0; i < rows.size(); ++i) o << (i ? ", " : "") << rows[i];
        o << "], \"tage\": [";
        // Days run from firstDay to lastDay inclusive, so the output may cover only part of the
        // month.
        for (int day = m.firstDay(); day <= m.lastDay(); ++day) {
            o << (day > m.firstDay() ? ", " : "") << "{\"tag\": " << day
              << ", \"gesperrt\": " << (m.locked(day) ? "true" : "false") << ", \"werte\": [";
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const double v = m.record(day)[rows[i]];
                o << (i ? ", " : "") << (isMissing(v) ? std::string("null") : jsonNumber(v));
            }
            o << "]}";
        }
        o << "]}\n";
        return;
    }
    std::string header = "Datum";
    for (int index : rows) header += ";" + std::to_string(index);
    ctx.out() << header << "\n";
    for (int day = m.firstDay(); day <= m.lastDay(); ++day) {
        std::string line = shortDate(encodeDate(m.year(), m.month(), day));
        for (int index : rows) {
            const double v = m.record(day)[index];
            // Text mode uses formatExact and leaves missing cells empty, whereas JSON uses
            // jsonNumber.
            line += ";" + (isMissing(v) ? std::string() : formatExact(v));
        }
        ctx.out() << line << "\n";
    }
}

// A cell that was not accepted: its day, its parameter index, and either the cell text or the
// reason it was refused.
struct FieldFault {
    int day, index;
    std::string text;
};

// Reads the file into the month's cells. Throws CliError (nothing done) when a
// column is no row of the grid or a line no day of the month.
std::vector<FieldFault> applyCsv(QuickMonth& m, const std::string& path) {
    // Unreadable and empty files are rejected before parsing, without touching the month.
    const FileContents file = readWholeFile(path);
    if (file.status != FileStatus::Ok) throw CliError("Datei " + path + " konnte nicht gelesen werden !");
    if (file.bytes.empty()) throw CliError("Datei " + path + " ist leer.");
    std::vector<QuickCsvCell> cells;
    try {
        // The parser receives the grid's rows, month, year and day span, so columns and lines
        // outside the grid fail as QuickCsvError.
        cells = parseQuickCsv(file.bytes, {m.rows(), m.month(), m.year(), m.firstDay(), m.lastDay()});
    } catch (const QuickCsvError& e) {
        // The parser's message is passed on unchanged as a CliError.
        throw CliError(e.what());
    }
    std::vector<FieldFault> faults;
    std::vector<const QuickCsvCell*> pending;
    for (const QuickCsvCell& c : cells) {
        const auto v = quickCellValue(c.text);
        const double old = m.readValue(c.row, c.day);
        // Compares the bytes of the two doubles, so a cell identical to the stored value is
        // skipped, even on a locked day. Under this comparison 0 and -0 count as different.
        if (v && std::memcmp(&*v, &old, sizeof old) == 0) continue;
        // A changed cell on a locked day becomes a fault and is not applied.
        if (m.locked(c.day)) {
            faults.push_back({c.day, c.index, "Tag gesperrt"});
            continue;
        }
        // Text that quickCellValue cannot convert is recorded as a fault but still queued. Any
        // fault then blocks the save in the caller.
        if (!v) faults.push_back({c.day, c.index, c.text});
        pending.push_back(&c);
    }
    // All cells are written after the loop, so each readValue above saw the month as it was read.
    for (const QuickCsvCell* c : pending) m.setCell(c->row, c->day, c->text);
    return faults;
}

int runSchnelleingabe(CliContext& ctx, const std::vector<std::string>& argv) {
    const ParsedArgs args = parseArgs(argv, {"--anlage", "--csv", "--benutzer", "--passwort-datei"}, {"--pruefen"});
    expectPositionals(args, 2, kSynopsis);
    const int month = parseIntArg(args.positional[0], "Monat");
    const int year = parseIntArg(args.positional[1], "Jahr");
    if (month < 1 || month > 12) throw CliError("Monat außerhalb 1..12 : " + args.positional[0]);
    const auto csv = args.value("--csv");
    const bool check = args.flag("--pruefen");
    const auto user = args.value("--benutzer");
    // These two checks enforce the option combinations given in kSynopsis.
    if (csv && !check && !user) throw CliError("--csv braucht --benutzer NAME oder --pruefen");
    if (!csv && (check || user)) throw CliError(std::string("Aufruf : ") + kSynopsis);
    const int plant = plantNumber(args);

    // Logs in only when saving for real; with --pruefen no login happens even if --benutzer is
    // given.
    if (user && !check) loginWithRight(ctx, *user, readPassword(args.value("--passwort-datei")), kRightSchnelleingabe);
    LoadedPlant loaded(ctx, plant);
    PlantModel& model = loaded.model;
    // Fails only when the refresh fails and no data range was known before.
    if (!model.refreshDataRange() && !model.dataRange().known)
        throw CliError("Der Datenbereich der Anlage " + plantId(plant) + " konnte nicht gelesen werden !");

    QuickMonth m(model, ctx.log());
    const QuickRead read = m.Monat_Lesen(month, year);
    if (read == QuickRead::OutOfRange)
        throw CliError(Monatsname(month) + " " + std::to_string(year) + " liegt nicht im Tagebuch.");
    // Any read result other than Ok or OutOfRange aborts with an empty message.
    if (read != QuickRead::Ok) throw CliError("");
    if (!csv) {
        printMonth(ctx, m, plant);
        return 0;
    }

    const std::vector<FieldFault> faults = applyCsv(m, *csv);
    QuickSaveResult r;
    // Saving is attempted only when there are no faults, and the second argument is false under
    // --pruefen. Otherwise r stays default-constructed, so r.refused and r.recompute are unset.
    if (faults.empty()) r = m.Monat_Schreiben(false, !check);
    std::ostream& o = ctx.out();
    if (ctx.json()) {
        o << "{\"anlage\": " << plant << ", \"monat\": " << month << ", \"jahr\": " << year
          << ", \"geprueft\": " << (check ? "true" : "false") << ", \"gesendet\": [";
        for (std::size_t i = 0; i < r.sent.size(); ++i) o << (i ? ", " : "") << r.sent[i];
        o << "], \"fehler\": [";
        for (std::size_t i = 0; i < faults.size(); ++i)
            o << (i ? ", " : "") << "{\"tag\": " << faults[i].day << ", \"index\": " << faults[i].index
              << ", \"text\": " << jsonString(faults[i].text) << "}";
        o << "], \"abgelehnt\": ";
        if (r.refused)
            o << "{\"tag\": " << r.refused->day << ", \"meldung\": " << jsonString(r.refused->message) << "}";
        else
            o << "null";
        o << ", \"neu_berechnen\": ";
        if (r.recompute) {
            o << "{\"ab\": " << jsonString(shortDate(r.recompute->from)) << ", \"parameter\": [";
            for (std::size_t i = 0; i < r.recompute->parameters.size(); ++i)
                o << (i ? ", " : "") << r.recompute->parameters[i];
            o << "]}";
        } else {
            o << "null";
        }
        o << "}\n";
    } else {
        for (const FieldFault& f : faults)
            o << "Falsche Eingabe bei : Tag/Nr. > " << f.day << "/" << f.index << " : " << f.text << "\n";
        std::string days;
        for (int d : r.sent) days += (days.empty() ? "" : ", ") + std::to_string(d);
        o << (check ? "Zu senden : " : "Gesendet : ") << (days.empty() ? std::string("keine Tage") : "Tage " + days)
          << "\n";
        if (r.refused) o << "Tag " << r.refused->day << " wurde nicht gespeichert : " << r.refused->message << "\n";
        if (r.recompute) {
            std::string names;
            for (int p : r.recompute->parameters) names += (names.empty() ? "" : ", ") + std::to_string(p);
            o << "Neuberechnung ab " << shortDate(r.recompute->from) << " : Parameter " << names << "\n";
        }
    }
    // Exit code 1 on any field fault, save fault or refused day, and 0 otherwise, including a
    // check run that sends nothing.
    return (!faults.empty() || r.fault || r.refused) ? 1 : 0;
}

// Registers schnelleingabe with the shared synopsis and its help text.
ORV_CLI_COMMAND({"schnelleingabe", kSynopsis,
                 "Monat der Schnelleingabe ausgeben (Layout von orventix-server export) oder aus einer solchen "
                 "Datei übernehmen: leere Felder behalten den Wert, x/X löscht ihn; gesendet werden nur geänderte "
                 "Tage (\"DZ\", Recht 7). --pruefen sendet nichts.",
                 &runSchnelleingabe});

}  // namespace
}  // namespace orv::cli
