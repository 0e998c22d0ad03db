/*
 * Parses a command's words in one pass. A word shorter than three characters or not starting with
 * "--" is a positional, so "-x" and "--" are positionals too. Options are split at their first
 * '='. A value option's value goes into `values`, where the last one wins, and is also appended to
 * `given`. Flags are accepted only without an inline value. The first problem stops the parse and
 * returns what was parsed up to that point.
 */
#include "core/args.h"

#include <algorithm>

namespace orv {

// A repeated option overwrote its earlier values in the map, so this is the last one given.
std::optional<std::string> ParsedArgs::value(const std::string& name) const {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

// Reads from `given` rather than `values`, so every repetition is returned in command-line order.
std::vector<std::string> ParsedArgs::allValues(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& [option, v] : given)
        if (option == name) out.push_back(v);
    return out;
}

ParsedArgs parseArgList(std::span<const std::string> args, std::span<const std::string_view> valueOptions,
                        std::span<const std::string_view> flagOptions, ArgsProblem& problem) {
    ParsedArgs p;
    // Cleared first so that a successful parse reports None, even when the caller reuses the same
    // ArgsProblem.
    problem = {};
    auto listed = [](std::span<const std::string_view> list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() < 3 || a.compare(0, 2, "--") != 0) {
            p.positional.push_back(a);
            continue;
        }
        std::string name = a;
        std::optional<std::string> inlineValue;
        if (auto eq = a.find('='); eq != std::string::npos) {
            name = a.substr(0, eq);
            inlineValue = a.substr(eq + 1);
        }
        if (listed(valueOptions, name)) {
            if (inlineValue) {
                p.values[name] = *inlineValue;
            } else if (i + 1 < args.size()) {
                p.values[name] = args[++i];
            } else {
                problem = {ArgsProblem::MissingValue, a, name};
                return p;
            }
            // Appended after the map entry is set, so `given` holds exactly the stored text.
            p.given.emplace_back(name, p.values[name]);
        } else if (!inlineValue && listed(flagOptions, name)) {
            p.flags.insert(name);
        } else {
            problem = {ArgsProblem::UnknownOption, a, name};
            return p;
        }
    }
    return p;
}

}  // namespace orv
