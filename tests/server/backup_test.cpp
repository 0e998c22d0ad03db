// Backup while the server stores days, and restoring into a new directory.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "core/dates.h"
#include "server/day_history.h"
#include "server/server_fixture.h"
#include "server/store.h"
#include "support/test_server.h"
#include "support/wire_client.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

TEST(ServerBackup, BackupWhileWritingHoldsEveryDayAnsweredBeforeIt) {
    TestServer server({.postgres = false});  // the backup of the directory's SQLite
    std::string out;
    // Creates the plant the writer stores days for; the output is shown if the command fails.
    ASSERT_EQ(server.admin("anlage", {"anlegen", "Kläranlage Ost", "--ab", "1.1.2020", "--ausbaugroesse", "5000"}, &out),
              0) << out;
    WireClient c(server.host(), server.port());
    ASSERT_EQ(c.login("ADMIN", "GEHEIM12").header.status, "OK");
    // Waits until the new plant @_ANL2 answers "OK" before any day is written.
    ASSERT_TRUE(waitForPlant(c, "@_ANL2", "OK"));

    // The writer stores one day after another and counts those answered "OK".
    std::atomic<int> answered{0};
    std::atomic<bool> stop{false};
    const double first = encodeDate(2020, 1, 1);
    // The writer uses its own connection and stores consecutive days from 1.1.2020 with values {1,
    // 0.5 × i}. It stops on the stop flag, on the first answer that is not "OK", or after 1500
    // days.
    std::thread writer([&] {
        WireClient w(server.host(), server.port());
        if (w.login("ADMIN", "GEHEIM12").header.status != "OK") return;
        for (int i = 0; i < 1500 && !stop; ++i) {
            const CivilDate d = decodeDate(first + i);
            if (w.request("DW", "@_ANL2", formatDate(first + i), {}, dayBytes(d.year, d.month, d.day, {1, 0.5 * i}))
                    .header.status != "OK")
                return;
            // Updated only after an "OK", so every day below answered is confirmed by the server.
            answered = i + 1;
        }
    });
    while (answered < 30) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Taken before the backup starts: every day below this count must be in the backup. Days
    // confirmed later may or may not be in it.
    const int before = answered;
    const fs::path base = fs::path(server.dataDir()).parent_path();
    const int rc = server.admin("sicherung", {(base / "sicherung.db").string()}, &out);
    // The thread is stopped and joined before the ASSERT, because returning with a joinable
    // std::thread calls std::terminate.
    stop = true;
    writer.join();
    ASSERT_EQ(rc, 0) << out;

    // Not into the directory a server serves, nor over an existing file.
    EXPECT_EQ(runServerBinary({"wiederherstellen", (base / "sicherung.db").string(), server.dataDir()}, &out), 1);
    EXPECT_NE(out.find("Ein Server bedient"), std::string::npos) << out;
    // A second backup onto the existing file is refused with status 1.
    EXPECT_EQ(server.admin("sicherung", {(base / "sicherung.db").string()}, &out), 1);

    const std::string restored = (base / "wiederhergestellt").string();
    ASSERT_EQ(runServerBinary({"wiederherstellen", (base / "sicherung.db").string(), restored}, &out), 0) << out;
    // The restored directory is opened directly as a store, without a server.
    const auto opened = server::openStore({restored, {}});
    server::Store& s = *opened;
    for (int i = 0; i < before; ++i) {
        const auto day = s.day("@_ANL2", static_cast<std::int64_t>(first) + i);
        ASSERT_TRUE(day) << formatDate(first + i);
        const CivilDate d = decodeDate(first + i);
        // Each restored day must match, byte for byte, the bytes the writer sent.
        EXPECT_EQ(*day, dayBytes(d.year, d.month, d.day, {1, 0.5 * i}));
    }
    // The days' history came with them, its chain whole.
    EXPECT_EQ(s.history("@_ANL2", static_cast<std::int64_t>(first), static_cast<std::int64_t>(first) + before - 1).size(),
              2u * static_cast<std::size_t>(before));
    // An empty fault string means the chain check found no break.
    EXPECT_EQ(server::checkChain(s, "@_ANL2").fault, "");
    ASSERT_TRUE(s.plant("@_ANL2"));
    EXPECT_EQ(s.plant("@_ANL2")->name, "Kläranlage Ost");
}

}  // namespace
}  // namespace orv::testing
