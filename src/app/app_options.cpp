/*
 * Parses the client's command-line options, supplies the help text, and starts a local server with
 * this run's address and port.
 */
#include "app/app_options.h"

#include <charconv>

#include "core/config.h"
#include "core/local_server.h"
#include "platform/widgets/local_server_start.h"
#include "core/log.h"

namespace orv {

bool parseAppOptions(const std::vector<std::string>& args, AppOptions& options, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i], value;
        const auto eq = a.find('=');
        // Only "--name=value" carries its value inline. For example "--port=8080" becomes option
        // "--port" with value "8080"; an argument without a leading "--" keeps its '=' and is
        // treated as unknown.
        const bool inlineValue = a.rfind("--", 0) == 0 && eq != std::string::npos;
        if (inlineValue) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
        }
        // Without an inline value, the next argument is consumed and i moves past it, so the value
        // is never read as an option; a missing value is an error.
        auto takeValue = [&]() -> bool {
            if (inlineValue) return true;
            if (i + 1 >= args.size()) {
                error = "Fehlender Wert für " + a;
                return false;
            }
            value = args[++i];
            return true;
        };
        // The --dir value is only skipped here, so that it is not taken as an option.
        if (a == "--dir") {
            if (!takeValue()) return false;
        } else if (a == "--server") {
            if (!takeValue()) return false;
            if (value.empty()) {
                error = "Leere Server-Adresse";
                return false;
            }
            options.server = value;
        } else if (a == "--port") {
            if (!takeValue()) return false;
            int port = 0;
            const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
            // The whole value must be digits in 1..65535: "80x" fails on the trailing character
            // and "0" fails the range.
            if (ec != std::errc{} || p != value.data() + value.size() || port < 1 || port > 65535) {
                error = "Ungültiger Port : " + value;
                return false;
            }
            options.port = port;
        } else {
            // Any other argument stops the parse, "--help" included; runClient answers help before
            // it parses.
            error = "Unbekannte Option : " + args[i];
            return false;
        }
    }
    return true;
}

std::string clientUsage() {
    return "Aufruf : orventix [--dir VERZ] [--server ADRESSE] [--port N]\n"
           "\n"
           "Der Desktop-Client des Betriebstagebuchs ORVENTIX für Kläranlagen.\n"
           "\n"
           "Optionen :\n"
           "  --dir VERZ         Programmverzeichnis (ORVENTIX.INI, Protokoll, Zwischenspeicher);\n"
           "                     geht vor ORVENTIX_DIR. Ohne beide: das Verzeichnis des Programms,\n"
           "                     installiert (/usr/bin) ~/.local/share/orventix\n"
           "  --server ADRESSE   Server nur für diesen Lauf (statt ORVENTIX.INI)\n"
           "  --port N           Port nur für diesen Lauf\n"
           "  --help             diese Hilfe\n";
}

bool wantsHelp(const std::vector<std::string>& args) {
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") return true;
    return false;
}

void startLocalServer(ProgramConfig& config, const AppOptions& options, Prompter& prompter, int mode) {
    ProgramSettings s = config.settings();
    // s is a copy, so the command-line values change only this start and never the stored
    // configuration.
    if (options.server) s.server = *options.server;
    if (options.port) s.port = *options.port;
    // A detached server has no console: its output goes to a file beside the log.
    Startserver(mode, s, prompter, platform::qtLocalServerPlatform(config.programDir() + "ORVENTIX_SERVER_LOG.TXT"));
}

}  // namespace orv
