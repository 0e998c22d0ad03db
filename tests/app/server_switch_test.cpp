// The server switch of the main window against two demo servers (offscreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>

#include <fstream>

#include "app/app_options.h"
#include "app/form1.h"
#include "core/files.h"
#include "core/log.h"
#include "core/prompter.h"
#include "support/temp_dir.h"
#include "journal/login.h"
#include "platform/widgets/german_ui.h"
#include "support/test_server.h"

namespace orv {
namespace {

// Two demo servers are shared by the whole suite. Each test gets a fresh folder, configuration,
// instance marker and main window connected to server a.
class ServerSwitchTest : public ::testing::Test {
protected:
    // The widgets application must exist before any form. Both servers use the same demo options,
    // so they offer the same accounts and plants.
    static void SetUpTestSuite() {
        platform::ensureWidgetsApplication();
        testing::TestServerOptions o;
        o.demo = true;
        a_ = new testing::TestServer(o);
        b_ = new testing::TestServer(o);
    }
    static void TearDownTestSuite() {
        delete a_;
        delete b_;
    }
    // Resets the message log so each test sees only its own lines. Then writes an ORVENTIX.INI
    // with CRLF line ends whose TimeOut=33 and Aktualisierung=3 are checked again after a server
    // switch.
    void SetUp() override {
        messageLog().reset();
        const std::string d = dir_.path();
        std::ofstream(dir_.file("ORVENTIX.INI"), std::ios::binary)
            << "[Security]\r\nPASS1=OK\r\n[Programm]\r\nTips=Nein\r\n[TCP/IP]\r\nTimeOut=33\r\nAktualisierung=3\r\n";
        config_ = std::make_unique<ProgramConfig>(d, d);
        marker_ = std::make_unique<InstanceMarker>(d);
        // The start checks must return Continue, or no window is built.
        ASSERT_EQ(runStartChecks(*config_, *marker_, prompter_, {}), StartResult::Continue);
        AppOptions o;
        o.server = a_->host();
        o.port = a_->port();
        // The window starts connected to server a, so switching to a again counts as no new
        // choice.
        form_ = std::make_unique<TForm1>(*config_, *marker_, prompter_, o);
        ASSERT_TRUE(form_->create());
        form_->firstShow();
        form_->show();
        // Prompts from startup are cleared so later checks of asked see only the test's own
        // questions.
        prompter_.asked.clear();
    }
    void TearDown() override { form_.reset(); }

    static testing::TestServer* a_;
    static testing::TestServer* b_;
    testing::TempDir dir_;
    ScriptedPrompter prompter_;
    std::unique_ptr<ProgramConfig> config_;
    std::unique_ptr<InstanceMarker> marker_;
    std::unique_ptr<TForm1> form_;
};

// The static server pointers stay null until SetUpTestSuite creates the servers.
testing::TestServer* ServerSwitchTest::a_ = nullptr;
testing::TestServer* ServerSwitchTest::b_ = nullptr;

// Each menu entry is looked up by its German caption; "&&" is how Qt writes a literal ampersand in
// action text. An empty address and the current server are both refused with the same message.
TEST_F(ServerSwitchTest, NoNewChoiceAndASwitchWithoutThePassword) {
    for (const char* entry : {"Fremdwasser / Ablaufwerte / Betriebsparameter", "Messungen", "Fracht, Zulauf && Wirkgrad",
                              "Interne variable Parameter", "Server wechseln", "Hilfe", "Was ist neu ?",
                              "Bericht oder Auswertung wählen ..."})
        EXPECT_NE(form_->action(QString::fromUtf8(entry)), nullptr) << entry;
    for (const auto& [address, port] : std::vector<std::pair<std::string, std::string>>{
             {"", ""}, {a_->host(), std::to_string(a_->port())}}) {
        EXPECT_FALSE(form_->Server_umschalten(address, port));
        EXPECT_EQ(prompter_.messages().back(), "Keine neue Server-Verbindung gewählt.");
    }
    // Logs in on server a first, to show that a switch does not carry that login over.
    form_->login().dialogShown();
    ASSERT_TRUE(form_->login().submit({a_->options().adminName, a_->options().adminPassword, ""}));
    ASSERT_TRUE(form_->link().loggedIn());

    // After switching to b: the session port is b's, nobody is logged in, two plants are offered,
    // editing is allowed with plant "@_ANL1", and the time-out and refresh values still come from
    // the INI.
    ASSERT_TRUE(form_->Server_umschalten(b_->host(), std::to_string(b_->port())))
        << ::testing::PrintToString(prompter_.messages());
    EXPECT_EQ(form_->link().session().port(), b_->port());
    // The login of the old server was not replayed on the new one.
    EXPECT_FALSE(form_->link().loggedIn());
    EXPECT_FALSE(form_->login().loggedIn());
    EXPECT_EQ(form_->plantChooser()->count(), 2);
    EXPECT_TRUE(form_->model().canEdit());
    EXPECT_EQ(form_->model().plant(), "@_ANL1");
    // The configured time-out and refresh age, not those of a fresh start.
    EXPECT_EQ(form_->link().settings().timeOut, 33);
    EXPECT_EQ(form_->link().settings().aktualisierung, 3);
}

// Port 9 on localhost gets no connection. Answering no to "Noch einmal versuchen ?" closes the
// window and removes the instance marker.
TEST_F(ServerSwitchTest, NoToTryAgainEndsTheProgramOrderly) {
    ASSERT_TRUE(fileExists(marker_->path()));
    prompter_.yesNoAnswers = {false};
    EXPECT_FALSE(form_->Server_umschalten("127.0.0.1", "9"));
    const auto m = prompter_.messages();
    EXPECT_NE(std::find(m.begin(), m.end(), "Die Verbindung zum Server konnte nicht aufgebaut werden !"), m.end());
    EXPECT_EQ(prompter_.asked.back().text, "Noch einmal versuchen ?");
    // The window closes through the event loop, so events are processed up to 20 times until it is
    // hidden.
    for (int i = 0; i < 20 && form_->isVisible(); ++i) QApplication::processEvents();
    EXPECT_FALSE(form_->isVisible());
    EXPECT_FALSE(fileExists(marker_->path())) << "the instance marker is removed";
}

}  // namespace
}  // namespace orv
