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
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QCheckBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/app_colours.h"
#include "core/text.h"
#include "app/app_options.h"
#include "app/startup_window.h"
#include "app/unsaved_day.h"
#include "app/systemparameter_page.h"
#include "core/dates.h"
#include "core/files.h"
#include "core/log.h"
#include "core/prompter.h"
#include "journal/ui/journal_page.h"
#include "journal/ui/password_dlg.h"
#include "shell/date_controls.h"
#include "shell/fo_datum.h"
#include "shell/report_choice.h"
#include "export/ui/export_dialog.h"
#include "graphics/ui/tfo_jgraf.h"
#include "model/ui/auswahl_page.h"
#include "monthly/ui/run_dialog.h"
#include "monthly/ui/tfo_fremd.h"
#include "monthly/ui/tfo_moprt.h"
#include "platform/widgets/german_ui.h"
#include "server/demo/demo_catalogue.h"
#include "support/gui_helpers.h"
#include "support/test_server.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
namespace demo = server::demo;

// Each call makes a new, empty directory under the system temp directory, named after the process
// id and a counter. Tests in one process therefore never reuse a directory, and parallel test
// processes never share one; a leftover of the same name is removed first.
fs::path freshDir() {
    static int n = 0;
    auto p = fs::temp_directory_path() / ("orv_app_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// One test server with the demo plants serves the whole suite. Each test gets its own program
// directory, configuration, instance marker and main window, and TearDown releases them before it
// deletes the directory.
class Form1Test : public ::testing::Test {
protected:
    // Runs once before the first test. The widgets application is ensured first, because every
    // window of every test needs it.
    static void SetUpTestSuite() {
        platform::ensureWidgetsApplication();
        testing::TestServerOptions o;
        o.demo = true;
        server_ = new testing::TestServer(o);
        // A second user besides ADMIN, so a test can show a change of mode being refused for lack
        // of rights.
        server_->addUser("MEIER", 3, "DREI3333");
        std::string out;
        // The admin command must exit with 0; on failure its output is printed with the assertion.
        ASSERT_EQ(server_->admin("rechte", {"6", "2"}, &out), 0) << out;
    }
    static void TearDownTestSuite() {
        // Deleted after the last test and set to null, so the static pointer does not dangle.
        delete server_;
        server_ = nullptr;
    }
    void TearDown() override {
        // The window is released before the marker and the configuration because it was built with
        // references to both. Tests that loop call TearDown themselves, and resetting empty
        // pointers again is harmless.
        form_.reset();
        marker_.reset();
        config_.reset();
        // The error_code overload keeps a missing or busy directory from throwing during teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // A program directory past its first start, the window created and shown.
    void start(int shift = 1, const std::string& extra = {}) {
        // prepare writes the INI file and open builds the window from it, so prepare must come
        // first.
        prepare(shift, extra);
        open();
        // Prompts raised during start-up are cleared, so each test's checks see only what its own
        // steps produced.
        prompter_.asked.clear();
    }
    // The program directory alone.
    void prepare(int shift = 1, const std::string& extra = {}) {
        // The message log is reset so later checks see only this start.
        messageLog().reset();
        dir_ = freshDir();
        // Written in binary mode so the CRLF line ends stay as written. Tips=Nein keeps the first
        // show from opening the tips window. Startverschiebung is the number of days the start day
        // lies before today. `extra` is appended inside [Programm] unless it opens its own
        // section, as "[TCP/IP]\r\nTimeOut=2\r\n" does.
        std::ofstream(dir_ / "ORVENTIX.INI", std::ios::binary)
            << "[Security]\r\nPASS1=OK\r\n[Programm]\r\nTips=Nein\r\nStartverschiebung=" << shift << "\r\n"
            << extra;
    }
    // The window in the prepared directory, created and shown; `beforeFirstShow`
    // runs between creation and the first show.
    void open(const std::function<void()>& beforeFirstShow = {}) {
        // Both directory arguments are passed as prefixes with a trailing slash.
        const std::string d = dir_.string() + "/";
        config_ = std::make_unique<ProgramConfig>(d, d);
        marker_ = std::make_unique<InstanceMarker>(d);
        // An ASSERT in a void helper returns only from the helper. The test is still marked
        // failed, but the caller goes on.
        ASSERT_EQ(runStartChecks(*config_, *marker_, prompter_, {}), StartResult::Continue);
        AppOptions o;
        o.server = server_->host();
        o.port = server_->port();
        // The window connects to the shared test server through the host and port in AppOptions.
        form_ = std::make_unique<TForm1>(*config_, *marker_, prompter_, o);
        // When creation fails, the messages the prompter collected are printed to explain why.
        ASSERT_TRUE(form_->create()) << ::testing::PrintToString(prompter_.messages());
        // The hook sees the created window before firstShow. The restore test uses it to inspect
        // the list and to log in before the restore question is asked.
        if (beforeFirstShow) beforeFirstShow();
        form_->firstShow();
        // A fixed size keeps the screenshots and the geometry checks comparable between runs.
        form_->resize(1280, 800);
        form_->show();
        // Pending show and layout events are handled before the test measures anything.
        QApplication::processEvents();
    }

    // Logs in through TPasswordDlg when it appears.
    void answerLogin(const QString& user, const QString& password, const std::string& shot = {}) {
        // This only registers a handler for the next modal widget; it must be called before the
        // step that opens the dialog, such as aendern(). The handler runs inside the dialog's own
        // modal loop.
        testing::onNextModal([user, password, shot](QWidget* w) {
            auto* dlg = qobject_cast<QDialog*>(w);
            auto* pd = dynamic_cast<TPasswordDlg*>(w);
            // If the modal widget is not a TPasswordDlg, the ASSERT returns from the lambda and
            // the fields are left untouched.
            ASSERT_NE(pd, nullptr);
            pd->userField()->setText(user);
            pd->passwordField()->setText(password);
            // The screenshot is taken before accept, so it shows the filled fields.
            if (!shot.empty()) testing::saveScreenshot(w, shot);
            dlg->accept();
        });
    }

    JournalPage& page() { return form_->journalPage(); }
    // A linear search maps a parameter index to its row among the view's lines. It returns -1 when
    // the current catalogue does not show that parameter.
    int rowOf(int index) {
        const auto& l = form_->view().lines();
        for (std::size_t i = 0; i < l.size(); ++i)
            if (l[i].index == index) return static_cast<int>(i);
        return -1;
    }
    // The list shows the view's lines: each item's text, block and warning flag,
    // and with the first line the lines' width (uniform item sizes).
    void expectListShowsTheLines() {
        const auto& lines = form_->view().lines();
        QListWidget* list = page().list();
        // The counts must match before the loop below indexes the view's lines and the list items
        // side by side.
        ASSERT_EQ(list->count(), static_cast<int>(lines.size()));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const QListWidgetItem* item = list->item(static_cast<int>(i));
            EXPECT_EQ(item->text().toStdString(), lines[i].text) << i;
            EXPECT_EQ(item->data(JournalPage::kGroupPositionRole).toInt(), lines[i].groupPosition) << i;
            EXPECT_EQ(item->data(JournalPage::kWarningRole).toBool(), lines[i].warning) << i;
        }
        // An empty list has no first item to measure.
        if (lines.empty()) return;
        // The first item's rectangle is taken from the current layout and again after a layout
        // from scratch. If the item size the list holds were stale after text changes, the two
        // would differ.
        const QRect shown = list->visualItemRect(list->item(0));
        list->doItemsLayout();  // a layout from scratch gives the same
        EXPECT_EQ(list->visualItemRect(list->item(0)), shown) << lines.front().text;
    }

    // Types a value into T_Messwert for the parameter and presses Enter.
    void typeValue(int index, const QString& text) {
        // The row is made current and then clicked at its centre, so the page handles a real click
        // before the value is typed; Return submits the value.
        page().list()->setCurrentRow(rowOf(index));
        QTest::mouseClick(page().list()->viewport(), Qt::LeftButton, {},
                          page().list()->visualItemRect(page().list()->currentItem()).center());
        page().valueField()->setText(text);
        QTest::keyClick(page().valueField(), Qt::Key_Return);
    }

    // Shared by all tests of the suite; created in SetUpTestSuite and deleted in
    // TearDownTestSuite.
    static testing::TestServer* server_;
    fs::path dir_;
    // Records every message and question in `asked` and answers from the queues yesNoAnswers and
    // inputAnswers that the tests fill.
    ScriptedPrompter prompter_;
    std::unique_ptr<ProgramConfig> config_;
    std::unique_ptr<InstanceMarker> marker_;
    std::unique_ptr<TForm1> form_;
};

testing::TestServer* Form1Test::server_ = nullptr;

TEST_F(Form1Test, StartsOnTodayMinusShiftWithBothPlants) {
    // Each shift gets a fresh directory and window; the explicit TearDown at the end of each pass
    // releases the previous one.
    for (int shift : {0, 1, 5}) {
        start(shift);
        // Dates are day counts; dateOnly drops the time of day. Day 0 is 30 Dec 1899, as the
        // calendar check shows. For example, shift 5 selects today − 5, and the calendar must show
        // QDate(1899, 12, 30).addDays(today − 5).
        const double today = dateOnly(clock().now());
        EXPECT_EQ(form_->view().selectedDate(), today - shift) << shift;
        EXPECT_EQ(page().dateLabel()->text().toStdString(), formatDateLong(today - shift));
        EXPECT_EQ(page().calendar()->selectedDate(),
                  QDate(1899, 12, 30).addDays(static_cast<qint64>(today - shift)));
        // The fixture calls TearDown once more at the end of the test, which is why it must
        // tolerate empty members.
        TearDown();
    }
    start(1);
    EXPECT_EQ(form_->windowTitle(), "ORVENTIX 7");
    EXPECT_EQ(form_->plantTitle()->text(), "Klärwerk Musterstadt");
    // The demo server offers two plants.
    ASSERT_EQ(form_->plantChooser()->count(), 2);
    EXPECT_EQ(page().list()->count(), static_cast<int>(form_->model().catalogue().displayOrder().size()));
    expectListShowsTheLines();
    // The catalogue's counters: the lines shown, and what the journal leaves out.
    auto expectCounters = [this](bool pumpingStation) {
        const Catalogue& c = form_->model().catalogue();
        EXPECT_EQ(page().list()->count(), c.shownValues());
        // The three counters are read back from the label, one per line, in the catalogue's order.
        EXPECT_EQ(page().catalogueCounts()->text(), QStringLiteral("Angezeigte Werte : %1\nGruppe 0 : %2\nJahresbericht : %3")
                                                        .arg(c.shownValues())
                                                        .arg(c.groupZeroCount())
                                                        .arg(c.annualEntries()));
        // The marker is shown only while the pumping station's journal is loaded.
        EXPECT_EQ(page().pumpingStationMarker()->isVisible(), pumpingStation);
    };
    expectCounters(false);
    EXPECT_GT(form_->model().catalogue().annualEntries(), 0);
    // Day changes take the new texts into the same items; the first line's
    // width follows its previous-day value.
    for (int delta : {-1, -1, -1, +1, +1, +1}) {
        page().step(delta);
        expectListShowsTheLines();
    }
    EXPECT_EQ(page().groupChooser()->currentIndex(), 0);
    // After start the journal is in read mode, so the value field is disabled.
    EXPECT_EQ(page().modeLabel()->text(), "Modus : Nur Lesen");
    EXPECT_FALSE(page().valueField()->isEnabled());
    testing::saveScreenshot(form_.get(), "journal_read_mode");

    // The pumping station has its own journal: one switch, one event, and the
    // journal, its groups and the page "Auswahl" follow it.
    int switches = 0;
    // Counts the session's plantSwitched emissions, so that choosing plant 2 can be shown to emit
    // exactly once.
    ScopedConnection counted = form_->model().env().session->plantSwitched.connect([&](const std::string&) { ++switches; });
    ASSERT_TRUE(form_->choosePlant(2));
    EXPECT_EQ(switches, 1);
    expectCounters(true);
    testing::saveScreenshot(form_.get(), "journal_pumping_station");
    EXPECT_EQ(page().groupChooser()->count(), static_cast<int>(form_->model().catalogue().groupList().size()));
    EXPECT_EQ(page().list()->count(), static_cast<int>(form_->model().catalogue().displayOrder().size()));
    expectListShowsTheLines();
    // The plant switch keeps the start day: today − 1 because of start(1).
    EXPECT_EQ(form_->view().selectedDate(), dateOnly(clock().now()) - 1);
    // The first day has no previous day: "()", the next one a previous value, so
    // the first line (which gives the lines' width) grows; in a narrow window the
    // lines are wider than the list.
    page().list()->setFixedWidth(300);
    QApplication::processEvents();
    // The calendar is set to the day, and its clicked signal is emitted by hand so the page loads
    // that day, as it would after a click.
    page().calendar()->setSelectedDate(QDate(2010, 1, 1));
    emit page().calendar()->clicked(QDate(2010, 1, 1));
    expectListShowsTheLines();
    page().step(+1);
    // The first line ends with the previous day's value "(1)" once a previous day exists, which
    // makes the line wider than on 1 Jan 2010.
    ASSERT_TRUE(form_->view().lines().front().text.ends_with("(1)"));
    expectListShowsTheLines();
}

TEST_F(Form1Test, ChangeModeWithWarningAndLockedDay) {
    // start(0) makes the selected day today, which is not locked, so a change of mode can succeed.
    start(0);
    // A user below "Messwerte eingeben" stays in read mode.
    answerLogin("MEIER", "DREI3333");
    page().aendern();
    EXPECT_EQ(form_->view().mode(), JournalMode::Read);
    const auto refused = prompter_.messages();
    EXPECT_NE(std::find(refused.begin(), refused.end(), "Sie haben keine ausreichenden Rechte !"), refused.end());

    // The second login succeeds; the password dialog is saved as a screenshot before it is
    // accepted.
    answerLogin("ADMIN", "GEHEIM12", "password_dialog");
    page().aendern();
    ASSERT_EQ(form_->view().mode(), JournalMode::Change);
    EXPECT_TRUE(page().valueField()->isEnabled());
    EXPECT_EQ(page().modeLabel()->text(), "Modus : Ändern");
    // While changing values, the plant cannot be switched.
    EXPECT_FALSE(form_->plantChooser()->isEnabled());

    prompter_.asked.clear();
    // 16000 lies above the upper warning limit of 15552. The value is still taken and shown, but
    // the single message names the limits and the line gets the warning flag.
    typeValue(demo::idx::Inflow, "16000");
    EXPECT_EQ(prompter_.messages(),
              std::vector<std::string>{"Wert liegt außerhalb der Warngrenzen\r\n    von 2500 bis 15552  !"});
    EXPECT_TRUE(form_->view().lines()[static_cast<std::size_t>(rowOf(demo::idx::Inflow))].warning);
    EXPECT_TRUE(page().list()->item(rowOf(demo::idx::Inflow))->text().contains("16000"));
    expectListShowsTheLines();
    testing::saveScreenshot(form_.get(), "journal_change_mode_warning");

    // Saved on the way to a locked day of an earlier year.
    prompter_.yesNoAnswers = {true};
    page().calendar()->setSelectedDate(QDate(2012, 7, 3));
    emit page().calendar()->clicked(QDate(2012, 7, 3));
    // The day was saved on the way, so nothing is dirty, and the earlier-year day comes up locked.
    EXPECT_FALSE(form_->view().dirty());
    EXPECT_EQ(page().modeLabel()->text(), "Modus : GESPERRT");
    prompter_.asked.clear();
    // Return on a locked day raises no prompt and changes nothing: the typed value is not taken.
    page().valueField()->setText("5");
    QTest::keyClick(page().valueField(), Qt::Key_Return);
    EXPECT_TRUE(prompter_.asked.empty());
    EXPECT_FALSE(form_->view().dirty());
    testing::saveScreenshot(form_.get(), "journal_locked_day");
}

TEST_F(Form1Test, AuswahlAllNoneAndSavedSelectionAfterPlantSwitch) {
    start(1);
    // The Auswahl page is brought to the front before its chooser is used.
    form_->pages()->setCurrentWidget(&form_->auswahlPage());
    AuswahlPage& a = form_->auswahlPage();
    // "Keine" clears the selection and "Alle" selects every item.
    a.choose("Keine");
    EXPECT_TRUE(a.list()->selectedItems().isEmpty());
    a.choose("Alle");
    EXPECT_EQ(a.list()->selectedItems().size(), a.list()->count());

    // A name with "." is refused.
    prompter_.asked.clear();
    // The queued input answer is the name asked for; a name containing "." is refused before
    // anything is saved.
    prompter_.inputAnswers = {std::string("Ablauf.neu")};
    a.saveSelection();
    EXPECT_EQ(prompter_.messages(), std::vector<std::string>{"Name mit . nicht erlaubt !"});

    // Select three parameters and save them; login needed for the upload.
    a.choose("Keine");
    // Rows 0, 2 and 4 are selected by hand.
    for (int i : {0, 2, 4}) a.list()->item(i)->setSelected(true);
    // A direct login with the third field empty; saving the selection uploads it, which needs a
    // login.
    ASSERT_TRUE(form_->login().submit({"ADMIN", "GEHEIM12", ""}));
    prompter_.asked.clear();
    prompter_.inputAnswers = {std::string("Drei Werte")};
    a.saveSelection();
    // The saved selection file takes the name with the extension .CxP.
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
    // The "$aktiv" marker exists while the window is open.
    const std::string marker = (dir_ / "$aktiv").string();
    ASSERT_TRUE(fileExists(marker));
    answerLogin("ADMIN", "GEHEIM12");
    page().aendern();
    ASSERT_TRUE(form_->login().loggedIn());
    // 9000 lies inside the warning limits 2500..15552, so no warning prompt interferes with the
    // change.
    typeValue(demo::idx::Inflow, "9000");
    ASSERT_TRUE(form_->view().dirty());

    // First close: read mode asks and saves while logged in, then the logout.
    prompter_.asked.clear();
    // The queued Yes answers the save question asked while the window goes back to read mode.
    prompter_.yesNoAnswers = {true};
    // The first close is refused: the window stays visible, the day is saved while still logged
    // in, and only then is the user logged out.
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
    // A plain test without the fixture. The desktop entry is found two directories above
    // ORV_TEST_DATA, under data.
    const char* data = std::getenv("ORV_TEST_DATA");
    ASSERT_NE(data, nullptr);
    const fs::path entry = fs::path(data) / ".." / ".." / "data" / "orventix.desktop";
    ASSERT_TRUE(fs::exists(entry));
    // "command -v" fails when the validator is not installed, and the test is then skipped instead
    // of failed.
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "desktop-file-validate fehlt (scripts/setup.sh installiert es)";
    // The path is single-quoted for the shell, and stderr is merged so every complaint reaches the
    // pipe.
    const std::string cmd = "desktop-file-validate '" + entry.string() + "' 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    // Lines are read in pieces of at most 511 characters. Lines containing ": hint: " are dropped
    // and everything else is collected.
    while (fgets(buf, sizeof buf, p)) {
        // Office and Science are both main categories: the hint that the entry
        // shows under both is what the entry wants.
        if (std::string(buf).find(": hint: ") == std::string::npos) out += buf;
    }
    // Both the validator's exit code and the absence of any non-hint output are required.
    EXPECT_EQ(pclose(p), 0) << out;
    EXPECT_EQ(out, "") << out;
}

TEST_F(Form1Test, ParsesItsOwnOptions) {
    AppOptions o;
    std::string error;
    // Options may be given as "--port=28999" or as a name followed by its value; --dir is accepted
    // alongside the others.
    EXPECT_TRUE(parseAppOptions({"--dir", "/tmp/x", "--server", "hof", "--port=28999"}, o, error));
    EXPECT_EQ(o.server, "hof");
    EXPECT_EQ(o.port, 28999);
    // A port of 0, --port without a value and an unknown option must each fail with an error text.
    // Each case starts from fresh options.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--port", "0"}, {"--port"}, {"--farbe", "rot"}}) {
        AppOptions x;
        EXPECT_FALSE(parseAppOptions(bad, x, error));
        EXPECT_FALSE(error.empty());
    }
}

// The report window of a menu entry: extraneous-water questions are answered
// with the old value; once evaluated, `act` runs and the window closes.
void driveReportWindow(std::function<void(ui::TFo_MoPrt&)> act) {
    // The timer has no parent and frees itself with deleteLater once the report has been handled.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // With no modal widget open, both casts yield null and the tick does nothing.
        QWidget* w = QApplication::activeModalWidget();
        if (auto* fremd = dynamic_cast<ui::QtFremdDialog*>(w)) {
            fremd->reject();
        } else if (auto* report = dynamic_cast<ui::TFo_MoPrt*>(w); report && report->evaluated()) {
            // The timer is stopped before `act` runs, so a slow or modal `act` cannot start a
            // second round on the same window.
            timer->stop();
            timer->deleteLater();
            act(*report);
            report->accept();
        }
    });
    timer->start();
}

