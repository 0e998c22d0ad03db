// From an export file written into an online source's directory to the "AKTU"
// a workplace that reads the plant receives: the watcher's notice, the import
// of the day (limits, formulas, one transaction) and the event's way to the
// connection. One iteration per file; the time is measured from the write.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/dates.h"
#include "server/server_fixture.h"
#include "support/test_server.h"
#include "support/wire_client.h"

namespace {

namespace fs = std::filesystem;
using orv::testing::TestServer;
using orv::testing::WireClient;

void BM_OnlineFileToAktu(benchmark::State& state) {
    TestServer server({.demo = true, .demoReports = false});
    const fs::path dir = fs::path(server.dataDir()).parent_path() / "leitsystem";
    fs::create_directories(dir);
    const fs::path mapping = dir.parent_path() / "zuordnung.csv";
    std::ofstream(mapping) << "Kennung;Index;Faktor;Versatz;Verdichtung;Ueberschreiben\r\nZULAUF;61;1;0;Summe;Ja\r\n";
    std::string out;
    if (server.admin("online", {"quelle", "1", dir.string()}, &out) != 0 ||
        server.admin("online", {"zuordnung", "1", mapping.string()}, &out) != 0) {
        state.SkipWithError(out.c_str());
        return;
    }
    WireClient c(server.host(), server.port());
    const std::string today = orv::testing::todayText();
    c.request("DR", "@_ANL1", today);
    int n = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // A new value every time, so every file changes the day.
        std::ofstream(dir / ("tag" + std::to_string(n) + ".csv"))
            << "Datum;ZULAUF\r\n" << today << ";" << (5000 + n) << "\r\n";
        ++n;
        orv::testing::nextPush(c, "AKTU");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_OnlineFileToAktu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
