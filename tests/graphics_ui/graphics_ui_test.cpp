// The graph windows against a real server with the demo plant, offscreen:
// TFo_JGraf draws a month, keeps working after a failed fetch, zooms, pans and
// resets, names the right day in its tooltip; TFo_Multigrafik with its
// settings checks and the cumulative view; the intraday editor and display;
// what the three put out through the report window they are built on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QTableWidget>
#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include <filesystem>
#include <fstream>

#include "core/clock.h"
#include "core/dates.h"
#include "core/log.h"
#include "journal/login.h"
#include "journal/rights.h"
#include "core/files.h"
#include "core/ini.h"
#include "core/prompter.h"
#include "export/export_selection.h"
#include "graphics/graph_selection.h"
#include "core/config.h"
#include "graphics/ui/graphics_menu.h"
#include "graphics/ui/tfo_ganglinie.h"
#include "model/ui/auswahl_page.h"
#include <QMainWindow>
#include <QPushButton>
#include <QMenuBar>
#include "graphics/ui/tfo_grafikeinstellungen.h"
#include "graphics/ui/tfo_jgraf.h"
#include "graphics/ui/tfo_multigrafik.h"
#include "model/monthfile.h"
#include "model/plant_model.h"
#include "net/link.h"
#include "platform/qt_link.h"
#include "support/gui_helpers.h"
#include "support/test_server.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

// One QApplication and one demo server serve the whole suite. Each test builds its own directory,
// server link, plant model and ini file.
class GraphWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // argc and argv are static because QApplication keeps references to them for its whole
        // lifetime. The application is created only if none exists, and it is never deleted.
        static int argc = 1;
        static char name[] = "orventix";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QApplication(argc, argv);
        server_ = new TestServer({.demo = true});
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        // The name joins the port and the test name, so every test starts from an empty program
        // directory.
        dir_ = fs::temp_directory_path() / ("orv-graf-ui-" + std::to_string(server_->port()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        const std::string pd = dir_.string() + "/";
        // The link refers to the transport, pump and prompter members. These are declared before
        // link_, so they are destroyed after it.
        link_ = std::make_unique<ServerLink>(transport_, pump_, prompter_);
        link_->session().setServer(server_->host());
        link_->session().setPort(server_->port());
        // The trailing slash matters: month files and selection files land directly in dir_, where
        // the tests look for them.
        link_->settings().programDir = pd;
        // 31 May 2012 becomes the journal date; the windows below are opened on this date.
        link_->setJournalDate(encodeDate(2012, 5, 31));
        ASSERT_EQ(link_->ConnectToServer(1), 0);
        // env holds raw pointers to the link, its session and the prompter. All of them must
        // outlive model_.
        ModelEnv env;
        env.server = link_.get();
        env.prompter = &prompter_;
        env.programDir = pd;
        env.session = &link_->session();
        model_ = std::make_unique<PlantModel>(env);
        model_->setPlant(1);
        // "@_ANL1" is also the plant part of the June month file name built in the first test.
        link_->setCurrentPlant("@_ANL1");
        // Loads names and groups; the catalogue used by the dialogs and selection tests comes from
        // here.
        ASSERT_EQ(model_->Init_Names_und_Groups(), 0);
        // Settings written by the windows and menus are read back from this file in the tests.
        ini_ = std::make_unique<IniFile>(pd + "ORVENTIX.INI");
    }
    void TearDown() override {
        // The model goes first because its env still points into link_.
        model_.reset();
        link_.reset();
        fs::remove_all(dir_);
    }

    static TestServer* server_;
    fs::path dir_;
    platform::QtTlsTransport transport_;
    platform::QtEventPump pump_;
    ScriptedPrompter prompter_;
    std::unique_ptr<ServerLink> link_;
    std::unique_ptr<PlantModel> model_;
    std::unique_ptr<IniFile> ini_;
};

TestServer* GraphWindows::server_ = nullptr;

