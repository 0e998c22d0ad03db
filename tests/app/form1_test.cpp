// The main window against a real orventix-server with the demo plants,
// offscreen. With ORV_SCREENSHOTS=DIR the pages are saved as PNG files.
#include "app/form1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app/app_options.h"
#include "core/dates.h"
#include "core/files.h"
#include "core/log.h"
#include "core/prompter.h"
#include "journal/ui/journal_page.h"
#include "journal/ui/password_dlg.h"
#include "model/ui/auswahl_page.h"
#include "platform/widgets/german_ui.h"
#include "server/demo/demo_catalogue.h"
#include "support/gui_helpers.h"
#include "support/test_server.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
namespace demo = server::demo;

fs::path freshDir() {
    static int n = 0;
    auto p = fs::temp_directory_path() / ("orv_app_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

class Form1Test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        platform::ensureWidgetsApplication();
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
    void TearDown() override {
        form_.reset();
        marker_.reset();
        config_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // A program directory past its first start, the window created and shown.
    void start(int shift = 1, const std::string& extra = {}) {
        messageLog().reset();
        dir_ = freshDir();
        std::ofstream(dir_ / "ORVENTIX.INI", std::ios::binary)
            << "[Security]\r\nPASS1=OK\r\n[Programm]\r\nTips=Nein\r\nStartverschiebung=" << shift << "\r\n"
            << extra;
        const std::string d = dir_.string() + "/";
        config_ = std::make_unique<ProgramConfig>(d, d);
        marker_ = std::make_unique<InstanceMarker>(d);
        ASSERT_EQ(runStartChecks(*config_, *marker_, prompter_, {}), StartResult::Continue);
        AppOptions o;
        o.server = server_->host();
        o.port = server_->port();
        form_ = std::make_unique<TForm1>(*config_, *marker_, prompter_, o);
        ASSERT_TRUE(form_->create()) << ::testing::PrintToString(prompter_.messages());
        form_->firstShow();
        form_->resize(1280, 800);
        form_->show();
        QApplication::processEvents();
        prompter_.asked.clear();
    }

    // Logs in through TPasswordDlg when it appears.
    void answerLogin(const QString& user, const QString& password, const std::string& shot = {}) {
        testing::onNextModal([user, password, shot](QWidget* w) {
            auto* dlg = qobject_cast<QDialog*>(w);
            auto* pd = dynamic_cast<TPasswordDlg*>(w);
            ASSERT_NE(pd, nullptr);
            pd->userField()->setText(user);
            pd->passwordField()->setText(password);
            if (!shot.empty()) testing::saveScreenshot(w, shot);
            dlg->accept();
        });
    }

    JournalPage& page() { return form_->journalPage(); }
    int rowOf(int index) {
        const auto& l = form_->view().lines();
        for (std::size_t i = 0; i < l.size(); ++i)
            if (l[i].index == index) return static_cast<int>(i);
        return -1;
    }
    // Types a value into T_Messwert for the parameter and presses Enter.
    void typeValue(int index, const QString& text) {
        page().list()->setCurrentRow(rowOf(index));
        QTest::mouseClick(page().list()->viewport(), Qt::LeftButton, {},
                          page().list()->visualItemRect(page().list()->currentItem()).center());
        page().valueField()->setText(text);
        QTest::keyClick(page().valueField(), Qt::Key_Return);
    }

    static testing::TestServer* server_;
    fs::path dir_;
    ScriptedPrompter prompter_;
    std::unique_ptr<ProgramConfig> config_;
    std::unique_ptr<InstanceMarker> marker_;
    std::unique_ptr<TForm1> form_;
};

testing::TestServer* Form1Test::server_ = nullptr;

TEST_F(Form1Test, StartsOnTodayMinusShiftWithBothPlants) {
    for (int shift : {0, 1, 5}) {
        start(shift);
        const double today = dateOnly(clock().now());
        EXPECT_EQ(form_->view().selectedDate(), today - shift) << shift;
        EXPECT_EQ(page().dateLabel()->text().toStdString(), formatDateLong(today - shift));
        EXPECT_EQ(page().calendar()->selectedDate(),
                  QDate(1899, 12, 30).addDays(static_cast<qint64>(today - shift)));
        TearDown();
    }
    start(1);
    EXPECT_EQ(form_->windowTitle(), "ORVENTIX 7");
    EXPECT_EQ(form_->plantTitle()->text(), "Klärwerk Musterstadt");
    ASSERT_EQ(form_->plantChooser()->count(), 2);
    EXPECT_EQ(page().list()->count(), static_cast<int>(form_->model().catalogue().displayOrder().size()));
    EXPECT_EQ(page().groupChooser()->currentIndex(), 0);
    EXPECT_EQ(page().modeLabel()->text(), "Modus : Nur Lesen");
    EXPECT_FALSE(page().valueField()->isEnabled());
    testing::saveScreenshot(form_.get(), "journal_read_mode");

    // The pumping station has its own journal.
    ASSERT_TRUE(form_->choosePlant(2));
    EXPECT_EQ(page().list()->count(), static_cast<int>(form_->model().catalogue().displayOrder().size()));
    EXPECT_EQ(form_->view().selectedDate(), dateOnly(clock().now()) - 1);
}

TEST_F(Form1Test, ChangeModeWithWarningAndLockedDay) {
    start(0);
    // A user below "Messwerte eingeben" stays in read mode.
    answerLogin("MEIER", "DREI3333");
    page().aendern();
    EXPECT_EQ(form_->view().mode(), JournalMode::Read);
    const auto refused = prompter_.messages();
    EXPECT_NE(std::find(refused.begin(), refused.end(), "Sie haben keine ausreichenden Rechte !"), refused.end());

    answerLogin("ADMIN", "GEHEIM1", "password_dialog");
    page().aendern();
    ASSERT_EQ(form_->view().mode(), JournalMode::Change);
    EXPECT_TRUE(page().valueField()->isEnabled());
    EXPECT_EQ(page().modeLabel()->text(), "Modus : Ändern");
    EXPECT_FALSE(form_->plantChooser()->isEnabled());

    prompter_.asked.clear();
    typeValue(demo::idx::Inflow, "16000");
    EXPECT_EQ(prompter_.messages(),
              std::vector<std::string>{"Wert liegt außerhalb der Warngrenzen\r\n    von 2500 bis 15552  !"});
    EXPECT_TRUE(form_->view().lines()[static_cast<std::size_t>(rowOf(demo::idx::Inflow))].warning);
    EXPECT_TRUE(page().list()->item(rowOf(demo::idx::Inflow))->text().contains("16000"));
    testing::saveScreenshot(form_.get(), "journal_change_mode_warning");

    // Saved on the way to a locked day of an earlier year.
    prompter_.yesNoAnswers = {true};
    page().calendar()->setSelectedDate(QDate(2012, 7, 3));
    emit page().calendar()->clicked(QDate(2012, 7, 3));
    EXPECT_FALSE(form_->view().dirty());
    EXPECT_EQ(page().modeLabel()->text(), "Modus : GESPERRT");
    prompter_.asked.clear();
    page().valueField()->setText("5");
    QTest::keyClick(page().valueField(), Qt::Key_Return);
    EXPECT_TRUE(prompter_.asked.empty());
    EXPECT_FALSE(form_->view().dirty());
    testing::saveScreenshot(form_.get(), "journal_locked_day");
}

TEST_F(Form1Test, AuswahlAllNoneAndSavedSelectionAfterPlantSwitch) {
    start(1);
    form_->pages()->setCurrentWidget(&form_->auswahlPage());
    AuswahlPage& a = form_->auswahlPage();
    a.choose("Keine");
    EXPECT_TRUE(a.list()->selectedItems().isEmpty());
    a.choose("Alle");
    EXPECT_EQ(a.list()->selectedItems().size(), a.list()->count());

    // A name with "." is refused.
    prompter_.asked.clear();
    prompter_.inputAnswers = {std::string("Ablauf.neu")};
    a.saveSelection();
    EXPECT_EQ(prompter_.messages(), std::vector<std::string>{"Name mit . nicht erlaubt !"});

    // Select three parameters and save them; login needed for the upload.
    a.choose("Keine");
    for (int i : {0, 2, 4}) a.list()->item(i)->setSelected(true);
    ASSERT_TRUE(form_->login().submit({"ADMIN", "GEHEIM1", ""}));
    prompter_.asked.clear();
    prompter_.inputAnswers = {std::string("Drei Werte")};
    a.saveSelection();
    EXPECT_EQ(prompter_.messages(), std::vector<std::string>{"Auswahl als Datei Drei Werte.CxP gespeichert."});
    testing::saveScreenshot(form_.get(), "auswahl");

    // Another plant and back: the name comes from the server's list again.
    ASSERT_TRUE(form_->choosePlant(2));
    ASSERT_TRUE(form_->choosePlant(1));
    ASSERT_GE(a.chooser()->findText("Drei Werte"), 0);
    a.choose("Drei Werte");
    ASSERT_EQ(a.list()->selectedItems().size(), 3);
    EXPECT_TRUE(a.list()->item(2)->isSelected());
}

TEST_F(Form1Test, FirstCloseLogsOutSecondCloses) {
    start(1);
    const std::string marker = (dir_ / "$aktiv").string();
    ASSERT_TRUE(fileExists(marker));
    answerLogin("ADMIN", "GEHEIM1");
    page().aendern();
    ASSERT_TRUE(form_->login().loggedIn());
    typeValue(demo::idx::Inflow, "9000");
    ASSERT_TRUE(form_->view().dirty());

    // First close: read mode asks and saves while logged in, then the logout.
    prompter_.asked.clear();
    prompter_.yesNoAnswers = {true};
    EXPECT_FALSE(form_->close());
    EXPECT_TRUE(form_->isVisible());
    EXPECT_FALSE(form_->login().loggedIn());
    EXPECT_FALSE(form_->view().dirty());
    const auto shown = prompter_.messages();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Benutzer ADMIN wurde abgemeldet."), shown.end());

    // Second close: the window closes and the marker goes.
    EXPECT_TRUE(form_->close());
    EXPECT_FALSE(fileExists(marker));
}

TEST(DesktopEntry, Validates) {
    const char* data = std::getenv("ORV_TEST_DATA");
    ASSERT_NE(data, nullptr);
    const fs::path entry = fs::path(data) / ".." / ".." / "data" / "orventix.desktop";
    ASSERT_TRUE(fs::exists(entry));
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "desktop-file-validate fehlt (scripts/setup.sh installiert es)";
    const std::string cmd = "desktop-file-validate '" + entry.string() + "' 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    EXPECT_EQ(pclose(p), 0) << out;
    EXPECT_EQ(out, "") << out;
}

TEST_F(Form1Test, ParsesItsOwnOptions) {
    AppOptions o;
    std::string error;
    EXPECT_TRUE(parseAppOptions({"--dir", "/tmp/x", "--server", "hof", "--port=28999"}, o, error));
    EXPECT_EQ(o.server, "hof");
    EXPECT_EQ(o.port, 28999);
    for (std::vector<std::string> bad : {std::vector<std::string>{"--port", "0"}, {"--port"}, {"--farbe", "rot"}}) {
        AppOptions x;
        EXPECT_FALSE(parseAppOptions(bad, x, error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace orv
