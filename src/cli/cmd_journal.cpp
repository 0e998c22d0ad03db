// Commands of the journal logic: formel, anmelden, rechte.
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "cli/context.h"
#include "cli/model_session.h"
#include "core/dates.h"
#include "journal/journal_view.h"
#include "model/month_cache.h"
#include "core/clock.h"
#include "core/numtext.h"
#include "journal/formula.h"
#include "journal/login.h"
#include "journal/rights.h"
#include "net/dayrecord.h"
#include "net/link.h"

namespace orv::cli {
namespace {

// Shared by the usage error in runFormel and the registration at the end of the file.
constexpr const char* kFormelSynopsis =
    "formel AUSDRUCK [--wert IDX=WERT]... [--vortag IDX=WERT]... [--ziel IDX] [--mit-fehlwerten] "
    "[--tag T --monat M]";

// A JSON number that always reads as a floating-point value ("7.0").
std::string floatJson(double v) {
    std::string s = jsonNumber(v);
    // ".0" is appended only when the text holds none of '.', 'e' or 'n', so 7 becomes "7.0" while
    // "7.5" or "1e+20" stay unchanged.
    if (s.find_first_of(".en") == std::string::npos) s += ".0";
    return s;
}

// "IDX=WERT" into the record.
void setValue(DayRecord& record, const std::string& text) {
    // The text is split at the first '=', so "12=3.5" sets index 12 to 3.5; a missing '=', an
    // index outside the record range or an unreadable number throws, and a repeated index
    // overwrites the earlier value.
    auto eq = text.find('=');
    if (eq == std::string::npos) throw CliError("Erwartet IDX=WERT : " + text);
    int idx = parseIntArg(text.substr(0, eq), "Index");
    if (!isRecordIndex(idx)) throw CliError("Index außerhalb 1..253 : " + text.substr(0, eq));
    auto v = parseNumber(text.substr(eq + 1));
    if (!v) throw CliError("Ungültiger Wert : " + text.substr(eq + 1));
    record[idx] = *v;
}

int runFormel(CliContext& ctx, const std::vector<std::string>& args) {
    DayRecord day, previous;
    std::vector<std::string> positional;
    // These values apply when --ziel, --tag or --monat is not given.
    int target = 100, dayOfMonth = 15, month = 6;
    bool withMissing = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Consumes the following argument and advances i, so an option's value is never taken as
        // the expression; throws when the option is the last argument.
        auto next = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw CliError("Fehlender Wert für " + a);
            return args[++i];
        };
        if (a == "--wert") setValue(day, next());
        else if (a == "--vortag") setValue(previous, next());
        else if (a == "--ziel") target = parseIntArg(next(), "Ziel");
        else if (a == "--tag") dayOfMonth = parseIntArg(next(), "Tag");
        else if (a == "--monat") month = parseIntArg(next(), "Monat");
        else if (a == "--mit-fehlwerten") withMissing = true;
        else if (a.size() > 2 && a.compare(0, 2, "--") == 0) throw CliError("Unbekannte Option : " + a);
        else positional.push_back(a);
    }
    if (positional.size() != 1) throw CliError(std::string("Aufruf : ") + kFormelSynopsis);
    if (!isRecordIndex(target)) throw CliError("Ziel außerhalb 1..253 : " + std::to_string(target));
    const std::string& expression = positional[0];
    // Expressions containing '$' or '#' are rejected before anything is evaluated.
    if (expression.find('$') != std::string::npos) throw CliError("Der Ausdruck enthält \"$\" : " + expression);
    if (expression.find('#') != std::string::npos) throw CliError("Veraltetes Formelformat : " + expression);
    // Day and month are written after all --wert values, so they override a --wert given for those
    // indices.
    day[kDayIndex] = dayOfMonth;
    day[kMonthIndex] = month;

    FormulaFaults faults;
    // evaluateFormula writes its result into day[target] and collects faults instead of throwing;
    // faults go to stderr and the exit code stays 0.
    evaluateFormula(target, storedFormulaText(expression), withMissing, day, previous, faults);
    for (const auto& f : faults.faults()) ctx.err() << f.text << "\n";
    const double result = day[target];
    if (ctx.json())
        ctx.out() << "{\"ergebnis\": " << floatJson(result) << "}\n";
    else
        ctx.out() << formatShortest(result) << "\n";
    return 0;
}

// The rights table as the server delivers it now.
RightsTable fetchRights(CliContext& ctx) {
    RightsTable table;
    // Only a negative return from Rechte_senden counts as failure; zero or a positive value hands
    // back the filled table.
    if (Rechte_senden(ctx.access(), ctx.session(), ctx.programDir(), table, ctx.prompter(), ctx.log()) < 0)
        throw CliError("Benutzer-Rechte konnten nicht übertragen werden !");
    return table;
}