TEST_F(GraphWindows, AnnualGraphDrawsZoomsAndSurvivesAFailedFetch) {
    // Series 61 on 31.5.2012 opens May with its 31 days, so the month box shows "Mai".
    ui::TFo_JGraf w(*model_, prompter_, *ini_, {61}, encodeDate(2012, 5, 31));
    w.show();
    QApplication::processEvents();
    ASSERT_TRUE(w.drawn());
    saveScreenshot(&w, "jgraf_monat");
    w.area()->grab();  // paints: the result is filled
    ASSERT_EQ(w.lastResult().curves.size(), 1u);
    EXPECT_EQ(w.lastResult().curves[0].stats.count, 31);
    EXPECT_EQ(w.monthBox()->currentText(), "Mai");

    // The tooltip names the day under the mouse.
    const JGrafLayout l = w.layout();
    EXPECT_TRUE(w.tipAt(l.dayX(3), -800).startsWith("03.05.2012")) << w.tipAt(l.dayX(3), -800).toStdString();
    EXPECT_TRUE(w.tipAt(l.dayX(3), -800).contains("m³/d"));

    // Wheel zoom around day 20, pan to earlier days, double-click reset.
    w.zoom(0.5, l.dayX(20));
    const int first = w.view().firstDay, last = w.view().lastDay;
    EXPECT_GT(first, 1);
    EXPECT_LT(last - first + 1, 31);
    // The tooltip at the new first day names that day, so the mapping from x to day follows the
    // zoomed view.
    EXPECT_TRUE(w.tipAt(w.layout().dayX(first), -800).startsWith(
        QString::fromStdString(formatDate(encodeDate(2012, 5, first)))));
    // Panning by three day widths moves the view towards earlier days.
    w.pan(3 * w.layout().C);
    EXPECT_LT(w.view().firstDay, first);
    // After a reset, firstDay is 0 and lastDay is 31 again.
    w.resetView();
    EXPECT_EQ(w.view().firstDay, 0);
    EXPECT_EQ(w.layout().lastDay, 31);

    // June cannot be fetched: a directory sits where its month file goes.
    const fs::path june = dir_ / monthFileName(server_->host(), "@_ANL1", 6, 2012);
    fs::remove_all(june);
    fs::create_directories(june / "x");
    w.chooseMonth(6);
    // A failed fetch leaves the window undrawn and shows a message, without closing the window.
    EXPECT_FALSE(w.drawn());
    EXPECT_FALSE(prompter_.messages().empty());
    // Removing the directory lets later fetches write their files again.
    fs::remove_all(june);
    // The tool bar keeps working: the next choice draws.
    w.chooseMonth(7);
    EXPECT_TRUE(w.drawn());
    // Month 0 selects the whole year: 366 days, since 2012 is a leap year.
    w.chooseMonth(0);
    EXPECT_TRUE(w.drawn());
    EXPECT_EQ(w.layout().days, 366);
    saveScreenshot(&w, "jgraf_jahr");

    // Printing prints the view, "Bild speichern" writes PNG and SVG.
    EXPECT_TRUE(w.saveImage((dir_ / "j.png").string()));
    EXPECT_TRUE(w.saveImage((dir_ / "j.svg").string()));
    // The PNG must exceed 1000 bytes, and the SVG must carry the month label "Jan" as text.
    EXPECT_GT(fs::file_size(dir_ / "j.png"), 1000u);
    EXPECT_NE(readWholeFile((dir_ / "j.svg").string()).bytes.find(">Jan</text>"), std::string::npos);

    ui::TFo_JGraf seven(*model_, prompter_, *ini_, {61, 42, 39, 36, 51, 154, 2, 3}, encodeDate(2012, 5, 31));
    seven.show();
    QApplication::processEvents();
    EXPECT_EQ(seven.view().curves.size(), 7u);
    seven.area()->grab();
    EXPECT_EQ(seven.lastResult().legend[6], "Schwarz > Niederschlag");
    saveScreenshot(&seven, "jgraf_sieben");
}

