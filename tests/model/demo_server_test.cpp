// The model against a real orventix-server with the demo plants.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <filesystem>
#include <memory>

#include "core/clock.h"
#include "core/dates.h"
#include "core/log.h"
#include "core/prompter.h"
#include "model/catalogue_builder.h"
#include "model/monthfile.h"
#include "model/plant_model.h"
#include "support/temp_dir.h"
#include "net/link.h"
#include "platform/qt_link.h"
#include "support/test_server.h"

namespace orv {
namespace {

class DemoServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        platform::ensureCoreApplication();
        testing::TestServerOptions o;
        o.demo = true;
        server_ = new testing::TestServer(o);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        messageLog().reset();
        link_ = std::make_unique<ServerLink>(transport_, pump_, prompter_);
        link_->session().setServer(server_->host());
        link_->session().setPort(server_->port());
        link_->settings().programDir = dir_.path();
        link_->setJournalDate(encodeDate(2015, 3, 10));
        ModelEnv env;
        env.server = link_.get();
        env.prompter = &prompter_;
        env.programDir = dir_.root().string();
        env.session = &link_->session();
        model_ = std::make_unique<PlantModel>(env);
    }

    static testing::TestServer* server_;
    testing::TempDir dir_;
    platform::QtTlsTransport transport_;
    platform::QtEventPump pump_;
    ScriptedPrompter prompter_;
    std::unique_ptr<ServerLink> link_;
    std::unique_ptr<PlantModel> model_;
};

testing::TestServer* DemoServerTest::server_ = nullptr;

TEST_F(DemoServerTest, CatalogueAndSettingsOfTheDemoPlantLoad) {
    model_->setPlant(1);
    ASSERT_EQ(model_->Init_Names_und_Groups(), catalogue_status::kOk) << ::testing::PrintToString(prompter_.messages());
    const Catalogue& c = model_->catalogue();
    EXPECT_TRUE(model_->canEdit());
    EXPECT_TRUE(c.exists(1));
    EXPECT_FALSE(c.displayOrder().empty());
    EXPECT_FALSE(c.groupList().empty());
    for (int idx : c.displayOrder()) EXPECT_TRUE(isJournalIndex(idx) && !isReservedIndex(idx)) << idx;
    EXPECT_GT(model_->settings().ausbaugroesse, 0);
    EXPECT_FALSE(model_->settings().betreiber.ort.empty());
    // A demo plant is configured: no unconfigured role, so no dialogs.
    EXPECT_EQ(model_->roles().changeCode, 0u);
    EXPECT_GT(model_->roles().shortcuts.bsbZulauf, 0);
}

TEST_F(DemoServerTest, PlantSwitchDataRangeAndMonths) {
    ASSERT_EQ(model_->Anlage_wechseln(1), catalogue_status::kOk);
    const DataRange& range = model_->dataRange();
    ASSERT_TRUE(range.known);
    EXPECT_LE(range.firstDate, encodeDate(2014, 11, 1));

    MonthCache cache = model_->monthCache();
    const std::string target = dir_.file("STATDAT.ZZZ");
    ASSERT_EQ(cache.Lese_Monate(target, encodeDate(2015, 2, 1), encodeDate(2014, 11, 15), range), 0);
    const RecordFile f = readDayRecordFile(target);
    ASSERT_TRUE(f.ok());
    ASSERT_EQ(f.records.size(), 30u + 31 + 31 + 28);
    double expected = encodeDate(2014, 11, 1);
    for (const auto& r : f.records) EXPECT_EQ(r.dateValue(), expected++);

    EXPECT_EQ(model_->Anlage_wechseln(9), catalogue_status::kPlantUnknown);
    EXPECT_FALSE(model_->canEdit());
}

TEST_F(DemoServerTest, SettingsChangedWithoutLoginAreReportedNotLost) {
    model_->setPlant(1);
    ASSERT_EQ(model_->Init_Names_und_Groups(), catalogue_status::kOk);
    model_->limits().writeString("Anlage", "Teilanlage", "Test");
    prompter_.asked.clear();
    EXPECT_FALSE(model_->saveLimitsToServer());
    const auto shown = prompter_.messages();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Fehler ! LIMITS.INI wurde nicht gesichert."), shown.end());
    // The server still has its own copy.
    ASSERT_EQ(model_->fetchLimits(), LimitsFetch::Ok);
    EXPECT_EQ(model_->limits().readString("Anlage", "Teilanlage", ""), "");
}

