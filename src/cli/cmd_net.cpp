// Commands of the server link: info, tag, datei.
#include <charconv>
#include <filesystem>
#include <ostream>

#include "cli/context.h"
#include "cli/model_session.h"
#include "core/dates.h"
#include "core/ini.h"
#include "core/numtext.h"
#include "net/dayrecord.h"
#include "model/month_cache.h"
#include "net/server_access.h"
#include "net/session.h"

namespace orv::cli {
namespace {

namespace fs = std::filesystem;

// The error the link reported last (its log line), for the message on stderr.
[[noreturn]] void failNetwork(CliContext& ctx, const std::string& what) {
    // The detail is the last line of the context log, or empty when the log has no lines.
    const auto& lines = ctx.log().lines();
    std::string detail = lines.empty() ? std::string() : lines.back();
    // With a detail, the message reads like "Netzwerkfehler ! (detail)"; without one, it is just
    // `what`.
    throw CliError(detail.empty() ? what : what + " (" + detail + ")");
}

// Sends a single command with plant, date and optional file name. The final request field is left
// empty.
ServerReply request(CliContext& ctx, const std::string& command, const std::string& plant, double date,
                    std::string name = {}) {
    return ctx.access().send({command, plant, date, std::move(name), {}});
}

// "DI" for the plant; the range then holds back commands outside it, as in the client.
DataRange fetchDataRange(CliContext& ctx, const std::string& plant) {
    // The previous range is dropped first. If the request fails, it stays cleared, because
    // failNetwork throws before setDataRange runs.
    ctx.session().clearDataRange();
    const ServerReply reply = request(ctx, "DI", plant, ctx.session().journalDate());
    // An error reply and an undecodable payload both count as no information.
    const auto info = reply.error ? std::nullopt : decodeDataRange(reply.payload);
    if (!info) failNetwork(ctx, "Netzwerkfehler !");
    ctx.session().setDataRange(info->firstDate, info->lastDate);
    return *info;
}

// The status number a "DR" reply carries in its name (0: the plant's first day).
int dayStatusOf(const ServerReply& reply) {
    // std::from_chars leaves status unchanged when the name does not start with a number, so such
    // a name reads as status 0.
    int status = 0;
    const std::string& t = reply.name;
    std::from_chars(t.data(), t.data() + t.size(), status);
    return status;
}

// A day read with "DR"/"HR"; an empty record when the reply carried none.
DayRecord dayOf(const ServerReply& reply) {
    // A payload of any size other than kDayRecordSize yields an empty record rather than a partial
    // decode.
    return reply.payload.size() == kDayRecordSize ? DayRecord::decode(reply.payload) : DayRecord();
}

// A missing value becomes empty text, so its tab column stays empty.
std::string valueText(double v) { return isMissing(v) ? std::string() : formatShortest(v); }

int runInfo(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args = parseArgs(argv, {"--anlage"});
    expectPositionals(args, 0, "info [--anlage N]");
    const int plant = plantNumber(args);
    // access() is called for its connecting side effect before SERVER.INI is read from the program
    // directory.
    ctx.access();  // connects: SERVER.INI is fetched
    IniFile serverIni(ctx.programPath("SERVER.INI"));
    std::vector<std::pair<int, std::string>> plants;
    // Reads keys Anlage1..Anlage20 in section "Multi". Empty names are skipped, so the listed
    // numbers can have gaps.
    for (int n = 1; n <= 20; ++n) {
        std::string name = serverIni.readString("Multi", "Anlage" + std::to_string(n), "");
        if (!name.empty()) plants.emplace_back(n, name);
    }
    // The plant is set on the session before fetchDataRange sends "DI" for it.
    ctx.session().setPlant(plantId(plant));
    const DataRange info = fetchDataRange(ctx, plantId(plant));

    std::ostream& out = ctx.out();
    if (ctx.json()) {
        out << "{\"server\": " << jsonString(ctx.server()) << ", \"port\": " << ctx.port() << ", \"anlagen\": [";
        for (std::size_t i = 0; i < plants.size(); ++i)
            out << (i ? ", " : "") << "{\"nummer\": " << plants[i].first << ", \"name\": " << jsonString(plants[i].second)
                << "}";
        out << "], \"anlage\": " << plant << ", \"von\": " << jsonString(formatDate(info.firstDate))
            << ", \"bis\": " << jsonString(formatDate(info.lastDate)) << ", \"saetze\": " << info.recordCount << "}\n";
        return 0;
    }
    out << "Server : " << ctx.server() << ":" << ctx.port() << "\n";
    out << "Anlagen :\n";
    for (const auto& [n, name] : plants) out << "  " << n << "\t" << name << "\n";
    out << "Datenbereich Anlage " << plant << " : " << formatDate(info.firstDate) << " - "
        << formatDate(info.lastDate) << " (" << info.recordCount << " Datensätze)\n";
    return 0;
}

int runTag(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args = parseArgs(argv, {"--anlage"}, {"--tagebuch"});
    expectPositionals(args, 1, "tag DATUM [--tagebuch] [--anlage N]");
    auto day = parseDate(args.positional[0]);
    if (!day) throw CliError("Ungültiges Datum : " + args.positional[0] + " (erwartet tt.mm.jjjj)");
    // --tagebuch hands the whole job to printJournalDay, so the range check and raw reads below
    // are skipped.
    if (args.flag("--tagebuch")) return printJournalDay(ctx, *day, plantNumber(args));
    const std::string plant = plantId(plantNumber(args));
    ctx.access();  // connecting resets the session's plant: connect first
    ctx.session().setPlant(plant);
    const DataRange info = fetchDataRange(ctx, plant);
    // Compares against the date part of each bound, so a time of day in a bound does not exclude
    // the first or last day.
    if (*day < dateOnly(info.firstDate) || *day > dateOnly(info.lastDate))
        throw CliError("Das Datum " + formatDate(*day) + " liegt außerhalb des Datenbereichs " +
                       formatDate(info.firstDate) + " - " + formatDate(info.lastDate) + " !");

    // As the journal reads a day: the day before first, then the day itself.
    const ServerReply before = request(ctx, "HR", plant, *day - 1);
    // Held back before the first day of the range: there is no previous day.
    if (before.error && !before.skipped) failNetwork(ctx, "Der Vortag konnte nicht gelesen werden !");
    // Unlike the previous day, a failed read of the day itself is always fatal.
    const ServerReply today = request(ctx, "DR", plant, *day);
    if (today.error) failNetwork(ctx, "Der Tag konnte nicht gelesen werden !");
    // Status 0: the day is the plant's first, it has no previous day.
    const DayRecord values = dayOf(today);
    // The previous-day record stays empty when "HR" was held back or when "DR" reports status 0.
    const DayRecord previous = before.skipped || dayStatusOf(today) == 0 ? DayRecord() : dayOf(before);
    std::ostream& out = ctx.out();
    if (ctx.json()) {
        // Writes only indices that have a value, so a record with every value missing prints as
        // "{}".
        auto object = [&](const DayRecord& v) {
            out << "{";
            bool first = true;
            for (int i = 1; i <= kMaxJournalIndex; ++i) {
                const double x = v[i];
                if (isMissing(x)) continue;
                out << (first ? "" : ", ") << "\"" << i << "\": " << jsonNumber(x);
                first = false;
            }
            out << "}";
        };
        out << "{\"datum\": " << jsonString(formatDate(*day)) << ", \"werte\": ";
        object(values);
        out << ", \"vortag\": ";
        object(previous);
        out << "}\n";
        return 0;
    }
    // One line per index where either day has a value; the missing side is left empty.
    for (int i = 1; i <= kMaxJournalIndex; ++i) {
        const double v = values[i], p = previous[i];
        if (isMissing(v) && isMissing(p)) continue;
        out << i << "\t" << valueText(v) << "\t" << valueText(p) << "\n";
    }
    return 0;
}

int runDatei(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args = parseArgs(argv, {"--anlage"});
    expectPositionals(args, 1, "datei NAME [--anlage N]");
    const std::string name = args.positional[0];
    // Empty names, names containing '/', and the entries "." and ".." are refused before anything
    // is requested.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        throw CliError("Ungültiger Dateiname : " + name);
    // Without --anlage, the request uses the server scope kServerScope instead of a plant id.
    const std::string plant = args.value("--anlage") ? plantId(plantNumber(args)) : std::string(kServerScope);
    const std::string path = ctx.programPath(name);
    // The request carries the file name, and the journal date serves as the date field.
    const ServerReply reply = request(ctx, "CX", plant, ctx.session().journalDate(), name);
    if (reply.error) failNetwork(ctx, "Datei " + name + " konnte nicht geholt werden !");
    if (reply.payload.empty()) throw CliError(name + " ist leer oder nicht vorhanden !");
    std::error_code ec;
    // The size is taken from the local file at path, not from the reply. With the error_code
    // overload, file_size does not throw and returns static_cast<std::uintmax_t>(-1) on failure.
    const auto size = fs::file_size(path, ec);
    if (ctx.json()) {
        ctx.out() << "{\"datei\": " << jsonString(path) << ", \"bytes\": " << size << "}\n";
    } else {
        ctx.out() << "Datei " << path << " geholt (" << size << " Bytes).\n";
    }
    return 0;
}

ORV_CLI_COMMAND({"info", "info [--anlage N]",
                 "Verbindet sich wie der Client mit dem Server, zeigt die Anlagen aus SERVER.INI\n"
                 "und den Datenbereich der Anlage N (Vorgabe 1).",
                 &runInfo});
ORV_CLI_COMMAND({"tag", "tag DATUM [--tagebuch] [--anlage N]",
                 "Liest den Tag DATUM (tt.mm.jjjj) und den Vortag wie das Tagebuch und gibt je Parameter\n"
                 "1..249 mit Wert eine Zeile aus: Index, Wert, Vortageswert (durch TAB getrennt).\n"
                 "Mit --json: {\"datum\": ..., \"werte\": {...}, \"vortag\": {...}}.\n"
                 "--tagebuch gibt die Zeilen der Tagebuchliste aus, wie das Tagebuch sie zeigt; mit --json:\n"
                 "{\"datum\": ..., \"gesperrt\": ..., \"zeilen\": [{\"index\", \"gruppe\", \"text\", \"warnung\"}, ...]}.",
                 &runTag});
// Registers the datei command; without --anlage the file comes from the server scope.
ORV_CLI_COMMAND({"datei", "datei NAME [--anlage N]",
                 "Holt die Datei NAME vom Server in das Programmverzeichnis (ohne --anlage aus dem\n"
                 "Serverbereich @_ANL0).",
                 &runDatei});

}  // namespace
}  // namespace orv::cli