// The window font of the program configuration and the screen scale of
// [Jahresgrafik]: a scale of 1,5 on a scaled screen draws with font size 4
// (line height 4 × 80 div 11); the defaults keep the desktop font and size 6.
TEST_F(GraphWindows, AnnualGraphTakesScreenScaleAndWindowFont) {
    // "1,5" on a 0.78 screen gives a scale of 1.5, so the font becomes 6 / 1.5 = 4.
    ui::JGrafOptions o;
    o.screenScale = jgrafScreenScale("1,5", 0.78);
    o.windowFont = "DejaVu Serif";
    o.windowFontSize = 11;
    ui::TFo_JGraf scaled(*model_, prompter_, *ini_, {61}, encodeDate(2012, 5, 31), o);
    scaled.show();
    QApplication::processEvents();
    // The line height follows as 4 × 80 div 11 = 29.
    EXPECT_EQ(scaled.screenFontSize(), 4);
    EXPECT_DOUBLE_EQ(scaled.layout().h, 29);
    EXPECT_EQ(scaled.font().family(), "DejaVu Serif");
    EXPECT_EQ(scaled.font().pointSize(), 11);
    EXPECT_EQ(scaled.monthBox()->font().family(), "DejaVu Serif");  // the tool bar too
    saveScreenshot(&scaled, "jgraf_skaliert");

    ui::TFo_JGraf plain(*model_, prompter_, *ini_, {61}, encodeDate(2012, 5, 31));
    // Without options the font stays 6 and the line height is 6 × 80 div 11 = 480 div 11 = 43.
    EXPECT_EQ(plain.screenFontSize(), 6);
    EXPECT_DOUBLE_EQ(plain.layout().h, 43);
    EXPECT_EQ(plain.font(), QApplication::font());
}

TEST_F(GraphWindows, MultiGraphSettingsAndCumulativeView) {
    int classWindows = 0;
    ui::MultiOptions opt;
    // Stands in for the class window: it counts its calls and checks that the cumulative view
    // arrives with all five series.
    opt.showClasses = [&](const MultiView& v, const MultiResult& r) {
        ++classWindows;
        EXPECT_TRUE(v.cumulative);
        EXPECT_EQ(r.series.size(), 5u);
    };
    // Stands in for the period dialog with 2010 to 2019, used when the period action fires.
    opt.choosePeriod = [] { return std::optional<std::pair<double, double>>({encodeDate(2010, 1, 1), encodeDate(2019, 12, 31)}); };
    // Empty band settings leave every band on the automatic scale.
    ui::TFo_Multigrafik w(*model_, prompter_, *ini_, {61, 42, 39, 36, 51}, {}, encodeDate(2012, 5, 31), opt);
    w.show();
    QApplication::processEvents();
    ASSERT_TRUE(w.loaded());
    // Default labels before any change: 16 intervals and a limit of 90 %.
    EXPECT_EQ(w.classesAction()->text(), "Anzahl der Intervalle = 16");
    EXPECT_EQ(w.upperAction()->text(), "2.obere Grenze = 90 %");
    saveScreenshot(&w, "multi_monat");

    // Answers are consumed in call order. "4" lies outside 5..30 and falls back to 16, and "120"
    // is refused and falls back to 90. The second pair, 25 and 95, is accepted and written to
    // [Multigrafik].
    prompter_.inputAnswers = {std::string("4"), std::string("120"), std::string("25"), std::string("95")};
    w.askClasses();
    w.askUpper();
    auto msgs = prompter_.messages();
    ASSERT_GE(msgs.size(), 2u);
    EXPECT_EQ(msgs[msgs.size() - 2], "Nur 5..30 Intervalle erlaubt! Wert wird auf 16 gesetzt.");
    EXPECT_EQ(msgs.back(), "Fehlerhafter Wert. Grenze wird auf 90 gesetzt.");
    w.askClasses();
    w.askUpper();
    EXPECT_EQ(w.classesAction()->text(), "Anzahl der Intervalle = 25");
    // Once accepted, the limit's label changes from "2.obere Grenze" to "Obere Grenze".
    EXPECT_EQ(w.upperAction()->text(), "Obere Grenze = 95 %");
    EXPECT_EQ(ini_->readInteger("Multigrafik", "SummenIntervalle", 0), 25);
    EXPECT_EQ(ini_->readInteger("Multigrafik", "SummenGrenze", 0), 95);

    w.chooseMonth(0);
    saveScreenshot(&w, "multi_jahr");
    const int before = w.view().days();
    // Zoom 0.25 at x = 1500 in the year view. A reset must restore the full day count.
    w.zoom(0.25, 1500);
    EXPECT_GT(w.view().firstDay, 1);
    EXPECT_FALSE(w.tipAt(1500, -400).isEmpty());
    w.resetView();
    EXPECT_EQ(w.view().days(), before);

    // Switching on the cumulative view calls showClasses exactly once. The figures use the 25
    // intervals chosen above.
    w.setCumulative(true);
    EXPECT_EQ(classWindows, 1);
    ASSERT_TRUE(w.figures().series[0].p50.value);
    EXPECT_EQ(w.figures().series[0].classes.classCount, 25);
    saveScreenshot(&w, "multi_summenhaeufigkeit");
    w.setCumulative(false);

    ASSERT_TRUE(w.periodAction()->isEnabled());
    w.periodAction()->trigger();
    // The period covers both ends: the day difference plus 1.
    EXPECT_EQ(w.view().days(), static_cast<int>(encodeDate(2019, 12, 31) - encodeDate(2010, 1, 1)) + 1);
    saveScreenshot(&w, "multi_zehn_jahre");
}

