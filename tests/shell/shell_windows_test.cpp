// The shell windows as a person sees and drives them (offscreen).
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "core/config.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/report_formats.h"
#include "core/screen_fit.h"
#include "shell/fo_drucker.h"
#include "shell/fo_formate.h"
#include "shell/fo_meldungen.h"
#include "shell/fo_msg.h"
#include "shell/fo_tips.h"
#include "shell/geometry.h"
#include "shell/print_job.h"
#include "platform/widgets/german_ui.h"
#include "support/gui_helpers.h"

namespace orv::ui {
namespace {

using orv::testing::saveScreenshot;
using orv::testing::TempDir;

// Each test gets a fresh temporary directory, a ProgramConfig whose two paths both point into it,
// and a ScriptedPrompter that records questions and messages. Members are built in declaration
// order, so dir must stay above config: config takes dir.path() while it is being constructed.
class ShellWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The widgets application has to exist before any QWidget or QPrinter is made in a test.
        // Opening and reading the configuration also gives each test a settings object and an INI
        // file of its own.
        platform::ensureWidgetsApplication();
        config.open();
        config.readAtStart();
    }
    TempDir dir;
    ProgramConfig config{dir.path(), dir.path()};
    ScriptedPrompter prompter;
};

TEST_F(ShellWindowsTest, GeometryRoundTripAndNeverSavedAt5And5) {
    QWidget a;
    a.resize(640, 480);
    // Nothing is stored under "Probe" yet, so the window keeps its own 640 × 480 and is placed at
    // (5, 5).
    restoreGeometry(&a, config.ini(), "Probe");
    EXPECT_EQ(a.geometry(), QRect(5, 5, 640, 480));
    a.resize(500, 300);
    a.move(40, 60);
    saveGeometry(&a, config.ini(), "Probe");
    // A second IniFile reads the file itself. This shows that saveGeometry wrote through to disk
    // and did not stop at the in-memory configuration.
    IniFile disk(config.path());
    EXPECT_EQ(disk.readInteger("Formen", "Probe_w", 0), 500);
    EXPECT_EQ(disk.readInteger("Formen", "Probe_t", 0), 60);
    EXPECT_EQ(disk.readInteger("Formen", "Probe_l", 0), 40);
    QWidget b;
    // Restoring from the file copy makes the round trip go through disk: the _l and _t keys become
    // the position, and the _w and _h keys become the size.
    restoreGeometry(&b, disk, "Probe");
    EXPECT_EQ(b.pos(), QPoint(40, 60));
    EXPECT_EQ(b.size(), QSize(500, 300));
}

TEST_F(ShellWindowsTest, OffScreenPositionMovesOntoThePrimaryScreen) {
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    // The overload without a widget stores a raw rectangle. Its first two values are the size; the
    // other two put the position far off the primary screen, one negative and one well beyond the
    // right edge.
    orv::saveGeometry(config.ini(), "Weg", {300, 200, -4000, avail.right() + 5000});
    QWidget w;
    restoreGeometry(&w, config.ini(), "Weg");
    // On failure the actual x,y is printed, so the position the clamping produced can be seen.
    EXPECT_TRUE(avail.contains(QRect(w.pos(), w.size()))) << w.x() << "," << w.y();
    EXPECT_EQ(w.size(), QSize(300, 200));
}

TEST_F(ShellWindowsTest, SmallScreenScalesTheMainWindow) {
    QWidget main;
    main.resize(1024, 740);
    // On an 800 × 600 screen the 1024-wide window is scaled by 800 / 1024 = 0.78125. Its height
    // becomes 740 × 0.78125 = 578.125, truncated to 578, and it is placed at (5, 5).
    EXPECT_DOUBLE_EQ(applyStartPlacement(&main, 800, 600), 800.0 / 1024);
    EXPECT_EQ(main.geometry(), QRect(5, 5, 800, 578));
    // screenScale() holds the factor of the last placement, so the second call below sets it back
    // to 1.0. On a 1280 × 1024 screen the window fits and stays at (0, 0), unchanged.
    EXPECT_DOUBLE_EQ(screenScale(), 800.0 / 1024);
    QWidget big;
    big.resize(1024, 740);
    EXPECT_DOUBLE_EQ(applyStartPlacement(&big, 1280, 1024), 1.0);
    EXPECT_EQ(big.geometry(), QRect(0, 0, 1024, 740));
    EXPECT_DOUBLE_EQ(screenScale(), 1.0);
}

