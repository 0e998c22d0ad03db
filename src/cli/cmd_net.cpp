// Commands of the server link: info, tag, datei.
#include <filesystem>
#include <ostream>

#include "cli/context.h"
#include "cli/model_session.h"
#include "core/dates.h"
#include "core/ini.h"
#include "core/numtext.h"
#include "net/link.h"

namespace orv::cli {
namespace {

namespace fs = std::filesystem;

// The error the link reported last (its log line), for the message on stderr.
[[noreturn]] void failNetwork(CliContext& ctx, const std::string& what) {
    const auto& lines = ctx.log().lines();
    std::string detail = lines.empty() ? std::string() : lines.back();
    throw CliError(detail.empty() ? what : what + " (" + detail + ")");
}

// "DI" for the plant; the range then holds back commands outside it, as in the client.
Data_Info fetchDataRange(CliContext& ctx, ServerLink& link, const std::string& plant) {
    link.clearDataRange();
    link.ServerBefehl("DI", plant, link.journalDate());
    if (link.errorFlag()) failNetwork(ctx, "Netzwerkfehler !");
    Data_Info info = link.dataInfo();
    link.setDataRange(info.FirstDate, info.LastDate);
    return info;
}

std::string valueText(double v) { return v == -999.0 ? std::string() : formatShortest(v); }

int runInfo(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args = parseArgs(argv, {"--anlage"});
    expectPositionals(args, 0, "info [--anlage N]");
    const int plant = plantNumber(args);
    ServerLink& link = ctx.link();
    IniFile serverIni(ctx.programPath("SERVER.INI"));
    std::vector<std::pair<int, std::string>> plants;
    for (int n = 1; n <= 20; ++n) {
        std::string name = serverIni.readString("Multi", "Anlage" + std::to_string(n), "");
        if (!name.empty()) plants.emplace_back(n, name);
    }
    link.setCurrentPlant(plantId(plant));
    Data_Info info = fetchDataRange(ctx, link, plantId(plant));

    std::ostream& out = ctx.out();
    if (ctx.json()) {
        out << "{\"server\": " << jsonString(ctx.server()) << ", \"port\": " << ctx.port() << ", \"anlagen\": [";
        for (std::size_t i = 0; i < plants.size(); ++i)
            out << (i ? ", " : "") << "{\"nummer\": " << plants[i].first << ", \"name\": " << jsonString(plants[i].second)
                << "}";
        out << "], \"anlage\": " << plant << ", \"von\": " << jsonString(formatDate(info.FirstDate))
            << ", \"bis\": " << jsonString(formatDate(info.LastDate)) << ", \"saetze\": " << info.RecordCount << "}\n";
        return 0;
    }
    out << "Server : " << ctx.server() << ":" << ctx.port() << "\n";
    out << "Anlagen :\n";
    for (const auto& [n, name] : plants) out << "  " << n << "\t" << name << "\n";
    out << "Datenbereich Anlage " << plant << " : " << formatDate(info.FirstDate) << " - "
        << formatDate(info.LastDate) << " (" << info.RecordCount << " Datensätze)\n";
    return 0;
}

int runTag(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args = parseArgs(argv, {"--anlage"}, {"--tagebuch"});
    expectPositionals(args, 1, "tag DATUM [--tagebuch] [--anlage N]");
    auto day = parseDate(args.positional[0]);
    if (!day) throw CliError("Ungültiges Datum : " + args.positional[0] + " (erwartet tt.mm.jjjj)");
    if (args.flag("--tagebuch")) return printJournalDay(ctx, *day, plantNumber(args));
    const std::string plant = plantId(plantNumber(args));
    ServerLink& link = ctx.link();
    link.setCurrentPlant(plant);
    Data_Info info = fetchDataRange(ctx, link, plant);
    if (*day < dateOnly(info.FirstDate) || *day > dateOnly(info.LastDate))
        throw CliError("Das Datum " + formatDate(*day) + " liegt außerhalb des Datenbereichs " +
                       formatDate(info.FirstDate) + " - " + formatDate(info.LastDate) + " !");

    // As the journal reads a day: the day before first, then the day itself.
    link.previousDay().fill(-999.0);
    link.ServerBefehl("HR", plant, *day - 1);
    if (link.errorFlag()) failNetwork(ctx, "Der Vortag konnte nicht gelesen werden !");
    link.ServerBefehl("DR", plant, *day);
    if (link.errorFlag()) failNetwork(ctx, "Der Tag konnte nicht gelesen werden !");

    const DayValues& values = link.receivedDay();
    const DayValues& previous = link.previousDay();
    std::ostream& out = ctx.out();
    if (ctx.json()) {
        auto object = [&](const DayValues& v) {
            out << "{";
            bool first = true;
            for (int i = 1; i <= 249; ++i) {
                double x = v[static_cast<std::size_t>(i - 1)];
                if (x == -999.0) continue;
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
    for (int i = 1; i <= 249; ++i) {
        double v = values[static_cast<std::size_t>(i - 1)], p = previous[static_cast<std::size_t>(i - 1)];
        if (v == -999.0 && p == -999.0) continue;
        out << i << "\t" << valueText(v) << "\t" << valueText(p) << "\n";
    }
    return 0;
}

int runDatei(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args = parseArgs(argv, {"--anlage"});
    expectPositionals(args, 1, "datei NAME [--anlage N]");
    const std::string name = args.positional[0];
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        throw CliError("Ungültiger Dateiname : " + name);
    const std::string plant = args.value("--anlage") ? plantId(plantNumber(args)) : std::string(kServerScope);
    ServerLink& link = ctx.link();
    const std::string path = ctx.programPath(name);
    link.setRequestedFile(name);
    link.ServerBefehl("CX", plant, link.journalDate());
    if (link.errorFlag()) failNetwork(ctx, "Datei " + name + " konnte nicht geholt werden !");
    if (link.storedFile().empty()) throw CliError(name + " ist leer oder nicht vorhanden !");
    std::error_code ec;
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
ORV_CLI_COMMAND({"datei", "datei NAME [--anlage N]",
                 "Holt die Datei NAME vom Server in das Programmverzeichnis (ohne --anlage aus dem\n"
                 "Serverbereich @_ANL0).",
                 &runDatei});

}  // namespace
}  // namespace orv::cli
