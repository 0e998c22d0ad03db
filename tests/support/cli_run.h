#pragma once
// Runs orventix-cli (from ORV_BIN_DIR) with arguments, no shell quoting issues
// for plain arguments; collects stdout, stderr and the exit status.
#include <string>
#include <vector>

namespace orv::testing {

struct CliRun {
    int status = -1;
    std::string out, err;
};

// `scratchDir` receives the captured stderr file.
CliRun runCli(const std::vector<std::string>& args, const std::string& scratchDir);
class TestServer;
// orventix-cli against `server` with `programDir` as its program directory,
// demanding the key the server presents (--fingerabdruck).
CliRun runCliOn(const TestServer& server, const std::string& programDir, std::vector<std::string> args);
// Any program with arguments (e.g. python3 and a script), same capture.
CliRun runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& scratchDir);
// The value text of "key" after `from` in a JSON text (up to the next ',' '}' or ']');
// "<missing key>" when absent.
std::string jsonField(const std::string& json, const std::string& key, std::size_t from = 0);
// Standard output of a shell command line (pdfinfo, pdftotext, … on a file the test wrote).
std::string shellOutput(const std::string& command);

}  // namespace orv::testing
