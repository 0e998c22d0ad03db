// Saving a month from the quick entry grid against orventix-server on loopback:
// Monat_Schreiben through the command link with one value changed on each of
// the 31 days of January 2012, beside 31 raw blocking "DW" round trips of the
// same records (target: the save within 1.3 × the raw round trips), and the
// client's share alone (cell conversion and the formula passes over the month,
// nothing sent; target: under 5 ms).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "core/dates.h"
#include "core/log.h"
#include "core/numtext.h"
#include "core/prompter.h"
#include "journal/login.h"
#include "journal/quick_entry.h"
#include "journal/rights.h"
#include "model/plant_model.h"
#include "net/link.h"
#include "platform/qt_link.h"
#include "support/test_server.h"
#include "support/wire_client.h"

namespace {

namespace fs = std::filesystem;
using namespace orv;

constexpr int kMonth = 1, kYear = 2012;
constexpr int kIndex = 34;  // an entered parameter of the demo plant

// The demo server with January 2012 open for writing.
testing::TestServer& server() {
    static testing::TestServer* s = [] {
        testing::TestServerOptions o;
        o.demo = true;
        o.start = false;
        auto* srv = new testing::TestServer(o);
        srv->admin("entsperren", {"1", "1.1.2012", "31.1.2012"}, nullptr);
        srv->start();
        return srv;
    }();
    return *s;
}

// A client logged in with the quick entry right, the month read.
struct Client {
    fs::path dir;
    platform::QtTlsTransport transport;
    platform::QtEventPump pump;
    ScriptedPrompter prompter;
    ServerLink link;
    PlantModel model;
    RightsTable rights;
    LoginSession login;
    std::unique_ptr<QuickMonth> month;

    Client()
        : dir(fs::temp_directory_path() / ("orv_quick_bench_" + std::to_string(std::random_device{}()))),
          link(transport, pump, prompter),
          model(makeEnv()),
          login(link, link.session(), rights, prompter, messageLog(), orv::clock()) {
        fs::create_directories(dir);
        link.session().setServer(server().host());
        link.session().setPort(server().port());
        link.settings().programDir = dir.string() + "/";
        link.callbacks().Rechte_senden = [this] {
            return Rechte_senden(link, link.session(), link.settings().programDir, rights, prompter, messageLog());
        };
    }
    ~Client() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    ModelEnv makeEnv() {
        ModelEnv env;
        env.server = &link;
        env.prompter = &prompter;
        env.programDir = dir.string();
        env.session = &link.session();
        env.quittiereWechsel = false;
        return env;
    }
    bool open() {
        if (link.ConnectToServer(2) != 0) return false;
        link.setCurrentPlant(plantId(1));
        if (model.Anlage_wechseln(1) != 0) return false;
        prompter.inputAnswers.push_back(server().options().adminName);
        prompter.inputAnswers.push_back(server().options().adminPassword);
        if (!login.checkRight(kRightSchnelleingabe)) return false;
        month = std::make_unique<QuickMonth>(model, messageLog());
        return month->Monat_Lesen(kMonth, kYear) == QuickRead::Ok && month->dayCount() == 31;
    }
    // The grid's row of `index` (a parameter without a formula), -1 when absent.
    int rowOf(int index) const {
        const auto& r = month->rows();
        for (std::size_t i = 0; i < r.size(); ++i)
            if (r[i] == index) return static_cast<int>(i);
        return -1;
    }
    // Round n (counted over the whole process): every day's cell gets a value
    // no earlier round gave it.
    void editAll(int row, long n) {
        for (int day = 1; day <= 31; ++day) month->setCell(row, day, std::to_string(1000 + 31 * n + day));
    }
};

void BM_QuickMonthSave(benchmark::State& state) {
    platform::ensureCoreApplication();
    Client c;
    if (!c.open()) {
        state.SkipWithError("open");
        return;
    }
    const int row = c.rowOf(kIndex);
    if (row < 0) {
        state.SkipWithError("parameter not in the grid");
        return;
    }
    const bool send = state.range(0) == 0;  // 1: the client's share alone
    static long n = 0;
    long rounds = 0, sent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.editAll(row, ++n);
        ++rounds;
        state.ResumeTiming();
        const QuickSaveResult r = c.month->Monat_Schreiben(false, send);
        if (!r.ok()) {
            state.SkipWithError("save refused");
            break;
        }
        sent += static_cast<long>(r.sent.size());
        messageLog().reset();
    }
    state.counters["days_sent"] = benchmark::Counter(static_cast<double>(sent) / std::max<long>(1, rounds));
}
BENCHMARK(BM_QuickMonthSave)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QuickMonthSave)->Arg(1)->Unit(benchmark::kMillisecond);

// The same 31 records, one value changed each, written with blocking "DW".
void BM_RawMonthWrites(benchmark::State& state) {
    testing::TestServer& srv = server();
    testing::WireClient wire(srv.host(), srv.port());
    wire.login(srv.options().adminName, srv.options().adminPassword);
    std::vector<DayRecord> days;
    for (int day = 1; day <= 31; ++day)
        days.push_back(DayRecord::decode(
            wire.request("DR", "@_ANL1", formatDate(encodeDate(kYear, kMonth, day))).payload));
    static long n = 1000000;
    for (auto _ : state) {
        state.PauseTiming();
        ++n;
        for (int day = 1; day <= 31; ++day) days[static_cast<std::size_t>(day - 1)][kIndex] = 1000 + 31 * n + day;
        state.ResumeTiming();
        for (int day = 1; day <= 31; ++day) {
            const Frame f = wire.request("DW", "@_ANL1", formatDate(encodeDate(kYear, kMonth, day)), {},
                                         days[static_cast<std::size_t>(day - 1)].encode());
            if (!f.header.statusOk()) {
                state.SkipWithError("DW refused");
                return;
            }
        }
    }
}
BENCHMARK(BM_RawMonthWrites)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
