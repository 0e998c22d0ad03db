// Round trips against a real orventix-server on loopback, side by side with a
// bare TCP ping-pong of the same sizes (93-byte request, 93 + 2024-byte reply).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/dates.h"
#include "server/protocol.h"
#include "support/wire_client.h"
#include "support/test_server.h"

namespace {

using orv::testing::TestServer;
using orv::testing::WireClient;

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
BENCHMARK(BM_DayRead)->Threads(1)->Threads(20)->UseRealTime();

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
    orv::server::Store store(copy.dataDir());
    orv::server::Protocol protocol(store, orv::clock());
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

// ---- bare TCP ping-pong: one thread per connection answers 93 bytes with 2117
constexpr std::size_t kRequest = 93, kReply = 93 + 2024;

bool readFull(int fd, std::uint8_t* p, std::size_t n) {
    while (n) {
        const ssize_t r = ::recv(fd, p, n, 0);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}
bool writeFull(int fd, const std::uint8_t* p, std::size_t n) {
    while (n) {
        const ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}
void noDelay(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

class EchoServer {
public:
    EchoServer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 64);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        std::thread([this] {
            while (true) {
                const int fd = ::accept(listen_, nullptr, nullptr);
                if (fd < 0) return;
                noDelay(fd);
                std::thread([fd] {
                    std::vector<std::uint8_t> in(kRequest), out(kReply, 1);
                    while (readFull(fd, in.data(), kRequest) && writeFull(fd, out.data(), kReply)) {
                    }
                    ::close(fd);
                }).detach();
            }
        }).detach();
    }
    std::uint16_t port = 0;

private:
    int listen_ = -1;
};

void BM_BarePingPong(benchmark::State& state) {
    static EchoServer echo;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(echo.port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) state.SkipWithError("connect");
    noDelay(fd);
    std::vector<std::uint8_t> req(kRequest, 2), reply(kReply);
    for (auto _ : state) {
        if (!writeFull(fd, req.data(), kRequest) || !readFull(fd, reply.data(), kReply)) {
            state.SkipWithError("echo failed");
            break;
        }
    }
    ::close(fd);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BarePingPong)->Threads(1)->Threads(20)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