// Collects the texts of the menu-bar entries that carry a submenu, in bar order; plain actions are
// skipped.
QStringList menuTitles(QMenuBar* bar) {
    QStringList out;
    for (QAction* a : bar->actions())
        if (a->menu()) out << a->text();
    return out;
}

TEST_F(Form1Test, SubsystemMenusTakeTheirPlaceAndLockWhileEditing) {
    start(1);
    const QStringList titles = menuTitles(form_->menuBar());
    ASSERT_FALSE(titles.isEmpty());
    // Tagebuch comes first, and the subsystem menus follow in a fixed order.
    EXPECT_EQ(titles.first(), "Tagebuch");
    EXPECT_LT(titles.indexOf("Tagebuchdatei"), titles.indexOf("Berichte"));
    EXPECT_LT(titles.indexOf("Berichte"), titles.indexOf("Einstellungen"));
    EXPECT_LT(titles.indexOf("Einstellungen"), titles.indexOf("Ansicht"));
    // A path reaches the same menu again, and a new top-level menu takes its place in the order.
    EXPECT_EQ(form_->menuAt("Einstellungen/Berichte"), form_->menuAt("Einstellungen/Berichte"));
    // Asking for a menu that does not exist yet creates it; Grafik lands right after Berichte.
    form_->menuAt("Grafik");
    const QStringList withGraphs = menuTitles(form_->menuBar());
    EXPECT_EQ(withGraphs.indexOf("Grafik"), withGraphs.indexOf("Berichte") + 1);
    const QList<QAction*> tagebuch = form_->menuAt("Tagebuch")->actions();
    // The stored text keeps its two leading spaces.
    EXPECT_EQ(tagebuch.last()->text(), "  Abmelden / Beenden");

    QAction* exp = form_->action("Export (.TXT)");
    // The menu's own action in the bar; disabling it disables the whole Berichte menu.
    QAction* report = form_->menuAt("Berichte")->menuAction();
    ASSERT_NE(exp, nullptr);
    // The report variants are entries of the button "Berichte" only, each once;
    // the button offers "Tagesprotokoll" and "Statistik" as the menu does.
    QMenu* popup = page().reportsButton()->menu();
    ASSERT_NE(popup, nullptr);
    QStringList popupTexts, menuTexts;
    for (QAction* a : popup->actions()) popupTexts << a->text();
    for (QAction* a : form_->menuAt("Berichte")->actions()) menuTexts << a->text();
    // Each of the six variants appears exactly once in the button's popup and never in the
    // Berichte menu.
    for (const char* variant : {"Monatsbericht lang", "Monatsbericht kurz", "Monatsbericht tabellarisch",
                                "Jahresbericht lang", "Jahresbericht tabellarisch", "Jahresbericht kurz"}) {
        EXPECT_EQ(popupTexts.count(variant), 1) << variant;
        EXPECT_FALSE(menuTexts.contains(variant)) << variant;
    }
    EXPECT_TRUE(popupTexts.contains("Statistik") && popupTexts.contains("Tagesprotokoll"));
    answerLogin("ADMIN", "GEHEIM12");
    // In change mode, export, reports, backup and the list's context menu are all locked.
    page().aendern();
    ASSERT_TRUE(form_->view().editing());
    EXPECT_FALSE(exp->isEnabled());
    EXPECT_FALSE(report->isEnabled());
    EXPECT_FALSE(page().reportsButton()->isEnabled());
    EXPECT_FALSE(form_->action("Datensicherung")->isEnabled());
    EXPECT_EQ(page().list()->contextMenuPolicy(), Qt::NoContextMenu);
    // Back in read mode they return, and the context menu uses the list's actions again.
    page().lesen();
    EXPECT_TRUE(exp->isEnabled());
    EXPECT_TRUE(report->isEnabled());
    EXPECT_TRUE(page().reportsButton()->isEnabled());
    EXPECT_EQ(page().list()->contextMenuPolicy(), Qt::ActionsContextMenu);
    // This action switches the right-button menu off, even in read mode.
    form_->action("Rechte Maustaste benutzen")->trigger();
    EXPECT_EQ(page().list()->contextMenuPolicy(), Qt::NoContextMenu);

    prompter_.asked.clear();
    // Backup and import only show a hint naming the server command, so exactly two messages
    // arrive.
    form_->action("Datensicherung")->trigger();
    form_->action("Import (.TXT)")->trigger();
    const auto shown = prompter_.messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find("orventix-server sicherung DIR DATEI"), std::string::npos);
    EXPECT_EQ(shown[1], "Der Import wird mit dem ORVENTIX-Datenserver vorgenommen !\r\nAufruf: orventix-server "
                        "import DIR ANLAGE DATEI.csv");
}

