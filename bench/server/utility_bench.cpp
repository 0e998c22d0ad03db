// A utility's central server under load: a generated store of many plants and
// years (`orventix-server demo-last`), once in SQLite and once in PostgreSQL,
// and TLS clients doing what operators do — a day change ("HR" + "DR"), a
// save ("DW"), a month read ("RX"), now and then a login.
//
//   BM_ClosedLoop       20 clients without a pause: throughput
//   BM_Operators        1000 clients from distinct addresses, each pausing about
//                       a second between requests: latency as operators see it
//   BM_PlantYear        one client reading a plant's year ("RX" x 12)
//
// Every client is a blocking thread with its own connection (127.x.y.z, so the
// per-address limits see distinct machines). Latencies are per operation as the
// client sees it, TLS included; p50/p99 in milliseconds as counters.
//
// Size: ORV_LAST_ANLAGEN plants x ORV_LAST_JAHRE years (default 200 x 15, about
// 2.2 GB per store plus PostgreSQL's WAL); the bench checks free disk first.
// ORV_LAST_SEKUNDEN: how long each load runs (default 30); ORV_LAST_SPEICHER=sqlite
// or =postgresql generates and measures only that store.
#include <benchmark/benchmark.h>

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/dates.h"
#include "net/dayrecord.h"
#include "support/test_database.h"
#include "support/test_server.h"
#include "support/wire_client.h"

namespace {

using orv::testing::TestServer;
using orv::testing::TestServerOptions;
using orv::testing::WireClient;
using Clock = std::chrono::steady_clock;

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

const int kPlants = envInt("ORV_LAST_ANLAGEN", 200);
const int kYears = envInt("ORV_LAST_JAHRE", 15);
const int kSeconds = envInt("ORV_LAST_SEKUNDEN", 30);
// The frame's plant field reaches "@_ANL99".
const int kReachablePlants = std::min(kPlants, 99);

// ---- the stores

enum class Kind { Sqlite, Postgres };

// Day records of the load times their size, and what each store needs on disk
// for them: SQLite about once, PostgreSQL the table and as much again of WAL.
double neededGigabytes(Kind kind) {
    const double records = static_cast<double>(kPlants) * kYears * 365.25 * 2024;
    return records * (kind == Kind::Sqlite ? 1.2 : 2.5) / 1e9;
}

double freeGigabytes(const std::filesystem::path& where) {
    struct statvfs s {};
    if (::statvfs(where.c_str(), &s) != 0) return 0;
    return static_cast<double>(s.f_bavail) * static_cast<double>(s.f_frsize) / 1e9;
}

struct Servers {
    std::unique_ptr<TestServer> first;
    std::unique_ptr<TestServer> second;  // PostgreSQL: another process on the same database
    std::string error;
};

std::vector<std::string> serveArgs() {
    return {"--max-verbindungen", "2100", "--leerlauf-zeitlimit", "3600", "--rahmen-zeitlimit", "120"};
}

Servers& servers(Kind kind) {
    static std::map<Kind, Servers> all;
    auto [it, fresh] = all.try_emplace(kind);
    Servers& s = it->second;
    if (!fresh) return s;
    const char* only = std::getenv("ORV_LAST_SPEICHER");
    if (only && *only && std::string(only) != (kind == Kind::Sqlite ? "sqlite" : "postgresql")) {
        s.error = "nicht gewählt (ORV_LAST_SPEICHER=" + std::string(only) + ")";
        return s;
    }
    const double need = neededGigabytes(kind);
    const double have = freeGigabytes(std::filesystem::temp_directory_path());
    if (have < need + 2) {
        s.error = "zu wenig freier Platz: " + std::to_string(need) + " GB gebraucht, " + std::to_string(have) +
                  " GB frei in " + std::filesystem::temp_directory_path().string();
        return s;
    }
    std::cerr << "Messlast " << kPlants << " Anlagen x " << kYears << " Jahre in "
              << (kind == Kind::Sqlite ? "SQLite" : "PostgreSQL") << " (etwa " << need << " GB) ..." << std::endl;
    const auto started = Clock::now();
    TestServerOptions o;
    o.loadPlants = kPlants;
    o.loadYears = kYears;
    o.postgres = kind == Kind::Postgres;
    o.serveArgs = serveArgs();
    try {
        s.first = std::make_unique<TestServer>(o);
    } catch (const std::exception& e) {
        s.error = e.what();
        return s;
    }
    std::cerr << "  erzeugt in " << std::chrono::duration<double>(Clock::now() - started).count() << " s" << std::endl;
    return s;
}

TestServer* secondProcess(Servers& s) {
    if (!s.second) {
        TestServerOptions o = s.first->options();
        o.sameStoreAs = s.first.get();
        s.second = std::make_unique<TestServer>(o);
    }
    return s.second.get();
}

long residentKilobytes(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value = 0;
    while (in >> key) {
        if (key == "VmRSS:") {
            in >> value;
            return value;
        }
        in.ignore(1 << 12, '\n');
    }
    return 0;
}

// ---- what an operator does

enum Op { DayChange, Save, MonthRead, Login, kOps };
const char* const kOpNames[kOps] = {"tageswechsel", "speichern", "monat", "anmelden"};

struct Latencies {
    std::vector<double> ms[kOps];
    void add(const Latencies& o) {
        for (int i = 0; i < kOps; ++i) ms[i].insert(ms[i].end(), o.ms[i].begin(), o.ms[i].end());
    }
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto at = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    return v[std::min(at, v.size() - 1)];
}

struct Calendar {
    std::int64_t first = 0;        // first day of the generated journals
    std::int64_t today = 0;
    std::int64_t unlockedFrom = 0;  // 1 January of this year: saves go there
};

Calendar calendar() {
    const auto today = static_cast<std::int64_t>(std::floor(orv::clock().now()));
    const int year = orv::decodeDate(static_cast<double>(today)).year;
    return {static_cast<std::int64_t>(orv::encodeDate(year - kYears + 1, 1, 1)), today,
            static_cast<std::int64_t>(orv::encodeDate(year, 1, 1))};
}

std::string dayText(std::int64_t day) { return orv::formatDate(static_cast<double>(day)); }
std::string plantId(int n) { return "@_ANL" + std::to_string(n); }
// 127.1.0.1, 127.1.0.2, ...: every client its own machine.
std::string sourceAddress(int client) {
    return "127.1." + std::to_string(client / 250) + "." + std::to_string(client % 250 + 1);
}

class Operator {
public:
    Operator(int number, const TestServer& server, const Calendar& cal)
        : rng_(static_cast<unsigned>(number) * 7919u + 17u), cal_(cal), plant_(plantId(1 + number % kReachablePlants)),
          password_(server.options().adminPassword), client_(server.host(), server.port(), sourceAddress(number)) {
        ok_ = client_.login("ADMIN", password_).header.status == "OK";
    }
    bool ok() const { return ok_; }

