// The server process over time: killed and restarted, a journal that must
// reach today, changes made by the admin commands while it runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "core/bytes.h"
#include "core/local_server.h"
#include "core/text.h"
#include "server/server_fixture.h"
#include "server/store.h"
#include "support/wire_client.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace orv::testing {
namespace {

constexpr const char* kPlant = "@_ANL1";

std::pair<double, double> dataRange(WireClient& c) {
    const Frame f = c.request("DI", kPlant, todayText());
    ByteReader r(f.payload);
    const double first = r.f64(), last = r.f64();
    return {first, last};
}

TEST(ServerLifecycle, AcknowledgedWritesSurviveSigkill) {
    TestServer server;
    const auto day = dayBytes(static_cast<int>(decodeDate(todayDate()).year), decodeDate(todayDate()).month,
                              decodeDate(todayDate()).day, {1.5, 2.5});
    const std::vector<std::uint8_t> month(11881, 3), limits = bytesOf("[Anlage]\r\nEinwohner=12000\r\n");
    {
        WireClient c(server.host(), server.port());
        ASSERT_EQ(c.login("ADMIN", "GEHEIM12").header.status, "OK");
        ASSERT_EQ(c.request("DW", kPlant, todayText(), {}, day).header.status, "OK");
        ASSERT_EQ(c.request("WM", kPlant, "01.01.2024", {}, month).header.status, "OK");
        ASSERT_EQ(c.request("WX", kPlant, todayText(), "LIMITS.INI", limits).header.status, "OK");
        server.kill();  // the connection is still open: no orderly shutdown at all
    }
    server.start();
    WireClient c(server.host(), server.port());
    EXPECT_EQ(c.request("DR", kPlant, todayText()).payload, day);
    EXPECT_EQ(c.request("RM", kPlant, "01.01.2024").payload, month);
    EXPECT_EQ(c.request("CA", kPlant, todayText()).payload, limits);
    EXPECT_EQ(c.request("CX", kPlant, todayText(), "limits.ini").payload, limits);
    // The day's history came through with it.
    ASSERT_EQ(c.login("ADMIN", "GEHEIM12").header.status, "OK");
    const Frame history = c.request("VH", kPlant, todayText());
    const std::string rows(history.payload.begin(), history.payload.end());
    EXPECT_NE(rows.find("\tADMIN\t1\t-999\t1.5\tDW\t127.0.0.1\n"), std::string::npos) << rows;
    EXPECT_NE(rows.find("\tADMIN\t2\t-999\t2.5\tDW\t127.0.0.1\n"), std::string::npos) << rows;
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 2) << rows;
}

TEST(ServerLifecycle, JournalIsExtendedToTodayAtStartAndOnDataInfo) {
    TestServer server({.start = false});
    const auto today = static_cast<std::int64_t>(todayDate());
    server::openStore({server.dataDir(), server.database()})->setRange(kPlant, today - 10, today - 3);
    server.start();
    WireClient a(server.host(), server.port()), b(server.host(), server.port());
    EXPECT_EQ(dataRange(a), std::make_pair(double(today - 10), todayDate()));

    // The range falls behind while the server runs (as at midnight): "DI" brings
    // it up to date and the other connection is told.
    server::openStore({server.dataDir(), server.database()})->setRange(kPlant, today - 10, today - 1);
    EXPECT_EQ(dataRange(a).second, todayDate());
    EXPECT_EQ(nextPush(b, "DATE").header.status, "OK");
    EXPECT_EQ(b.request("DR", kPlant, todayText()).header.name, "10");
}

TEST(ServerLifecycle, ServeRefusesADirectoryWithoutInit) {
    const auto dir = std::filesystem::temp_directory_path() / "orv-server-ohne-init";
    std::filesystem::create_directories(dir);
    std::string out;
    EXPECT_NE(runServerBinary({"serve", dir.string(), "--port", "0", "--bind", "127.0.0.1"}, &out), 0);
    EXPECT_NE(out.find("init"), std::string::npos) << out;
    std::filesystem::remove_all(dir);
}

