#pragma once
// The command line of orventix-server: `serve` and the administration commands
// (init, benutzer, rechte, sperren, entsperren, import, export, nachricht).
// Changes that a running server must announce are written as events into the
// database; the server polls for them and pushes "USER" or the message.
#include <iosfwd>
#include <string>
#include <vector>

namespace orv::server {

// args without the program name. Returns the exit code.
int runCommandLine(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err);

// The German usage text.
std::string usageText();

}  // namespace orv::server