TEST_F(ShellWindowsTest, MeldungenShowsTheLinesSinceLoeschenWhichWritesNothing) {
    MessageLog log;
    log.setFilePath(dir.file("ORVENTIX_LOG.TXT"));
    TFo_Meldungen w(log, &config.ini());
    // "Löschen" on an empty window writes nothing.
    w.show();
    // Clicking "Löschen" before anything is logged must not create the log file.
    w.loeschenButton()->click();
    EXPECT_FALSE(dir.exists("ORVENTIX_LOG.TXT"));

    log.info("Server gestartet.");
    log.error("Fehler beim Lesen von SERVER.INI");
    // refresh() pulls the log's lines into the text area. Info lines get the "*Info* : " prefix
    // and errors have none. The window joins the lines with "\n", while the file gets CR LF.
    w.refresh();
    EXPECT_EQ(w.windowTitle(), "Meldungen");
    EXPECT_EQ(w.textArea()->toPlainText(), "*Info* : Server gestartet.\nFehler beim Lesen von SERVER.INI");
    EXPECT_TRUE(w.textArea()->isReadOnly());
    EXPECT_EQ(w.zurueckButton()->text(), "Zurück");
    saveScreenshot(&w, "tfo_meldungen");

    // The lines are in the file already; "Löschen" empties the window only.
    const std::string both = "*Info* : Server gestartet.\r\nFehler beim Lesen von SERVER.INI\r\n";
    EXPECT_EQ(dir.read("ORVENTIX_LOG.TXT"), both);
    // "Löschen" empties both the window and log.lines(), but the file keeps what was already
    // written.
    w.loeschenButton()->click();
    EXPECT_TRUE(w.textArea()->toPlainText().isEmpty());
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(dir.read("ORVENTIX_LOG.TXT"), both);

    // Hidden and shown again: the lines since "Löschen", also those added meanwhile.
    log.info("neu");
    // "Zurück" hides the window and saves its geometry, which is why the width shows up under
    // TFo_Meldungen_w in the file.
    w.zurueckButton()->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(IniFile(config.path()).readInteger("Formen", "TFo_Meldungen_w", 0), w.width());
    log.info("beim Verbergen");
    // Showing the window again lists every line logged since the last "Löschen". This includes
    // "beim Verbergen", which was added while the window was hidden.
    w.show();
    EXPECT_EQ(w.textArea()->toPlainText(), "*Info* : neu\n*Info* : beim Verbergen");
    w.loeschenButton()->click();
    // Clearing again still leaves the file holding all four lines in the order they were logged.
    EXPECT_EQ(dir.read("ORVENTIX_LOG.TXT"), both + "*Info* : neu\r\n*Info* : beim Verbergen\r\n");
}