// After the annual graph the date field points at the day it was drawn for,
// until the next day is read.
TEST_F(Form1Test, ClosingTheAnnualGraphPointsTheDateFieldAtTheShownDay) {
    start(1);
    const double day = form_->view().selectedDate();
    // The day split into day, month and year gives the expected text without leading zeros; for
    // example, 3 July 2012 becomes "--> 3.7.2012".
    const CivilDate d = decodeDate(day);
    bool graphSeen = false;
    // Records whether the modal widget was the annual graph and closes it, so the trigger returns.
    testing::onNextModal([&graphSeen](QWidget* w) {
        graphSeen = dynamic_cast<ui::TFo_JGraf*>(w) != nullptr;
        w->close();
    });
    form_->action("Einzelwert-Grafik")->trigger();
    ASSERT_TRUE(graphSeen);
    EXPECT_EQ(page().dateLabel()->text().toStdString(),
              "--> " + std::to_string(d.day) + "." + std::to_string(d.month) + "." + std::to_string(d.year));
    // Reading another day ends the pointer: the label goes back to the long date format.
    ASSERT_TRUE(form_->view().stepDay(-1));
    EXPECT_EQ(page().dateLabel()->text().toStdString(), formatDateLong(day - 1));
}

// Collects action texts in order, skipping separators, so menu contents can be compared as lists.
QStringList entryTexts(const QList<QAction*>& actions) {
    QStringList out;
    for (const QAction* a : actions)
        if (!a->isSeparator()) out << a->text();
    return out;
}