// Each graph goes to paper as one page, and "PDF speichern" names the file
// after the graph's period in the export directory.
TEST_F(GraphWindows, GraphsPrintOnePageAndSaveTheirPdfInTheExportDirectory) {
    ui::JGrafOptions o;
    o.report.exportDir = (dir_ / "export").string();
    ui::TFo_JGraf w(*model_, prompter_, *ini_, {61}, encodeDate(2012, 5, 31), o);
    // Printing goes into this PDF instead of a printer, so its page count can be checked.
    w.setPrintToFile((dir_ / "jgraf_druck.pdf").string());
    w.show();
    QApplication::processEvents();
    // The buttons are found by object name.
    w.findChild<QPushButton*>("Drucken")->click();
    EXPECT_EQ(pdfPageCount((dir_ / "jgraf_druck.pdf").string()), 1);
    w.findChild<QPushButton*>("PDF speichern")->click();
    // The file name comes from the graph's period; May 2012 gives Jahresgrafik_2012-05.pdf in the
    // export directory.
    const fs::path pdf = dir_ / "export" / "Jahresgrafik_2012-05.pdf";
    EXPECT_EQ(pdfPageCount(pdf.string()), 1);
    EXPECT_EQ(prompter_.messages().back(), "Die Grafik wurde als " + pdf.string() + " gespeichert.");

    ui::MultiOptions mo;
    mo.report.exportDir = o.report.exportDir;
    ui::TFo_Multigrafik multi(*model_, prompter_, *ini_, {61, 42}, {}, encodeDate(2012, 5, 31), mo);
    multi.show();
    // The multi-graph offers "PDF speichern" as an action. Its file name carries the first and
    // last date of the month.
    for (QAction* a : multi.findChildren<QAction*>())
        if (a->text() == "PDF speichern") a->trigger();
    EXPECT_EQ(pdfPageCount((dir_ / "export" / "Multigrafik_01.05.2012-31.05.2012.pdf").string()), 1);

    // The intraday display with no files still prints one page.
    ui::TFo_Ganglinie curves(prompter_, *ini_, dir_.string() + "/", "Musterstadt", {});
    curves.setPrintToFile((dir_ / "gang_druck.pdf").string());
    curves.findChild<QPushButton*>("Drucken")->click();
    EXPECT_EQ(pdfPageCount((dir_ / "gang_druck.pdf").string()), 1);
}