TEST_F(ShellWindowsTest, StatusWindowShowsOneLineOnTopWithoutSystemButtons) {
    // The status window starts hidden. showText() both shows it and sets its single line.
    TFo_Msg msg(&config.settings());
    EXPECT_FALSE(msg.shown());
    msg.showText("Monatsbericht wird berechnet ...");
    EXPECT_TRUE(msg.shown());
    EXPECT_EQ(msg.windowTitle(), "Statusmeldung");
    EXPECT_EQ(msg.text(), "Monatsbericht wird berechnet ...");
    // The window stays above other windows and has no close button in its frame.
    EXPECT_TRUE(msg.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(msg.windowFlags() & Qt::WindowCloseButtonHint);
    saveScreenshot(&msg, "tfo_msg");
    msg.close();
    EXPECT_FALSE(msg.shown());
}

TEST_F(ShellWindowsTest, FormateLoadsDefaultsAndWritesAllEightKeys) {
    TFo_Formate dlg(config.ini(), prompter);
    // "Übernehmen" stays disabled until a report section is chosen.
    EXPECT_FALSE(dlg.uebernehmenButton()->isEnabled());
    dlg.choose("Jahresbericht");
    EXPECT_TRUE(dlg.uebernehmenButton()->isEnabled());
    EXPECT_EQ(dlg.shownFormat().bildspalten, 8);
    // The default scaling uses the German decimal comma ("1,0"), and the same form is written back
    // to the INI file.
    EXPECT_EQ(dlg.skalierungField()->text(), "1,0");
    ReportFormat f = dlg.shownFormat();
    f.bildzeilen = 40;
    f.skalierung = "0,8";
    dlg.setShownFormat(f);
    dlg.show();
    saveScreenshot(&dlg, "tfo_formate");
    dlg.uebernehmenButton()->click();
    IniFile disk(config.path());
    // Applying writes all eight format keys of the section, not only the two that were changed,
    // and it asks nothing.
    EXPECT_EQ(disk.keys("Jahresbericht").size(), 8u);
    EXPECT_EQ(disk.readInteger("Jahresbericht", "Bildzeilen", 0), 40);
    EXPECT_EQ(disk.readString("Jahresbericht", "Skalierung", ""), "0,8");
    EXPECT_TRUE(prompter.asked.empty());

    // Another report shows its own section.
    dlg.choose("Statistik");
    // choose() loads the chosen report's own section, so "Statistik" shows its default of 1 line.
    // Going back to "Jahresbericht" rereads the 40 that was just stored.
    EXPECT_EQ(dlg.shownFormat().bildzeilen, 1);
    dlg.choose("Jahresbericht");
    EXPECT_EQ(dlg.shownFormat().bildzeilen, 40);
    dlg.close();
}

TEST_F(ShellWindowsTest, FormateRefusesAScalingThatIsNoNumberAboveZero) {
    TFo_Formate dlg(config.ini(), prompter);
    dlg.choose("Monatsbericht");
    for (const char* bad : {"0", "abc", "-2"}) {
        dlg.skalierungField()->setText(bad);
        // Zero, text and a negative number are each refused by uebernehmen(), and each refusal
        // shows one message.
        EXPECT_FALSE(dlg.uebernehmen()) << bad;
    }
    EXPECT_EQ(prompter.messages(), std::vector<std::string>(3, "Fehlerhafte Eingabe !"));
    // No refused value reaches disk: the section is never created.
    EXPECT_FALSE(IniFile(config.path()).hasSection("Monatsbericht"));
}

TEST_F(ShellWindowsTest, PrinterIsChosenByNameAndStoredWithIt) {
    std::vector<std::string> printers{"HP_LaserJet", "Kyocera"};
    // The printer list and the name of the system's default printer are injected as functions, so
    // no real printers are needed. The lambda captures printers by reference, so the reassignment
    // below changes what the next dialog sees.
    TFo_Drucker dlg(config, prompter, nullptr, [&] { return printers; }, [] { return std::string("Kyocera"); });
    ASSERT_TRUE(dlg.prepare());
    // Before anything is chosen, no row is selected, even though a default printer exists.
    EXPECT_EQ(dlg.printerList()->currentRow(), -1);  // nothing stored yet
    EXPECT_EQ(dlg.defaultLabel()->text(), "Kyocera");
    dlg.printerList()->setCurrentRow(1);
    dlg.show();
    saveScreenshot(&dlg, "tfo_drucker");
    dlg.takeSelection();
    EXPECT_EQ(dlg.resultIndex(), 1);
    IniFile disk(config.path());
    EXPECT_EQ(disk.readInteger("Programm", "Drucker", -1), 1);
    EXPECT_EQ(disk.readString("Programm", "Druckername", ""), "Kyocera");
    // takeSelection() stores both the index and the name, and it also updates the shared
    // currentPrinter().
    EXPECT_EQ(currentPrinter().name, "Kyocera");

    // A printer added in front: the stored name still finds it; the index would not.
    printers = {"Brother", "HP_LaserJet", "Kyocera"};
    TFo_Drucker again(config, prompter, nullptr, [&] { return printers; }, [] { return std::string(); });
    ASSERT_TRUE(again.prepare());
    EXPECT_EQ(again.printerList()->currentRow(), 2);
    // An empty default name is shown as "Kein Drucker angeschlossen".
    EXPECT_EQ(again.defaultLabel()->text(), "Kein Drucker angeschlossen");
    ProgramConfig reread(dir.path(), dir.path());
    reread.open();
    reread.read();
    // applyPrinter gets the stored index 1 together with the stored name "Kyocera". It returns 2,
    // so the name decides the printer when the list has shifted.
    EXPECT_EQ(applyPrinter(printers, reread.settings().drucker, reread.settings().druckername, prompter).index, 2);
    EXPECT_TRUE(prompter.asked.empty());
    // currentPrinter() is shared across tests, so it is reset here to keep later tests from
    // inheriting "Kyocera".
    currentPrinter() = {};
}

TEST_F(ShellWindowsTest, FaxAndMissingPrintersAreRefused) {
    std::vector<std::string> printers{"Büro-Fax", "telefax-drucker"};
    TFo_Drucker dlg(config, prompter, nullptr, [&] { return printers; }, [] { return std::string(); });
    ASSERT_TRUE(dlg.prepare());
    dlg.printerList()->setCurrentRow(0);
    dlg.takeSelection();
    // "Büro-Fax" is refused with -2 and a message, and no printer name is stored.
    EXPECT_EQ(dlg.resultIndex(), -2);
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Das Fax ist als Drucker nicht zugelassen !"});
    EXPECT_EQ(IniFile(config.path()).readString("Programm", "Druckername", ""), "");
    // Lower-case "fax" is another word: accepted.
    ASSERT_TRUE(dlg.prepare());
    dlg.printerList()->setCurrentRow(1);
    dlg.takeSelection();
    EXPECT_EQ(dlg.resultIndex(), 1);
    currentPrinter() = {};

    // Clearing the record makes the check below see only the message from the empty list.
    prompter.asked.clear();
    TFo_Drucker none(config, prompter, nullptr, [] { return std::vector<std::string>{}; }, {});
    // With no printers at all, choose() returns -2 and says so. The default-printer function is
    // passed empty here.
    EXPECT_EQ(none.choose(), -2);
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Es ist kein Drucker vorhanden !"});
}

// Every print job takes the printer chosen for all reports and its print setup;
// a chosen printer that has gone away is dropped for the system's default.
TEST_F(ShellWindowsTest, EveryJobTakesTheChosenPrinterAndItsSetup) {
    const std::string gone = "Drucker-gibt-es-nicht-mehr";
    // At start-up: the stored printer is missing, the default printer is chosen.
    config.settings().drucker = 0;
    config.settings().druckername = gone;
    // At start-up the stored name is looked up among the installed printers. When it is missing, a
    // message names the INI section and currentPrinter() falls back to the empty name, meaning the
    // system's default.
    applyStoredPrinter(config, prompter);
    EXPECT_EQ(prompter.messages(),
              std::vector<std::string>{"Fehler ! Sektion \"[Programm] Drucker\" in ORVENTIX.INI überprüfen."});
    EXPECT_EQ(currentPrinter().name, "");
    // Chosen, then gone while the program runs.
    currentPrinter() = {0, gone};
    QPrinter printer(QPrinter::HighResolution);
    setupPrinter(printer);
    EXPECT_NE(printer.printerName().toStdString(), gone);
    EXPECT_EQ(currentPrinter().name, "");

    // The print setup taken after "Drucker" (here A5) reaches the next job and
    // the page count asked before printing.
    const SizeF before = printablePage(PrintTarget{});
    QPrinter setup(QPrinter::HighResolution);
    setupPrinter(setup);
    setup.setPageSize(QPageSize(QPageSize::A5));
    // The remembered setup is applied by every later setupPrinter, so the next job gets A5.
    // printablePage shrinks too: A5 is 148 mm wide against A4's 210 mm, about 0.70, which is below
    // the 0.8 bound.
    rememberPrintSetup(setup);
    QPrinter next(QPrinter::HighResolution);
    setupPrinter(next);
    EXPECT_EQ(next.pageLayout().pageSize().id(), QPageSize::A5);
    EXPECT_LT(printablePage(PrintTarget{}).width, before.width * 0.8);
    QPrinter plain(QPrinter::HighResolution);
    // Remembering a freshly made printer replaces the A5 setup, which would otherwise stay the
    // remembered state for later tests.
    rememberPrintSetup(plain);
}

TEST_F(ShellWindowsTest, TipsCheckBoxDecidesTheNextStart) {
    for (bool enough : {false, true}) {
        // A new dialog is made for each value, so every pass starts from the dialog's initial
        // state.
        TFo_Tips tips(config);
        EXPECT_EQ(tips.windowTitle(), "Wichtige Tips zum ersten Start !");
        EXPECT_EQ(tips.genugBox()->text(), "  Es reicht jetzt ! Diese Meldung nicht mehr anzeigen.");
        tips.genugBox()->setChecked(enough);
        tips.show();
        if (enough) saveScreenshot(&tips, "tfo_tips");
        tips.okButton()->click();
        // OK writes the answer for the next start: "Nein" when "Es reicht jetzt !" is checked and
        // "Ja" when it is not.
        EXPECT_EQ(IniFile(config.path()).readString("Programm", "Tips", ""), enough ? "Nein" : "Ja");
    }
}

}  // namespace
}  // namespace orv::ui
