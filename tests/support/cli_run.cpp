/*
 * Runs external commands for the tests. shellOutput collects a shell command's stdout. runProgram
 * shell-quotes the program and its arguments, sends stderr to a file in the scratch directory, and
 * returns stdout, exit status and that file's text together. runCli finds orventix-cli under
 * ORV_BIN_DIR or the current directory. runCliOn puts a test server's address, port and
 * certificate fingerprint in front of the given arguments. jsonField cuts a raw value out of JSON
 * text by its key.
 */
#include "support/cli_run.h"

#include "net/fingerprint.h"
#include "support/test_server.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace orv::testing {

namespace {
// Wraps the text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen): it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}
}  // namespace

std::string shellOutput(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

CliRun runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& scratchDir) {
    std::string cmd = quoted(program);
    for (const auto& a : args) cmd += " " + quoted(a);
    const std::string errFile = scratchDir + "/stderr.txt";
    cmd += " 2>" + quoted(errFile);
    CliRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int rc = pclose(p);
    // The exit code when the process ended normally; -1 when it ended another way, such as by a
    // signal.
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    std::ifstream e(errFile);
    std::stringstream ss;
    ss << e.rdbuf();
    r.err = ss.str();
    return r;
}

CliRun runCli(const std::vector<std::string>& args, const std::string& scratchDir) {
    const char* bin = std::getenv("ORV_BIN_DIR");
    return runProgram(std::string(bin ? bin : ".") + "/orventix-cli", args, scratchDir);
}

namespace {

// The fingerprint of the certificate `server` presents: its own pair, or the
// one given with --zertifikat.
std::string presentedFingerprint(const TestServer& server) {
    std::string path = server.dataDir() + "/zertifikat.pem";
    const auto& args = server.options().serveArgs;
    // The loop does not stop at the first match, so the last --zertifikat given wins.
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--zertifikat") path = args[i + 1];
    std::ifstream in(path);
    const std::string pem{std::istreambuf_iterator<char>(in), {}};
    return certificateFingerprintPem(pem).value_or("");
}

}  // namespace

CliRun runCliOn(const TestServer& server, const std::string& programDir, std::vector<std::string> args) {
    // The test's own server: its key is known, so no first-use notice on stderr.
    std::vector<std::string> common = {"--dir", programDir, "--server", server.host(), "--port",
                                       std::to_string(server.port())};
    const std::string fingerprint = presentedFingerprint(server);
    // Without a readable certificate the fingerprint is empty, and the option is left out.
    if (!fingerprint.empty()) common.insert(common.end(), {"--fingerabdruck", fingerprint});
    args.insert(args.begin(), common.begin(), common.end());
    return runCli(args, programDir);
}

std::string jsonField(const std::string& json, const std::string& key, std::size_t from) {
    const std::string k = "\"" + key + "\": ";
    const auto at = json.find(k, from);
    if (at == std::string::npos) return "<missing " + key + ">";
    const auto start = at + k.size();
    // The value runs up to the first ',', '}' or ']' and keeps any quotes. For example, {"n": 5}
    // with key n gives "5". The key must be followed by exactly ": ".
    return json.substr(start, json.find_first_of(",}]", start) - start);
}

}  // namespace orv::testing
