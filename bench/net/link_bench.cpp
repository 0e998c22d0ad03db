// "DR" round trips through the command link (Qt socket, event pump, checks and
// dispatch) against orventix-server on loopback, side by side with the floor of
// this machine: a bare blocking TCP ping-pong of the same sizes.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <thread>
#include <vector>

#include "core/bytes.h"
#include "core/dates.h"
#include "core/prompter.h"
#include "net/link.h"
#include "platform/qt_link.h"
#include "support/test_server.h"

namespace {

constexpr std::size_t kRequest = orv::kFrameHeaderSize, kReply = orv::kFrameHeaderSize + orv::kDayRecordBytes;

orv::testing::TestServer& demoServer() {
    static orv::testing::TestServer server({.demo = true});
    return server;
}

// Round trips of "DR" through a fresh link to host:port.
void runDayReads(benchmark::State& state, const std::string& host, std::uint16_t port, double day) {
    orv::platform::ensureCoreApplication();
    orv::platform::QtTcpTransport transport;
    orv::platform::QtEventPump pump;
    orv::ScriptedPrompter prompter;
    orv::MessageLog log;
    orv::ServerLink link(transport, pump, prompter, log);
    link.settings().server = host;
    link.settings().port = port;
    for (auto _ : state) {
        link.ServerBefehl("DR", "@_ANL1", day);
        if (link.errorFlag()) {
            state.SkipWithError("DR failed");
            break;
        }
        log.reset();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_LinkDayRead(benchmark::State& state) {
    orv::testing::TestServer& server = demoServer();
    const orv::CivilDate t = orv::decodeDate(std::floor(orv::clock().now()));
    runDayReads(state, server.host(), server.port(), orv::encodeDate(t.year - 1, 6, 15));
}
BENCHMARK(BM_LinkDayRead)->UseRealTime();

std::vector<std::uint8_t> dayReply(const std::vector<std::uint8_t>& request) {
    orv::FrameHeader h = orv::decodeHeader(request.data());
    orv::CivilDate d = orv::decodeDate(*orv::parseDate(h.date));
    std::vector<std::uint8_t> rec(orv::kDayRecordBytes);
    for (int i = 0; i < 253; ++i) orv::storeF64(rec.data() + 8 * i, i == 250 ? d.day : i == 251 ? d.month : i == 252 ? d.year : 1.5);
    h.status = "OK";
    h.name = "1";
    h.checksum = orv::valueChecksum(rec);
    return orv::encodeFrame(h, rec);
}

bool readFull(int fd, std::uint8_t* p, std::size_t n) {
    for (ssize_t r; n; p += r, n -= static_cast<std::size_t>(r))
        if ((r = ::recv(fd, p, n, 0)) <= 0) return false;
    return true;
}
bool writeFull(int fd, const std::uint8_t* p, std::size_t n) {
    for (ssize_t r; n; p += r, n -= static_cast<std::size_t>(r))
        if ((r = ::send(fd, p, n, MSG_NOSIGNAL)) <= 0) return false;
    return true;
}

// Answers every 93 bytes with 93 + 2024 bytes, on its own thread. With
// `frames` the answer is a valid "DR" reply to the request (the link's floor
// without the server's own work); otherwise constant bytes.
std::uint16_t startEcho(bool frames) {
    int l = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(l, 4);
    socklen_t len = sizeof a;
    ::getsockname(l, reinterpret_cast<sockaddr*>(&a), &len);
    std::thread([l, frames] {
        for (int fd; (fd = ::accept(l, nullptr, nullptr)) >= 0;) {
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::thread([fd, frames] {
                std::vector<std::uint8_t> in(kRequest), out(kReply, 1);
                while (readFull(fd, in.data(), kRequest)) {
                    if (frames) out = dayReply(in);
                    if (!writeFull(fd, out.data(), kReply)) break;
                }
                ::close(fd);
            }).detach();
        }
    }).detach();
    return ntohs(a.sin_port);
}

void BM_LinkDayReadEcho(benchmark::State& state) {
    static const std::uint16_t port = startEcho(true);
    runDayReads(state, "127.0.0.1", port, orv::encodeDate(2012, 7, 3));
}
BENCHMARK(BM_LinkDayReadEcho)->UseRealTime();

void BM_BarePingPong(benchmark::State& state) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    static const std::uint16_t port = startEcho(false);
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) state.SkipWithError("connect");
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::vector<std::uint8_t> req(kRequest, 2), reply(kReply);
    for (auto _ : state) {
        if (!writeFull(fd, req.data(), kRequest) || !readFull(fd, reply.data(), kReply)) {
            state.SkipWithError("ping-pong failed");
            break;
        }
    }
    ::close(fd);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BarePingPong)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
