// The server's side of a day read over TLS, without any link code: a blocking
// OpenSSL client against the real server (BM_RawTlsDayRead); beside
// BM_RawDayRead (link_bench.cpp, plain TCP) it shows what encryption costs a
// round trip. Then what a connection costs before its first reply
// (BM_ConnectHandshakeCA) and the login with its password hash on its own
// (BM_LoginWithHash, dominated by Argon2id).
#include <benchmark/benchmark.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/dates.h"
#include "net/dayrecord.h"
#include "net/frame.h"
#include "support/test_server.h"
#include "support/wire_client.h"

namespace {

using orv::testing::TestServer;

constexpr std::size_t kDayReply = orv::kFrameHeaderSize + orv::kDayRecordSize;

TestServer& tlsServer() {
    static TestServer server({.demo = true});
    return server;
}

std::vector<std::uint8_t> dayRequest() {
    const orv::CivilDate t = orv::decodeDate(std::floor(orv::clock().now()));
    const double day = orv::encodeDate(t.year - 1, 6, 15);
    return orv::encodeFrame(orv::requestHeader("DR", "@_ANL1", orv::formatDate(day), {}, {}), {});
}

// A blocking TLS 1.3 client on one socket; no verification (the figure is
// the channel's cost, not the trust decision's).
class TlsClient {
public:
    explicit TlsClient(std::uint16_t port, const std::string& source = {}) {
        fd_ = orv::testing::connectFrom(source, "127.0.0.1", port);
        ctx_ = SSL_CTX_new(TLS_client_method());
        ssl_ = SSL_new(ctx_);
        SSL_set_min_proto_version(ssl_, TLS1_3_VERSION);
        ok_ = fd_ >= 0 && SSL_set_fd(ssl_, fd_) == 1 && SSL_connect(ssl_) == 1;
        ERR_clear_error();
    }
    ~TlsClient() {
        SSL_free(ssl_);
        SSL_CTX_free(ctx_);
        if (fd_ >= 0) ::close(fd_);
    }
    TlsClient(const TlsClient&) = delete;
    TlsClient& operator=(const TlsClient&) = delete;

    bool ok() const { return ok_; }
    bool sendAll(const std::vector<std::uint8_t>& bytes) {
        return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
    }
    bool recvAll(std::uint8_t* p, std::size_t n) {
        while (n > 0) {
            const int got = SSL_read(ssl_, p, static_cast<int>(n));
            if (got <= 0) return false;
            p += got;
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }
    // One whole reply frame; false when the connection failed or the status is not "OK".
    bool replyOk(std::vector<std::uint8_t>& buf) {
        buf.resize(orv::kFrameHeaderSize);
        if (!recvAll(buf.data(), buf.size())) return false;
        const orv::FrameHeader h = orv::decodeHeader(buf.data());
        const std::size_t n = h.payloadLength().value_or(0);
        buf.resize(orv::kFrameHeaderSize + n);
        return recvAll(buf.data() + orv::kFrameHeaderSize, n) && h.statusOk();
    }

private:
    int fd_ = -1;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    bool ok_ = false;
};

void BM_RawTlsDayRead(benchmark::State& state) {
    TlsClient c(tlsServer().port());
    if (!c.ok()) {
        state.SkipWithError("handshake");
        return;
    }
    const auto request = dayRequest();
    std::vector<std::uint8_t> reply(kDayReply);
    for (auto _ : state) {
        if (!c.sendAll(request) || !c.recvAll(reply.data(), reply.size())) {
            state.SkipWithError("round trip failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawTlsDayRead)->UseRealTime();

// Connect, handshake, "CA" and its reply, close. The source address turns
// over 127.0.0.2 .. 127.0.0.254: one address may begin only 50 handshakes a
// second, and the figure is the handshake's, not the rate limit's.
void BM_ConnectHandshakeCA(benchmark::State& state) {
    const std::uint16_t port = tlsServer().port();
    const auto request =
        orv::encodeFrame(orv::requestHeader("CA", "@_ANL0", orv::formatDate(std::floor(orv::clock().now())), {}, {}), {});
    std::vector<std::uint8_t> reply;
    int source = 0;
    for (auto _ : state) {
        TlsClient c(port, "127.0.0." + std::to_string(2 + source++ % 253));
        if (!c.ok() || !c.sendAll(request) || !c.replyOk(reply)) {
            state.SkipWithError("CA failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConnectHandshakeCA)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LoginWithHash(benchmark::State& state) {
    TestServer& server = tlsServer();
    orv::testing::WireClient c(server.host(), server.port());
    for (auto _ : state) {
        if (!c.login(server.options().adminName, server.options().adminPassword).header.statusOk()) {
            state.SkipWithError("login refused");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoginWithHash)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
