// The local server start against the real orventix-server binary.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "core/config.h"
#include "core/local_server.h"
#include "core/log.h"
#include "core/prompter.h"
#include "platform/widgets/german_ui.h"
#include "platform/widgets/local_server_start.h"
#include "support/scoped_env.h"
#include "support/test_server.h"

namespace orv {
namespace {

using orv::testing::TestServer;
using orv::testing::TestServerOptions;

int freeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return 0;
    }
    ::close(fd);
    return ntohs(a.sin_port);
}

class LocalServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ensureWidgetsApplication();
        settings.server = "localhost";
        settings.port = freeLoopbackPort();
        ASSERT_GT(settings.port, 0);
        settings.serverpfad = TestServer::binary();
        settings.serverdaten = data.dataDir() + "/";
        messageLog().reset();
    }
    void TearDown() override {
        if (pid > 0) {
            ::kill(static_cast<pid_t>(pid), SIGTERM);
            // Not our child (started detached): wait until its lock is free.
            platform::qtLocalServerPlatform({}).waitUntil(5000, [this] { return !localServerRunning(settings.port); });
        }
    }
    bool logged(const std::string& text) const {
        for (const auto& l : messageLog().lines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    TestServer data{TestServerOptions{.demo = false, .start = false}};
    ProgramSettings settings;
    ScriptedPrompter prompter;
    long long pid = 0;
};

TEST_F(LocalServerTest, StartsARealServerOnceAndFindsItRunning) {
    EXPECT_FALSE(localServerRunning(settings.port));
    const std::string out = data.dataDir() + "/orventix-server.log";
    auto qt = platform::qtLocalServerPlatform(out, &pid);
    EXPECT_EQ(Startserver(1, settings, prompter, qt), LocalServerStart::Started);
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(localServerRunning(settings.port));
    EXPECT_TRUE(prompter.asked.empty());

    // Mode 2 (after a failed connection) with the server running starts nothing.
    int starts = 0;
    LocalServerPlatform counting = qt;
    counting.startDetached = [&](const std::string&, const std::vector<std::string>&, std::string&) {
        ++starts;
        return false;
    };
    EXPECT_EQ(Startserver(2, settings, prompter, counting), LocalServerStart::AlreadyRunning);
    EXPECT_EQ(Startserver(1, settings, prompter, counting), LocalServerStart::AlreadyRunning);
    EXPECT_EQ(starts, 0);
    // The probe leaves the lock to the server.
    EXPECT_TRUE(localServerRunning(settings.port));
}

// The service keeps its lock in /run/orventix (its own /tmp is private), a server a
// user starts in that user's runtime directory; the probe looks at both.
TEST(LocalServerLock, ServerAndProbeAgreeOnTheRuntimeDirectories) {
    struct Case {
        std::optional<std::string> runtimeDirectory;  // systemd's, for the service
        std::optional<std::string> xdgRuntimeDir;
        std::string serverLock;
    };
    const std::string service = "/run/orventix/orventix-server-28160.lock";
    const Case cases[] = {
        {std::nullopt, "/run/user/1000", "/run/user/1000/orventix-server-28160.lock"},
        {std::nullopt, std::nullopt, "/tmp/orventix-server-28160.lock"},
        {std::nullopt, "relativ", "/tmp/orventix-server-28160.lock"},
        {"/run/orventix", "/run/user/1000", service},
        {"/run/anders", "/run/user/1000", "/run/anders/orventix-server-28160.lock"},
    };
    for (const auto& c : cases) {
        const orv::testing::ScopedEnv unit("RUNTIME_DIRECTORY", c.runtimeDirectory);
        const orv::testing::ScopedEnv user("XDG_RUNTIME_DIR", c.xdgRuntimeDir);
        EXPECT_EQ(localServerLockPath(28160), c.serverLock);
        // The probe sees the service and whatever a server of this environment takes.
        const auto probed = localServerLockPaths(28160);
        EXPECT_EQ(probed.front(), service);
        EXPECT_EQ(probed.back(), c.serverLock);
        EXPECT_EQ(probed.size(), c.serverLock == service ? 1u : 2u);
    }
}

TEST_F(LocalServerTest, ArgumentsAreAListForTheLoopback) {
    settings.serverdaten = "/srv/daten mit blank/";
    EXPECT_EQ(localServerArguments(settings),
              (std::vector<std::string>{"serve", "/srv/daten mit blank", "--port", std::to_string(settings.port),
                                        "--bind", "127.0.0.1"}));
}

TEST_F(LocalServerTest, WhatKeepsTheServerFromStarting) {
    int starts = 0;
    LocalServerPlatform counting = platform::qtLocalServerPlatform({});
    counting.startDetached = [&](const std::string&, const std::vector<std::string>&, std::string&) {
        ++starts;
        return true;
    };

    // Another host: nothing to start.
    ProgramSettings remote = settings;
    remote.server = "127.0.0.1";
    EXPECT_EQ(Startserver(1, remote, prompter, counting), LocalServerStart::NotLocal);

    // A missing program is logged.
    ProgramSettings missing = settings;
    missing.serverpfad = data.dataDir() + "/fehlt/orventix-server";
    EXPECT_EQ(Startserver(1, missing, prompter, counting), LocalServerStart::NotFound);
    EXPECT_TRUE(logged("*Info* : Programm " + missing.serverpfad + " wurde nicht gefunden !"));

    // A data directory never set up names the command that sets it up.
    const std::string empty = data.dataDir() + "/leer";
    std::filesystem::create_directory(empty);
    ProgramSettings fresh = settings;
    fresh.serverdaten = empty + "/";
    EXPECT_EQ(Startserver(1, fresh, prompter, counting), LocalServerStart::NotInitialised);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_NE(prompter.messages()[0].find("\"orventix-server init " + empty + "\""), std::string::npos);
    EXPECT_EQ(starts, 0);

    // A program that starts but never serves gives up after the wait.
    ProgramSettings silent = settings;
    silent.serverpfad = "/bin/true";
    EXPECT_EQ(Startserver(1, silent, prompter, platform::qtLocalServerPlatform({})), LocalServerStart::NotReady);
    EXPECT_FALSE(localServerRunning(settings.port));
}

}  // namespace
}  // namespace orv
