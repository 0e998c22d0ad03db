#pragma once
// The frame of orventix-cli: global options, the context every command gets,
// the batch prompter and command self-registration. Each subsystem adds its
// commands in a file src/cli/cmd_<subsystem>.cpp with ORV_CLI_COMMAND.
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/args.h"
#include "core/log.h"
#include "core/prompter.h"
#include "net/session.h"

namespace orv {
class ServerAccess;
class ServerLink;
class Transport;
class EventPump;
}  // namespace orv

namespace orv::cli {

// A failure that ends the command with exit status 1; what() is the German
// message for stderr (empty when it has already been shown).
struct CliError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct GlobalOptions {
    std::optional<std::string> dir;      // --dir
    std::optional<std::string> server;   // --server
    std::optional<int> port;             // --port
    std::optional<int> timeout;          // --timeout (seconds)
    std::optional<std::string> fingerprint;  // --fingerabdruck: the server's key demanded
    bool json = false;                   // --json
};

// Batch answers: message boxes go to stderr, questions are answered by the
// rules a command installs (exact question text) and otherwise with No, input
// boxes are cancelled. Nothing ever waits for a person.
class BatchPrompter : public Prompter {
public:
    explicit BatchPrompter(std::ostream& err) : err_(err) {}
    std::map<std::string, bool> answers;

    void message(const std::string& text, MessageKind kind, const std::string& caption) override;
    bool askYesNo(const std::string& text, MessageKind kind, const std::string& caption) override;
    // Answered by the same rules: a rule's Yes or No, otherwise Cancel (nothing
    // is done that a person did not ask for).
    Answer askYesNoCancel(const std::string& text, MessageKind kind, const std::string& caption) override;
    std::optional<std::string> input(const std::string& caption, const std::string& prompt,
                                     const std::string& initial) override;
    std::optional<std::string> chooseFile(const std::string& caption, const std::string& directory,
                                          const std::string& fileName, const std::string& filter) override;

private:
    std::ostream& err_;
};

class CliContext {
public:
    CliContext(GlobalOptions options, std::ostream& out, std::ostream& err);
    ~CliContext();

    const GlobalOptions& options() const { return options_; }
    bool json() const { return options_.json; }
    std::ostream& out() { return out_; }
    std::ostream& err() { return err_; }
    Prompter& prompter() { return prompter_; }
    BatchPrompter& batchPrompter() { return prompter_; }
    MessageLog& log() { return messageLog(); }

    // The program directory (--dir, ORVENTIX_DIR, the executable's directory or, installed,
    // ~/.local/share/orventix), ending in '/'.
    const std::string& programDir() const { return programDir_; }
    std::string programPath(std::string_view name) const { return programDir_ + std::string(name); }

    // The commands' way to the server, connected as the client connects
    // (SERVER.INI and the rights fetched) on first use; CliError when the
    // connection fails.
    ServerAccess& access();
    // Server, plant, journal date, login and data range of the commands.
    Session& session();

    // Server address, port and time-out in effect (ORVENTIX.INI, then the options).
    const std::string& server() const { return server_; }
    int port() const { return port_; }
    int timeout() const { return timeout_; }

private:
    // The link with its settings applied, connected or not.
    ServerLink& link();

    GlobalOptions options_;
    std::ostream& out_;
    std::ostream& err_;
    BatchPrompter prompter_;
    std::string programDir_;
    std::string server_ = "localhost";
    int port_ = 28160;
    int timeout_ = 20;
    int aktualisierung_ = 0;
    std::unique_ptr<Transport> transport_;
    std::unique_ptr<EventPump> pump_;
    std::unique_ptr<ServerLink> link_;
    bool connected_ = false;
};

struct CliCommand {
    const char* name;
    const char* synopsis;  // e.g. "tag DATUM [--anlage N]"
    const char* help;      // German text shown by --help
    int (*run)(CliContext& ctx, const std::vector<std::string>& args);
};

// All registered commands, sorted by name.
std::vector<CliCommand> cliCommands();
const CliCommand* findCliCommand(std::string_view name);

struct CliRegistrar {
    explicit CliRegistrar(const CliCommand& command);
};

#define ORV_CLI_CONCAT2(a, b) a##b
#define ORV_CLI_CONCAT(a, b) ORV_CLI_CONCAT2(a, b)
// ORV_CLI_COMMAND({"name", "synopsis", "help", &runFunction});
#define ORV_CLI_COMMAND(...) \
    static const ::orv::cli::CliRegistrar ORV_CLI_CONCAT(orvCliRegistrar_, __LINE__){::orv::cli::CliCommand __VA_ARGS__}

// A command's own arguments (core/args.h): positionals and "--name value" /
// "--flag" options.
using orv::ParsedArgs;
// Options not listed give CliError "Unbekannte Option : ...".
ParsedArgs parseArgs(const std::vector<std::string>& args, std::initializer_list<std::string_view> valueOptions,
                     std::initializer_list<std::string_view> flagOptions = {});
// An integer argument; CliError with `what` in the message otherwise.
int parseIntArg(const std::string& text, std::string_view what);
// --anlage N (1..20), default 1.
int plantNumber(const ParsedArgs& args);
// Exactly the expected number of positionals, else CliError with the synopsis.
void expectPositionals(const ParsedArgs& args, std::size_t count, std::string_view synopsis);

// JSON text: a quoted, escaped string and a number with a decimal point.
std::string jsonString(std::string_view utf8);
std::string jsonNumber(double v);

}  // namespace orv::cli
