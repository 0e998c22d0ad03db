/*
 * Tests how the program directory is chosen and how the start sequence, the settings menus and
 * window geometry read and write the configuration file. resolveProgramDir ranks a --dir argument
 * first, then an environment value, then a default that defaultProgramDir derives from the
 * executable's folder. StartTest runs runStartChecks while a directory marker is held, with a
 * scripted prompter and a server callback that counts its calls, then inspects the files, settings
 * and global message log left behind. The menu tests feed typed answers and read back both the
 * in-memory settings and the file on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/config.h"
#include "core/log.h"
#include "core/prompter.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

using orv::testing::TempDir;

TEST(ProgramDir, DirWinsOverEnvironmentWhichWinsOverExecutable) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> env;
        std::string dir;
    };
    // Each case gives the arguments, the environment value (unset or empty) and the expected
    // directory. An empty environment string falls through to the executable's folder, "--dir=X"
    // and "--dir X" are both accepted, an unrelated argument is ignored, and "/srv/x/../a"
    // collapses to "/srv/a/"; every result ends in a slash.
    const Case cases[] = {
        {{"--dir", "/srv/a"}, "/srv/b", "/srv/a/"},
        {{"--dir=/srv/a/"}, std::nullopt, "/srv/a/"},
        {{}, "/srv/b", "/srv/b/"},
        {{}, "", "/opt/orventix/bin/"},
        {{"--other"}, std::nullopt, "/opt/orventix/bin/"},
        {{"--dir", "/srv/x/../a"}, std::nullopt, "/srv/a/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveProgramDir(dirArgument(c.args), c.env, "/opt/orventix/bin/"), c.dir);
}

TEST(ProgramDir, InstalledProgramsWorkInTheUsersDataDirectory) {
    struct Case {
        std::string exeDir;
        std::optional<std::string> xdgDataHome;
        std::string dir;
    };
    // In these cases only folders under /usr/bin and /usr/local/bin count as installed. They map
    // to the data home plus the program's folder name, and an empty or relative data home falls
    // back to .local/share under the home directory. Any other folder is kept and gains a trailing
    // slash if it lacks one.
    const Case cases[] = {
        // A build tree or a copied program folder stays the program directory.
        {"/work/orventix/build/default/bin/", "/home/anna/daten", "/work/orventix/build/default/bin/"},
        {"/opt/orventix/bin", std::nullopt, "/opt/orventix/bin/"},
        // Installed: the user's data directory.
        {"/usr/bin/", std::nullopt, "/home/anna/.local/share/orventix/"},
        {"/usr/local/bin", "", "/home/anna/.local/share/orventix/"},
        {"/usr/bin/", "/home/anna/daten", "/home/anna/daten/orventix/"},
        {"/usr/bin/", "relativ", "/home/anna/.local/share/orventix/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(defaultProgramDir(c.exeDir, "/home/anna", c.xdgDataHome), c.dir) << c.exeDir;
    // --dir and ORVENTIX_DIR still win over the installed default.
    const std::string installed = defaultProgramDir("/usr/bin/", "/home/anna", std::nullopt);
    EXPECT_EQ(resolveProgramDir(std::string("/srv/a"), std::nullopt, installed), "/srv/a/");
    EXPECT_EQ(resolveProgramDir(std::nullopt, std::string("/srv/b"), installed), "/srv/b/");
    EXPECT_EQ(resolveProgramDir(std::nullopt, std::nullopt, installed), "/home/anna/.local/share/orventix/");
}

// The message log is process-wide, so it is reset both before and after each test to keep lines
// from leaking between tests.
class StartTest : public ::testing::Test {
protected:
    StartTest() { messageLog().reset(); }
    ~StartTest() override { messageLog().reset(); }

    // Runs the start checks once with a marker for the temporary directory. serverStarts_ counts
    // server launches, and markerExisted_ records whether "$aktiv" was present while the marker
    // was alive, before it is destroyed on return.
    StartResult start(ProgramConfig& config) {
        InstanceMarker marker(dir_.path());
        auto r = runStartChecks(config, marker, prompter_, [this] { ++serverStarts_; });
        markerExisted_ = dir_.exists("$aktiv");
        return r;  // the marker is released here, as at the end of a run
    }

    TempDir dir_;
    ScriptedPrompter prompter_;
    int serverStarts_ = 0;
    bool markerExisted_ = false;
};

TEST_F(StartTest, FirstStartCreatesTheFileWithItsDefaults) {
    // The four files matching leftover patterns must be deleted, the lowercase aqs2024.bdv
    // included, while SERVERS.BDV with its content must survive.
    dir_.write("X_1_DATA_3_2024.zzz", "");
    dir_.write("LIMITS1.INI", "");
    dir_.write("aqs2024.bdv", "");  // wildcards ignore case, as on the original system
    dir_.write("B_03202401.BDV", "");
    dir_.write("SERVERS.BDV", "keep");
    // The executable folder is given without a trailing slash, yet Serverpfad below is
    // "/opt/orventix/bin/orventix-server", so a slash is added before the file name.
    ProgramConfig config(dir_.path(), "/opt/orventix/bin");
    prompter_.yesNoAnswers = {false};  // "Orventix beenden ?" No

    // With the first-start question answered No, the start continues. The marker file existed
    // during the run and is gone afterwards, and the server started exactly once.
    ASSERT_EQ(start(config), StartResult::Continue);
    EXPECT_TRUE(markerExisted_);
    EXPECT_FALSE(dir_.exists("$aktiv"));
    EXPECT_EQ(serverStarts_, 1);
    for (auto gone : {"X_1_DATA_3_2024.zzz", "LIMITS1.INI", "aqs2024.bdv", "B_03202401.BDV"})
        EXPECT_FALSE(dir_.exists(gone)) << gone;
    EXPECT_TRUE(dir_.exists("SERVERS.BDV"));

    // Every path default is derived from the program directory, and LIMITS.INI is expected there
    // rather than the deleted LIMITS1.INI.
    const ProgramSettings& s = config.settings();
    EXPECT_EQ(s.exportverzeichnis, dir_.path() + "ORVENTIX_EXPORT/");
    EXPECT_EQ(s.serverpfad, "/opt/orventix/bin/orventix-server");
    EXPECT_EQ(s.gangliniePfad, dir_.path() + "ganglinie");
    EXPECT_EQ(s.serverdaten, dir_.path() + "ORVENTIX_SERVER/");
    EXPECT_EQ(s.verzeichnis, dir_.path());
    EXPECT_EQ(s.listboxZeilen, 14);
    EXPECT_EQ(config.limitsIniPath(), dir_.path() + "LIMITS.INI");

    // The keys that must always exist, and only those.
    IniFile written(dir_.file("ORVENTIX.INI"));
    struct Key {
        const char *section, *key, *value;
    };
    // readString gets "<fehlt>" as its default, so a missing key fails with a visible value
    // instead of matching an empty one.
    for (auto k : {Key{"Farben", "Farbe_wechseln", "1"}, Key{"Farben", "Block1", "33023"},
                   Key{"Farben", "Block2", "16752706"}, Key{"Programm", "Ändern_Timeout", "10"},
                   Key{"Programm", "Verzeichnis", dir_.path().c_str()},
                   Key{"Programm", "QuittiereWechsel", "1"}, Key{"Programm", "Startverschiebung", "1"},
                   Key{"Security", "PASS1", "@|@"}, Key{"ListLabel", "LL_Designer", "0"},
                   Key{"ListLabel", "LL_Abfrage", "1"}, Key{"ListLabel", "Vorlage_Jahr", "Jahresbericht_2015.lst"},
                   Key{"ListLabel", "Vorlage_Vordruck", "Vordruck_2-spaltig.lst"},
                   Key{"Hauptform", "ListboxZeilen", "14"}})
        EXPECT_EQ(written.readString(k.section, k.key, "<fehlt>"), k.value) << k.key;
    // These keys are not written at first start; hasKey proves they are absent from the file, not
    // merely empty.
    for (auto k : {Key{"TCP/IP", "Server", ""}, Key{"TCP/IP", "Port", ""}, Key{"Programm", "Schnellstop", ""},
                   Key{"Programm", "Tips", ""}, Key{"Multigrafik", "SummenGrenze", ""}})
        EXPECT_FALSE(written.hasKey(k.section, k.key)) << k.key;
    EXPECT_EQ(prompter_.messages(), std::vector<std::string>{});  // empty Verzeichnis filled silently
    EXPECT_EQ(messageLog().lines(), std::vector<std::string>{"*Info* : Server gestartet."});
}

TEST_F(StartTest, FirstStartQuestionCanEndTheProgram) {
    ProgramConfig config(dir_.path(), dir_.path());
    prompter_.yesNoAnswers = {true};
    EXPECT_EQ(start(config), StartResult::Terminate);
    ASSERT_EQ(prompter_.asked.size(), 1u);
    // 37 bytes is the UTF-8 length of this 36-character sentence, because ü takes two bytes.
    EXPECT_EQ(prompter_.asked[0].text.substr(0, 37), "Erster Start von ORVENTIX für Linux.");

    // After a successful connection the question is not asked again.
    ProgramConfig again(dir_.path(), dir_.path());
    // open and setPass1 write PASS1=OK into the file the first run created, and with that value
    // the start checks skip the first-start question.
    again.open();
    again.setPass1("OK");
    prompter_.asked.clear();
    EXPECT_EQ(start(again), StartResult::Continue);
    EXPECT_TRUE(prompter_.asked.empty());
}

TEST_F(StartTest, ChangedStartDirectoryIsReportedOnceAndReplaced) {
    // The file names a different start directory and PASS1=OK, so no first-start question is
    // asked. Both runs share one prompter, so the single message shows the first run stored the
    // new directory and the second found nothing to report.
    dir_.write("ORVENTIX.INI", "[Programm]\r\nVerzeichnis=/alt/\r\n[Security]\r\nPASS1=OK\r\n");
    for (int run = 0; run < 2; ++run) {
        ProgramConfig config(dir_.path(), dir_.path());
        ASSERT_EQ(start(config), StartResult::Continue);
        EXPECT_EQ(config.settings().verzeichnis, dir_.path());
    }
    EXPECT_EQ(prompter_.messages(),
              std::vector<std::string>{"Sie haben das Startverzeichnis gewechselt !\r\nDas Verzeichnis wird aktualisiert."});
}

// A marker present before the run stops everything. The start terminates, the marker the fixture
// did not create stays, the .zzz leftover is not cleaned, the server is not started, and the
// message names the full marker path.
TEST_F(StartTest, ALeftoverMarkerBlocksTheStartAndStays) {
    dir_.write("$aktiv", "");
    dir_.write("a.zzz", "");
    ProgramConfig config(dir_.path(), dir_.path());
    EXPECT_EQ(start(config), StartResult::Terminate);
    EXPECT_TRUE(dir_.exists("$aktiv"));
    EXPECT_TRUE(dir_.exists("a.zzz"));  // nothing else happened
    EXPECT_EQ(serverStarts_, 0);
    EXPECT_EQ(prompter_.messages(), std::vector<std::string>{"Das Tagebuch ist scheinbar schon gestartet ! Falls nicht :\r\n"
                                                             "Löschen Sie die Datei " + dir_.path() + "$aktiv"});
}

TEST_F(StartTest, TheFileSystemRootIsRefused) {
    // Both "/" and "//" are refused, each with a fresh prompter so its messages are checked on
    // their own, while a subdirectory such as "/opt/" passes.
    for (const char* root : {"/", "//"}) {
        ScriptedPrompter p;
        EXPECT_FALSE(checkProgramDir(root, p));
        EXPECT_EQ(p.messages(), std::vector<std::string>{"Sie starten das Programm nicht in einem Unterverzeichnis !\r\n"
                                                         "               ORVENTIX wird beendet."});
    }
    EXPECT_TRUE(checkProgramDir("/opt/", prompter_));
}

TEST_F(StartTest, AnUnreadableConfigurationGivesDefaultsAndIsNeverWritten) {
    // Exists but cannot be read (a directory stands in for a file without read permission,
    // which root could still read).
    std::filesystem::create_directory(dir_.file("ORVENTIX.INI"));
    // With the file unreadable, the start continues on built-in defaults: port 28160 and timeout
    // 10.
    ProgramConfig config(dir_.path(), dir_.path());
    ASSERT_EQ(start(config), StartResult::Continue);
    EXPECT_EQ(config.settings().port, 28160);
    EXPECT_EQ(config.settings().aendernTimeout, 10);
    // Both setters try to write. The directory stays in place, and the log gives the reason
    // exactly once, not once per write.
    config.setPort(4711);    // a menu
    config.setSchnellstop(true);  // the close sequence
    EXPECT_TRUE(std::filesystem::is_directory(dir_.file("ORVENTIX.INI")));
    int why = 0;
    for (const auto& l : messageLog().lines()) why += l.find("ORVENTIX.INI wird nicht geschrieben") != std::string::npos;
    EXPECT_EQ(why, 1);
}

TEST(SettingsMenus, IntegerInputAsksAgainOnBadInput) {
    TempDir dir;
    ProgramConfig config(dir.path(), dir.path());
    config.open();
    ScriptedPrompter p;
    // The port prompt asks again after text and after 99999, then accepts " 4711 " with its spaces
    // trimmed. Each refusal adds one error message, and the stored change adds the restart note.
    p.inputAnswers = {"abc", "99999", " 4711 "};
    EXPECT_TRUE(menuServerPort(config, p, true));
    EXPECT_EQ(IniFile(config.path()).readInteger("TCP/IP", "Port", 0), 4711);
    EXPECT_EQ(p.messages(), (std::vector<std::string>{"Fehlerhafte Eingabe !", "Fehlerhafte Eingabe !",
                                                      "Eine Änderung wird erst nach dem Neustart von Orventix wirksam !"}));

    // A negative refresh interval is stored as 0 and still counts as a change.
    p.inputAnswers = {"-3"};
    EXPECT_TRUE(menuAktualisierung(config, p));
    EXPECT_EQ(config.settings().aktualisierung, 0);
    // nullopt stands for a cancelled input. The menu returns false, and the timeout keeps its
    // default of 20.
    p.inputAnswers = {std::nullopt};  // cancel keeps the value
    EXPECT_FALSE(menuTimeOut(config, p));
    EXPECT_EQ(config.settings().timeOut, 20);

    p.asked.clear();
    // The first answer creates the export folder and is stored with a trailing slash. The second
    // path cannot be created, so the menu returns false and reports it with the slash added.
    p.inputAnswers = {dir.file("export"), dir.file("a/b/c")};
    EXPECT_TRUE(menuExportverzeichnis(config, p));
    EXPECT_EQ(config.settings().exportverzeichnis, dir.file("export/"));
    EXPECT_FALSE(menuExportverzeichnis(config, p));
    EXPECT_EQ(p.messages(), std::vector<std::string>{"Verzeichnis  > " + dir.file("a/b/c/") +
                                                     " <  kann nicht erstellt werden !"});
}

TEST(SettingsMenus, ServerAddressKeepsOnEmptyAndPicksTheLocalServerProgram) {
    TempDir dir;
    ProgramConfig config(dir.path(), dir.path());
    config.open();
    // readAtStart fills the settings, Serverpfad included, and the file choice below opens in that
    // path's folder.
    config.readAtStart();
    std::filesystem::create_directory(dir.file("bin"));
    dir.write("bin/orventix-server", "#!/bin/sh\n");
    // owner_all gives the owner execute permission, so this script is accepted as a program while
    // notes.txt, left non-executable, is refused.
    std::filesystem::permissions(dir.file("bin/orventix-server"), std::filesystem::perms::owner_all);
    dir.write("notes.txt", "");
    ScriptedPrompter p;

    // Another host: stored, no file choice, restart note.
    p.inputAnswers = {"bad host", " 192.168.0.7 "};
    EXPECT_TRUE(menuServerAdresse(config, p, true));
    EXPECT_EQ(IniFile(config.path()).readString("TCP/IP", "Server", ""), "192.168.0.7");
    EXPECT_EQ(p.messages(), (std::vector<std::string>{"Fehlerhafte Eingabe !",
                                                      "Eine Änderung wird erst nach dem Neustart von Orventix wirksam !"}));

    // An empty answer keeps the address.
    p.asked.clear();
    p.inputAnswers = {""};
    EXPECT_FALSE(menuServerAdresse(config, p, true));
    EXPECT_EQ(config.settings().server, "192.168.0.7");
    EXPECT_TRUE(p.messages().empty());

    // "localhost": the file choice starts in Serverpfad's directory; a file that is
    // no program is refused, the program is stored.
    p.asked.clear();
    p.inputAnswers = {"localhost"};
    p.fileAnswers = {dir.file("notes.txt"), dir.file("bin/orventix-server")};
    // With the last argument false, no restart note appears. The four prompts are the address
    // input, the first file choice, the refusal of notes.txt and the second file choice.
    EXPECT_TRUE(menuServerAdresse(config, p, false));
    EXPECT_EQ(config.settings().server, "localhost");
    EXPECT_EQ(IniFile(config.path()).readString("TCP/IP", "Serverpfad", ""), dir.file("bin/orventix-server"));
    ASSERT_EQ(p.asked.size(), 4u);
    // The file choice opens in the folder of the current Serverpfad, here the temporary directory,
    // with the server program's file name as its text.
    EXPECT_EQ(p.asked[1].kind, PromptRecord::FileChoice);
    EXPECT_EQ(p.asked[1].initial, dir.path());
    EXPECT_EQ(p.asked[1].text, "orventix-server");
    EXPECT_EQ(p.messages(), std::vector<std::string>{"Die Datei " + dir.file("notes.txt") +
                                                     " ist kein ausführbares Programm !"});

    // Cancelling the file choice keeps the program.
    p.asked.clear();
    // An empty address answer returns false before any file choice, so the stored program path is
    // unchanged.
    p.inputAnswers = {""};
    EXPECT_FALSE(menuServerAdresse(config, p, true));
    EXPECT_EQ(config.settings().serverpfad, dir.file("bin/orventix-server"));
}

TEST(WindowGeometry, NeverSavedWindowsGoTo5And5) {
    IniFile ini;
    // A window never saved gets the requested 800 by 600 size with top and left at 5; the vector
    // order is width, height, top, left.
    WindowGeometry g = restoreGeometry(ini, "Form1_v5", 800, 600);
    EXPECT_EQ((std::vector<int>{g.width, g.height, g.top, g.left}), (std::vector<int>{800, 600, 5, 5}));
    saveGeometry(ini, "Form1_v5", {1024, 700, 10, 20});
    g = restoreGeometry(ini, "Form1_v5", 800, 600);
    EXPECT_EQ((std::vector<int>{g.width, g.height, g.top, g.left}), (std::vector<int>{1024, 700, 10, 20}));
    // Geometry is stored in section Formen under the window name plus a suffix, with "_l" holding
    // the left edge of 20.
    EXPECT_EQ(ini.readInteger("Formen", "Form1_v5_l", 0), 20);
}

}  // namespace
}  // namespace orv
