// "DR" round trips through the command link (Qt event loop, socket, checks and
// dispatch) against orventix-server on loopback, side by side with the floor of
// this machine: a bare blocking TCP ping-pong of the same sizes with a peer
// process. BM_RawDayRead (a blocking client against the server) splits the
// gap between the server's share and the link's.
//
// Loopback round trips on this virtual machine depend on how busy it is: an
// idle vCPU sleeps, and waking it costs tens of microseconds. For the CPU cost
// alone run everything on one CPU: `taskset -c 0 orv_net_bench` (the server
// and the peers inherit the affinity).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <vector>

#include "core/bytes.h"
#include "core/dates.h"
#include "core/prompter.h"
#include "net/link.h"
#include "platform/qt_link.h"
#include "support/pingpong.h"
#include "support/test_server.h"

namespace {

using orv::testing::PingPongPeer;

constexpr std::size_t kRequest = orv::kFrameHeaderSize, kReply = orv::kFrameHeaderSize + orv::kDayRecordSize;

orv::testing::TestServer& demoServer() {
    static orv::testing::TestServer server({.demo = true});
    return server;
}

double serverDay() {
    const orv::CivilDate t = orv::decodeDate(std::floor(orv::clock().now()));
    return orv::encodeDate(t.year - 1, 6, 15);
}

const double kEchoDay = orv::encodeDate(2012, 7, 3);

std::vector<std::uint8_t> dayRequest(double day) {
    return orv::encodeFrame(orv::requestHeader("DR", "@_ANL1", orv::formatDate(day), {}, {}), {});
}

// A valid "DR" reply to `request`: what the link checks and takes over.
std::vector<std::uint8_t> dayReply(const std::vector<std::uint8_t>& request) {
    orv::FrameHeader h = orv::decodeHeader(request.data());
    orv::CivilDate d = orv::decodeDate(*orv::parseDate(h.date));
    std::vector<std::uint8_t> rec(orv::kDayRecordSize);
    for (int i = 0; i < 253; ++i)
        orv::storeF64(rec.data() + 8 * i, i == 250 ? d.day : i == 251 ? d.month : i == 252 ? d.year : 1.5);
    h.status = "OK";
    h.name = "1";
    h.checksum = orv::valueChecksum(rec);
    return orv::encodeFrame(h, rec);
}

// Round trips of "DR" through a fresh link to host:port, through the server
// access (request and reply with the day's bytes).
void runDayReads(benchmark::State& state, const std::string& host, std::uint16_t port, double day) {
    orv::platform::ensureCoreApplication();
    orv::platform::QtTlsTransport transport;
    orv::platform::QtEventPump pump;
    orv::ScriptedPrompter prompter;
    orv::MessageLog log;
    orv::ServerLink link(transport, pump, prompter, log);
    link.session().setServer(host);
    link.session().setPort(port);
    const orv::ServerRequest request{"DR", "@_ANL1", day, "", {}};
    orv::ServerAccess& server = link;
    for (auto _ : state) {
        const orv::ServerReply reply = server.send(request);
        benchmark::DoNotOptimize(reply.payload.data());
        if (reply.error || reply.payload.size() != orv::kDayRecordSize) {
            state.SkipWithError("DR failed");
            break;
        }
        log.reset();
    }
    state.SetItemsProcessed(state.iterations());
}

// A transport that answers every "DR" at once from memory: what a request
// costs the link itself (building, checks, decoding), without any system call.
class InstantTransport : public orv::Transport {
public:
    void setListener(orv::TransportListener* l) override { listener_ = l; }
    void connectTo(const std::string&, std::uint16_t) override {
        connected_ = true;
        listener_->onConnected(0);
    }
    State state() const override { return connected_ ? State::Connected : State::Closed; }
    bool send(std::span<const std::uint8_t> bytes) override {
        if (reply_.empty()) reply_ = dayReply(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        return true;
    }
    void close() override { connected_ = false; }
    void receiveAwhile() override { listener_->onReceived(reply_); }

private:
    orv::TransportListener* listener_ = nullptr;
    bool connected_ = false;
    std::vector<std::uint8_t> reply_;
};

void BM_AccessDayReadInMemory(benchmark::State& state) {
    orv::platform::ensureCoreApplication();
    InstantTransport transport;
    orv::platform::QtEventPump pump;
    orv::ScriptedPrompter prompter;
    orv::MessageLog log;
    orv::ServerLink link(transport, pump, prompter, log);
    link.session().setServer("127.0.0.1");
    link.session().setPort(1);
    const orv::ServerRequest request{"DR", "@_ANL1", kEchoDay, "", {}};
    orv::ServerAccess& server = link;
    for (auto _ : state) {
        const orv::ServerReply reply = server.send(request);
        if (reply.error || reply.payload.size() != orv::kDayRecordSize) {
            state.SkipWithError("DR failed");
            break;
        }
        benchmark::DoNotOptimize(reply.payload.data());
        log.reset();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AccessDayReadInMemory);

// Blocking request-reply rounds of fixed sizes on one connection.
void runPingPong(benchmark::State& state, std::uint16_t port, const std::vector<std::uint8_t>& request,
                 std::size_t replySize) {
    const int fd = orv::testing::connectLoopback(port);
    if (fd < 0) {
        state.SkipWithError("connect");
        return;
    }
    std::vector<std::uint8_t> reply(replySize);
    for (auto _ : state) {
        if (!orv::testing::sendAll(fd, request.data(), request.size()) ||
            !orv::testing::recvAll(fd, reply.data(), reply.size())) {
            state.SkipWithError("round trip failed");
            break;
        }
    }
    ::close(fd);
    state.SetItemsProcessed(state.iterations());
}

// The way every subsystem reads a day: ServerAccess::send.
void BM_AccessDayRead(benchmark::State& state) {
    orv::testing::TestServer& server = demoServer();
    runDayReads(state, server.host(), server.port(), serverDay());
}
BENCHMARK(BM_AccessDayRead)->UseRealTime();

// The same request as the link's, from a blocking client without any checks,
// on plain TCP: against the same server built without TLS (bench/net only).
// BM_RawTlsDayRead (raw_bench.cpp) is the same over TLS.
void BM_RawDayRead(benchmark::State& state) {
    static orv::testing::TestServer plain({.demo = true, .program = "orventix-server-plain"});
    runPingPong(state, plain.port(), dayRequest(serverDay()), kReply);
}
BENCHMARK(BM_RawDayRead)->UseRealTime();

void BM_BarePingPong(benchmark::State& state) {
    static PingPongPeer peer(kRequest, std::vector<std::uint8_t>(kReply, 1));
    runPingPong(state, peer.port(), std::vector<std::uint8_t>(kRequest, 2), kReply);
}
BENCHMARK(BM_BarePingPong)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
