// The model against a real orventix-server with the demo plants.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/clock.h"
#include "core/dates.h"
#include "core/log.h"
#include "core/prompter.h"
#include "model/catalogue_builder.h"
#include "model/monthfile.h"
#include "model/plant_model.h"
#include "model_test_support.h"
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
        link_->settings().server = server_->host();
        link_->settings().port = server_->port();
        link_->settings().programDir = dir_.path().string() + "/";
        link_->setJournalDate(encodeDate(2015, 3, 10));
        ModelEnv env;
        env.server = link_.get();
        env.prompter = &prompter_;
        env.programDir = dir_.path().string();
        env.serverName = server_->host();
        env.journalDate = link_->journalDate();
        model_ = std::make_unique<PlantModel>(env);
    }

    static testing::TestServer* server_;
    test::TempDir dir_;
    platform::QtTcpTransport transport_;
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
    const std::string target = (dir_.path() / "STATDAT.ZZZ").string();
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

}  // namespace
}  // namespace orv
