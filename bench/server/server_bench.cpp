// Round trips against a real orventix-server on loopback, side by side with a
// bare TCP ping-pong of the same sizes (93-byte request, 93 + 2024-byte reply)
// with a peer process. Many clients are driven from one epoll loop, each
// connection with one request outstanding: 20 blocking threads on two cores
// measure the scheduler more than the server.
//
// Loopback round trips on this virtual machine depend on how busy it is: an
// idle vCPU sleeps, and waking it costs tens of microseconds. For the CPU cost
// of one client run on one CPU: `taskset -c 0 orv_server_bench --benchmark_filter=/threads:1`.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "core/clock.h"
#include "core/dates.h"
#include "net/dayrecord.h"
#include "server/day_history.h"
#include "server/protocol.h"
#include "server/security.h"
#include "support/pingpong.h"
#include "support/server_load.h"
#include "support/test_server.h"
#include "support/wire_client.h"

namespace {

using orv::testing::PingPongPeer;
using orv::testing::TestServer;
using orv::testing::WireClient;

constexpr std::size_t kRequest = 93, kReply = 93 + 2024;

TestServer& demoServer() {
    static TestServer server({.demo = true});
    return server;
}

std::string lastYearDay() {
    const orv::CivilDate t = orv::decodeDate(std::floor(orv::clock().now()));
    return orv::formatDate(orv::encodeDate(t.year - 1, 6, 15));
}

void BM_DayRead(benchmark::State& state) {
    TestServer& server = demoServer();
    WireClient c(server.host(), server.port());
    const std::string date = lastYearDay();
    for (auto _ : state) {
        auto f = c.request("DR", "@_ANL1", date);
        benchmark::DoNotOptimize(f.payload.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DayRead)->Threads(1)->UseRealTime();
// The same with 20 blocking client threads: on two cores mostly the scheduler.
BENCHMARK(BM_DayRead)->Threads(20)->UseRealTime();

void BM_MonthFile(benchmark::State& state) {
    TestServer& server = demoServer();
    WireClient c(server.host(), server.port());
    const orv::CivilDate t = orv::decodeDate(std::floor(orv::clock().now()));
    const std::string date = orv::formatDate(orv::encodeDate(t.year - 1, 1, 1));
    for (auto _ : state) {
        auto f = c.request("RX", "@_ANL1", date);
        if (f.payload.size() != 31 * 2024) state.SkipWithError("short month");
    }
    state.SetBytesProcessed(state.iterations() * 31 * 2024);
}
BENCHMARK(BM_MonthFile)->UseRealTime();

// Every month of both demo plants, then the server's peak resident memory.
void BM_AllMonthsMemory(benchmark::State& state) {
    TestServer& server = demoServer();
    WireClient c(server.host(), server.port());
    const int thisYear = orv::decodeDate(std::floor(orv::clock().now())).year;
    for (auto _ : state) {
        for (const char* plant : {"@_ANL1", "@_ANL2"})
            for (int y = 2010; y <= thisYear; ++y)
                for (int m = 1; m <= 12; ++m)
                    c.request("RX", plant, orv::formatDate(orv::encodeDate(y, m, 1)));
    }
    std::ifstream status("/proc/" + std::to_string(server.pid()) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) state.counters["server_peak_kB"] = std::stod(line.substr(6));
}
BENCHMARK(BM_AllMonthsMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The server's own work for one "DR" (no network): what the round trip adds.
void BM_HandleDayRead(benchmark::State& state) {
    static TestServer copy({.demo = true, .start = false});
    static const auto store = orv::server::openStore({copy.dataDir(), {}});
    orv::server::Protocol protocol(*store, orv::clock());
    orv::server::Session session;
    const auto bytes = orv::encodeFrame(orv::requestHeader("DR", "@_ANL1", lastYearDay(), {}, {}), {});
    orv::FrameAssembler assembler(orv::kMaxRequestPayload);
    std::vector<orv::Frame> frames;
    for (auto _ : state) {
        frames.clear();
        assembler.feed(bytes, frames);
        auto res = protocol.handle(session, frames.front());
        benchmark::DoNotOptimize(res.reply.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandleDayRead);

// A login as the I/O thread sees it: the user lookup and the answer, with the
// password hash run elsewhere (on the server's worker thread). Beside it the
// whole login with the hash, which the I/O thread used to carry.
void loginBench(benchmark::State& state, bool withHash) {
    static TestServer copy({.start = false});
    static const auto store = orv::server::openStore({copy.dataDir(), {}});
    orv::server::Protocol protocol(*store, orv::clock());
    const std::string wire = *orv::server::shiftEncode("FALSCH1");
    const std::vector<std::uint8_t> payload(wire.begin(), wire.end());
    int n = 0;
    for (auto _ : state) {
        orv::server::Session session;
        // A new address each time: no delay cuts the work short.
        session.address = "10.0." + std::to_string(n / 250 % 250) + "." + std::to_string(n % 250);
        ++n;
        const orv::Frame f{orv::requestHeader("PP", "@_ANL0", lastYearDay(), "ADMIN", payload), payload};
        auto begun = protocol.beginLogin(session, f);
        auto* check = std::get_if<orv::server::LoginCheck>(&begun);
        if (!check) {
            state.SkipWithError("login answered without a check");
            break;
        }
        if (withHash) check->run();
        auto res = protocol.finishLogin(session, f, *check);
        benchmark::DoNotOptimize(res.reply.data());
    }
    state.SetItemsProcessed(state.iterations());
}
void BM_LoginOnIoThread(benchmark::State& state) { loginBench(state, false); }
BENCHMARK(BM_LoginOnIoThread);
void BM_LoginWithHash(benchmark::State& state) { loginBench(state, true); }
BENCHMARK(BM_LoginWithHash)->Unit(benchmark::kMillisecond);

// ---- the change history

// "DW" saves alternating between two records that differ in `changed` values,
// on the product's server (every change recorded, arg 1) and on the same
// program built without the recording (arg 0): what the history costs a save.
void BM_DaySave(benchmark::State& state) {
    const int changed = static_cast<int>(state.range(0));
    const bool history = state.range(1) != 0;
    static TestServer withHistory;
    static TestServer without({.program = "orventix-server-nohistory"});
    TestServer& server = history ? withHistory : without;
    WireClient c(server.host(), server.port());
    if (c.login("ADMIN", "GEHEIM12").header.status != "OK") {
        state.SkipWithError("login refused");
        return;
    }
    const double today = std::floor(orv::clock().now());
    const orv::CivilDate t = orv::decodeDate(today);
    std::vector<std::uint8_t> records[2];
    for (int k = 0; k < 2; ++k) {
        orv::DayRecord r;
        r.setDate(t);
        for (int i = 1; i <= orv::kMaxJournalIndex; ++i) r[i] = i <= changed ? 10.0 * i + k : 1.0;
        records[k] = r.encode();
    }
    const std::string date = orv::formatDate(today);
    // Both records stored once first: the measured saves change `changed` values each.
    for (const auto& r : records) c.request("DW", "@_ANL1", date, {}, r);
    int k = 0;
    for (auto _ : state) {
        if (c.request("DW", "@_ANL1", date, {}, records[k]).header.status != "OK") {
            state.SkipWithError("save refused");
            break;
        }
        k = 1 - k;
    }
    state.SetItemsProcessed(state.iterations());
}
// An operator's day (up to ten values) and all 249 values, each with and without history.
BENCHMARK(BM_DaySave)->Args({10, 1})->Args({10, 0})->Args({249, 1})->Args({249, 0})->UseRealTime();

// What the storage of a save's history needs at the least: the store's own
// commit of one day (as durable as the server's, synchronous=FULL) with
// `rows` history rows of an operator's save, hashed into the chain, and the
// chain's head; without the server, its TLS and its reading of the old day. The
// difference to rows=0 is the floor under BM_DaySave's cost of the history.
void BM_HistoryStorageFloor(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    TestServer dir({.start = false});
    const auto store = orv::server::openStore({dir.dataDir(), dir.database()});
    const double today = std::floor(orv::clock().now());
    orv::DayRecord r;
    r.setDate(orv::decodeDate(today));
    const auto day = static_cast<std::int64_t>(today);
    std::vector<orv::server::HistoryRow> history(static_cast<std::size_t>(rows));
    orv::server::ChainHead head{0, orv::server::kNoHash, 0, orv::server::kNoHash};
    for (auto _ : state) {
        r[1] = r[1] + 1;  // the day changes every time
        for (int i = 0; i < rows; ++i) {
            auto& h = history[static_cast<std::size_t>(i)];
            h = {++head.seq, day, i + 1, "12.5", "13.25", "MAYER", "192.0.2.7", 1797258350, "DW", head.hash, {}};
            h.hash = orv::server::rowHash(h);
            head.hash = h.hash;
        }
        orv::server::Transaction tx(*store);
        if (rows > 0) {
            store->putHistory("@_ANL1", history);
            store->putChainHead("@_ANL1", head);
        }
        store->putDay("@_ANL1", day, r.encode());
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HistoryStorageFloor)->Arg(0)->Arg(10)->Arg(249)->UseRealTime();

// "VH" for one day of a busy plant's year: every one of the 249 values changed
// twice a day for 365 days (181,770 rows), written straight into the store.
void BM_HistoryOfOneDayInABusyYear(benchmark::State& state) {
    static TestServer server({.start = false});
    static const bool filled = [] {
        const auto store = orv::server::openStore({server.dataDir(), server.database()});
        const orv::CivilDate t = orv::decodeDate(std::floor(orv::clock().now()));
        const auto first = static_cast<std::int64_t>(orv::encodeDate(t.year - 1, 1, 1));
        orv::server::Transaction tx(*store);
        for (std::int64_t day = first; day < first + 365; ++day)
            for (int save = 0; save < 2; ++save) {
                orv::DayRecord r;
                r.setDate(orv::decodeDate(static_cast<double>(day)));
                for (int i = 1; i <= orv::kMaxJournalIndex; ++i) r[i] = i + 0.5 * save + 1;
                orv::server::writeDayRecorded(*store, "@_ANL1", day, r.encode(), {"MAYER", "192.0.2.7", "DW"});
            }
        tx.commit();
        server.start();
        return true;
    }();
    benchmark::DoNotOptimize(filled);
    WireClient c(server.host(), server.port());
    if (c.login("ADMIN", "GEHEIM12").header.status != "OK") {
        state.SkipWithError("login refused");
        return;
    }
    const std::string date = lastYearDay();
    for (auto _ : state) {
        const auto f = c.request("VH", "@_ANL1", date);
        if (f.header.status != "OK" || f.payload.empty()) state.SkipWithError("no history");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HistoryOfOneDayInABusyYear)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- many clients from one thread, and the bare floor

// Keeps `clients` connections to `port` busy from one epoll loop, each with
// one request outstanding; an iteration is one completed reply. Replies are
// counted by size, their start marks and length checked when they begin in one read.
void runConcurrent(benchmark::State& state, std::uint16_t port, int clients, const std::vector<std::uint8_t>& request,
                   std::size_t replySize) {
    const int ep = ::epoll_create1(EPOLL_CLOEXEC);
    std::vector<int> fds;
    for (int i = 0; i < clients; ++i) {
        const int fd = orv::testing::connectLoopback(port);
        if (fd < 0) break;
        fds.push_back(fd);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u32 = static_cast<std::uint32_t>(i);
        ::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
    }
    const std::string length = orv::formatFrameLength(replySize - orv::kFrameHeaderSize);
    std::vector<std::size_t> offset(fds.size(), 0);  // within the current reply
    std::vector<std::uint8_t> buf(64 * 1024);
    bool ok = static_cast<int>(fds.size()) == clients;
    for (int fd : fds) ok = ok && orv::testing::sendAll(fd, request.data(), request.size());
    std::size_t done = 0;  // replies complete but not yet counted
    epoll_event events[64];
    for (auto _ : state) {
        while (ok && done == 0) {
            const int n = ::epoll_wait(ep, events, 64, -1);
            for (int e = 0; ok && e < n; ++e) {
                const std::uint32_t i = events[e].data.u32;
                const ssize_t r = ::recv(fds[i], buf.data(), buf.size(), MSG_DONTWAIT);
                if (r < 0 && (errno == EAGAIN || errno == EINTR)) continue;
                if (r <= 0) {
                    ok = false;
                    break;
                }
                for (std::size_t pos = 0; ok && pos < static_cast<std::size_t>(r);) {
                    const std::size_t left = static_cast<std::size_t>(r) - pos;
                    if (offset[i] == 0 && left >= orv::kFrameHeaderSize)
                        ok = orv::headerMarksValid(buf.data() + pos) &&
                             std::memcmp(buf.data() + pos + orv::frame_layout::kLength + 1, length.data(), 8) == 0;
                    const std::size_t take = std::min(left, replySize - offset[i]);
                    pos += take;
                    offset[i] += take;
                    if (offset[i] == replySize) {
                        offset[i] = 0;
                        ++done;
                        ok = ok && orv::testing::sendAll(fds[i], request.data(), request.size());
                    }
                }
            }
        }
        if (!ok) {
            state.SkipWithError("a connection failed or a reply was not the expected one");
            break;
        }
        --done;
    }
    for (int fd : fds) ::close(fd);
    ::close(ep);
    state.SetItemsProcessed(state.iterations());
    state.counters["clients"] = clients;
}

void BM_DayReadClients(benchmark::State& state) {
    TestServer& server = demoServer();
    const auto request = orv::encodeFrame(orv::requestHeader("DR", "@_ANL1", lastYearDay(), {}, {}), {});
    runConcurrent(state, server.port(), static_cast<int>(state.range(0)), request, kReply);
}
BENCHMARK(BM_DayReadClients)->Arg(1)->Arg(20)->UseRealTime();

// Any reply of the right size would do; a frame lets one driver check both.
PingPongPeer& barePeer() {
    orv::FrameHeader h = orv::requestHeader("DR", "@_ANL1", lastYearDay(), "1", {});
    h.status = "OK";
    static PingPongPeer peer(kRequest, orv::encodeFrame(h, std::vector<std::uint8_t>(kReply - kRequest, 1)));
    return peer;
}

void BM_BarePingPong(benchmark::State& state) {
    const int fd = orv::testing::connectLoopback(barePeer().port());
    if (fd < 0) state.SkipWithError("connect");
    std::vector<std::uint8_t> req(kRequest, 2), reply(kReply);
    for (auto _ : state) {
        if (!orv::testing::sendAll(fd, req.data(), kRequest) || !orv::testing::recvAll(fd, reply.data(), kReply)) {
            state.SkipWithError("echo failed");
            break;
        }
    }
    ::close(fd);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BarePingPong)->UseRealTime();

void BM_BarePingPongClients(benchmark::State& state) {
    runConcurrent(state, barePeer().port(), static_cast<int>(state.range(0)), std::vector<std::uint8_t>(kRequest, 2),
                  kReply);
}
BENCHMARK(BM_BarePingPongClients)->Arg(1)->Arg(20)->UseRealTime();

// ---- one client's day reads while others load the server (the connection
// tests check that it is served at all; here is how fast)

void readBesideLoad(benchmark::State& state, TestServer& server) {
    WireClient other(server.host(), server.port());
    const std::string day = lastYearDay();
    for (auto _ : state) {
        if (other.request("DR", "@_ANL1", day).header.status != "OK") {
            state.SkipWithError("a day read was refused");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// 50 peers that sent 165 month requests each and read nothing.
void BM_DayReadBesideUnreadReplies(benchmark::State& state) {
    TestServer server({.demo = true});
    const auto greedy = orv::testing::unreadingPeers(server.host(), server.port(), "@_ANL1", 50, 165);
    readBesideLoad(state, server);
}
BENCHMARK(BM_DayReadBesideUnreadReplies)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

// A peer pipelining day reads and four guessing passwords.
void BM_DayReadBesideFlood(benchmark::State& state) {
    TestServer server({.demo = true});
    orv::testing::Flood flood(server.host(), server.port(), "@_ANL1");
    readBesideLoad(state, server);
    state.counters["pipelined"] = static_cast<double>(flood.pipelined());
    state.counters["refused_logins"] = static_cast<double>(flood.refused());
}
BENCHMARK(BM_DayReadBesideFlood)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