// What the right mouse button and the button "Grafiken" offer, the key list
// when the value field is clicked, and the configured window font.
TEST_F(Form1Test, ContextMenusGraphChooserKeyListAndWindowFont) {
    // The extra keys land in [Programm]: the window font and its point size.
    start(1, "Schriftart=DejaVu Serif\r\nSchriftgroesse=10\r\n");
    EXPECT_EQ(form_->font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(form_->font().pointSize(), 10);
    // Child widgets inherit the window font, but the journal list keeps Courier New.
    EXPECT_EQ(form_->plantChooser()->font().family(), QStringLiteral("DejaVu Serif")) << "the whole window";
    EXPECT_EQ(page().list()->font().family(), QStringLiteral("Courier New")) << "the list keeps its fixed pitch";

    // The graphs, then the change history of the selected value and of the day.
    const QStringList listEntries = entryTexts(page().list()->actions());
    // Four entries besides separators; the join shows what was found when the count differs.
    ASSERT_EQ(listEntries.size(), 4) << listEntries.join(" | ").toStdString();
    EXPECT_EQ(listEntries.mid(0, 2), (QStringList{"Multi-Grafik", "Einzelwert-Grafik"}));
    // The third entry names the current value by its trimmed catalogue name.
    EXPECT_EQ(listEntries[2].toStdString(),
              "Verlauf des Wertes " + trim(form_->model().catalogue().name(form_->view().currentIndex())) + " …");
    EXPECT_EQ(listEntries[3], QStringLiteral("Verlauf des Tages …"));
    EXPECT_EQ(entryTexts(page().modeContextMenu()->actions()),
              (QStringList{"Lesen", "Ändern", "Neueingabe", "Speichern", "Schnelleingabe"}));
    EXPECT_EQ(entryTexts(page().valueField()->actions()), QStringList{"Schlüsselwerte anzeigen"});
    const QList<QAction*> chooser = page().graphChooser()->actions();
    // The chooser's first action is a heading with three leading spaces; the four graph kinds
    // follow it.
    EXPECT_EQ(chooser.first()->text(), QStringLiteral("   Art der Grafik wählen"));
    EXPECT_EQ(entryTexts(chooser.mid(1)), (QStringList{"Einzelwert-Grafik", "Multi-Grafik", "Percentil", "Ganglinie"}));
    testing::saveScreenshot(form_.get(), "journal_window_font");

    // "Einzelwert-Grafik" from the list opens the annual graph of the current parameter.
    page().list()->setCurrentRow(rowOf(demo::idx::Weather));
    QString opened;
    testing::onNextModal([&opened](QWidget* w) {
        opened = w->windowTitle();
        static_cast<QDialog*>(w)->reject();
    });
    page().list()->actions().at(1)->trigger();
    EXPECT_EQ(opened, QStringLiteral("Jahresgrafik"));
    chooser.at(3)->trigger();  // "Percentil": the hint where the percentiles are
    ASSERT_FALSE(prompter_.messages().empty());
    EXPECT_NE(prompter_.messages().back().find("<Summenhäufigkeit>"), std::string::npos);

    // Editing: no graphs; a click into the value field shows the weather keys.
    answerLogin("ADMIN", "GEHEIM12");
    page().aendern();
    ASSERT_TRUE(form_->view().editing());
    EXPECT_FALSE(page().graphsButton()->isEnabled());
    // The window must be active before the clicks, or the value field gets no focus events.
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get())) << "focus events need the active window";
    page().list()->setCurrentRow(rowOf(demo::idx::Weather));
    QTest::mouseClick(page().list()->viewport(), Qt::LeftButton, {},
                      page().list()->visualItemRect(page().list()->currentItem()).center());
    // Clicking the row does not open the key list; clicking the value field does, and the weather
    // keys start with "0=".
    EXPECT_FALSE(page().keyList()->isVisible());
    QTest::mouseClick(page().valueField(), Qt::LeftButton);
    ASSERT_TRUE(page().keyList()->isVisible());
    EXPECT_TRUE(page().keyList()->item(0)->text().startsWith("0="));
    testing::saveScreenshot(form_.get(), "journal_key_list");
    // Action 0 of the mode menu leaves change mode, and the graphs button is enabled again.
    page().modeContextMenu()->actions().at(0)->trigger();  // "Lesen"
    EXPECT_FALSE(form_->view().editing());
    EXPECT_TRUE(page().graphsButton()->isEnabled());
}

