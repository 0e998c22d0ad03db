// orventix-cli: the headless client. Global options may stand before or after
// the command; everything else belongs to the command.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <QString>
#include <QtGlobal>

#include <unistd.h>

#include "cli/context.h"
#include "core/log.h"
#include "net/fingerprint.h"
#include "platform/qt_link.h"
#include "platform/quit_signals.h"

namespace {

// Qt's offscreen platform (PDF and image output) looks up the desktop session's
// runtime directory while it starts and warns on stderr when there is none, as on
// every server and in every cron job. The CLI needs no such directory; this one
// message is dropped, everything else Qt says still reaches stderr.
QtMessageHandler qtMessages = nullptr;

void cliMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (qtMessages) qtMessages(type, context, message);
}

using orv::cli::CliCommand;
using orv::cli::CliError;
using orv::cli::GlobalOptions;

// Prints one synopsis line for each registered command, in the name order that cliCommands
// returns.
void printUsage(std::ostream& os) {
    os << "Aufruf : orventix-cli [--dir VERZ] [--server ADRESSE] [--port N] [--timeout SEK] [--fingerabdruck SHA256:...] [--json]\n"
          "                    BEFEHL ...\n\n"
          "Ein Server, der noch nicht bekannt ist, wird beim ersten Verbinden mit seinem Fingerabdruck\n"
          "in BEKANNTE_SERVER.TXT gespeichert (Hinweis auf stderr); zeigt er später einen anderen\n"
          "Schlüssel, wird nichts gesendet. --fingerabdruck verlangt genau diesen Schlüssel\n"
          "(orventix-server zertifikat zeigt ihn).\n\n"
          "Befehle :\n";
    for (const CliCommand& c : orv::cli::cliCommands()) os << "  " << c.synopsis << "\n";
    os << "\n'orventix-cli BEFEHL --help' zeigt die Hilfe eines Befehls.\n";
}

// The global options are listed after the command's own help text because splitArgs accepts them
// anywhere on the line.
void printHelp(std::ostream& os, const CliCommand& c) {
    os << "Aufruf : orventix-cli " << c.synopsis << "\n\n" << c.help << "\n\n"
       << "Globale Optionen : --dir VERZ, --server ADRESSE, --port N, --timeout SEK, --fingerabdruck SHA256:..., "
          "--json\n";
}

struct Split {
    GlobalOptions global;
    std::string command;
    std::vector<std::string> rest;
    bool help = false;
};

// Splits the command line into global options, the command name and the command's own words.
// Global options are recognised anywhere, before or after the command. The first word that does
// not start with '-' becomes the command. Every other word is kept as originally written,
// including any "=value", so the command's parser sees it unchanged. For example, "tag X --json
// --anlage 2" gives the command "tag", json true and rest ["X", "--anlage", "2"].
Split splitArgs(const std::vector<std::string>& args) {
    Split s;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i], value;
        bool inlineValue = false;
        // Only words starting with "--" are split at their first '='. "-h=x" stays whole and ends
        // up in rest.
        if (a.rfind("--", 0) == 0) {
            if (auto eq = a.find('='); eq != std::string::npos) {
                value = a.substr(eq + 1);
                a = a.substr(0, eq);
                inlineValue = true;
            }
        }
        // Takes the inline value when there is one. Otherwise it consumes the next word, whatever
        // it is: in "--dir --json", "--json" becomes the directory.
        auto next = [&]() -> std::string {
            if (inlineValue) return value;
            if (i + 1 >= args.size()) throw CliError("Option " + a + " erwartet einen Wert.");
            return args[++i];
        };
        if (a == "--dir") {
            s.global.dir = next();
        } else if (a == "--server") {
            s.global.server = next();
        } else if (a == "--port") {
            int port = orv::cli::parseIntArg(next(), "--port");
            if (port < 1 || port > 65535) throw CliError("Ungültige Portnummer : " + std::to_string(port));
            s.global.port = port;
        } else if (a == "--timeout") {
            int t = orv::cli::parseIntArg(next(), "--timeout");
            if (t < 1) throw CliError("Ungültige Wartezeit : " + std::to_string(t));
            s.global.timeout = t;
        } else if (a == "--fingerabdruck") {
            const std::string fingerprint = next();
            if (!orv::isFingerprint(fingerprint))
                throw CliError("Ungültiger Fingerabdruck : " + fingerprint + " (erwartet SHA256: und 43 Zeichen)");
            s.global.fingerprint = fingerprint;
        } else if (a == "--json" && !inlineValue) {
            s.global.json = true;
        } else if ((a == "--help" || a == "-h") && !inlineValue) {
            s.help = true;
        } else if (s.command.empty() && a.rfind("-", 0) != 0) {
            s.command = a;
        } else {
            s.rest.push_back(args[i]);
        }
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    // Ctrl+C, SIGTERM, SIGHUP: the log says so and the exit status tells the
    // caller (128 + the signal). Nothing else is left to close: the log holds
    // every line already, and the CLI keeps no instance marker.
    orv::platform::exitOnQuitSignals([](int signal) {
        const std::string name = orv::platform::signalName(signal);
        orv::messageLog().timestamped("orventix-cli : Abbruch durch " + name + ".");
        const std::string text = "Abgebrochen (" + name + ").\n";
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    });
    // The previous handler is saved so that cliMessages can forward everything it does not drop.
    qtMessages = qInstallMessageHandler(cliMessages);
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        Split s = splitArgs(args);
        // With no command, usage goes to stdout with status 0 when --help was given, and to stderr
        // with status 1 otherwise.
        if (s.command.empty()) {
            printUsage(s.help ? std::cout : std::cerr);
            return s.help ? 0 : 1;
        }
        const CliCommand* cmd = orv::cli::findCliCommand(s.command);
        if (!cmd) {
            std::cerr << "Unbekannter Befehl : " << s.command << "\n";
            printUsage(std::cerr);
            return 1;
        }
        // "BEFEHL --help" shows only that command's help. The context is never built, so nothing
        // connects.
        if (s.help) {
            printHelp(std::cout, *cmd);
            return 0;
        }
        int rc = 1;
        {
            orv::cli::CliContext ctx(s.global, std::cout, std::cerr);
            try {
                // Any non-zero result from a command becomes exit status 1.
                rc = cmd->run(ctx, s.rest) == 0 ? 0 : 1;
                std::cout.flush();
            } catch (const CliError& e) {
                // An empty what() means the message was already shown, so nothing more is printed.
                if (*e.what()) std::cerr << e.what() << "\n";
            }
        }
        orv::platform::releaseApplication();
        return rc;
    } catch (const CliError& e) {
        if (*e.what()) std::cerr << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "Fehler ! " << e.what() << "\n";
        return 1;
    }
}
