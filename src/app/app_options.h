#pragma once
// The client's command line and the local server start with the address and
// port in effect for this run.
#include <string>
#include <vector>

#include "app/form1.h"

namespace orv {

class Prompter;
class ProgramConfig;

// --server ADRESSE, --port N (--dir is read by resolveProgramDir). False and a
// German message for anything else.
bool parseAppOptions(const std::vector<std::string>& args, AppOptions& options, std::string& error);

// The text of "orventix --help" (also printed, to stderr, after a wrong option).
std::string clientUsage();
// "--help" or "-h" among the arguments.
bool wantsHelp(const std::vector<std::string>& args);

// Startserver(mode) for the configured server, with --server/--port applied.
void startLocalServer(ProgramConfig& config, const AppOptions& options, Prompter& prompter, int mode);

}  // namespace orv