TEST_F(Form1Test, ExportFromTheMenuWithTheAuswahlPageInExportMode) {
    start(1);
    const std::string none = "Sie haben keine Werte ausgewählt (s.Auswahl, Grafik u. Export) !";
    // Journal in front: no selection; "Auswahl" comes to the front in "Export".
    form_->action("Export (.TXT)")->trigger();
    EXPECT_EQ(prompter_.messages(), std::vector<std::string>{none});
    AuswahlPage& a = form_->auswahlPage();
    EXPECT_EQ(form_->pages()->currentWidget(), &a);
    EXPECT_EQ(a.purposeName(), "Export");
    ASSERT_GE(a.chooser()->count(), 2);
    // The chooser's first two entries are fixed: "Keine", then "Variabel".
    EXPECT_EQ(a.chooser()->itemText(0), "Keine");
    EXPECT_EQ(a.chooser()->itemText(1), "Variabel");

    // Highlighting selects exactly these lines; the chooser reads "Variabel".
    std::vector<int> picked;
    // Rows 1 to 3 are highlighted, and each item's UserRole holds the parameter index it stands
    // for.
    for (int row : {1, 2, 3}) {
        a.list()->item(row)->setSelected(true);
        picked.push_back(a.list()->item(row)->data(Qt::UserRole).toInt());
    }
    EXPECT_EQ(a.chooser()->currentText(), "Variabel");
    std::vector<int> selected;
    // Graph records are indexed from 1 to kDayValues. The indices marked selected must equal the
    // highlighted ones in ascending order.
    for (int i = 1; i <= kDayValues; ++i)
        if (form_->model().graphRecords()[static_cast<std::size_t>(i)].selected()) selected.push_back(i);
    std::sort(picked.begin(), picked.end());
    EXPECT_EQ(selected, picked);
    testing::saveScreenshot(form_.get(), "auswahl_export");

    // The period, then "Export von Daten" as a text file with the date column.
    prompter_.asked.clear();
    // Nested handlers: the period dialog is filled with 1 to 3 Feb 2012, and the export dialog's
    // handler is registered before select(), which opens that dialog modally.
    testing::onNextModal([](QWidget* w) {
        auto* period = dynamic_cast<ui::TFo_Datum*>(w);
        ASSERT_NE(period, nullptr);
        period->startSide().show({2012, 2, 1});
        period->endSide().show({2012, 2, 3});
        testing::onNextModal([](QWidget* w2) {
            auto* dlg = dynamic_cast<ui::ExportDialog*>(w2);
            ASSERT_NE(dlg, nullptr);
            dlg->setFormat(ExportFormat::Text);
            dlg->dateColumnBox()->setChecked(true);
            dlg->accept();
        });
        period->select();
    });
    form_->action("Export (.TXT)")->trigger();
    const auto shown = prompter_.messages();
    ASSERT_GE(shown.size(), 2u);
    // The first message counts the three selected values.
    EXPECT_EQ(shown[0], "3 Werte werden exportiert.\r\nWählen Sie im nächsten Dialog den Zeitraum.");
    EXPECT_NE(shown[1].find("BDV_EXP.TXT < wurde geschrieben."), std::string::npos) << shown[1];
    // The export goes to ORVENTIX_EXPORT inside the program directory. getline keeps the "\r" of
    // each CRLF line end, hence the "\r" in the expected heading.
    std::ifstream in(dir_ / "ORVENTIX_EXPORT" / "BDV_EXP.TXT", std::ios::binary);
    std::string heading;
    std::getline(in, heading);
    EXPECT_EQ(heading, "Datum;" + std::to_string(picked[0]) + ";" + std::to_string(picked[1]) + ";" +
                           std::to_string(picked[2]) + "\r");
    std::string line;
    int days = 0;
    while (std::getline(in, line)) ++days;
    EXPECT_EQ(days, 3);

    // The report selection shows; the invisible graph selection counts as none.
    ASSERT_TRUE(a.setPurpose(AuswahlPage::kReports));
    prompter_.asked.clear();
    form_->action("Export (.TXT)")->trigger();
    EXPECT_EQ(prompter_.messages(), std::vector<std::string>{none});
    EXPECT_EQ(a.purposeName(), "Export");
}

