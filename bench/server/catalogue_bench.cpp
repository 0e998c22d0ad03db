// Importing a 249-parameter catalogue and recomputing its computed parameters
// over the current year inside the server (`orventix-server katalog … import
// --neu-berechnen`, process start included), beside the raw round trips a
// client would need for the same days: "DR" and "DW" of each day on loopback.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "core/clock.h"
#include "core/dates.h"
#include "support/test_server.h"
#include "support/wire_client.h"

namespace {

namespace fs = std::filesystem;
using orv::testing::TestServer;
using orv::testing::WireClient;

TestServer& demoServer() {
    static TestServer server({.demo = true});
    return server;
}

std::string today() { return orv::formatDate(std::floor(orv::clock().now())); }
std::string firstOfYear() {
    const orv::CivilDate t = orv::decodeDate(std::floor(orv::clock().now()));
    return orv::formatDate(orv::encodeDate(t.year, 1, 1));
}

// The demo plant's catalogue filled up to 249 parameters: every free index
// becomes a computed parameter of the inflow (index 61), spread over groups
// 10..49 (a group holds at most 50).
const std::string& catalogueDir() {
    static const std::string dir = [] {
        TestServer& s = demoServer();
        const fs::path d = fs::path(s.dataDir()).parent_path() / "katalog249";
        std::string out;
        if (s.admin("katalog", {"1", "export", d.string()}, &out) != 0) throw std::runtime_error(out);
        std::ifstream in(d / "parameter.csv", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string params = text.str();
        std::set<int> used;
        std::size_t count = 0;
        for (std::size_t at = params.find("\r\n"); at != std::string::npos && at + 2 < params.size();
             at = params.find("\r\n", at + 2)) {
            used.insert(std::stoi(params.substr(at + 2)));
            ++count;
        }
        for (int i = 1; i <= 249 && count < 249; ++i) {
            if (used.count(i) || (i >= 181 && i <= 189)) continue;
            params += std::to_string(i) + ";" + std::to_string(10 + i % 40) + ";Rechenwert " + std::to_string(i) +
                      ";m3;;;;0;1000000;0;1000000;1;8;1;0;W61*" + std::to_string(i % 7 + 1) + "+W2\r\n";
            ++count;
        }
        std::ofstream(d / "parameter.csv", std::ios::binary | std::ios::trunc) << params;
        return d.string();
    }();
    return dir;
}

void BM_CatalogueImportAndRecomputeYear(benchmark::State& state) {
    TestServer& s = demoServer();
    const std::string dir = catalogueDir();
    std::string out;
    for (auto _ : state) {
        if (s.admin("katalog", {"1", "import", dir, "--neu-berechnen", firstOfYear(), today()}, &out) != 0) {
            state.SkipWithError(out.c_str());
            break;
        }
    }
}
BENCHMARK(BM_CatalogueImportAndRecomputeYear)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawDayReadAndWriteOfTheYear(benchmark::State& state) {
    TestServer& s = demoServer();
    WireClient c(s.host(), s.port());
    c.login(s.options().adminName, s.options().adminPassword);
    const double from = *orv::parseDate(firstOfYear()), to = std::floor(orv::clock().now());
    for (auto _ : state) {
        for (double d = from; d <= to; ++d) {
            const std::string date = orv::formatDate(d);
            const auto day = c.request("DR", "@_ANL1", date).payload;
            if (c.request("DW", "@_ANL1", date, {}, day).header.status != "OK") {
                state.SkipWithError("DW refused");
                return;
            }
        }
    }
}
BENCHMARK(BM_RawDayReadAndWriteOfTheYear)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