TEST_F(GraphWindows, IntradayEditorAndDisplay) {
    // The file name is built from parameter and month: "NH4-N/Ablauf" in July 2012 gives
    // Ganglinie_NH4_N_Ablauf_201207.txt.
    ui::TFo_Gangwerte ed(prompter_, dir_.string() + "/", "NH4-N/Ablauf", "mg/l", encodeDate(2012, 7, 3));
    EXPECT_EQ(ed.fileName(), "Ganglinie_NH4_N_Ablauf_201207.txt");
    ed.show();
    QTableWidget* t = ed.table();
    // Rows 0 to 2 hold name, column titles and units, as the saved file shows. Row 3 is the first
    // data row.
    ASSERT_EQ(t->rowCount(), 4);
    t->item(3, 0)->setText("03.07.2012");
    t->item(3, 1)->setText("23:00");
    t->item(3, 2)->setText("1,5");
    EXPECT_TRUE(ed.unsaved());
    // The new row proposes the next hour: 23:00 on 3.7. rolls over to 00:00 on 4.7.
    ASSERT_TRUE(ed.addRowAfter(3));
    EXPECT_EQ(t->item(4, 0)->text(), "04.07.2012");
    EXPECT_EQ(t->item(4, 1)->text(), "00:00");
    t->item(4, 2)->setText("2");
    saveScreenshot(&ed, "gangwerte");

    // Closing unsaved asks; Yes keeps the editor open.
    prompter_.yesNoAnswers = {true};
    ed.close();
    EXPECT_TRUE(ed.isVisible());
    EXPECT_EQ(prompter_.asked.back().text, "Evtl. Änderungen wurden noch nicht gesichert. Weiter Werte eingeben ?");

    // A failed write leaves the table unsaved; a good one stores it.
    EXPECT_FALSE(ed.saveAs((dir_ / "fehlt" / "x.txt").string()));
    EXPECT_TRUE(ed.unsaved());
    const std::string file = (dir_ / ed.fileName()).string();
    ASSERT_TRUE(ed.saveAs(file));
    EXPECT_FALSE(ed.unsaved());
    // The saved file is tab-separated with CRLF endings: three header lines, then one line per
    // row.
    EXPECT_EQ(readWholeFile(file).bytes,
              "NH4-N/Ablauf\t-\t-\r\nDatum\tZeit\tWert\r\nd\th\tmg/l\r\n03.07.2012\t23:00\t1,5\r\n04.07.2012\t00:00\t2\r\n");

    // ISO dates offer the conversion.
    std::ofstream((dir_ / "Ganglinie_iso.txt").string(), std::ios::binary)
        << "X\t-\t-\r\nDatum\tZeit\tWert\r\nd\th\tmg/l\r\n2012-07-03\t10:00\t1\r\n";
    // A file with ISO dates loads and enables the date conversion; adding a row is refused until
    // the dates are converted.
    ASSERT_TRUE(ed.loadFile((dir_ / "Ganglinie_iso.txt").string()));
    EXPECT_TRUE(ed.dateFormatAction()->isEnabled());
    EXPECT_FALSE(ed.addRowAfter(3));
    ed.convertDates();
    EXPECT_EQ(ed.table()->item(3, 0)->text(), "03.07.2012");
    EXPECT_FALSE(ed.dateFormatAction()->isEnabled());
    // No lets this close go through.
    prompter_.yesNoAnswers = {false};
    ed.close();

    ui::TFo_Ganglinie g(prompter_, *ini_, dir_.string() + "/", "Musterstadt", {file});
    g.show();
    QApplication::processEvents();
    ASSERT_EQ(g.curves().size(), 1u);
    // Both rows written above become points. A file that does not exist is refused.
    EXPECT_EQ(g.curves()[0].points.size(), 2u);
    EXPECT_FALSE(g.addFile((dir_ / "nichts.txt").string()));
    saveScreenshot(&g, "ganglinie");
    // Starting a program that does not exist fails, yet its path is still stored under [Programm].
    EXPECT_FALSE(ui::startGanglinieProgram((dir_ / "GANGLINIE.EXE").string()));
    EXPECT_EQ(ini_->readString("Programm", "Ganglinie-Pfad", ""), dir_.string() + "/GANGLINIE.EXE");
}