// The range lives in the Session only: the model reads it there, and a range
// the server pushed as changed is read again by the model.
TEST_F(DemoServerTest, TheDataRangeIsTheSessionsAndAPushedChangeIsReadAgain) {
    Session& session = link_->session();
    ASSERT_EQ(model_->Anlage_wechseln(1), catalogue_status::kOk);
    const DataRange server = model_->dataRange();
    ASSERT_TRUE(server.known);
    EXPECT_EQ(server.recordCount, server.lastDate - server.firstDate + 1);
    EXPECT_EQ(&model_->dataRange(), &session.dataRange());

    session.setDataRange(server.firstDate, server.firstDate + 9);  // what an older "DI" said
    EXPECT_EQ(model_->dataRange().lastDate, server.firstDate + 9);
    session.dataRangeOutdated.notify();
    EXPECT_EQ(model_->dataRange().lastDate, server.lastDate);
    EXPECT_EQ(model_->dataRange().recordCount, server.recordCount);

    // Without a loaded plant there is nothing to read.
    EXPECT_EQ(model_->Anlage_wechseln(9), catalogue_status::kPlantUnknown);
    session.dataRangeOutdated.notify();
    EXPECT_FALSE(model_->dataRange().known);
}

// Records the session's events, one line each, as one listener sees them.
struct EventLog {
    std::vector<std::string> seen;
    ConnectionGroup connections;
    void listen(Session& s) {
        connections += s.serverSwitched.connect(
            [this](const std::string& a, std::uint16_t) { seen.push_back("server " + a); });
        connections += s.plantSwitched.connect([this, &s](const std::string& p) {
            seen.push_back("plant " + p + (s.hasDataRange() ? " with range" : ""));
        });
    }
};

TEST_F(DemoServerTest, PlantSwitchTellsEveryListenerOnceInOrder) {
    Session& session = link_->session();
    EventLog a, b, gone;
    a.listen(session);
    b.listen(session);
    gone.listen(session);
    gone.connections.disconnectAll();

    ASSERT_EQ(model_->Anlage_wechseln(1), catalogue_status::kOk);
    ASSERT_EQ(model_->Anlage_wechseln(2), catalogue_status::kOk);
    // The switch is announced once it is done: the listeners find the new plant loaded.
    const std::vector<std::string> expected = {"plant @_ANL1 with range", "plant @_ANL2 with range"};
    EXPECT_EQ(a.seen, expected);
    EXPECT_EQ(b.seen, expected);
    EXPECT_TRUE(gone.seen.empty());
    // The link holds back by the new plant's range: one truth, nothing copied.
    EXPECT_EQ(link_->currentPlant(), "@_ANL2");
    EXPECT_EQ(link_->session().firstDate(), std::floor(model_->dataRange().firstDate));
}

// After a server switch every copy of the model's environment names the new
// server: month files and requests never name the previous one, and the plant
// loaded from the old server can no longer be edited (or saved to the new one).
TEST_F(DemoServerTest, ServerSwitchReachesTheModelAndForgetsTheLogin) {
    Session& session = link_->session();
    ASSERT_EQ(model_->Anlage_wechseln(1), catalogue_status::kOk);
    ASSERT_TRUE(model_->canEdit());
    EventLog a, b, gone;
    a.listen(session);
    b.listen(session);
    gone.listen(session);
    gone.connections.disconnectAll();

    const auto& o = server_->options();
    std::vector<std::uint8_t> password;
    for (std::size_t i = 0; i < o.adminPassword.size(); ++i)
        password.push_back(static_cast<std::uint8_t>(o.adminPassword[i] + static_cast<int>(i) + 1 - 18));
    ASSERT_TRUE(link_->send({"PP", "@_ANL0", link_->journalDate(), o.adminName, password}).ok());
    ASSERT_TRUE(session.loggedIn());

    link_->useServer("localhost", server_->port());
    const std::vector<std::string> expected = {"server localhost"};
    EXPECT_EQ(a.seen, expected);
    EXPECT_EQ(b.seen, expected);
    EXPECT_TRUE(gone.seen.empty());
    EXPECT_FALSE(link_->loggedIn());
    EXPECT_FALSE(model_->canEdit());

    // The model's copies of the environment read the switched session.
    EXPECT_EQ(model_->env().serverName(), "localhost");
    MonthCache cache = model_->monthCache();
    ASSERT_EQ(cache.Hole_Monatsdatei(1, 2015), 0);
    EXPECT_EQ(cache.requestedName(), monthFileName("localhost", "@_ANL1", 1, 2015));
    link_->setJournalDate(encodeDate(2015, 2, 1));
    EXPECT_EQ(model_->env().journalDate(), encodeDate(2015, 2, 1));
}

}  // namespace
}  // namespace orv
