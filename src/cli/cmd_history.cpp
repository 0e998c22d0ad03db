// The change history of a journal day: verlauf.
#include <ostream>

#include "cli/command_support.h"
#include "cli/context.h"
#include "core/dates.h"
#include "core/numtext.h"
#include "core/text.h"
#include "net/dayrecord.h"
#include "net/value_history.h"

namespace orv::cli {
namespace {

// Shared by the usage error from expectPositionals and the command registration, so both show the
// same call form.
constexpr const char* kSynopsis =
    "verlauf DATUM [--anlage N] [--parameter IDX] --benutzer NAME [--passwort-datei DATEI] [--json]";

// A missing value prints as "-" in the text table and any other value in its shortest numeric
// form.
std::string valueText(double v) { return isMissing(v) ? std::string("-") : formatShortest(v); }

// In JSON a missing value becomes null, so a consumer can tell it apart from a real zero.
std::string jsonValue(double v) { return isMissing(v) ? std::string("null") : jsonNumber(v); }

// All arguments are checked before the plant is loaded or the server is contacted; bad input
// throws CliError, and success returns 0 even when the history is empty.
int runVerlauf(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args = parseArgs(argv, {"--anlage", "--parameter", "--benutzer", "--passwort-datei"});
    expectPositionals(args, 1, kSynopsis);
    const auto day = parseDate(args.positional[0]);
    if (!day) throw CliError("Ungültiges Datum : " + args.positional[0] + " (erwartet tt.mm.jjjj)");
    // Index 0 asks for every parameter; only an explicit --parameter narrows the request, and it
    // must lie in 1..kMaxJournalIndex, so "--parameter 0" is rejected rather than meaning all.
    int index = 0;
    if (const auto p = args.value("--parameter")) {
        index = parseIntArg(*p, "--parameter");
        if (index < 1 || index > kMaxJournalIndex)
            throw CliError("Ungültiger Parameter : " + *p + " (1.." + std::to_string(kMaxJournalIndex) + ")");
    }
    const auto user = args.value("--benutzer");
    // A missing user name fails before the plant is loaded, so nothing is read or sent.
    if (!user) throw CliError("Der Verlauf braucht eine Anmeldung : --benutzer NAME");
    const int plant = plantNumber(args);

    // The catalogue gives the parameters their names.
    LoadedPlant loaded(ctx, plant);
    // The history is fetched only after this login succeeds; the password is read through
    // readPassword from --passwort-datei when that option is given.
    loginWithRight(ctx, *user, readPassword(args.value("--passwort-datei")), 0);
    const HistoryResult result = fetchValueHistory(ctx.access(), plantId(plant), *day, index);
    // A failed fetch aborts with the server's error text, while unreadable rows only cost a
    // warning on stderr and the readable rows still print.
    if (!result.ok) throw CliError(result.error);
    if (result.malformed > 0)
        ctx.err() << result.malformed << " unlesbare Zeilen des Verlaufs übersprungen.\n";

    std::ostream& out = ctx.out();
    // JSON mode does not use the catalogue: each row carries only its index, times are UTC, and an
    // empty result prints "[]".
    if (ctx.json()) {
        out << "[";
        for (std::size_t i = 0; i < result.rows.size(); ++i) {
            const HistoryRow& r = result.rows[i];
            // The separator goes before every row but the first, giving one object per line.
            out << (i ? ",\n " : "") << "{\"zeit\": " << jsonString(formatHistoryTimeUtc(r.zeitUtc))
                << ", \"benutzer\": " << jsonString(r.benutzer) << ", \"index\": " << r.index
                << ", \"alt\": " << jsonValue(r.alt) << ", \"neu\": " << jsonValue(r.neu)
                << ", \"quelle\": " << jsonString(r.quelle) << "}";
        }
        out << "]\n";
        return 0;
    }
    // The empty-result message is chosen from the index, so it can differ between one parameter
    // and all of them.
    if (result.rows.empty()) {
        out << historyEmptyText(index) << "\n";
        return 0;
    }
    const Catalogue& catalogue = loaded.model.catalogue();
    for (const HistoryRow& r : result.rows) {
        // An index the catalogue does not know gets an empty name, so every row keeps its six
        // tab-separated columns.
        const std::string name = catalogue.exists(r.index) ? trim(catalogue.name(r.index)) : std::string();
        // Text output uses local time, unlike the UTC times of the JSON output.
        out << formatHistoryTimeLocal(r.zeitUtc) << "\t" << r.benutzer << "\t" << r.index << "\t" << name << "\t"
            << valueText(r.alt) << " -> " << valueText(r.neu) << "\t" << r.quelle << "\n";
    }
    return 0;
}

ORV_CLI_COMMAND({"verlauf", kSynopsis,
                 "Der Änderungsverlauf des Tages DATUM (tt.mm.jjjj), wie der Server ihn aufgezeichnet hat\n"
                 "(\"VH\"; jeder angemeldete Benutzer): je Änderung eine Zeile mit Zeit (Ortszeit), Benutzer,\n"
                 "Index, Parametername, alt -> neu (\"-\" = kein Wert) und Quelle, durch TAB getrennt.\n"
                 "--parameter IDX nur dieser Parameter. Das Passwort kommt aus --passwort-datei oder stdin.\n"
                 "Mit --json: [{\"zeit\" (ISO 8601, UTC), \"benutzer\", \"index\", \"alt\", \"neu\" (null = kein Wert),\n"
                 "\"quelle\"}, ...].",
                 &runVerlauf});

}  // namespace
}  // namespace orv::cli