TEST_F(GraphWindows, GraphSettingsDialogAndStoredSelection) {
    // Value-initialised: only records 61 and 42 are set before the dialog sees them.
    GraphRecords records{};
    records[61].selection = 0;
    records[42].selection = 1;
    {
        // Closing by the frame with a bad name stores nothing.
        ui::TFo_Grafikeinstellungen dlg(model_->catalogue(), records, prompter_, "");
        dlg.show();
        dlg.groupEdit()->setText("a.b");
        dlg.close();
        EXPECT_FALSE(dlg.chosenName());
        EXPECT_EQ(prompter_.messages().back(), "Name mit . nicht erlaubt !");
    }
    ui::TFo_Grafikeinstellungen dlg(model_->catalogue(), records, prompter_, "");
    dlg.show();
    int row = -1;
    for (int r = 0; r < dlg.list()->count(); ++r)
        if (dlg.list()->item(r)->text().startsWith("61 ")) row = r;
    ASSERT_GE(row, 0);
    dlg.list()->setCurrentRow(row);
    EXPECT_TRUE(dlg.modeButton(0)->isChecked());
    // Choosing mode 2 locks the list until the setting is stored.
    dlg.modeButton(2)->click();
    EXPECT_FALSE(dlg.list()->isEnabled());  // locked until "Speichern" or "Abbrechen"
    dlg.upperEdit()->setText("16000");
    dlg.lowerEdit()->setText("2000");
    dlg.stepEdit()->setText("2000");
    dlg.storeSetting();
    EXPECT_TRUE(dlg.list()->isEnabled());
    // The dialog writes into the caller's records, as bandSettingsOf(records[61]) shows mode 2,
    // 16000, 2000 and 2000.
    const BandSettings s = bandSettingsOf(records[61]);
    EXPECT_EQ(s.mode, 2);
    EXPECT_EQ(s.upper, 16000);
    EXPECT_EQ(s.lower, 2000);
    EXPECT_EQ(s.step, 2000);

    // " a " is refused although it is three characters long, so the surrounding spaces do not
    // count towards the minimum of 2.
    dlg.groupEdit()->setText(" a ");
    dlg.saveGroup();
    EXPECT_EQ(prompter_.messages().back(), "Name soll mind. 2 Zeichen haben !");
    EXPECT_TRUE(dlg.isVisible());
    dlg.groupEdit()->setText("Regen");
    dlg.saveGroup();
    ASSERT_TRUE(dlg.chosenName());
    EXPECT_EQ(*dlg.chosenName(), "Regen");

    // Stored on the server (storing needs a login) and fetched back equal.
    RightsTable rights;
    // Fetches the rights table and logs in as the test server's admin, as storing requires.
    ASSERT_GE(Rechte_senden(*link_, link_->session(),
        link_->settings().programDir, rights, prompter_, messageLog()), 0);
    LoginSession session(*link_, link_->session(), rights, prompter_, messageLog(), clock());
    session.dialogShown();
    ASSERT_TRUE(session.submit({server_->options().adminName, server_->options().adminPassword, ""}));
    ASSERT_TRUE(storeSelectionFile(model_->env(), model_->plant(), "Regen.CxG", encodeGraphSelection(records)))
        << prompter_.messages().back();
    // The stored file has a fixed size. It is removed, so applyGraphSelection has to fetch it back
    // from the server.
    EXPECT_EQ(fs::file_size(dir_ / "Regen.CxG"), 253u * 28u);
    fs::remove(dir_ / "Regen.CxG");
    GraphRecords back{};
    ASSERT_TRUE(applyGraphSelection(model_->env(), model_->plant(), "Regen", back));
    EXPECT_EQ(encodeGraphSelection(back), encodeGraphSelection(records));
    EXPECT_EQ(selectedGraphSeries(back, model_->catalogue()), (std::vector<int>{42, 61}));

    // The multi-graph takes the stored limits of a band whose values fit them.
    ui::TFo_Multigrafik w(*model_, prompter_, *ini_, {61}, {bandSettingsOf(back[61])}, encodeDate(2012, 5, 31));
    ASSERT_TRUE(w.loaded());
    EXPECT_FALSE(w.figures().series[0].scale.automatic);
    EXPECT_EQ(w.figures().series[0].scale.upper, 16000);
}