TEST(ServerLifecycle, ServingHoldsThePortLockAndTheDirectory) {
    // The port lock lies in the user's runtime directory, where the desktop client probes.
    TempDir runtime;
    const ScopedEnv userRuntime("XDG_RUNTIME_DIR", runtime.path());
    const ScopedEnv noService("RUNTIME_DIRECTORY", std::nullopt);

    // The directory lock guards the SQLite file; processes on one PostgreSQL database share theirs.
    TestServer server({.postgres = false});
    const std::string lockPath = runtime.path() + "orventix-server-" + std::to_string(server.port()) + ".lock";
    EXPECT_EQ(localServerLockPath(server.port()), lockPath);
    EXPECT_TRUE(localServerRunning(server.port()));
    const int fd = ::open(lockPath.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);  // what the desktop client probes

    std::string out;
    EXPECT_NE(runServerBinary({"serve", server.dataDir(), "--port", "0", "--bind", "127.0.0.1"}, &out), 0);
    EXPECT_NE(out.find("bereits"), std::string::npos) << out;

    server.stop();
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
    EXPECT_FALSE(localServerRunning(server.port()));
}

// The service's first start: a store without any account, which nobody can log
// in to until an administrator is set; later starts leave it as it is.
TEST(ServerLifecycle, UnattendedInitWaitsForAnAdministrator) {
    TestServer server({.unattended = true});
    std::string out;
    ASSERT_EQ(server.admin("benutzer", {"liste"}, &out), 0) << out;
    EXPECT_EQ(out, "");
    WireClient c(server.host(), server.port());
    EXPECT_FALSE(c.request("CN", kPlant, todayText()).payload.empty());  // plant 1 is there
    EXPECT_NE(c.login("ADMIN", "GEHEIM12").header.status, "OK");
    EXPECT_NE(c.login("ADMIN", "").header.status, "OK");

    // Again on the set-up store (every start of the service): nothing changes.
    server.addUser("ADMIN", 1, "GEHEIM12");
    ASSERT_EQ(server.admin("init", {"--unbeaufsichtigt"}, &out), 0) << out;
    EXPECT_NE(out.find("bereits eingerichtet"), std::string::npos) << out;
    ASSERT_EQ(server.admin("benutzer", {"liste"}, &out), 0) << out;
    EXPECT_EQ(out, "ADMIN : Stufe 1\n");
    WireClient d(server.host(), server.port());
    EXPECT_EQ(d.login("ADMIN", "GEHEIM12").header.status, "OK");
}

// The package's installation script sets the first administrator with the password
// piped in, while the service has the store open: no terminal, nothing echoed.
TEST(ServerLifecycle, FirstAdministratorFromAPipeWhileTheServiceRuns) {
    TestServer server({.unattended = true});
    struct Case {
        const char* input;
        int rc;
        const char* message;
    };
    const Case cases[] = {
        {"kurz\nkurz\n", 1, "mindestens 8 Zeichen"},
        {"GEHEIM12\nANDERS12\n", 1, "Die Kennwörter stimmen nicht überein."},
        {"", 1, "Kein Kennwort eingegeben."},
        {"geheim12\r\ngeheim12\r\n", 0, "Benutzer ADMIN mit Stufe 1 angelegt."},
    };
    std::string command = "printf '%s' \"$KENNWORT\" | '" + TestServer::binary() + "' benutzer '" +
                          server.dataDir() + "' anlegen ADMIN 1";
    if (!server.database().empty()) command += " --db '" + server.database() + "'";
    command += " 2>&1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        ScopedEnv input("KENNWORT", c.input);
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buf[512];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
        const int status = ::pclose(pipe);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.rc) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        // Each prompt ends its line; the password never appears.
        EXPECT_NE(out.find("Kennwort für ADMIN : \n"), std::string::npos) << out;
        EXPECT_EQ(out.find("GEHEIM12"), std::string::npos) << out;
    }
    // Upper-cased like the client's login, and the running service takes it at once.
    WireClient c(server.host(), server.port());
    EXPECT_EQ(c.login("ADMIN", "GEHEIM12").header.status, "OK");
}

