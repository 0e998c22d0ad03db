// Behind a TCP balancer: its connections begin with a PROXY header (version 2)
// naming the client, and the server counts that client's address.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <optional>

#include "server/proxy_header.h"
#include "server/server_fixture.h"
#include "support/test_server.h"
#include "support/wire_client.h"

namespace orv::testing {
namespace {

using server::ProxyHeader;
using Bytes = std::vector<std::uint8_t>;

const Bytes kSignature = {0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D, 0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A};

// A header: version/command, family/transport, then `body` (its length is set).
Bytes header(std::uint8_t versionCommand, std::uint8_t family, const Bytes& body) {
    Bytes h = kSignature;
    h.insert(h.end(), {versionCommand, family, static_cast<std::uint8_t>(body.size() >> 8),
                       static_cast<std::uint8_t>(body.size() & 0xFF)});
    h.insert(h.end(), body.begin(), body.end());
    return h;
}

// What a balancer sends for a TCP client over IPv4.
Bytes tcp4(const std::string& client, std::uint16_t port) {
    Bytes body(12, 0);
    ::inet_pton(AF_INET, client.c_str(), body.data());
    ::inet_pton(AF_INET, "127.0.0.1", body.data() + 4);
    body[8] = static_cast<std::uint8_t>(port >> 8);
    body[9] = static_cast<std::uint8_t>(port & 0xFF);
    body[10] = 0x6E;  // 28160
    body[11] = 0x00;
    return header(0x21, 0x11, body);
}

TEST(ProxyHeaderParser, ReadsWhatBalancersSendAndRefusesTheRest) {
    Bytes v6(36, 0);
    ::inet_pton(AF_INET6, "2001:db8::1", v6.data());
    v6[32] = 0x13;
    v6[33] = 0x88;  // 5000
    Bytes withExtension = tcp4("192.0.2.9", 1234);
    withExtension[15] += 4;
    withExtension.insert(withExtension.end(), {0x04, 0x00, 0x01, 0x00});  // a TLV the server ignores
    const Bytes full = tcp4("203.0.113.7", 40000);
    Bytes tooLong = header(0x21, 0x11, {});
    tooLong[14] = 0x20;  // 8192 bytes announced

    struct Case {
        const char* what;
        Bytes bytes;
        ProxyHeader::Status status;
        std::size_t size = 0;
        std::string address = {};
        std::uint16_t port = 0;
    };
    using enum ProxyHeader::Status;
    const Case cases[] = {
        {"IPv4", full, Complete, 28, "203.0.113.7", 40000},
        {"IPv6", header(0x21, 0x21, v6), Complete, 52, "2001:db8::1", 5000},
        {"with an extension after the addresses", withExtension, Complete, 32, "192.0.2.9", 1234},
        {"LOCAL: the balancer's own check", header(0x20, 0x11, Bytes(12, 1)), Complete, 28},
        {"UNSPEC", header(0x21, 0x00, {}), Complete, 16},
        {"nothing yet", {}, Incomplete, 16},
        {"part of the fixed part", Bytes(full.begin(), full.begin() + 10), Incomplete, 16},
        {"part of the addresses", Bytes(full.begin(), full.begin() + 20), Incomplete, 28},
        {"a TLS hello instead", {0x16, 0x03, 0x01, 0x02, 0x00}, Malformed},
        {"version 1", header(0x11, 0x11, Bytes(12, 0)), Malformed},
        {"unknown command", header(0x22, 0x11, Bytes(12, 0)), Malformed},
        {"IPv4 addresses cut short", header(0x21, 0x11, Bytes(8, 0)), Malformed},
        {"UDP", header(0x21, 0x12, Bytes(12, 0)), Malformed},
        {"longer than any balancer sends", tooLong, Malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProxyHeader h = server::parseProxyHeader(c.bytes);
        EXPECT_EQ(h.status, c.status);
        if (c.status == Malformed) {
            EXPECT_FALSE(h.fault.empty());
            continue;
        }
        EXPECT_EQ(h.size, c.size);
        EXPECT_EQ(h.address, c.address);
        EXPECT_EQ(h.port, c.port);
    }
}

// The balancer is 127.0.0.2; clients elsewhere connect from 127.0.0.1.
constexpr const char* kBalancer = "127.0.0.2";

struct ServerBalancer : ::testing::Test {
    TestServer server{{.serveArgs = {"--proxy-von", kBalancer, "--max-pro-adresse", "2"}}};

    std::unique_ptr<WireClient> through(const std::string& client, std::uint16_t port = 40000) {
        const Bytes h = tcp4(client, port);
        return std::make_unique<WireClient>(server.host(), server.port(), kBalancer, h);
    }
};

TEST_F(ServerBalancer, FailedLoginsCountForTheClientBehindTheBalancer) {
    // One client guesses until it has to wait (a new connection per guess).
    std::optional<Frame> refused;
    for (int i = 0; i < 8 && !refused; ++i) {
        const Frame f = through("198.51.100.1")->login("ADMIN", "FALSCH99");
        if (f.header.name == "Zu viele Fehlversuche ! Bitte warten.") refused = f;
    }
    ASSERT_TRUE(refused);
    // Another client behind the same balancer, and one without it, are not held up.
    EXPECT_EQ(through("198.51.100.2")->login("ADMIN", "GEHEIM12").header.status, "OK");
    WireClient direct(server.host(), server.port());
    EXPECT_EQ(direct.login("ADMIN", "GEHEIM12").header.status, "OK");
}

TEST_F(ServerBalancer, TheCapPerAddressCountsTheClientBehindTheBalancer) {
    std::vector<std::unique_ptr<WireClient>> first;
    for (std::uint16_t port : {40001, 40002}) {
        first.push_back(through("198.51.100.1", port));
        ASSERT_EQ(first.back()->request("CA", "@_ANL0", todayText()).header.status, "OK");
    }
    // Both of that client's connections have spoken: a third is refused.
    EXPECT_THROW(through("198.51.100.1", 40003), std::runtime_error);
    // The balancer's address is no client: others behind it are served.
    for (const char* other : {"198.51.100.2", "198.51.100.3"})
        EXPECT_EQ(through(other)->request("CA", "@_ANL0", todayText()).header.status, "OK") << other;
}

TEST_F(ServerBalancer, AHeaderFromElsewhereOrAMissingOrBrokenOneCloses) {
    // A client that claims another address without being a balancer.
    EXPECT_THROW(WireClient(server.host(), server.port(), "127.0.0.1", tcp4("198.51.100.1", 40000)), std::runtime_error);
    // The balancer always sends the header.
    EXPECT_THROW(WireClient(server.host(), server.port(), kBalancer), std::runtime_error);
    Bytes broken = tcp4("198.51.100.1", 40000);
    broken[12] = 0x11;  // version 1
    PlainSocket s(kBalancer, server.port());
    ASSERT_TRUE(s.send(broken));
    EXPECT_TRUE(s.closedWithin(10000));
    // Clients without a balancer are served as before.
    WireClient direct(server.host(), server.port());
    EXPECT_EQ(direct.request("CA", "@_ANL0", todayText()).header.status, "OK");
}

}  // namespace
}  // namespace orv::testing
