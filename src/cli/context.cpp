/*
 * Runtime context of the command-line tool. CliContext resolves and if needed creates the program
 * directory, and reads the connection settings from the configuration, letting command-line
 * options override them. It builds the server link lazily and connects on the first access().
 * BatchPrompter stands in for the interactive dialogs: messages go to the error stream, yes/no
 * questions are answered from a preset answers map, and requests for text or a file are declined.
 * A static registry collects commands added by CliRegistrar objects, and the remaining helpers
 * turn argument problems into CliError and format JSON strings and numbers.
 */
#include "cli/context.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "core/config.h"
#include "net/link.h"
#include "platform/qt_link.h"

namespace orv::cli {

namespace {

// Drops each carriage return that is directly followed by a line feed, so "a\r\nb" becomes "a\nb";
// a lone carriage return is kept.
std::string unixLines(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

// A function-local static is built on first call, so CliRegistrar objects constructed during
// static initialisation in other files always find the vector ready.
std::vector<CliCommand>& registry() {
    static std::vector<CliCommand> commands;
    return commands;
}

}  // namespace

void BatchPrompter::message(const std::string& text, MessageKind, const std::string&) {
    err_ << unixLines(text) << '\n';
}

bool BatchPrompter::askYesNo(const std::string& text, MessageKind, const std::string&) {
    auto it = answers.find(text);
    // A question not listed in answers is answered No.
    bool yes = it != answers.end() && it->second;
    err_ << unixLines(text) << (yes ? " -> Ja" : " -> Nein") << '\n';
    return yes;
}

Answer BatchPrompter::askYesNoCancel(const std::string& text, MessageKind, const std::string&) {
    auto it = answers.find(text);
    // Here an unlisted question gives Cancel rather than No, so a three-way dialog is aborted when
    // no answer was preset.
    Answer a = it == answers.end() ? Answer::Cancel : it->second ? Answer::Yes : Answer::No;
    err_ << unixLines(text) << (a == Answer::Yes ? " -> Ja" : a == Answer::No ? " -> Nein" : " -> Abbrechen")
         << '\n';
    return a;
}

// Always declines, so the caller sees the dialog as dismissed.
std::optional<std::string> BatchPrompter::input(const std::string&, const std::string&, const std::string&) {
    return std::nullopt;
}

std::optional<std::string> BatchPrompter::chooseFile(const std::string&, const std::string&, const std::string&,
                                                     const std::string&) {
    return std::nullopt;
}

CliContext::CliContext(GlobalOptions options, std::ostream& out, std::ostream& err)
    : options_(std::move(options)), out_(out), err_(err), prompter_(err) {
    const char* env = std::getenv("ORVENTIX_DIR");
    std::optional<std::string> envDir;
    // An empty ORVENTIX_DIR counts as unset.
    if (env && *env) envDir = env;
    programDir_ = resolveProgramDir(options_.dir, envDir, defaultProgramDir());
    // The trailing slash lets file names be appended directly, as with programDir_ +
    // "ORVENTIX_LOG.TXT" below.
    if (!programDir_.empty() && programDir_.back() != '/') programDir_ += '/';
    // A new program directory is made, as the client does at its first start; without it
    // every later step fails with a misleading message (no connection, no log).
    std::error_code ec;
    if (!std::filesystem::is_directory(programDir_, ec)) {
        std::filesystem::create_directories(programDir_, ec);
        // The error_code overloads keep filesystem errors from throwing, so a failure reaches the
        // user as a CliError naming the directory.
        if (ec || !std::filesystem::is_directory(programDir_))
            throw CliError("Programmverzeichnis " + programDir_ + " kann nicht angelegt werden !");
    }

    // Read the configuration, never write it: the CLI leaves ORVENTIX.INI to the client.
    ProgramConfig config(programDir_, executableDir());
    config.open();
    config.read();
    server_ = config.settings().server;
    port_ = config.settings().port;
    timeout_ = config.settings().timeOut;
    aktualisierung_ = config.settings().aktualisierung;
    // Options replace configured values only when they were given.
    if (options_.server) server_ = *options_.server;
    if (options_.port) port_ = *options_.port;
    if (options_.timeout) timeout_ = *options_.timeout;

    messageLog().setFilePath(programDir_ + "ORVENTIX_LOG.TXT");
}

CliContext::~CliContext() {
    // The link holds references to the transport and the pump, so it is destroyed first.
    link_.reset();
    pump_.reset();
    transport_.reset();
}

ServerLink& CliContext::link() {
    if (!link_) {
        // Built only on first use, so a command that never talks to the server creates no Qt
        // objects; the core application must exist before them.
        platform::ensureCoreApplication();
        transport_ = std::make_unique<platform::QtTlsTransport>();
        pump_ = std::make_unique<platform::QtEventPump>();
        link_ = std::make_unique<ServerLink>(*transport_, *pump_, prompter_);
        LinkSettings& s = link_->settings();
        link_->session().setServer(server_);
        link_->session().setPort(static_cast<std::uint16_t>(port_));
        s.timeOut = timeout_;
        s.aktualisierung = aktualisierung_;
        s.programDir = programDir_;
        // Nobody to ask: an unknown server is pinned with a notice on stderr.
        s.unknownServer = UnknownServerPolicy::AcceptWithNotice;
        // Without the option the required fingerprint is the empty string.
        s.requiredFingerprint = options_.fingerprint.value_or("");
    }
    return *link_;
}

Session& CliContext::session() { return link().session(); }

ServerAccess& CliContext::access() {
    ServerLink& l = link();
    if (!connected_) {
        // connected_ is set only after success, so after a throw a later call tries to connect
        // again.
        if (l.ConnectToServer(2) != 0) throw CliError("");
        connected_ = true;
    }
    return l;
}

std::vector<CliCommand> cliCommands() {
    // Sorts a copy by name; the registry itself keeps registration order, which findCliCommand
    // searches, returning the first match.
    std::vector<CliCommand> all = registry();
    std::sort(all.begin(), all.end(),
              [](const CliCommand& a, const CliCommand& b) { return std::string_view(a.name) < b.name; });
    return all;
}

const CliCommand* findCliCommand(std::string_view name) {
    for (const CliCommand& c : registry())
        if (name == c.name) return &c;
    return nullptr;
}

CliRegistrar::CliRegistrar(const CliCommand& command) { registry().push_back(command); }

ParsedArgs parseArgs(const std::vector<std::string>& args, std::initializer_list<std::string_view> valueOptions,
                     std::initializer_list<std::string_view> flagOptions) {
    ArgsProblem problem;
    ParsedArgs p = parseArgList(args, {valueOptions.begin(), valueOptions.size()},
                                {flagOptions.begin(), flagOptions.size()}, problem);
    // Only these two problem kinds become errors; any other kind leaves p as parsed.
    if (problem.kind == ArgsProblem::MissingValue) throw CliError("Option " + problem.name + " erwartet einen Wert.");
    if (problem.kind == ArgsProblem::UnknownOption) throw CliError("Unbekannte Option : " + problem.option);
    return p;
}

int parseIntArg(const std::string& text, std::string_view what) {
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be consumed: "12a" and "" are rejected, and from_chars also rejects a
    // leading '+' and values out of int range.
    if (ec != std::errc() || end != text.data() + text.size())
        throw CliError("Fehlerhafte Eingabe für " + std::string(what) + " : " + text);
    return v;
}

int plantNumber(const ParsedArgs& args) {
    auto v = args.value("--anlage");
    // Without --anlage, plant 1 is used; a given number must lie in 1 to 20, so "0" or "21"
    // throws.
    if (!v) return 1;
    int n = parseIntArg(*v, "--anlage");
    if (n < 1 || n > 20) throw CliError("Die Anlagennummer muss zwischen 1 und 20 liegen : " + *v);
    return n;
}


void expectPositionals(const ParsedArgs& args, std::size_t count, std::string_view synopsis) {
    // The count must match exactly; the error shows the synopsis as usage.
    if (args.positional.size() != count) throw CliError("Aufruf : orventix-cli " + std::string(synopsis));
}

std::string jsonString(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (u < 0x20) {
                    static const char hex[] = "0123456789abcdef";
                    out += "\\u00";
                    out += hex[u >> 4];
                    out += hex[u & 15];
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string jsonNumber(double v) {
    // JSON has no literal for NaN or infinity, so they become null; otherwise to_chars yields the
    // shortest form that reads back to the same value, e.g. 0.1 gives "0.1".
    if (!std::isfinite(v)) return "null";
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    return std::string(buf, end);
}

}  // namespace orv::cli