TEST(ServerLifecycle, UnattendedInitTalksOfTheAdministratorAndTakesNoAccount) {
    TempDir dir;
    std::string out;
    // The service passes "--db ${DATENBANK}", empty for the directory's SQLite.
    ASSERT_EQ(runServerBinary({"init", dir.file("daten"), "--unbeaufsichtigt", "--db", ""}, &out), 0) << out;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("daten/orventix.db")));
    EXPECT_NE(out.find("orventix-server benutzer " + dir.file("daten") + " anlegen ADMIN 1"), std::string::npos)
        << out;
    // A short password is refused when the administrator is set.
    dir.write("kurz", "ABC1234\n");
    EXPECT_NE(runServerBinary({"benutzer", dir.file("daten"), "anlegen", "ADMIN", "1", "--passwort-datei",
                               dir.file("kurz")}, &out), 0);
    EXPECT_NE(out.find("mindestens 8 Zeichen"), std::string::npos) << out;
    dir.write("kennwort", "GEHEIM12\n");
    for (const char* option : {"--admin", "--passwort-datei"}) {
        EXPECT_EQ(runServerBinary({"init", dir.file("neu"), "--unbeaufsichtigt", option, dir.file("kennwort")}, &out),
                  2) << option;
        EXPECT_FALSE(std::filesystem::exists(dir.file("neu"))) << option;
    }
    EXPECT_EQ(runServerBinary({"init", dir.file("neu"), "--unbeaufsichtigt", "--demo"}, &out), 2);
}

// On PostgreSQL the commands the messages suggest name the database: the
// administrator copies them from the service's journal as they stand.
TEST(ServerLifecycle, SuggestedCommandsNameTheDatabase) {
    TempDir dir;
    const std::string data = dir.file("daten");
    const std::string uri = createTestDatabase();
    std::string out;
    ASSERT_EQ(runServerBinary({"init", data, "--unbeaufsichtigt", "--db", uri}, &out), 0) << out;
    EXPECT_NE(out.find("  orventix-server benutzer " + data + " anlegen ADMIN 1 --db " + uri + "\n"), std::string::npos)
        << out;

    const std::string empty = createTestDatabase();
    const std::vector<std::string> unset[] = {
        {"serve", data, "--port", "0", "--bind", "127.0.0.1", "--db", empty},
        {"benutzer", data, "liste", "--db", empty},
    };
    for (const auto& args : unset) {
        SCOPED_TRACE(args.front());
        EXPECT_NE(runServerBinary(args, &out), 0);
        EXPECT_NE(out.find("Bitte zuerst \"orventix-server init " + data + " --db " + empty + "\" ausführen."),
                  std::string::npos)
            << out;
    }
    dropTestDatabase(uri);
    dropTestDatabase(empty);
}

TEST(ServerLifecycle, DemoPlantsAreServedFromInit) {
    TestServer server({.demo = true});
    WireClient c(server.host(), server.port());
    const Frame ini = c.request("CA", "@_ANL0", todayText());
    EXPECT_NE(std::string(ini.payload.begin(), ini.payload.end()).find("Anlage2="), std::string::npos);
    for (const char* plant : {"@_ANL1", "@_ANL2"}) {
        SCOPED_TRACE(plant);
        const Frame di = c.request("DI", plant, todayText());
        ByteReader r(di.payload);
        EXPECT_EQ(r.f64(), encodeDate(2010, 1, 1));
        EXPECT_EQ(r.f64(), todayDate());
        EXPECT_FALSE(c.request("CN", plant, todayText()).payload.empty());
        EXPECT_FALSE(c.request("CA", plant, todayText()).payload.empty());
        const Frame jan = c.request("RX", plant, "01.01.2010");
        ASSERT_EQ(jan.payload.size(), 31u * 2024u);
        EXPECT_TRUE(DayRecord::decodeAt(jan.payload.data()).locked());
        EXPECT_EQ(DayRecord::decodeAt(jan.payload.data() + 30 * 2024).date(), (CivilDate{2010, 1, 31}));
    }
    // Years before the current one are locked: a write there is refused.
    ASSERT_EQ(c.login("ADMIN", "GEHEIM12").header.status, "OK");
    EXPECT_NE(c.request("DW", "@_ANL1", "15.06.2015", {}, dayBytes(2015, 6, 15, {1})).header.status, "OK");
}

