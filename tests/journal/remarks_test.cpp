// Monthly remarks against a real orventix-server: fetch, save, the overview.
#include "journal/remarks.h"

#include <gtest/gtest.h>

#include "core/files.h"
#include "journal_fixture.h"
#include "support/cli_run.h"

namespace orv {
namespace {

using testing::JournalRig;

// Exercises monthly remarks on a demo TestServer: fetching, saving, the server's check of the WB
// command, and the yearly overview. The suite adds MEIER at level 3 and sets entry 6 to level 2,
// and the server takes no WB from MEIER. SetUp starts the server again if a test left it stopped,
// then opens a new JournalRig. login() answers the dialog and shows it, and remark() builds a new
// month document with one text run appended to its last paragraph.
class RemarksTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        platform::ensureCoreApplication();
        testing::TestServerOptions o;
        o.demo = true;
        server_ = new testing::TestServer(o);
        server_->addUser("MEIER", 3, "DREI3333");
        std::string out;
        ASSERT_EQ(server_->admin("rechte", {"6", "2"}, &out), 0) << out;
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        messageLog().reset();
        // ASaveTheServerDoesNotTakeSaysSo stops the server. If that test ends before restarting
        // it, the next test starts it here.
        if (!server_->running()) server_->start();
        rig_ = std::make_unique<JournalRig>(*server_);
        ASSERT_TRUE(rig_->open());
    }
    void login(const std::string& user, const std::string& password) {
        rig_->loginAnswers(user, password);
        rig_->login.showLoginDialog();
        rig_->prompter.asked.clear();
    }
    static RtfDocument remark(int month, const std::string& body) {
        RtfDocument d = newMonthRemarks(month, 2012);
        d.paragraphs.back().runs.push_back({RtfCharFormat{}, body});
        return d;
    }
    ModelEnv& env() { return rig_->model.env(); }

    static testing::TestServer* server_;
    std::unique_ptr<JournalRig> rig_;
};

testing::TestServer* RemarksTest::server_ = nullptr;

TEST_F(RemarksTest, SavedRemarksReadBackIdenticalAndTheLocalCopyIsFetchedAnew) {
    EXPECT_EQ(remarksFileName(3, 2012, "@_ANL1"), "B_032012@_ANL1.BDV");
    // Nothing has been stored for April yet, so the fetch reports None.
    EXPECT_EQ(fetchRemarks(env(), "@_ANL1", 4, 2012), RemarksFetch::None);
    login("ADMIN", "GEHEIM12");
    const RtfDocument doc = remark(4, "Rechen gereinigt, Grüße an ≤ alle");
    ASSERT_TRUE(saveMonthRemarks(env(), "@_ANL1", 4, 2012, doc, messageLog()));
    // A stale local copy must not pass for the server's file.
    ASSERT_TRUE(writeFileAtomic(env().path(remarksFileName(4, 2012, "@_ANL1")), "alt"));
    // The fetch overwrites the stale "alt", and the file decodes to exactly the saved document.
    ASSERT_EQ(fetchRemarks(env(), "@_ANL1", 4, 2012), RemarksFetch::Found);
    EXPECT_EQ(readRtf(readWholeFile(env().path(remarksFileName(4, 2012, "@_ANL1"))).bytes), doc);
}

TEST_F(RemarksTest, TheServerTakesOnlyTheMonthsFileFromAUserWithEntry6) {
    const std::string bytes = writeRtf(remark(5, "x"));
    const std::vector<std::uint8_t> payload(bytes.begin(), bytes.end());
    const double may = encodeDate(2012, 5, 1);
    login("MEIER", "DREI3333");
    // MEIER's WB fails even for the right name. ADMIN is refused every name except the file for
    // May 2012 of @_ANL1, the month and plant that the command's date and plant give.
    EXPECT_TRUE(rig_->access.send({"WB", "@_ANL1", may, "B_052012@_ANL1.BDV", payload}).error);
    login("ADMIN", "GEHEIM12");
    for (const char* name : {"LIMITS.INI", "XNAM32.BDV", "B_052012@_ANL2.BDV", "XB_052012@_ANL1.BDV", "B_062012@_ANL1.BDV"})
        EXPECT_TRUE(rig_->access.send({"WB", "@_ANL1", may, name, payload}).error) << name;
    EXPECT_FALSE(rig_->access.send({"WB", "@_ANL1", may, "B_052012@_ANL1.BDV", payload}).error);
}

TEST_F(RemarksTest, ASaveTheServerDoesNotTakeSaysSo) {
    login("ADMIN", "GEHEIM12");
    server_->stop();
    // With the server stopped, the save returns false and shows kRemarksSaveError. The server is
    // started again afterwards.
    EXPECT_FALSE(saveMonthRemarks(env(), "@_ANL1", 7, 2012, remark(7, "weg"), messageLog()));
    EXPECT_TRUE(rig_->shown(kRemarksSaveError));
    server_->start();
}

TEST_F(RemarksTest, TheOverviewJoinsTheMonthsAndSendsNothing) {
    login("ADMIN", "GEHEIM12");
    ASSERT_TRUE(saveMonthRemarks(env(), "@_ANL2", 3, 2012,
                                 remark(3, "Die Bemerkungen für den Kran stehen im Handbuch."), messageLog()));
    ASSERT_TRUE(saveMonthRemarks(env(), "@_ANL2", 5, 2012, remark(5, "Gebläse gewartet."), messageLog()));
    rig_->counting.commands.clear();
    // The overview reads all 12 months with RB and sends no WB. It does store B_2012.BDV locally,
    // which decodes to the overview itself with its first paragraph centred.
    const RemarksOverview o = buildRemarksOverview(env(), "@_ANL2", 2012, messageLog());
    EXPECT_EQ(o.doc.plainText(),
              "Bemerkungen des Jahres 2012\n\nMärz 2012\nDie Bemerkungen für den Kran stehen im Handbuch.\n\n"
              "Mai 2012\nGebläse gewartet.");
    ASSERT_EQ(o.months.size(), 2u);
    EXPECT_EQ(o.months[0].month, 3);
    EXPECT_TRUE(o.unread.empty());
    EXPECT_EQ(rig_->counting.count("RB"), 12);
    EXPECT_EQ(rig_->counting.count("WB"), 0);
    EXPECT_TRUE(fileExists(env().path(annualRemarksFileName(2012))));
    const RtfDocument annual = readRtf(readWholeFile(env().path("B_2012.BDV")).bytes);
    EXPECT_EQ(annual, o.doc);
    EXPECT_EQ(annual.paragraphs[0].align, RtfAlign::Center);

    // The same overview from orventix-cli: JSON and the printed PDF.
    const testing::TempDir tmp;
    const std::filesystem::path& dir = tmp.root();
    const testing::CliRun json =
        testing::runCliOn(*server_, dir.string(), {"--json", "bemerkungen", "2012", "--anlage", "2"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("{\"monat\": 5, \"text\": \"Mai 2012\\nGebläse gewartet.\"}"), std::string::npos)
        << json.out;
    const std::string pdf = (dir / "bemerkungen.pdf").string();
    const testing::CliRun printed =
        testing::runCliOn(*server_, dir.string(), {"bemerkungen", "2012", "--anlage", "2", "--pdf", pdf});
    EXPECT_EQ(printed.status, 0) << printed.err;
    const std::string text = testing::shellOutput("pdftotext -layout " + pdf + " -");
    for (const char* part : {"Bemerkungen des Jahres 2012", "März 2012", "Mai 2012", "Gebläse gewartet.", "Seite 1 von 1"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace orv
