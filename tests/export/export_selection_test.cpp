/*
 * Tests that highlighted graph lines become the export selection, and that saving a selection asks
 * for a name, writes the encoded selection into the program folder, copies it into the server's
 * "@_ANL1" folder and reports the result. The fixture builds a server root and a program folder
 * inside a temporary directory and connects the fake server and the scripted prompter to the model
 * environment. It also marks records 5 and 61 as selected, so each save has something to store.
 * Each test queues prompter answers before calling and compares the shown messages afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/files.h"
#include "core/prompter.h"
#include "support/temp_dir.h"
#include "export/export_selection.h"
#include "model/fake_server.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

TEST(ExportSelection, AClickSelectsExactlyTheHighlightedLines) {
    GraphRecords records{};
    // A value left over from an earlier selection must be reset to -1, because 9 is not
    // highlighted.
    records[9].selection = 2;
    markHighlighted(records, {2, 5, 61});
    for (std::size_t i = 1; i < records.size(); ++i)
        EXPECT_EQ(records[i].selection, (i == 2 || i == 5 || i == 61) ? 0 : -1) << i;
}

class SaveExportSelection : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root_ / "@_ANL1");
        fs::create_directories(program_);
        env_.server = &server_;
        env_.prompter = &prompter_;
        env_.programDir = program_.string() + "/";
        // With nothing selected the save neither prompts nor writes, as NothingSelectedAsksNothing
        // shows.
        records_[5].selection = 0;
        records_[61].selection = 0;
    }
    TempDir tmp_;
    // tmp_ is declared first because members are initialised in declaration order: root_ and
    // program_ need its path, and server_ needs both of them.
    fs::path root_ = fs::path(tmp_.path()) / "server";
    fs::path program_ = fs::path(tmp_.path()) / "prog";
    orv::testing::FakeServer server_{root_, program_};
    ScriptedPrompter prompter_;
    ModelEnv env_;
    GraphRecords records_{};
};

TEST_F(SaveExportSelection, StoresTheGraphSelectionAndSendsIt) {
    // The spaces around the answer are trimmed, so the returned name is "Sommer" and the file is
    // "Sommer.CxG".
    prompter_.inputAnswers.push_back(" Sommer ");
    EXPECT_EQ(saveExportSelection(env_, "@_ANL1", records_), std::optional<std::string>("Sommer"));
    const auto local = readWholeFile(env_.path("Sommer.CxG"));
    ASSERT_EQ(local.status, FileStatus::Ok);
    const auto want = encodeGraphSelection(records_);
    EXPECT_EQ(local.bytes, std::string(want.begin(), want.end()));
    // The copy in the server folder must match the local file byte for byte.
    EXPECT_EQ(readWholeFile((root_ / "@_ANL1" / "Sommer.CxG").string()).bytes, local.bytes);
    EXPECT_EQ(prompter_.messages(), std::vector<std::string>{"Auswahl als Datei Sommer.CxG gespeichert."});
}

TEST_F(SaveExportSelection, NamesThatAreRefusedOrIgnored) {
    struct Case {
        std::optional<std::string> answer;
        std::vector<std::string> messages;
    };
    // A name with a dot is refused with a message. The names "Keine", "Alle" and "Variabel", a
    // blank answer and a cancel (nullopt) are dropped without any message.
    const Case cases[] = {
        {std::string("a.b"), {"Name mit . nicht erlaubt !"}},
        {std::string("Keine"), {}},
        {std::string("Alle"), {}},
        {std::string("Variabel"), {}},
        {std::string("  "), {}},
        {std::nullopt, {}},
    };
    for (const Case& c : cases) {
        // Clears what the prompter recorded, so only this case's messages are compared.
        prompter_.asked.clear();
        prompter_.inputAnswers.push_back(c.answer);
        EXPECT_FALSE(saveExportSelection(env_, "@_ANL1", records_).has_value());
        EXPECT_EQ(prompter_.messages(), c.messages) << c.answer.value_or("<cancel>");
    }
    // None of the refused or dropped names reached the server's "WX" call.
    EXPECT_EQ(server_.count("WX"), 0);
}

TEST_F(SaveExportSelection, NothingSelectedAsksNothing) {
    EXPECT_FALSE(saveExportSelection(env_, "@_ANL1", GraphRecords{}).has_value());
    EXPECT_TRUE(prompter_.asked.empty());
}

TEST_F(SaveExportSelection, FailuresAreShown) {
    // The first save fails in the transfer. Moving programDir to a missing folder then makes the
    // second save fail while creating the file, so the two messages come in that order.
    server_.failing.insert("WX");
    prompter_.inputAnswers.push_back("Sommer");
    EXPECT_FALSE(saveExportSelection(env_, "@_ANL1", records_).has_value());
    env_.programDir = (program_ / "fehlt").string() + "/";
    prompter_.inputAnswers.push_back("Sommer");
    EXPECT_FALSE(saveExportSelection(env_, "@_ANL1", records_).has_value());
    EXPECT_EQ(prompter_.messages(),
              (std::vector<std::string>{"Auswahldatei konnte nicht übertragen werden !", "Kann Auswahldatei nicht anlegen !"}));
}

}  // namespace
}  // namespace orv::testing