    // One operation of the mix: 70 % day changes, 15 % saves, 14.9 % month reads
    // and one login in a thousand (an operator logs in once a shift; every login
    // costs a deliberately slow hash).
    void step(Latencies* into) {
        const int dice = std::uniform_int_distribution<int>(0, 999)(rng_);
        const auto t0 = Clock::now();
        Op op;
        if (dice < 700) {
            op = DayChange;
            const std::int64_t day = pick(cal_.first + 1, cal_.today);
            expect(client_.request("HR", plant_, dayText(day - 1)));
            expect(client_.request("DR", plant_, dayText(day)));
        } else if (dice < 850) {
            op = Save;
            save();
        } else if (dice < 999) {
            op = MonthRead;
            const CivilDate d = orv::decodeDate(static_cast<double>(pick(cal_.first, cal_.today)));
            expect(client_.request("RX", plant_, orv::formatDate(orv::encodeDate(d.year, d.month, 1))));
        } else {
            op = Login;
            expect(client_.login("ADMIN", password_));
        }
        if (into) into->ms[op].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    long failures() const { return failures_; }

private:
    using CivilDate = orv::CivilDate;
    std::int64_t pick(std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, std::max(lo, hi))(rng_);
    }
    void expect(const orv::Frame& f) {
        if (f.header.status != "OK") ++failures_;
    }
    // A day of this year read and written back with a few values changed, as
    // the journal page saves it (the read belongs to the day change before).
    void save() {
        const std::string day = dayText(pick(cal_.unlockedFrom, cal_.today));
        const orv::Frame read = client_.request("DR", plant_, day);
        if (read.header.status != "OK" || read.payload.size() != orv::kDayRecordSize) {
            ++failures_;
            return;
        }
        orv::DayRecord rec = orv::DayRecord::decode(read.payload);
        const double step = (flip_ = !flip_) ? 0.1 : -0.1;
        for (int index : {5, 6, 7})
            if (!orv::isMissing(rec[index])) rec[index] += step;
        expect(client_.request("DW", plant_, day, {}, rec.encode()));
    }

    std::mt19937 rng_;
    Calendar cal_;
    std::string plant_;
    std::string password_;
    WireClient client_;
    bool ok_ = false;
    bool flip_ = false;
    long failures_ = 0;
};

struct LoadResult {
    Latencies latencies;
    double seconds = 0;
    long operations = 0;
    long failures = 0;
    int connected = 0;
    long rssBeforeKb = 0, rssAfterKb = 0;  // summed over the server processes
};

// `clients` operators spread over the servers' processes; `pause`: each waits
// 0.5..1.5 s between operations. Measures kSeconds once all are connected.
LoadResult runLoad(const std::vector<TestServer*>& processes, int clients, bool pause) {
    const Calendar cal = calendar();
    LoadResult r;
    for (const TestServer* p : processes) r.rssBeforeKb += residentKilobytes(p->pid());
    std::atomic<int> ready{0}, gone{0};
    std::atomic<bool> measuring{false}, stop{false};
    std::mutex merge;
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(clients));
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            // A gentle ramp: a thousand TLS handshakes at once are no operator's morning.
            std::this_thread::sleep_for(std::chrono::milliseconds(pause ? 4 * i : 0));
            std::unique_ptr<Operator> op;
            try {
                op = std::make_unique<Operator>(i, *processes[static_cast<std::size_t>(i) % processes.size()], cal);
            } catch (const std::exception&) {
            }
            if (!op || !op->ok()) {
                ++gone;
                return;
            }
            ++ready;
            Latencies mine;
            std::mt19937 rng(static_cast<unsigned>(i));
            std::uniform_int_distribution<int> think(500, 1500);
            try {
                while (!stop) {
                    op->step(measuring ? &mine : nullptr);
                    if (pause)
                        for (int left = think(rng); left > 0 && !stop; left -= 100)
                            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 100)));
                }
            } catch (const std::exception&) {
                ++gone;
            }
            std::lock_guard lock(merge);
            r.latencies.add(mine);
            r.failures += op->failures();
        });
    }
    while (ready + gone < clients) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    r.connected = ready;
    for (const TestServer* p : processes) r.rssAfterKb += residentKilobytes(p->pid());
    const auto t0 = Clock::now();
    measuring = true;
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    measuring = false;
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    stop = true;
    for (auto& t : threads) t.join();
    for (const auto& v : r.latencies.ms) r.operations += static_cast<long>(v.size());
    return r;
}

