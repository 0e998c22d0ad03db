// The change history end to end: two users save a value through the journal
// on a real orventix-server, then orventix-cli and the history window read
// what the server recorded ("VH"), and an old value is taken back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTreeWidget>
#include <fstream>

#include "journal/journal_fixture.h"
#include "journal/ui/fo_verlauf.h"
#include "journal/ui/journal_page.h"
#include "server/demo/demo_catalogue.h"
#include "support/cli_run.h"
#include "support/gui_helpers.h"

namespace orv {
namespace {

namespace demo = server::demo;
using testing::JournalRig;

class ValueHistoryServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "orventix";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QApplication(argc, argv);
        testing::TestServerOptions o;
        o.demo = true;
        server_ = new testing::TestServer(o);
        server_->addUser("MAYER", 2, "MAYER111");
        server_->addUser("SCHULZ", 2, "SCHULZ22");
        std::string out;
        ASSERT_EQ(server_->admin("rechte", {"6", "2"}, &out), 0) << out;
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    // `user` opens the journal on today in change mode.
    std::unique_ptr<JournalRig> changing(const std::string& user, const std::string& password) {
        auto rig = std::make_unique<JournalRig>(*server_);
        EXPECT_TRUE(rig->open());
        EXPECT_TRUE(rig->view.goToStartDay(clock().now(), 0));
        rig->loginAnswers(user, password);
        EXPECT_TRUE(rig->view.Aendern1Click()) << ::testing::PrintToString(rig->prompter.messages());
        rig->prompter.asked.clear();
        return rig;
    }
    // `user` types `text` for the inflow and saves the day.
    void save(const std::string& user, const std::string& password, const std::string& text) {
        auto rig = changing(user, password);
        rig->view.setCurrentLine(rig->lineOf(demo::idx::Inflow));
        rig->view.valueKey(EntryKey::Enter, text);
        ASSERT_TRUE(rig->view.saveDay()) << ::testing::PrintToString(rig->prompter.messages());
    }
    std::string passwordFile(const std::string& password) const {
        const std::string path = tmp_.root().string() + "/pw_" + password;
        std::ofstream(path) << password << "\n";
        return path;
    }

    static testing::TestServer* server_;
    testing::TempDir tmp_;
};

testing::TestServer* ValueHistoryServerTest::server_ = nullptr;

TEST_F(ValueHistoryServerTest, TwoSavesByTwoUsersAreReadByCliAndWindowAndTakenBack) {
    const double day = dateOnly(clock().now());
    const std::string date = formatDate(day);
    // A known value first (the administrator's row), then the two users.
    save("ADMIN", "GEHEIM12", "3500,5");
    const double original = 3500.5;
    save("MAYER", "MAYER111", "3000,25");
    save("SCHULZ", "SCHULZ22", "4000");

    // The CLI: JSON rows in chain order.
    const std::string dir = tmp_.root().string();
    const testing::CliRun json = testing::runCliOn(
        *server_, dir, {"--json", "verlauf", date, "--parameter", std::to_string(demo::idx::Inflow), "--benutzer",
                        "SCHULZ", "--passwort-datei", passwordFile("SCHULZ22")});
    ASSERT_EQ(json.status, 0) << json.err;
    const std::size_t first = json.out.find("\"benutzer\": \"MAYER\"");
    const std::size_t second = json.out.find("\"benutzer\": \"SCHULZ\"");
    ASSERT_NE(first, std::string::npos) << json.out;
    ASSERT_NE(second, std::string::npos) << json.out;
    EXPECT_LT(first, second);
    EXPECT_EQ(testing::jsonField(json.out, "alt", first), "3500.5");
    EXPECT_EQ(testing::jsonField(json.out, "neu", first), "3000.25");
    EXPECT_EQ(testing::jsonField(json.out, "alt", second), "3000.25");
    EXPECT_EQ(testing::jsonField(json.out, "neu", second), "4000");
    EXPECT_EQ(testing::jsonField(json.out, "quelle", second), "\"DW\"");
    EXPECT_EQ(testing::jsonField(json.out, "index"), std::to_string(demo::idx::Inflow));
    EXPECT_EQ(testing::jsonField(json.out, "zeit").size(), 22u);  // "2026-03-14T09:12:03Z" quoted

    // The text form and the whole day.
    const testing::CliRun text = testing::runCliOn(
        *server_, dir, {"verlauf", date, "--benutzer", "MAYER", "--passwort-datei", passwordFile("MAYER111")});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("\tMAYER\t" + std::to_string(demo::idx::Inflow) + "\t"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("3000,25 -> 4000\tDW"), std::string::npos) << text.out;

    // A wrong password reads nothing.
    const testing::CliRun refused = testing::runCliOn(
        *server_, dir, {"verlauf", date, "--benutzer", "MAYER", "--passwort-datei", passwordFile("FALSCH99")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.out.empty()) << refused.out;

    // Nobody logged in: the server's refusal.
    {
        JournalRig anonymous(*server_);
        ASSERT_TRUE(anonymous.open());
        const HistoryResult r = fetchValueHistory(anonymous.link, anonymous.model.plant(), day, 0);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "Bitte zuerst anmelden !");
    }

    // The window reads the server and takes MAYER's old value back.
    auto rig = changing("ADMIN", "GEHEIM12");
    JournalPage page(rig->view, rig->model);
    page.fillGroups();
    page.show();
    TFo_Verlauf* w = openValueHistory(page, rig->view, rig->model,
                                      {rig->model.plant(), day, demo::idx::Inflow},
                                      serverHistoryFetch(rig->model), &page);
    ASSERT_NE(w, nullptr) << ::testing::PrintToString(rig->prompter.messages());
    // The demo's own rows (if any) come first, ours last.
    const int count = w->table()->topLevelItemCount();
    ASSERT_GE(count, 3);
    EXPECT_EQ(w->table()->topLevelItem(count - 3)->text(1), "ADMIN");
    EXPECT_EQ(w->table()->topLevelItem(count - 2)->text(1), "MAYER");
    EXPECT_EQ(w->table()->topLevelItem(count - 1)->text(1), "SCHULZ");
    testing::saveScreenshot(w, "value_history_server");
    w->table()->setCurrentItem(w->table()->topLevelItem(count - 2));
    ASSERT_TRUE(w->takeButton()->isEnabled());
    w->takeButton()->click();
    EXPECT_EQ(rig->model.days().shown[demo::idx::Inflow], original);
    EXPECT_TRUE(rig->view.dirty());
    rig->prompter.yesNoAnswers = {true};
    page.lesen();
    EXPECT_TRUE(rig->asked("Änderungen speichern ?"));
    // The take-back is a change of its own.
    ASSERT_TRUE(w->reload());
    ASSERT_EQ(w->table()->topLevelItemCount(), count + 1);
    EXPECT_EQ(w->rows().back().benutzer, "ADMIN");
    EXPECT_EQ(w->rows().back().alt, 4000);
    EXPECT_EQ(w->rows().back().neu, original);
}

}  // namespace
}  // namespace orv