TEST_F(Form1Test, MonthlyReportFromTheMenus) {
    // Only the font family is configured; the report window must take it over.
    start(1, "Schriftart=DejaVu Sans\r\n");
    // "Monatsbericht lang": the run dialog picks May 2012, which becomes the report month.
    bool runDialogSeen = false;
    // The run dialog is handled inside its modal loop. Row 4 of the month list is May, as the
    // expected title confirms, and create() starts the report.
    testing::onNextModal([&](QWidget* w) {
        auto* dlg = dynamic_cast<ui::TFo_Monatsbericht_einstellen*>(w);
        ASSERT_NE(dlg, nullptr);
        runDialogSeen = true;
        dlg->years()->setCurrentIndex(dlg->years()->findText("2012"));
        dlg->months()->setCurrentRow(4);
        testing::saveScreenshot(dlg, "monatsbericht_einstellen");
        dlg->create();
    });
    QString title;
    std::string reportFont;
    // Polling is set up before the start, because the start blocks until the report window closes.
    driveReportWindow([&](ui::TFo_MoPrt& w) {
        title = w.windowTitle();
        reportFont = w.options().reportFont;
        testing::saveScreenshot(&w, "form1_monatsbericht");
    });
    // Started from the report chooser "Bericht oder Auswertung wählen", as from "Monatsbericht lang".
    ASSERT_TRUE(ui::reportChoices().enabled(2));
    EXPECT_TRUE(ui::reportChoices().start(2));
    EXPECT_TRUE(runDialogSeen);
    EXPECT_EQ(title, "Monatsbericht für Mai 2012");
    EXPECT_EQ(reportFont, "DejaVu Sans") << "the configured font, not always Arial";

    // "Monatsbericht": the save question, "Nein", then the same report month.
    prompter_.asked.clear();
    prompter_.yesNoAnswers = {false};
    title.clear();
    driveReportWindow([&](ui::TFo_MoPrt& w) { title = w.windowTitle(); });
    form_->menuAt("Berichte")->actions().first()->trigger();
    ASSERT_FALSE(prompter_.asked.empty());
    EXPECT_EQ(prompter_.asked.front().text, "Monatsbericht nach der Anzeige speichern ?");
    EXPECT_EQ(title, "Monatsbericht für Mai 2012");
}

TEST_F(Form1Test, ColourMenusStoreWindowsColourValues) {
    const QColor face(10, 20, 30);
    // The stored integer packs blue * 65536 + green * 256 + red. For example, 33023 = 0x0080FF
    // gives red 0xFF, green 0x80, blue 0, and 0xFFFF gives yellow. Every case must convert both
    // ways.
    struct Case {
        int stored;
        QColor colour;
    } cases[] = {{33023, QColor(0xFF, 0x80, 0x00)}, {16752706, QColor(0x42, 0xA0, 0xFF)}, {0xFFFF, QColor(255, 255, 0)},
                 {0, QColor(0, 0, 0)}};
    for (const Case& c : cases) {
        EXPECT_EQ(colourFromStored(c.stored, face), c.colour) << c.stored;
        EXPECT_EQ(storedFromColour(c.colour), c.stored);
    }
    // The special value kSystemButtonFace maps to the face colour the caller passes, not to a
    // packed colour.
    EXPECT_EQ(colourFromStored(kSystemButtonFace, face), face);

    start(1);
    std::vector<QString> asked;
    // Replaces the colour dialog. It records each title and returns a fixed colour, except for
    // "Schrift", where it returns nullopt as a cancel.
    form_->setColourChooser([&](const QColor&, const QString& title) -> std::optional<QColor> {
        asked.push_back(title);
        if (title == "Schrift") return std::nullopt;  // cancelled
        return QColor(0x12, 0x34, 0x56);
    });
    for (QAction* a : form_->menuAt("Einstellungen/Farben")->actions())
        if (a->text() == "Klärwerk" || a->text() == "Liste Block 1" || a->text() == "Schrift") a->trigger();
    EXPECT_EQ(asked.size(), 3u);
    // 0x56 * 65536 + 0x34 * 256 + 0x12 = 5636096 + 13312 + 18 = 5649426.
    const int expected = 0x56 * 65536 + 0x34 * 256 + 0x12;
    const IniFile ini((dir_ / "ORVENTIX.INI").string());
    EXPECT_EQ(ini.readInteger("Hauptform", "FarbeLabel", -1), expected);
    EXPECT_EQ(ini.readInteger("Farben", "Block1", -1), expected);
    // The default −1 is read back, which shows that no key was written for the cancelled choice.
    EXPECT_EQ(ini.readInteger("Hauptform", "FarbeSchrift", -1), -1);  // cancelled: nothing stored
    // The plant title's background takes the chosen colour at once.
    EXPECT_EQ(form_->plantTitle()->palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));
    testing::saveScreenshot(form_.get(), "form1_farben");
}

TEST_F(Form1Test, SystemparameterEditsOnlyTheProgramConfiguration) {
    start(1);
    SystemparameterPage& s = form_->systemPage();
    form_->pages()->setCurrentWidget(&s);
    // The page starts on ORVENTIX.INI, read-only.
    EXPECT_NE(s.text()->toPlainText().indexOf("[Security]"), -1);
    EXPECT_TRUE(s.text()->isReadOnly());
    // A login is needed before any change can be allowed.
    ASSERT_TRUE(form_->login().submit({"ADMIN", "GEHEIM12", ""}));

    // LIMITS.INI is shown, never editable.
    s.showFile(1);
    s.allowChanges(true);
    EXPECT_FALSE(s.allowBox()->isChecked());
    EXPECT_TRUE(s.text()->isReadOnly());

    // ORVENTIX.INI: editable; another file first needs the changes saved.
    s.showFile(0);
    s.allowChanges(true);
    ASSERT_TRUE(s.allowBox()->isChecked());
    EXPECT_FALSE(s.text()->isReadOnly());
    prompter_.asked.clear();
    s.showFile(1);
    EXPECT_EQ(prompter_.messages(), std::vector<std::string>{
                                        "Speichern Sie erst Ihre Änderungen, indem Sie \r\ndie Karteikarte "
                                        ">Systemparameter< verlassen."});
    EXPECT_EQ(s.fileChooser()->currentIndex(), 0);
    testing::saveScreenshot(form_.get(), "form1_systemparameter");

    // Leaving the page saves and reads the configuration again.
    QString text = s.text()->toPlainText();
    text.replace("Startverschiebung=1", "Startverschiebung=4");
    s.text()->setPlainText(text);
    form_->pages()->setCurrentWidget(&form_->journalPage());
    EXPECT_FALSE(s.allowBox()->isChecked());
    EXPECT_EQ(config_->settings().startverschiebung, 4);
    EXPECT_EQ(IniFile((dir_ / "ORVENTIX.INI").string()).readInteger("Programm", "Startverschiebung", 0), 4);
}

