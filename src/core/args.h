#pragma once
// The one parser of command arguments (orventix-cli's commands and the
// server's admin commands): positionals, "--name value" or "--name=value"
// options and "--flag" switches. Each program words its own messages.
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

struct ParsedArgs {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
    // Every option value as given, in order (an option that may repeat).
    std::vector<std::pair<std::string, std::string>> given;

    // The last value of the option.
    std::optional<std::string> value(const std::string& name) const;
    std::vector<std::string> allValues(const std::string& name) const;
    bool flag(const std::string& name) const { return flags.count(name) != 0; }
};

struct ArgsProblem {
    enum Kind { None, MissingValue, UnknownOption } kind = None;
    std::string option;  // the option as given ("--x" or "--x=1")
    std::string name;    // its name without an inline value
};

// Parses `args`; an option not listed, or a value option at the end without
// its value, stops the parse and is reported in `problem`.
ParsedArgs parseArgList(std::span<const std::string> args, std::span<const std::string_view> valueOptions,
                        std::span<const std::string_view> flagOptions, ArgsProblem& problem);

}  // namespace orv