void report(benchmark::State& state, const LoadResult& r, int clients) {
    state.SetIterationTime(r.seconds);
    state.counters["clients"] = clients;
    state.counters["connected"] = r.connected;
    state.counters["failures"] = static_cast<double>(r.failures);
    state.counters["ops_per_s"] = static_cast<double>(r.operations) / r.seconds;
    for (int i = 0; i < kOps; ++i) {
        if (r.latencies.ms[i].empty()) continue;
        state.counters[std::string(kOpNames[i]) + "_p50_ms"] = percentile(r.latencies.ms[i], 0.50);
        state.counters[std::string(kOpNames[i]) + "_p99_ms"] = percentile(r.latencies.ms[i], 0.99);
    }
    state.counters["rss_mb"] = static_cast<double>(r.rssAfterKb) / 1024.0;
    if (r.connected > 0)
        state.counters["kb_per_connection"] =
            static_cast<double>(r.rssAfterKb - r.rssBeforeKb) / static_cast<double>(r.connected);
}

std::vector<TestServer*> processesOf(benchmark::State& state, Kind kind, int count) {
    Servers& s = servers(kind);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return {};
    }
    std::vector<TestServer*> out{s.first.get()};
    if (count > 1) out.push_back(secondProcess(s));
    return out;
}

// range(0): store (0 SQLite, 1 PostgreSQL); range(1): server processes.
void BM_ClosedLoop(benchmark::State& state) {
    const auto processes = processesOf(state, static_cast<Kind>(state.range(0)), static_cast<int>(state.range(1)));
    if (processes.empty()) return;
    for (auto _ : state) report(state, runLoad(processes, 20, false), 20);
}

void BM_Operators(benchmark::State& state) {
    const auto processes = processesOf(state, static_cast<Kind>(state.range(0)), static_cast<int>(state.range(1)));
    if (processes.empty()) return;
    for (auto _ : state) report(state, runLoad(processes, 1000, true), 1000);
}

// A plant's year, "RX" for each month of last year, one after the other.
void BM_PlantYear(benchmark::State& state) {
    const auto processes = processesOf(state, static_cast<Kind>(state.range(0)), 1);
    if (processes.empty()) return;
    const TestServer& server = *processes.front();
    WireClient client(server.host(), server.port(), "127.2.0.1");
    const int year = orv::decodeDate(orv::clock().now()).year - 1;
    int plant = 0;
    std::vector<double> ms;
    for (auto _ : state) {
        const std::string id = plantId(1 + plant++ % kReachablePlants);
        const auto t0 = Clock::now();
        for (int month = 1; month <= 12; ++month)
            if (client.request("RX", id, orv::formatDate(orv::encodeDate(year, month, 1))).header.status != "OK")
                state.SkipWithError("a month was refused");
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    state.counters["p50_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
}

}  // namespace

// Each load on SQLite, on PostgreSQL, and on PostgreSQL with two processes.
void storesAndProcesses(benchmark::internal::Benchmark* b) {
    b->ArgNames({"postgres", "prozesse"})->Args({0, 1})->Args({1, 1})->Args({1, 2});
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}
BENCHMARK(BM_ClosedLoop)->Apply(storesAndProcesses);
BENCHMARK(BM_Operators)->Apply(storesAndProcesses);
BENCHMARK(BM_PlantYear)->ArgName("postgres")->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMillisecond);

// Both stores are generated before anything is measured, so the figures are
// taken on a machine that has finished writing gigabytes.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (Kind kind : {Kind::Sqlite, Kind::Postgres})
        if (const Servers& s = servers(kind); !s.error.empty()) std::cerr << s.error << std::endl;
    // Gigabytes just written would otherwise be written back while the clients
    // are timed: PostgreSQL's checkpoint after the load, the page cache's dirty pages.
    if (const Servers& pg = servers(Kind::Postgres); pg.first) orv::testing::execOnDatabase(pg.first->database(), "CHECKPOINT");
    ::sync();
    std::cerr << "Messlast bereit." << std::endl;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
