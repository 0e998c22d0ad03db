// The link and orventix-cli against a real orventix-server with the demo plants.
#include <cstdio>
#include <fstream>
#include <regex>

#include <QProcess>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include "core/ini.h"
#include "link_fixture.h"
#include "platform/qt_link.h"
#include "support/cli_run.h"
#include "support/test_server.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

// The character shift of passwords on the wire.
std::vector<std::uint8_t> shifted(std::string_view pw) {
    // Adds i+1-18 to the byte at index i for the first 30 characters and leaves later ones as they
    // are, wrapping modulo 256 through the uint8_t cast; for example "ab" becomes 97-17=80 and
    // 98-16=82.
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < pw.size(); ++i)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(pw[i]) + (i < 30 ? int(i) + 1 - 18 : 0)));
    return out;
}

// One demo-mode TestServer is created before the first test of the suite and deleted after the
// last, so every test here talks to the same process, and tests that run after
// LoginSurvivesAServerRestart see the restarted server.
class RealServerTest : public LinkTest {
protected:
    static void SetUpTestSuite() {
        TestServerOptions o;
        o.demo = true;
        server_ = new TestServer(o);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    // Range of plant 1 through "DI".
    DataRange range() {
        // A failed reply is only reported through EXPECT and the test goes on; a payload that does
        // not decode yields a default-constructed DataRange.
        const ServerReply reply = link->send({"DI", "@_ANL1", link->journalDate(), {}, {}});
        EXPECT_FALSE(reply.error);
        return decodeDataRange(reply.payload).value_or(DataRange{});
    }
    static TestServer* server_;
};
TestServer* RealServerTest::server_ = nullptr;

TEST_F(RealServerTest, ConnectsFetchesAndReadsADay) {
    connectTo(server_->port());
    // On failure the prompter's messages are printed to show what the link told the user.
    ASSERT_EQ(0, link->ConnectToServer(2)) << ::testing::PrintToString(prompter.messages());
    IniFile serverIni((dir / "SERVER.INI").string());
    // Reads SERVER.INI from the test directory after connecting, and requires its Anlage1 entry in
    // section Multi to be non-empty.
    EXPECT_FALSE(serverIni.readString("Multi", "Anlage1", "").empty());

    DataRange info = range();
    // The demo data must hold one record per day in the range: firstDate 100 and lastDate 109
    // would have to give recordCount 10.
    EXPECT_EQ(info.lastDate - info.firstDate + 1, info.recordCount);
    link->session().setDataRange(info.firstDate, info.lastDate);
    const ServerReply read = link->send({"DR", "@_ANL1", encodeDate(2012, 7, 3), {}, {}});
    ASSERT_FALSE(read.error) << log.lines().back();
    EXPECT_EQ(encodeDate(2012, 7, 3), DayRecord::decode(read.payload).dateValue());

    const ServerReply rights = link->send({"CX", "@_ANL0", link->journalDate(), "RECHTE.BDV", {}});
    EXPECT_FALSE(rights.error);
    // 20 * 32 = 640 bytes, the same size the CLI case for RECHTE.BDV reports.
    EXPECT_EQ(20u * 32u, fs::file_size(dir / "RECHTE.BDV"));
}

TEST_F(RealServerTest, LoginSurvivesAServerRestart) {
    connectTo(server_->port());
    DataRange info = range();
    link->session().setDataRange(info.firstDate, info.lastDate);
    const double today = info.lastDate;
    const auto& o = server_->options();
    // Logs in as the server's admin with the password shifted as on the wire; after that the link
    // must report itself logged in at user level 1.
    ASSERT_TRUE(link->send({"PP", "@_ANL0", today, o.adminName, shifted(o.adminPassword)}).ok());
    ASSERT_TRUE(link->loggedIn());
    ASSERT_EQ(1, link->userLevel());

    server_->restart();
    // Pumping events until the link has noticed the dropped connection makes the next send open a
    // new connection instead of writing to the dead one.
    pump.runUntil([&] { return !link->connected(); });

    // A write needs the login; the new connection must carry it again.
    const ServerReply read = link->send({"DR", "@_ANL1", today, {}, {}});
    ASSERT_FALSE(read.error) << log.lines().back();
    // Writes back the day that was just read, so the stored data stays the same; the write
    // succeeds only if the new connection carried the login again.
    const ServerReply written = link->send({"DW", "@_ANL1", today, {}, read.payload});
    EXPECT_FALSE(written.error) << log.lines().back();
    EXPECT_EQ("OK", written.status);
}

// orventix-cli as a user runs it: exit status, stdout and stderr.
struct CliRun {
    int status;
    std::string out;
};
// Runs the binary from ORV_BIN_DIR, or from the working directory when that variable is unset,
// through the shell with stderr merged into stdout, so out holds both streams; a run that did not
// exit normally gets status -1.
CliRun runCli(const std::string& args) {
    const char* bin = std::getenv("ORV_BIN_DIR");
    std::string cmd = std::string(bin ? bin : ".") + "/orventix-cli " + args + " 2>&1";
    CliRun r{};
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
    int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

TEST_F(RealServerTest, CliCommands) {
    auto readKnownServers = [&] {
        std::ifstream in(dir / "BEKANNTE_SERVER.TXT");
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Every case shares the test directory, so the server key pinned by the first run is already
    // in place for the later runs and for the fingerprint check below.
    const std::string common = "--dir " + dir.string() + " --server 127.0.0.1 --port " +
                               std::to_string(server_->port()) + " ";
    struct Case {
        std::string args;
        int status;
        std::string pattern;  // regex the whole output must match
    };
    // The order matters: only the first run meets an unknown key and prints the trust notice, and
    // later runs find the key already pinned.
    const Case cases[] = {
        // The first connection trusts the server's key and says so.
        {"info", 0, "Neuer Server 127\\.0\\.0\\.1 \\(Port [0-9]+\\), Fingerabdruck SHA256:[A-Za-z0-9+/]{43} : vertraut "
                    "und in BEKANNTE_SERVER\\.TXT gespeichert\\.\n"
                    "Server : 127\\.0\\.0\\.1:[0-9]+\nAnlagen :\n(  [0-9]+\t.*\n)+Datenbereich Anlage 1 : 01\\.01\\.2010 - .*\n"},
        {"tag 03.07.2012 --json", 0,
         "\\{\"datum\": \"03\\.07\\.2012\", \"werte\": \\{\"1\": [0-9.]+(, \"[0-9]+\": -?[0-9.e+-]+)*\\}, "
         "\"vortag\": \\{\"1\": [0-9.]+(, \"[0-9]+\": -?[0-9.e+-]+)*\\}\\}\n"},
        {"--json tag 01.01.2010", 0, "\\{\"datum\": \"01\\.01\\.2010\", \"werte\": \\{.+\\}, \"vortag\": \\{\\}\\}\n"},
        {"tag 31.12.2009", 1, "Das Datum 31\\.12\\.2009 liegt außerhalb des Datenbereichs 01\\.01\\.2010 - .*\n"},
        {"tag 3.7.2012 --anlage 1", 0, "(([0-9]+)\t-?[0-9,]*\t-?[0-9,]*\n)+"},
        {"tag 32.13.2012", 1, "Ungültiges Datum : 32\\.13\\.2012 .*\n"},
        {"datei RECHTE.BDV", 0, "Datei .*/RECHTE\\.BDV geholt \\(640 Bytes\\)\\.\n"},
        {"datei GIBTESNICHT.BDV --anlage 1", 1, "GIBTESNICHT\\.BDV ist leer oder nicht vorhanden !\n"},
    };
    for (const Case& c : cases) {
        CliRun r = runCli(common + c.args);
        EXPECT_EQ(c.status, r.status) << c.args << "\n" << r.out;
        // regex_match must match the whole output, trailing newline included, not just a part of
        // it.
        EXPECT_TRUE(std::regex_match(r.out, std::regex(c.pattern))) << c.args << "\n" << r.out;
    }
    // The key pinned is the one the server's operator reads with `zertifikat`.
    std::string printed;
    ASSERT_EQ(0, server_->admin("zertifikat", {}, &printed));
    const std::string pinned = readKnownServers();
    // Takes the last space-separated field of the known-servers file and keeps at most 50
    // characters, which drops the trailing newline: "SHA256:" is 7 characters and the 43-character
    // key matched above makes 50.
    const std::string fingerprint = pinned.substr(pinned.rfind(' ') + 1, 50);
    EXPECT_NE(std::string::npos, printed.find(fingerprint)) << printed << "\n" << pinned;
        // closedPort gives a loopback port with no listener, so the connect fails and the CLI must
        // exit with status 1 and its connection message.
        CliRun down = runCli("--dir " + dir.string() + " info --port " + std::to_string(closedPort()));
    EXPECT_EQ(1, down.status);
    EXPECT_NE(std::string::npos, down.out.find("Die Verbindung zum Server konnte nicht aufgebaut werden !"));
}

TEST_F(RealServerTest, CliPrintsOnlyItsOwnMessagesWhenItDrawsAPdf) {
    // No desktop session: the offscreen drawing must not talk about it.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // The variable is removed only around this run and is restored afterwards if it was set, so
    // later tests see the environment unchanged.
    const std::string savedRuntime = runtime ? runtime : "";
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string pdf = (dir / "statistik.pdf").string();
    const orv::testing::CliRun r =
        runCliOn(*server_, dir.string(), {"statistik", "1.7.2012", "31.7.2012", "--parameter", "13", "--pdf", pdf});
    if (runtime) ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    EXPECT_EQ(r.status, 0);
    // Any warning the offscreen drawing writes to stderr makes this fail.
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::exists(pdf));
}

// A listening socket nobody accepts from: the kernel completes the handshake,
// nothing ever answers.
struct SilentListener {
    // The socket is created in the member initialiser. The constructor binds port 0 on loopback so
    // that the kernel picks a free port, and reads that port back; port stays 0 if any step fails,
    // which the test asserts against.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    SilentListener() {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 8) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port = ntohs(addr.sin_port);
    }
    ~SilentListener() { ::close(fd); }
};

TEST(CliSignals, EndTheCommandWithALogLineAndTheSignalsStatus) {
    platform::ensureCoreApplication();
    SilentListener silent;
    ASSERT_GT(silent.port, 0);
    // Both signals are run one after the other against the same listener.
    for (int signal : {SIGTERM, SIGINT}) {
        // The directory name includes the process id and is emptied before each run, so each
        // signal starts with a fresh log.
        const fs::path dir = fs::temp_directory_path() / ("orv_cli_signal_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        QProcess cli;
        cli.start(QString::fromStdString(TestServer::binary("orventix-cli")),
                  {"--dir", QString::fromStdString(dir.string()), "--server", "127.0.0.1", "--port",
                   QString::number(silent.port), "--timeout", "60", "info"});
        ASSERT_TRUE(cli.waitForStarted());
        // The command waits for the server once its connection is queued on the listener.
        pollfd queued{silent.fd, POLLIN, 0};
        // The listener never accepts, so a queued connection means the CLI has reached the point
        // of waiting for the server; the signal therefore hits the waiting command and not
        // start-up.
        ASSERT_EQ(::poll(&queued, 1, 60000), 1);
        const fs::path log = dir / "ORVENTIX_LOG.TXT";
        ::kill(static_cast<pid_t>(cli.processId()), signal);
        ASSERT_TRUE(cli.waitForFinished(60000));
        ::close(::accept(silent.fd, nullptr, nullptr));  // the next run's connection is the only one queued
        const std::string name = signal == SIGTERM ? "SIGTERM" : "SIGINT";
        EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
        // A normal exit with code 128 plus the signal number shows that the CLI caught the signal
        // and ended itself; SIGTERM, for example, gives 143.
        EXPECT_EQ(cli.exitCode(), 128 + signal);
        EXPECT_EQ(cli.readAllStandardError().toStdString(), "Abgebrochen (" + name + ").\n");
        std::ifstream in(log);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        EXPECT_NE(text.find("orventix-cli : Abbruch durch " + name + "."), std::string::npos) << text;
        fs::remove_all(dir);
    }
}

}  // namespace
}  // namespace orv::testing