TEST_F(GraphWindows, MenusAndTheGraphSelectionPage) {
    QMainWindow main;
    ProgramConfig config(dir_.string() + "/", dir_.string() + "/");
    config.open();
    AuswahlPage auswahl(*model_);
    MenuContext ctx;
    ctx.window = &main;
    ctx.model = model_.get();
    ctx.prompter = &prompter_;
    ctx.config = &config;
    ctx.auswahl = &auswahl;
    // Resolves a path such as "A/B" menu by menu, from the menu bar down. A missing menu is
    // created, so the registration can attach actions at any path.
    ctx.menu = [&main](const QString& path) {
        QMenu* m = nullptr;
        for (const QString& part : path.split('/')) {
            QMenu* found = nullptr;
            const auto actions = m ? m->actions() : main.menuBar()->actions();
            for (QAction* a : actions)
                if (a->menu() && a->text() == part) found = a->menu();
            if (!found) found = m ? m->addMenu(part) : main.menuBar()->addMenu(part);
            m = found;
        }
        return m;
    };
    // Stubs: every right is granted, the date is 31.5.2012 and the current parameter is 61.
    ctx.editLocked = [](QAction*) {};
    ctx.checkRight = [](int) { return true; };
    ctx.journalDate = [] { return encodeDate(2012, 5, 31); };
    ctx.whiteBackground = [] { return true; };
    ctx.auswahlInFront = [] { return true; };
    ctx.showAuswahl = [] {};
    ctx.currentParameter = [] { return 61; };
    ctx.messwerteInFront = [] { return false; };
    ui::registerGraphicsMenus(ctx);
    // Returns the first action with exactly this text, or nullptr.
    auto action = [&main](const QString& text) -> QAction* {
        for (QAction* a : main.findChildren<QAction*>())
            if (a->text() == text) return a;
        return nullptr;
    };
    for (const char* t : {"Einzelwert-Grafik", "Multi-Grafik", "Percentil (Summenhäufigkeit)", "Ganglinie",
                          "Ganglinien eingeben", "Anzahl der Intervalle = 16", "Percentil 1 = 90 %"})
        EXPECT_NE(action(t), nullptr) << t;

    action("Percentil (Summenhäufigkeit)")->trigger();
    // The percentile menu entry only points to the multi-graph; the message must start with this
    // line.
    EXPECT_EQ(prompter_.messages().back().rfind("Diese Funktion erreichen Sie über die Multi-Grafik.\r\n", 0), 0u);
    prompter_.inputAnswers = {std::string("4")};
    // The menu's interval action applies the same 5..30 check as the window.
    action("Anzahl der Intervalle = 16")->trigger();
    EXPECT_EQ(prompter_.messages().back(), "Nur 5..30 Intervalle erlaubt! Wert wird auf 16 gesetzt.");
    prompter_.inputAnswers = {std::string("95")};
    action("Percentil 1 = 90 %")->trigger();
    // After 95 is accepted the action is relabelled, and the value is stored in the
    // configuration's ini.
    EXPECT_NE(action("Percentil 1 = 95 %"), nullptr);
    EXPECT_EQ(config.ini().readInteger("Multigrafik", "SummenGrenze", 0), 95);

    // "Auswahl für" = "Grafik": eight highlighted lines are refused on saving.
    ASSERT_TRUE(auswahl.setPurpose("Grafik"));
    auswahl.reload();
    QListWidget* list = auswahl.list();
    ASSERT_GE(list->count(), 8);
    // Selecting lines marks graph records at once, before any saving; the chooser shows
    // "Variabel".
    for (int i = 0; i < 8; ++i) list->item(i)->setSelected(true);
    EXPECT_EQ(countSelected(model_->graphRecords()), 8);
    EXPECT_EQ(auswahl.chooser()->currentText(), "Variabel");
    auswahl.saveSelection();
    EXPECT_EQ(prompter_.messages().back(), "Mehr als 7 Werte für Grafik ausgewählt !");
    // The graphs take the first seven.
    EXPECT_EQ(selectedGraphSeries(model_->graphRecords(), model_->catalogue()).size(), 7u);

    // "Vorlage bearbeiten" (no limit of seven) stores under the dialog's name.
    RightsTable rights;
    ASSERT_GE(Rechte_senden(*link_, link_->session(),
        link_->settings().programDir, rights, prompter_, messageLog()), 0);
    LoginSession session(*link_, link_->session(), rights, prompter_, messageLog(), clock());
    session.dialogShown();
    ASSERT_TRUE(session.submit({server_->options().adminName, server_->options().adminPassword, ""}));
    // The edit button is enabled only after the login above.
    ASSERT_TRUE(auswahl.editButton()->isEnabled());
    // Runs when the template dialog opens modally: it checks the proposed name and saves under
    // "Acht".
    onNextModal([](QWidget* w) {
        auto* dlg = dynamic_cast<ui::TFo_Grafikeinstellungen*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->groupEdit()->text(), "Variabel");
        dlg->groupEdit()->setText("Acht");
        dlg->saveGroup();
    });
    auswahl.editSelection();
    EXPECT_EQ(auswahl.chooser()->currentText(), "Acht");
    // Eight selected series give the same file size as the two-series file stored earlier.
    EXPECT_EQ(fs::file_size(dir_ / "Acht.CxG"), 253u * 28u);
}

}  // namespace
}  // namespace orv::testing