TEST_F(Form1Test, ClosingWhileSystemparameterIsEditedSavesTheText) {
    start(1);
    SystemparameterPage& s = form_->systemPage();
    form_->pages()->setCurrentWidget(&s);
    ASSERT_TRUE(form_->login().submit({"ADMIN", "GEHEIM12", ""}));
    s.allowChanges(true);
    ASSERT_TRUE(s.allowBox()->isChecked());
    QString text = s.text()->toPlainText();
    text.replace("Startverschiebung=1", "Startverschiebung=3");
    s.text()->setPlainText(text);

    // The first close only logs out; the second one closes, and counts as leaving the page.
    EXPECT_FALSE(form_->close());
    EXPECT_TRUE(form_->close());
    const IniFile ini((dir_ / "ORVENTIX.INI").string());
    EXPECT_EQ(ini.readInteger("Programm", "Startverschiebung", 0), 3);
    // Written after the text, so the closing keys are not lost under it.
    EXPECT_EQ(ini.readInteger("Formen", "Form1_v5_w", 0), form_->width());
    EXPECT_TRUE(ini.hasKey("Programm", "Schnellstop"));
}

TEST_F(Form1Test, ScreenPrintPutsTheWindowOnOnePage) {
    start(1);
    const std::string pdf = (dir_ / "bildschirm.pdf").string();
    // The screen print is directed to a PDF file instead of a printer; the first four bytes must
    // read "%PDF".
    form_->setScreenPrintFile(pdf);
    EXPECT_TRUE(form_->screenPrint());
    ASSERT_TRUE(fs::exists(pdf));
    std::ifstream in(pdf, std::ios::binary);
    std::string head(4, '\0');
    in.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
    // A file that cannot be written is an unsuitable printer.
    form_->setScreenPrintFile((dir_ / "fehlt" / "x.pdf").string());
    prompter_.asked.clear();
    EXPECT_FALSE(form_->screenPrint());
    EXPECT_EQ(prompter_.messages(), std::vector<std::string>{"Drucker ungeeignet !"});
}

TEST_F(Form1Test, ServerMessageShownAndASilentServerFreesTheWindow) {
    // TimeOut=2 in [TCP/IP] keeps the wait below short.
    start(1, "[TCP/IP]\r\nTimeOut=2\r\n");
    prompter_.asked.clear();
    std::string out;
    // The admin command "nachricht" sends a server message. It is awaited for up to 1500 × 10 ms =
    // 15 s.
    ASSERT_EQ(server_->admin("nachricht", {"Wartung um 18 Uhr"}, &out), 0) << out;
    const std::string want = "Nachricht vom Server : Wartung um 18 Uhr";
    auto shown = [&] {
        const auto m = prompter_.messages();
        return std::find(m.begin(), m.end(), want) != m.end();
    };
    for (int i = 0; i < 1500 && !shown(); ++i) QTest::qWait(10);
    EXPECT_TRUE(shown());

    // A server that stops answering: the day change gives up after the time-out,
    // shows no values it does not have, and the window takes input again.
    ASSERT_FALSE(form_->view().lines().empty());
    ::kill(server_->pid(), SIGSTOP);
    page().step(-1);
    ::kill(server_->pid(), SIGCONT);
    // After giving up, no busy cursor is left, the window takes input again, and the list is
    // emptied instead of showing old values.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(form_->isEnabled());
    EXPECT_TRUE(form_->view().lines().empty());
    EXPECT_EQ(page().list()->count(), 0);
}

TEST_F(Form1Test, PlantSettingsNotSavedAskBeforeClosing) {
    start(1);
    // Changed settings and nobody logged in: the upload at the close request fails.
    form_->model().limits().writeString("Monatsbericht", "Textzusatz1", "geändert");
    prompter_.asked.clear();
    // No keeps the window open; the second close with Yes goes ahead.
    prompter_.yesNoAnswers = {false};
    EXPECT_FALSE(form_->close());
    EXPECT_TRUE(form_->isVisible());
    ASSERT_FALSE(prompter_.asked.empty());
    EXPECT_EQ(prompter_.asked.back().text, "LIMITS.INI wurde nicht gesichert. Trotzdem beenden ?");
    prompter_.yesNoAnswers = {true};
    EXPECT_TRUE(form_->close());
}

TEST_F(Form1Test, AnExportDirectoryThatCannotBeMadeLetsTheFirstShowGoOn) {
    start(1);
    // Three levels under a folder that does not exist, so the export directory cannot be created.
    const std::string bad = (dir_ / "fehlt" / "auch" / "EXPORT").string() + "/";
    config_->settings().exportverzeichnis = bad;
    // Tips are switched on in memory and in the INI file, so firstShow opens the tips window after
    // the failure.
    config_->settings().tips = "Ja";
    config_->ini().writeString("Programm", "Tips", "Ja");
    QString tipsTitle;
    testing::onNextModal([&](QWidget* w) {
        tipsTitle = w->windowTitle();
        qobject_cast<QDialog*>(w)->accept();
    });
    prompter_.asked.clear();
    // firstShow is called a second time, on the already-shown window.
    form_->firstShow();
    EXPECT_EQ(prompter_.messages(),
              std::vector<std::string>{"Export-Verzeichnis  > " + bad + " <  kann nicht erstellt werden !"});
    // The steps after it still run: the tips window, then the internal variables.
    EXPECT_EQ(tipsTitle, "Wichtige Tips zum ersten Start !");
}

// ---- the program's own process: signals -------------------------------------

