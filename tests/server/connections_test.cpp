// The server's connections against peers that hold sockets, never finish a
// frame, never read their replies or flood it: everybody else stays served.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "server/server_fixture.h"
#include "support/test_server.h"
#include "support/wire_client.h"

namespace orv::testing {
namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kPlant = "@_ANL1";

double millisSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// A bare socket from a chosen loopback source address (127.0.0.x), so that
// one test can play several machines.
class RawPeer {
public:
    RawPeer(const std::string& source, std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in src{};
        src.sin_family = AF_INET;
        ::inet_pton(AF_INET, source.c_str(), &src.sin_addr);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0) throw std::runtime_error("bind");
        sockaddr_in dst{};
        dst.sin_family = AF_INET;
        dst.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &dst.sin_addr);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&dst), sizeof dst) != 0) throw std::runtime_error("connect");
    }
    ~RawPeer() { ::close(fd_); }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    void send(std::span<const std::uint8_t> bytes) {
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // True when the server closed the connection within `millis` (unread data is skipped).
    bool closedWithin(int millis) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(millis);
        char buf[65536];
        while (Clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (::poll(&p, 1, std::max(left, 1)) <= 0) continue;
            const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
        }
        return false;
    }

private:
    int fd_ = -1;
};

std::string serverLog(const TestServer& s) {
    std::ifstream f(std::filesystem::path(s.dataDir()).parent_path() / "server.log", std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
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

// 256 silent sockets used to lock everybody out. Now the longest-silent one
// that never logged in makes room, and one address gets at most 64.
TEST(ServerConnections, SilentConnectionsMakeRoomAndOneAddressIsCapped) {
    TestServer server;
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (int a = 2; a <= 5; ++a)
        for (int i = 0; i < 64; ++i)
            silent.push_back(std::make_unique<RawPeer>("127.0.0." + std::to_string(a), server.port()));
    const auto t = Clock::now();
    WireClient operatorPc(server.host(), server.port());
    EXPECT_EQ(operatorPc.request("DI", kPlant, todayText()).header.status, "OK");
    EXPECT_LT(millisSince(t), 2000.0);
    // The oldest silent one was closed, the newest still stands.
    EXPECT_TRUE(silent.front()->closedWithin(2000));
    EXPECT_FALSE(silent.back()->closedWithin(100));
    // A 65th connection from one address is refused at once.
    RawPeer extra("127.0.0.5", server.port());
    EXPECT_TRUE(extra.closedWithin(2000));
    RawPeer more("127.0.0.5", server.port());
    EXPECT_TRUE(more.closedWithin(2000));
    EXPECT_EQ(operatorPc.request("DI", kPlant, todayText()).header.status, "OK");
    // One log line a minute, not one per refusal.
    EXPECT_EQ(occurrences(serverLog(server), "Zu viele Verbindungen"), 1u) << serverLog(server);
}

// A frame begun and not finished is closed after the frame time-out; a
// connection that never sent anything after the idle time. A client that has
// spoken stays, logged in or not.
TEST(ServerConnections, HalfFramesAndSilentAnonymousConnectionsAreClosed) {
    TestServer server({.serveArgs = {"--rahmen-zeitlimit", "1", "--leerlauf-zeitlimit", "3"}});
    WireClient logged(server.host(), server.port());
    ASSERT_EQ(logged.login("ADMIN", "GEHEIM12").header.status, "OK");
    WireClient reader(server.host(), server.port());
    ASSERT_EQ(reader.request("CA", "@_ANL0", todayText()).header.status, "OK");
    RawPeer half("127.0.0.1", server.port());
    RawPeer silent("127.0.0.1", server.port());
    const auto header = encodeFrame(requestHeader("DR", kPlant, todayText(), {}, {}), {});
    const auto t = Clock::now();
    half.send(std::span(header).first(50));
    EXPECT_TRUE(half.closedWithin(5000));
    EXPECT_GT(millisSince(t), 900.0);
    EXPECT_FALSE(silent.closedWithin(1000));
    EXPECT_TRUE(silent.closedWithin(5000));
    EXPECT_EQ(logged.request("DR", kPlant, todayText()).header.status, "OK");
    EXPECT_EQ(reader.request("DR", kPlant, todayText()).header.status, "OK");
    EXPECT_NE(serverLog(server).find("Rahmen nicht vollständig"), std::string::npos);
}

// Peers that send 165 month requests each and never read: the server stops
// reading from them instead of piling up replies, and others are served.
TEST(ServerConnections, PeersThatDoNotReadTheirRepliesCostNoMemory) {
    TestServer server({.demo = true});
    const CivilDate t = decodeDate(todayDate());
    std::vector<std::uint8_t> burst;
    for (int i = 0; i < 165; ++i) {
        const int back = i % 24 + 1;
        const int m = (t.month + 11 - back % 12) % 12 + 1;
        const int y = t.year - (back + 12 - t.month) / 12;
        const auto f = encodeFrame(requestHeader("RX", kPlant, formatDate(encodeDate(y, m, 1)), {}, {}), {});
        burst.insert(burst.end(), f.begin(), f.end());
    }
    std::vector<std::unique_ptr<RawPeer>> greedy;
    for (int i = 0; i < 50; ++i) {
        greedy.push_back(std::make_unique<RawPeer>(i % 2 ? "127.0.0.2" : "127.0.0.3", server.port()));
        greedy.back()->send(burst);
    }
    WireClient other(server.host(), server.port());
    std::vector<double> trips;
    for (int i = 0; i < 20; ++i) {
        const auto start = Clock::now();
        EXPECT_EQ(other.request("DR", kPlant, todayText()).header.status, "OK");
        trips.push_back(millisSince(start));
    }
    std::sort(trips.begin(), trips.end());
    // The first few replies of every greedy peer are produced before its
    // buffers fill; after that only this client is served. Before, the server
    // worked through all 8250 requests first.
    EXPECT_LT(trips[trips.size() / 2], 100.0);
    EXPECT_LT(trips.back(), 5000.0);
    const long rss = residentKilobytes(server.pid());
    EXPECT_GT(rss, 0);
    EXPECT_LT(rss, 200 * 1024) << rss << " kB";
    RecordProperty("resident_kB", std::to_string(rss));
}

// One peer pipelining requests as fast as it can and a flood of wrong logins
// (each a deliberately slow hash) do not hold up another client's reads.
TEST(ServerConnections, FloodersDoNotHoldUpOthers) {
    TestServer server({.demo = true});
    std::atomic<bool> stop{false};
    std::thread pipeliner([&] {
        WireClient c(server.host(), server.port());
        const auto one = encodeFrame(requestHeader("DR", kPlant, todayText(), {}, {}), {});
        std::vector<std::uint8_t> batch;
        for (int i = 0; i < 64; ++i) batch.insert(batch.end(), one.begin(), one.end());
        while (!stop) {
            c.sendRaw(batch);
            for (int i = 0; i < 64; ++i) c.readFrame();
        }
    });
    std::vector<std::thread> guessers;
    for (int g = 0; g < 4; ++g)
        guessers.emplace_back([&, g] {
            for (int i = 0; !stop; ++i) {
                WireClient c(server.host(), server.port());
                // A new name each time: no delay spares the server a hash.
                for (int k = 0; k < 5 && !stop; ++k)
                    c.login("RATER" + std::to_string(g) + "X" + std::to_string(i * 5 + k), "FALSCH");
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    WireClient other(server.host(), server.port());
    std::vector<double> trips;
    for (int i = 0; i < 40; ++i) {
        const auto start = Clock::now();
        EXPECT_EQ(other.request("DR", kPlant, todayText()).header.status, "OK");
        trips.push_back(millisSince(start));
    }
    stop = true;
    pipeliner.join();
    for (auto& g : guessers) g.join();
    std::sort(trips.begin(), trips.end());
    // Generous for a shared machine; before, a waiting request sat behind
    // several password hashes or a whole pipelined burst.
    EXPECT_LT(trips[trips.size() / 2], 100.0);
    EXPECT_LT(trips.back(), 1000.0);
    RecordProperty("median_ms", std::to_string(trips[trips.size() / 2]));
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
    const auto t = Clock::now();
    EXPECT_EQ(admin.login("ADMIN", "GEHEIM12").header.status, "OK");
    EXPECT_LT(millisSince(t), 2000.0);
    const Frame meier = WireClient(server.host(), server.port()).login("MEIER", "MEIER333");
    EXPECT_EQ(meier.header.name, "Zu viele Fehlversuche ! Bitte warten.");
}

}  // namespace
}  // namespace orv::testing
