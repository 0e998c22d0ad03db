// The server's connections against peers that hold sockets, never finish a
// handshake or a frame, never read their replies or flood it: everybody else
// stays served.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "server/server_fixture.h"
#include "support/server_load.h"
#include "support/test_server.h"
#include "support/wire_client.h"

namespace orv::testing {
namespace {

constexpr const char* kPlant = "@_ANL1";

// A bare socket that never shakes hands, from a chosen loopback source address
// (127.0.0.x), so that one test can play several machines.
using RawPeer = PlainSocket;

std::string serverLog(const TestServer& s) {
    std::ifstream f(std::filesystem::path(s.dataDir()).parent_path() / "server.log", std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Waits (a safety limit, no measurement) until the log holds `text`.
bool waitForLog(const TestServer& s, const std::string& text) {
    for (int i = 0; i < 600; ++i) {
        if (serverLog(s).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
    return n;
}

long residentKilobytes(int pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    return -1;
}

// Silent sockets from other machines fill the server: the longest-silent one
// that never logged in makes room for a newcomer.
TEST(ServerConnections, SilentConnectionsMakeRoomAtTheOverallCap) {
    TestServer server;
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (int a = 2; a <= 5; ++a)
        for (int i = 0; i < 64; ++i)
            silent.push_back(std::make_unique<RawPeer>("127.0.0." + std::to_string(a), server.port()));
    WireClient operatorPc(server.host(), server.port());
    EXPECT_EQ(operatorPc.request("DI", kPlant, todayText()).header.status, "OK");
    // The oldest silent one was closed for it.
    EXPECT_TRUE(silent.front()->closedWithin(60000));
    EXPECT_EQ(operatorPc.request("DI", kPlant, todayText()).header.status, "OK");
}

// 256 silent sockets from one address (a plant network behind NAT) used to
// lock out every operator behind it at the 64th. Now the newcomer gets in and
// that address's longest-silent socket that never sent a request goes; an
// operator who only reads has sent requests and stays.
TEST(ServerConnections, SilentSocketsFromOneAddressLeaveItsOperatorsServed) {
    TestServer server;
    WireClient reader(server.host(), server.port(), "127.0.0.1");
    ASSERT_EQ(reader.request("CA", "@_ANL0", todayText()).header.status, "OK");
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (int i = 0; i < 256; ++i) silent.push_back(std::make_unique<RawPeer>("127.0.0.1", server.port()));
    WireClient newcomer(server.host(), server.port(), "127.0.0.1");
    EXPECT_EQ(newcomer.request("DR", kPlant, todayText()).header.status, "OK");
    EXPECT_EQ(reader.request("DR", kPlant, todayText()).header.status, "OK");
    EXPECT_TRUE(silent.front()->closedWithin(60000));
    // One log line a minute, not one per closed socket.
    EXPECT_EQ(occurrences(serverLog(server), "Zu viele Verbindungen"), 1u) << serverLog(server);
}

// Only when every connection of the address has spoken is the newcomer refused.
TEST(ServerConnections, NewcomerIsRefusedOnlyWhenNoSilentConnectionCanGo) {
    TestServer server({.serveArgs = {"--max-pro-adresse", "3"}});
    std::vector<std::unique_ptr<WireClient>> spoken;
    for (int i = 0; i < 3; ++i) {
        spoken.push_back(std::make_unique<WireClient>(server.host(), server.port(), "127.0.0.6"));
        ASSERT_EQ(spoken.back()->request("CA", "@_ANL0", todayText()).header.status, "OK");
    }
    RawPeer refused("127.0.0.6", server.port());
    EXPECT_TRUE(refused.closedWithin(60000));
    for (auto& c : spoken) EXPECT_EQ(c->request("DR", kPlant, todayText()).header.status, "OK");
    EXPECT_NE(serverLog(server).find("1 abgewiesen (1 wegen der Grenze je Adresse)"), std::string::npos)
        << serverLog(server);
}

// A handshake that never comes or stops halfway, and a frame begun and not
// finished, are closed after the frame time-out; a connection that never sent
// anything after the idle time. Clients that have spoken stay, logged in or not.
TEST(ServerConnections, UnfinishedHandshakesFramesAndSilentConnectionsAreClosed) {
    TestServer server({.serveArgs = {"--rahmen-zeitlimit", "1", "--leerlauf-zeitlimit", "3"}});
    WireClient logged(server.host(), server.port());
    ASSERT_EQ(logged.login("ADMIN", "GEHEIM12").header.status, "OK");
    WireClient reader(server.host(), server.port());
    ASSERT_EQ(reader.request("CA", "@_ANL0", todayText()).header.status, "OK");
    RawPeer noHello("127.0.0.1", server.port());
    RawPeer halfHello("127.0.0.1", server.port());
    const std::uint8_t recordStart[] = {0x16, 0x03, 0x01, 0x02, 0x00};  // a handshake record of 512 bytes
    ASSERT_TRUE(halfHello.send(recordStart));
    WireClient half(server.host(), server.port());
    const auto header = encodeFrame(requestHeader("DR", kPlant, todayText(), {}, {}), {});
    half.sendRaw(std::span(header).first(50));
    WireClient silent(server.host(), server.port());
    EXPECT_TRUE(noHello.closedWithin(60000));
    EXPECT_TRUE(halfHello.closedWithin(60000));
    EXPECT_TRUE(half.closedByServer());
    EXPECT_TRUE(silent.closedByServer());
    EXPECT_EQ(logged.request("DR", kPlant, todayText()).header.status, "OK");
    EXPECT_EQ(reader.request("DR", kPlant, todayText()).header.status, "OK");
    const std::string log = serverLog(server);
    EXPECT_NE(log.find("Rahmen nicht vollständig"), std::string::npos) << log;
    EXPECT_NE(log.find("TLS-Handshake(s) nicht rechtzeitig abgeschlossen"), std::string::npos) << log;
}

// A flood of handshakes from one address: beyond the rate the sockets are
// closed without a handshake (logged once with a count); a client of that
// address that is already served, and every other address, are not held up.
TEST(ServerConnections, HandshakeFloodFromOneAddressIsCutToTheRate) {
    TestServer server({.serveArgs = {"--max-pro-adresse", "4096", "--max-verbindungen", "4096"}});
    WireClient served(server.host(), server.port(), "127.0.0.7");
    ASSERT_EQ(served.request("CA", "@_ANL0", todayText()).header.status, "OK");
    // All connected first, then every hello begun at once: far more than the
    // burst within a few milliseconds, however slow the machine.
    std::vector<std::unique_ptr<RawPeer>> flood;
    for (int i = 0; i < 400; ++i) flood.push_back(std::make_unique<RawPeer>("127.0.0.7", server.port()));
    const std::uint8_t recordStart[] = {0x16, 0x03, 0x01, 0x02, 0x00};
    for (auto& peer : flood) ASSERT_TRUE(peer->send(recordStart));
    EXPECT_TRUE(waitForLog(server, "Zu viele TLS-Handshakes")) << serverLog(server);
    EXPECT_EQ(served.request("DR", kPlant, todayText()).header.status, "OK");
    EXPECT_EQ(WireClient(server.host(), server.port(), "127.0.0.8").request("DR", kPlant, todayText()).header.status,
              "OK");
    EXPECT_EQ(occurrences(serverLog(server), "Zu viele TLS-Handshakes"), 1u) << serverLog(server);
}

// Peers that send 165 month requests each and never read: the server stops
// reading from them instead of piling up replies, and another client is
// served all the while. Before, the server worked through all 8250 requests
// first. (How fast it is served is measured in orv_server_bench.)
TEST(ServerConnections, PeersThatDoNotReadTheirRepliesCostNoMemory) {
    TestServer server({.demo = true});
    WireClient other(server.host(), server.port());
    ASSERT_EQ(other.request("DR", kPlant, todayText()).header.status, "OK");
    const long before = residentKilobytes(server.pid());
    const auto greedy = unreadingPeers(server.host(), server.port(), kPlant, 50, 165);
    int served = 0;
    for (int i = 0; i < 20; ++i) served += other.request("DR", kPlant, todayText()).header.status == "OK";
    EXPECT_EQ(served, 20);
    // The 8250 month replies (some 60 kB each) piled up would be about 500 MB.
    // Measured as growth over the warmed-up server, with room for fifty TLS
    // sessions and the sanitizers' quarantine (about 125 MB under ASan).
    const long grown = residentKilobytes(server.pid()) - before;
    EXPECT_GT(before, 0);
    EXPECT_LT(grown, 300 * 1024) << grown << " kB";
    RecordProperty("grown_kB", std::to_string(grown));
}

// One peer pipelining requests as fast as it can and a flood of wrong logins
// (each a deliberately slow hash) do not hold up another client's reads:
// they are all answered while the flood goes on, and the flood is served too.
TEST(ServerConnections, FloodersDoNotHoldUpOthers) {
    TestServer server({.demo = true});
    Flood flood(server.host(), server.port(), kPlant);
    // The flood under way before the other client starts.
    for (int i = 0; i < 600 && (flood.pipelined() < 64 || flood.refused() < 4); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_GE(flood.pipelined(), 64);
    WireClient other(server.host(), server.port());
    const long pipelinedBefore = flood.pipelined();
    int served = 0;
    for (int i = 0; i < 40; ++i) served += other.request("DR", kPlant, todayText()).header.status == "OK";
    const long pipelinedDuring = flood.pipelined() - pipelinedBefore;
    flood.stop();
    EXPECT_EQ(served, 40);
    // Fair shares, not one client first: the pipeliner was served meanwhile.
    EXPECT_GT(pipelinedDuring, 0);
    EXPECT_GT(flood.refused(), 0);
}

// The same user guessed twenty times from one address: the administrator on
// that machine logs in at once.
TEST(ServerConnections, GuessedUserDoesNotLockOutTheAdministrator) {
    TestServer server;
    server.addUser("MEIER", 3, "MEIER333");
    int refused = 0;
    for (int round = 0; round < 4; ++round) {
        WireClient c(server.host(), server.port());
        for (int i = 0; i < 5; ++i) refused += c.login("MEIER", "RATEN").header.status != "OK";
    }
    EXPECT_EQ(refused, 20);
    WireClient admin(server.host(), server.port());
    EXPECT_EQ(admin.login("ADMIN", "GEHEIM12").header.status, "OK");
    const Frame meier = WireClient(server.host(), server.port()).login("MEIER", "MEIER333");
    EXPECT_EQ(meier.header.name, "Zu viele Fehlversuche ! Bitte warten.");
}

}  // namespace
}  // namespace orv::testing