std::string fileText(const fs::path& p) {
    // The whole file is read in binary mode; a file that cannot be opened yields an empty string.
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// orventix (the real start, tests/app/scripted_client.cpp) in the prepared
// directory, offscreen; returns once it has printed its first line.
struct ClientProcess {
    // Runs the scripted client as a child process; `firstLine` holds its first output line once
    // the constructor returns.
    QProcess process;
    std::string firstLine;

    ClientProcess(const fs::path& dir, const testing::TestServer& server, const std::string& entry) {
        // The child runs offscreen. ORV_TEST_ENTRY is set only when values are to be typed, and
        // stderr goes to the test's own stderr.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        if (!entry.empty()) env.insert("ORV_TEST_ENTRY", QString::fromStdString(entry));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QString::fromStdString(testing::TestServer::binary("orventix_scripted_client")),
                      {"--dir", QString::fromStdString(dir.string() + "/"), "--server",
                       QString::fromStdString(server.host()), "--port", QString::number(server.port())});
        // Waits up to 240 × 500 ms = 120 s for a complete line or for the process to end.
        // `firstLine` is empty when no line came.
        for (int i = 0; i < 240 && !process.canReadLine() && process.state() != QProcess::NotRunning; ++i)
            process.waitForReadyRead(500);
        firstLine = process.readLine().trimmed().toStdString();
    }
    // The signal, then the process's end: its exit code, or -1 when the signal killed it.
    int endWith(int signal) {
        ::kill(static_cast<pid_t>(process.processId()), signal);
        // −2 means the process had not ended within 120 s.
        if (!process.waitForFinished(120000)) return -2;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
};

TEST_F(Form1Test, ASignalClosesInOrderAndKeepsUnsavedValuesForTheNextStart) {
    // prepare(0) makes the start day today, which is the day the restore question names.
    prepare(0);
    const fs::path marker = dir_ / "$aktiv";
    const fs::path kept = dir_ / kUnsavedDayFile;
    {
        // The entry makes the client type 9876 for the inflow parameter; "BEREIT" on the first
        // line means the window is up.
        ClientProcess client(dir_, *server_, std::to_string(demo::idx::Inflow) + "=9876");
        ASSERT_EQ(client.firstLine, "BEREIT");
        ASSERT_TRUE(fs::exists(marker));
        // SIGTERM ends the process normally with exit code 0. The marker is removed, the log
        // records the reason and the kept values, and the closing keys are written.
        EXPECT_EQ(client.endWith(SIGTERM), 0);
    }
    EXPECT_FALSE(fs::exists(marker));
    const std::string log = fileText(dir_ / "ORVENTIX_LOG.TXT");
    for (const char* line : {"Mit dem Server verbinden...", "Programmende durch SIGTERM.", "Ungespeicherte Werte vom "})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    const IniFile ini((dir_ / "ORVENTIX.INI").string());
    EXPECT_GT(ini.readInteger("Formen", "Form1_v5_w", 0), 0);
    EXPECT_TRUE(ini.hasKey("Programm", "Warnungen"));
    ASSERT_TRUE(fs::exists(kept));

    // The next start offers the values; the server never got them.
    const std::string today = formatDate(dateOnly(clock().now()));
    prompter_.yesNoAnswers = {true};
    // Before firstShow, the list must not show 9876, because the server never got it. The login
    // happens here, before firstShow asks the question.
    open([&] {
        const int row = rowOf(demo::idx::Inflow);
        ASSERT_GE(row, 0);
        EXPECT_EQ(page().list()->item(row)->text().indexOf("9876"), -1);
        ASSERT_TRUE(form_->login().submit({"ADMIN", "GEHEIM12", ""}));
    });
    // The first question among the recorded prompts is the restore offer for today and the first
    // plant.
    const auto question = std::find_if(prompter_.asked.begin(), prompter_.asked.end(),
                                       [](const PromptRecord& r) { return r.kind == PromptRecord::Question; });
    ASSERT_NE(question, prompter_.asked.end());
    EXPECT_EQ(question->text, "Ungespeicherte Werte vom " + today + " (" +
                                  form_->plantChooser()->itemText(0).toStdString() + ") wiederherstellen ?");
    // Back in the journal as typed, not saved: the user saves them.
    EXPECT_EQ(form_->view().mode(), JournalMode::Change);
    EXPECT_TRUE(form_->view().dirty());
    EXPECT_NE(page().list()->item(rowOf(demo::idx::Inflow))->text().indexOf("9876"), -1);
    EXPECT_FALSE(fs::exists(kept));
    testing::saveScreenshot(form_.get(), "journal_restored_values");
}

TEST_F(Form1Test, EachQuitSignalClosesInOrderWithNothingToKeep) {
    // Each signal gets a fresh directory; no entry is passed, so there are no values to keep.
    for (int signal : {SIGINT, SIGHUP}) {
        prepare(1);
        {
            ClientProcess client(dir_, *server_, "");
            ASSERT_EQ(client.firstLine, "BEREIT");
            EXPECT_EQ(client.endWith(signal), 0) << signal;
        }
        EXPECT_FALSE(fs::exists(dir_ / "$aktiv")) << signal;
        EXPECT_FALSE(fs::exists(dir_ / kUnsavedDayFile)) << signal;
        // The log must name the signal that ended the program.
        const std::string name = signal == SIGINT ? "SIGINT" : "SIGHUP";
        EXPECT_NE(fileText(dir_ / "ORVENTIX_LOG.TXT").find("Programmende durch " + name + "."), std::string::npos);
        // Explicit teardown between the two runs; the fixture calls it once more at the end.
        TearDown();
    }
}

// ---- the start-up window against a server that never answers ------------------

// Records, at every message box, what the start-up window showed.
struct WatchingPrompter : ScriptedPrompter {
    std::function<void(const std::string&)> onMessage;
    void message(const std::string& text, MessageKind kind, const std::string& caption) override {
        if (onMessage) onMessage(text);
        ScriptedPrompter::message(text, kind, caption);
    }
};

// A plain test with its own listener instead of the test server.
TEST(StartInfo, ShowsTheConnectingStateWhileTheServerIsSilent) {
    platform::ensureWidgetsApplication();
    // Accepts (the kernel completes the handshake) and never answers.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    const int port = ntohs(addr.sin_port);

    const fs::path dir = freshDir();
    // TimeOut=2 keeps the failed start short.
    std::ofstream(dir / "ORVENTIX.INI", std::ios::binary)
        << "[Security]\r\nPASS1=OK\r\n[Programm]\r\nTips=Nein\r\n[TCP/IP]\r\nTimeOut=2\r\n";
    const std::string d = dir.string() + "/";
    ProgramConfig config(d, d);
    InstanceMarker marker(d);
    WatchingPrompter prompter;
    ASSERT_EQ(runStartChecks(config, marker, prompter, {}), StartResult::Continue);
    AppOptions o;
    o.server = "127.0.0.1";
    o.port = port;
    TForm1 form(config, marker, prompter, o);
    struct Seen {
        std::string message, state;
        bool visible = false;
    };
    std::vector<Seen> seen;
    int waited = 0;
    // Keeps the highest progress value reached and saves a screenshot at the first step.
    QObject::connect(form.startInfo()->waitBar(), &QProgressBar::valueChanged, [&](int v) {
        waited = std::max(waited, v);
        if (v == 1) testing::saveScreenshot(form.startInfo(), "startinfo_connecting");
    });
    // At every message box, records its text together with the start window's state text and
    // visibility at that moment.
    prompter.onMessage = [&](const std::string& text) {
        ui::TFo_Startinfo* info = form.startInfo();
        seen.push_back({text, info->state().toStdString(), info->isVisible()});
    };
    // create() fails because no answer ever comes; the listener is closed afterwards.
    EXPECT_FALSE(form.create());
    ::close(listener);

    // Every box of the failed start came with the window saying what is going on.
    ASSERT_FALSE(seen.empty());
    // The last box announces the end of the program, and every box was shown while the window
    // displayed the connecting state with host and port.
    EXPECT_EQ(seen.back().message, "Das Programm wird jetzt beendet.");
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.visible) << s.message;
        EXPECT_EQ(s.state, "Verbindung mit dem Server 127.0.0.1 (Port " + std::to_string(port) +
                               ") wird hergestellt ...")
            << s.message;
    }
    EXPECT_GT(waited, 0);  // the wait was shown as it went on
    // The start window is hidden after the failed start. The directory is removed by hand, since
    // this test has no fixture teardown.
    EXPECT_FALSE(form.startInfo()->isVisible());
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace orv
