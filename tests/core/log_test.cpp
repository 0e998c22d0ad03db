/*
 * Tests MessageLog. Each line goes into a bounded list for display and is appended at once to a
 * file in Windows-1252 with CR LF. Lines the file refused are counted and reported by the next
 * successful append. guarded runs a callable and turns any exception into an info line naming the
 * procedure. A death test checks that a line already added survives every way the process can end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <exception>
#include <algorithm>
#include <unistd.h>
#include <stdexcept>

#include "core/clock.h"
#include "core/dates.h"
#include "core/log.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

using orv::testing::TempDir;

class LogTest : public ::testing::Test {
protected:
    // The fake clock fixes every timestamp, and the log file lives in a per-test temporary
    // directory.
    LogTest() : clock_(encodeDateTime(2024, 3, 5, 8, 9, 10)) {
        log_.setClock(&clock_);
        log_.setFilePath(dir_.file("ORVENTIX_LOG.TXT"));
    }
    std::string file() const { return dir_.read("ORVENTIX_LOG.TXT"); }

    TempDir dir_;
    FakeClock clock_;
    MessageLog log_;
};

TEST_F(LogTest, EveryLineReachesTheFileAsItIsAdded) {
    log_.timestamped("Schreiben :x");
    // Windows-1252 and CR LF on disk, the line there before the next one comes.
    EXPECT_EQ(file(), "05.03.2024, 08:09:10 > Schreiben :x\r\n");
    log_.info("Server gestartet.");
    EXPECT_FALSE(log_.errorFlag());
    // Only error sets the error flag. Info lines carry the "*Info* : " prefix, error lines none.
    log_.error("Prüfsumme falsch");
    EXPECT_TRUE(log_.errorFlag());
    // The literal is split after \xFC because a following "f" would otherwise be read as another
    // hex digit of the same escape.
    EXPECT_EQ(file(),
              "05.03.2024, 08:09:10 > Schreiben :x\r\n*Info* : Server gestartet.\r\nPr\xFC" "fsumme falsch\r\n");
    // The message window's lines are the same ones.
    EXPECT_EQ(log_.lines(), (std::vector<std::string>{"05.03.2024, 08:09:10 > Schreiben :x",
                                                      "*Info* : Server gestartet.", "Prüfsumme falsch"}));
}

TEST_F(LogTest, ClearingTheShownLinesWritesNothing) {
    // Clearing before any line is added creates no file.
    log_.clearShown();
    EXPECT_FALSE(dir_.exists("ORVENTIX_LOG.TXT"));
    for (int i = 1; i <= 250; ++i) log_.error("E" + std::to_string(i));
    log_.clearShown();
    EXPECT_TRUE(log_.lines().empty());
    log_.info("danach");
    EXPECT_EQ(log_.lines(), std::vector<std::string>{"*Info* : danach"});
    const std::string f = file();
    EXPECT_EQ(f.substr(0, 4), "E1\r\n");
    EXPECT_TRUE(f.ends_with("E250\r\n*Info* : danach\r\n")) << f.substr(f.size() - 30);
    // 250 errors plus one info line make 251 lines, each written once although the shown list was
    // cleared in between.
    EXPECT_EQ(std::count(f.begin(), f.end(), '\n'), 251);  // each line once
}

TEST_F(LogTest, TheShownLinesAreBoundedTheFileIsNot) {
    const std::size_t n = MessageLog::kShownLimit + 5;
    for (std::size_t i = 1; i <= n; ++i) log_.info(std::to_string(i));
    // The shown list keeps the newest lines up to kShownLimit, while the file holds all n.
    ASSERT_LE(log_.lines().size(), MessageLog::kShownLimit);
    EXPECT_EQ(log_.lines().back(), "*Info* : " + std::to_string(n));
    const std::string f = file();
    EXPECT_EQ(static_cast<std::size_t>(std::count(f.begin(), f.end(), '\n')), n);
    EXPECT_EQ(f.substr(0, 12), "*Info* : 1\r\n");
}

TEST_F(LogTest, LinesTheFileDidNotTakeAreReportedByTheNextOne) {
    // A directory in the file's place makes the append fail.
    std::filesystem::create_directory(dir_.file("ORVENTIX_LOG.TXT"));
    log_.info("a");
    log_.error("b");
    // Both failed appends are counted, info and error alike.
    EXPECT_EQ(log_.lostLines(), 2u);
    std::filesystem::remove(dir_.file("ORVENTIX_LOG.TXT"));

    // The next successful append first writes a summary line with the count, then the line itself.
    // The count is then cleared, so "d" brings no second summary.
    log_.info("c");
    EXPECT_EQ(file(),
              "*Info* : 2 Meldungszeilen konnten nicht in die Protokolldatei geschrieben werden.\r\n"
              "*Info* : c\r\n");
    log_.info("d");
    EXPECT_EQ(file(),  // reported once
              "*Info* : 2 Meldungszeilen konnten nicht in die Protokolldatei geschrieben werden.\r\n"
              "*Info* : c\r\n*Info* : d\r\n");
}

TEST(Guarded, LogsTheProcedureNameAndReturns) {
    MessageLog& log = messageLog();
    log.reset();
    EXPECT_TRUE(guarded("Monat_Auswerten", [] {}));
    // guarded returns true when the callable finishes and false when it throws, logging the
    // procedure name rather than the exception text.
    EXPECT_FALSE(guarded("ServerBefehl", [] { throw std::runtime_error("x"); }));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"*Info* : Fehler ! ServerBefehl"});
    log.reset();
}

TEST(Guarded, ValueOrFallbackOnTheInjectedLog) {
    MessageLog& global = messageLog();
    global.reset();
    MessageLog log;
    // This overload returns the callable's value, or the fallback for any thrown type,
    // std::bad_alloc and a plain int included. It writes only to the log passed in.
    EXPECT_EQ(guarded(log, "Rechte_senden", -1, [] { return 0; }), 0);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(guarded(log, "Rechte_senden", -1, []() -> int { throw std::runtime_error("x"); }), -1);
    EXPECT_EQ(guarded(log, "Anlage_wechseln", std::string("leer"),
                      []() -> std::string { throw std::bad_alloc(); }),
              "leer");
    EXPECT_FALSE(guarded(log, "Indizes_lesen", [] { throw 3; }));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"*Info* : Fehler ! Rechte_senden",
                                                     "*Info* : Fehler ! Anlage_wechseln",
                                                     "*Info* : Fehler ! Indizes_lesen"}));
    EXPECT_FALSE(log.errorFlag());  // an info line, as the convention has it
    EXPECT_TRUE(global.lines().empty());
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST(LogAtExit, NoEndOfTheProgramLosesALine) {
    struct Case {
        const char* name;
        void (*end)();
    };
    const Case cases[] = {
        {"exit", [] { std::exit(0); }},
        {"abort", [] { std::abort(); }},
        {"_exit (no clean-up at all)", [] { ::_exit(3); }},
    };
    for (const auto& c : cases) {
        testing::TempDir dir;
        // EXPECT_EXIT runs the block in a child process and accepts any exit status. The parent
        // then reads the file, so the line must be on disk as soon as info returns, even when
        // _exit skips all clean-up.
        EXPECT_EXIT(
            {
                messageLog().reset();
                messageLog().setFilePath(dir.file("ORVENTIX_LOG.TXT"));
                messageLog().info("letzte Zeile");
                c.end();
            },
            [](int) { return true; }, "");
        EXPECT_EQ(dir.read("ORVENTIX_LOG.TXT"), "*Info* : letzte Zeile\r\n") << c.name;
    }
}

}  // namespace
}  // namespace orv
