#pragma once
// The fixture of the window tests that work on the demo plants: one
// QApplication, one demo orventix-server per suite, and per test a link in a
// fresh program directory with the plant model over it.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

#include "core/ini.h"
#include "core/log.h"
#include "core/prompter.h"
#include "support/temp_dir.h"
#include "model/plant_model.h"
#include "net/link.h"
#include "platform/qt_link.h"
#include "support/test_server.h"

namespace orv::testing {

class DemoWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startDemoServer(true); }
    // A suite whose tests store the monthly reports they need starts the demo
    // without the ones init --demo stores (reports = false).
    static void startDemoServer(bool reports) {
        static int argc = 1;
        static char name[] = "orventix";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QApplication(argc, argv);
        TestServerOptions o;
        o.demo = true;
        o.demoReports = reports;
        server_ = new TestServer(o);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    // Connects the link on `journalDate` and builds the model and ORVENTIX.INI
    // of the program directory; no plant is chosen yet.
    void connectDemo(double journalDate) {
        messageLog().reset();
        link_ = std::make_unique<ServerLink>(transport_, pump_, prompter_);
        link_->session().setServer(server_->host());
        link_->session().setPort(server_->port());
        link_->settings().programDir = dir_.path();
        link_->setJournalDate(journalDate);
        ASSERT_EQ(link_->ConnectToServer(1), 0);
        ModelEnv env;
        env.server = link_.get();
        env.prompter = &prompter_;
        env.programDir = dir_.path();
        env.session = &link_->session();
        model_ = std::make_unique<PlantModel>(env);
        ini_ = std::make_unique<IniFile>(dir_.file("ORVENTIX.INI"));
    }

    // Chooses plant 1 and loads its catalogue.
    void openPlant1() {
        model_->setPlant(1);
        link_->setCurrentPlant("@_ANL1");
        ASSERT_EQ(model_->Init_Names_und_Groups(), 0);
    }

    static inline TestServer* server_ = nullptr;
    TempDir dir_;
    platform::QtTlsTransport transport_;
    platform::QtEventPump pump_;
    ScriptedPrompter prompter_;
    std::unique_ptr<ServerLink> link_;
    std::unique_ptr<PlantModel> model_;
    std::unique_ptr<IniFile> ini_;
};

}  // namespace orv::testing