int runAnmelden(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args = parseArgs(argv, {});
    expectPositionals(args, 1, "anmelden BENUTZER");
    std::string password;
    std::getline(std::cin, password);
    // A trailing '\r' is dropped, so a password piped with a CRLF line ending matches.
    if (!password.empty() && password.back() == '\r') password.pop_back();

    RightsTable rights = fetchRights(ctx);
    LoginSession session(ctx.access(), ctx.session(), rights, ctx.prompter(), ctx.log(), clock());
    session.dialogShown();
    // A rejected login returns 1 and writes nothing to stdout; the third field of the submitted
    // entry is left empty.
    if (!session.submit({args.positional[0], password, ""})) return 1;
    if (ctx.json())
        ctx.out() << "{\"benutzer\": " << jsonString(session.userName()) << ", \"stufe\": " << session.level()
                  << "}\n";
    else
        ctx.out() << session.level() << "\n";
    return 0;
}

int runRechte(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args = parseArgs(argv, {});
    expectPositionals(args, 0, "rechte");
    RightsTable rights = fetchRights(ctx);
    // first changes only after an entry has been printed, so skipped entries never produce a
    // leading ", " in the JSON array.
    bool first = true;
    if (ctx.json()) ctx.out() << "[";
    for (int n = 1; n <= kRightsEntries; ++n) {
        const RightsRecord& e = rights.entry(n);
        // Without a file the table holds levels only; the built-in names say what they guard.
        const std::string name = e.name.empty() ? std::string(defaultRightName(n)) : e.name;
        // Entries with neither a stored nor a built-in name are left out of both outputs.
        if (name.empty()) continue;
        if (ctx.json()) {
            ctx.out() << (first ? "" : ", ") << "{\"nummer\": " << n << ", \"name\": " << jsonString(name)
                      << ", \"stufe\": " << int(e.level) << "}";
        } else {
            ctx.out() << n << " : " << name << " = " << int(e.level) << "\n";
        }
        first = false;
    }
    if (ctx.json()) ctx.out() << "]\n";
    return 0;
}

}  // namespace

// Loads the plant, makes sure its data range is known, checks the date against it, then prints the
// lines of the journal view; every failure throws CliError and success returns 0.
int printJournalDay(CliContext& ctx, double day, int plant) {
    ModelSession s(ctx, plant);
    s.load(ctx);
    // A failed refresh is tolerated while a range read earlier is still known; only when both fail
    // does the command stop.
    if (!s.model.refreshDataRange() && !s.model.dataRange().known)
        throw CliError("Der Datenbereich von " + s.model.plant() + " konnte nicht gelesen werden !");
    const DataRange& range = s.model.dataRange();
    // Both bounds are cut to their date part, so a day equal to the last date's day passes even if
    // lastDate carries a time.
    if (day < dateOnly(range.firstDate) || day > dateOnly(range.lastDate))
        throw CliError("Das Datum " + formatDate(day) + " liegt außerhalb des Datenbereichs " +
                       formatDate(range.firstDate) + " - " + formatDate(range.lastDate) + " !");
    JournalView view(s.model, ctx.log());
    view.selectDate(day);
    // selectDate does not report failure itself; dayShown tells whether the day could actually be
    // read.
    if (!view.dayShown()) throw CliError("Der Tag " + formatDate(day) + " konnte nicht gelesen werden !");
    std::ostream& out = ctx.out();
    if (ctx.json()) {
        out << "{\"datum\": " << jsonString(formatDate(day)) << ", \"gesperrt\": " << (view.locked() ? "true" : "false")
            << ", \"zeilen\": [";
        bool first = true;
        for (const JournalLine& l : view.lines()) {
            out << (first ? "" : ",\n ") << "{\"index\": " << l.index << ", \"gruppe\": " << l.group
                << ", \"text\": " << jsonString(l.text) << ", \"warnung\": " << (l.warning ? "true" : "false") << "}";
            first = false;
        }
        out << "]}\n";
        return 0;
    }
    // Text mode prints only the line texts and drops index, group and warning flag.
    for (const JournalLine& l : view.lines()) out << l.text << "\n";
    return 0;
}

// Each registration pairs a command name, its synopsis and help text with its handler.
ORV_CLI_COMMAND({"formel", kFormelSynopsis,
                 "Berechnet eine Formel gegen einen Tag aus den angegebenen Werten (alle anderen fehlen) "
                 "und gibt den Wert des Zielparameters aus.",
                 &runFormel});
ORV_CLI_COMMAND({"anmelden", "anmelden BENUTZER",
                 "Meldet den Benutzer an (Kennwort von der Standardeingabe) und gibt seine Stufe aus.",
                 &runAnmelden});
ORV_CLI_COMMAND({"rechte", "rechte", "Holt die Benutzer-Rechte vom Server und gibt sie als \"n : name = stufe\" aus.",
                 &runRechte});

}  // namespace orv::cli