// The generated load for measuring: every plant served with its own journal
// of whole years up to today, last year locked, this year open to saves.
TEST(ServerLifecycle, GeneratedLoadServesEveryPlant) {
    TestServer server({.loadPlants = 3, .loadYears = 2});
    WireClient c(server.host(), server.port());
    const Frame ini = c.request("CA", "@_ANL0", todayText());
    EXPECT_NE(std::string(ini.payload.begin(), ini.payload.end()).find("Anlage3="), std::string::npos);
    const int year = decodeDate(todayDate()).year;
    std::vector<std::vector<std::uint8_t>> june;
    for (const char* plant : {"@_ANL1", "@_ANL2", "@_ANL3"}) {
        SCOPED_TRACE(plant);
        const Frame di = c.request("DI", plant, todayText());
        ByteReader r(di.payload);
        EXPECT_EQ(r.f64(), encodeDate(year - 1, 1, 1));
        EXPECT_EQ(r.f64(), todayDate());
        const Frame day = c.request("DR", plant, formatDate(encodeDate(year - 1, 6, 15)));
        ASSERT_EQ(day.payload.size(), 2024u);
        EXPECT_TRUE(DayRecord::decode(day.payload).locked());
        EXPECT_EQ(DayRecord::decode(day.payload).date(), (CivilDate{year - 1, 6, 15}));
        june.push_back(day.payload);
    }
    // Each plant its own values, not one journal three times.
    EXPECT_NE(june[0], june[1]);
    EXPECT_NE(june[1], june[2]);
    ASSERT_EQ(c.login("ADMIN", "GEHEIM12").header.status, "OK");
    const std::string jan = formatDate(encodeDate(year, 1, 1));
    EXPECT_EQ(c.request("DW", "@_ANL3", jan, {}, dayBytes(year, 1, 1, {7})).header.status, "OK");
}

TEST(ServerLifecycle, AdminChangesArePushedToConnectedClients) {
    TestServer server;
    server.addUser("MEIER", 3, "MEIER333");
    WireClient watcher(server.host(), server.port());
    WireClient meier(server.host(), server.port());
    ASSERT_EQ(meier.login("MEIER", "MEIER333").header.status, "OK");
    const auto day = dayBytes(decodeDate(todayDate()).year, decodeDate(todayDate()).month,
                              decodeDate(todayDate()).day, {8});
    // Entry 6 "Messwerte eingeben" asks for level 1 by default.
    EXPECT_NE(meier.request("DW", kPlant, todayText(), {}, day).header.status, "OK");

    std::string out;
    ASSERT_EQ(server.admin("rechte", {"6", "3"}, &out), 0) << out;
    EXPECT_EQ(nextPush(watcher, "USER").header.command, "XX");
    EXPECT_EQ(meier.request("DW", kPlant, todayText(), {}, day).header.status, "OK");

    ASSERT_EQ(server.admin("nachricht", {"Wartung läuft"}, &out), 0) << out;
    const Frame msg = nextPush(watcher, "MELDUNG");
    EXPECT_EQ(cp1252ToUtf8(std::string(msg.payload.begin(), msg.payload.end())), "Wartung läuft");
}

TEST(ServerLifecycle, ServerKeepsWritingWhileAnAdministratorTypesAPassword) {
    TestServer server;
    server.addUser("MEIER", 3, "MEIER333");
    int toAdmin[2], fromAdmin[2];
    ASSERT_EQ(::pipe(toAdmin), 0);
    ASSERT_EQ(::pipe(fromAdmin), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(toAdmin[0], STDIN_FILENO);
        ::dup2(fromAdmin[1], STDERR_FILENO);
        ::close(toAdmin[1]);
        ::close(fromAdmin[0]);
        const std::string bin = TestServer::binary();
        if (server.database().empty())
            ::execl(bin.c_str(), bin.c_str(), "benutzer", server.dataDir().c_str(), "passwort", "MEIER",
                    static_cast<char*>(nullptr));
        else
            ::execl(bin.c_str(), bin.c_str(), "benutzer", server.dataDir().c_str(), "passwort", "MEIER", "--db",
                    server.database().c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(toAdmin[0]);
    ::close(fromAdmin[1]);
    // Wait until the command asks for the password.
    std::string prompt;
    char ch;
    while (prompt.find(" : ") == std::string::npos && ::read(fromAdmin[0], &ch, 1) == 1) prompt += ch;
    ASSERT_NE(prompt.find("MEIER"), std::string::npos) << prompt;

    WireClient c(server.host(), server.port());
    ASSERT_EQ(c.login("ADMIN", "GEHEIM12").header.status, "OK");
    const auto day = dayBytes(decodeDate(todayDate()).year, decodeDate(todayDate()).month,
                              decodeDate(todayDate()).day, {4});
    EXPECT_EQ(c.request("DW", kPlant, todayText(), {}, day).header.status, "OK");

    const std::string answer = "NEU9NEU9\nNEU9NEU9\n";
    ASSERT_EQ(::write(toAdmin[1], answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
    ::close(toAdmin[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(fromAdmin[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(c.login("MEIER", "NEU9NEU9").header.status, "OK");
}

}  // namespace
}  // namespace orv::testing
