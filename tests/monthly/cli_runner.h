/*
 * Builds a shell command for orventix-cli from ORV_BIN_DIR, or the current directory when it is
 * unset. It reads stdout through a pipe and sends stderr to stderr.txt in dir, then returns both
 * streams with the exit status. The status stays -1 when popen fails or the process did not exit
 * normally.
 */
#pragma once
// Runs orventix-cli (from ORV_BIN_DIR) with arguments; stdout, stderr and the exit status.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace orv::testing {

struct Cli {
    int status = -1;
    std::string out, err;
};

inline Cli runCli(const std::vector<std::string>& args, const std::string& dir) {
    const char* bin = std::getenv("ORV_BIN_DIR");
    std::string cmd = std::string(bin ? bin : ".") + "/orventix-cli";
    for (const auto& a : args) cmd += " '" + a + "'";
    const std::string errFile = dir + "/stderr.txt";
    cmd += " 2>'" + errFile + "'";
    Cli r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int rc = pclose(p);
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    std::ifstream e(errFile);
    std::stringstream ss;
    ss << e.rdbuf();
    r.err = ss.str();
    return r;
}

}  // namespace orv::testing
