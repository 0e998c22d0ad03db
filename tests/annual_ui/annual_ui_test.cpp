// The annual report's dialog and windows offscreen against a real
// orventix-server with the demo plant: menu flow, paging, the whole printout
// into a PDF, the tabular window and its spreadsheet file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <filesystem>

#include "annual/ui/annual_menu.h"
#include "annual/ui/jahr_einstellen.h"
#include "annual/ui/tfo_jahrexport.h"
#include "annual/ui/tfo_japrt.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/files.h"
#include "core/text.h"
#include "monthly/report_options.h"
#include "support/temp_dir.h"
#include "model/plant_model.h"
#include "net/link.h"
#include "platform/qt_link.h"
#include "reportdesigner/ui/report_preview.h"
#include "support/cli_run.h"
#include "support/gui_helpers.h"
#include "support/demo_window_fixture.h"
#include "support/test_server.h"

namespace orv::ui {
namespace {

// Connects to the demo server with the date 10 January 2013, opens plant 1 and refreshes its data
// range. The session options are reset so one test's choices do not carry into the next.
class AnnualWindowTest : public testing::DemoWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(connectDemo(encodeDate(2013, 1, 10)));
        ASSERT_NO_FATAL_FAILURE(openPlant1());
        model_->refreshDataRange();
        annualSessionOptions() = {};
    }

    // Every right check answers false, and exports go to the test's temporary directory.
    AnnualMenuContext context() {
        AnnualMenuContext c;
        c.model = model_.get();
        c.server = link_.get();
        c.prompter = &prompter_;
        c.programIni = ini_.get();
        c.exportDir = dir_.file("export");
        c.checkRight = [](int) { return false; };
        return c;
    }

    // The dialog: 2012 chosen, "Erstellen".
    static void choose2012(TFo_JahrEinstellen& d) {
        // A zero-delay timer runs the steps from the event loop once the dialog is up, rather than
        // inside the call that opens it.
        QTimer::singleShot(0, &d, [&d] {
            EXPECT_NE(std::find(d.years().begin(), d.years().end(), 2012), d.years().end());
            EXPECT_FALSE(d.option(4)->isVisible());  // the designer: short report only
            testing::saveScreenshot(&d, "jahresbericht_einstellen");
            d.chooseYear(2012);
            d.erstellenButton()->click();
        });
    }

};

TEST_F(AnnualWindowTest, MenuDialogWindowAndWholePrintout) {
    AnnualMenuContext c = context();
    c.onSettings = choose2012;
    c.whiteBackground = [] { return true; };  // "Grafikhintergrund weiß"
    // The whole printout is written to this PDF and then read back as text.
    const std::string pdf = dir_.file("jahr.pdf");
    bool driven = false;
    c.onReport = [&](TFo_JaPrt& w) {
        QTimer::singleShot(0, &w, [&] {
            driven = true;
            EXPECT_EQ(w.windowTitle(), "Jahresbericht für 2012");
            EXPECT_TRUE(w.whiteBackground());
            // The paper just inside its top edge: white now, the window's colour without the option.
            const QPoint corner(w.pageView()->width() / 2, 14);
            EXPECT_EQ(w.pageView()->grab().toImage().pixelColor(corner), QColor(Qt::white));
            w.setWhiteBackground(false);
            EXPECT_NE(w.pageView()->grab().toImage().pixelColor(corner), QColor(Qt::white));
            w.setWhiteBackground(true);
            const int pages = w.screenPages();
            ASSERT_GE(pages, 2);
            EXPECT_EQ(w.pageBox()->count(), pages + 1);  // "Gesamtausdruck" and every page
            testing::saveScreenshot(&w, "jahresbericht_seite1");
            w.nextPage();
            EXPECT_EQ(w.page(), 2);
            // Stepping pages + 3 more times must stop at the last page.
            for (int i = 0; i < pages + 3; ++i) w.nextPage();
            EXPECT_EQ(w.page(), pages);  // bounded by the page count
            testing::saveScreenshot(&w, "jahresbericht_letzte_seite");
            w.setPrintToFile(pdf);
            // Confirms the whole-print question that choosing "Gesamtausdruck" asks.
            prompter_.yesNoAnswers = {true};
            w.choosePage("Gesamtausdruck");
            EXPECT_EQ(w.pageBox()->currentText(), "Gesamtausdruck");
            w.accept();
        });
    };
    EXPECT_EQ(Jahresbericht_anzeigen(c), 0);
    EXPECT_TRUE(driven);
    bool askedWhole = false;
    for (const auto& p : prompter_.asked)
        askedWhole |= p.text.rfind("Der gesamte Jahresbericht wird jetzt gedruckt.\r\n2 Seiten mit 13(max.=13)", 0) == 0;
    EXPECT_TRUE(askedWhole);
    // pdftotext -layout turns the PDF back into text to find the page footer and the permit-limit
    // heading.
    const std::string text = testing::shellOutput("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find("Seite 1 von 2"), std::string::npos) << text.substr(0, 300);
    EXPECT_NE(text.find("Bescheids-Grenzwerte"), std::string::npos);
}

TEST_F(AnnualWindowTest, CancelledDialogOpensNothing) {
    AnnualMenuContext c = context();
    // Rejecting the dialog makes the menu function return non-zero and never open the table
    // window.
    c.onSettings = [](TFo_JahrEinstellen& d) { QTimer::singleShot(0, &d, [&d] { d.reject(); }); };
    bool opened = false;
    c.onTable = [&](TFo_JahrExport& w) {
        opened = true;
        QTimer::singleShot(0, &w, [&w] { w.accept(); });
    };
    EXPECT_NE(Jahresbericht_tabellarisch(c), 0);
    EXPECT_FALSE(opened);
}

TEST_F(AnnualWindowTest, TabularWindowFillsAndSavesItsTable) {
    AnnualMenuContext c = context();
    c.onSettings = choose2012;
    const std::string xlsx = dir_.file("JAHRESBERICHT_2012.xlsx");
    c.onTable = [&](TFo_JahrExport& w) {
        QTimer::singleShot(0, &w, [&] {
            ASSERT_TRUE(w.buildReport());
            EXPECT_EQ(w.table()->rowCount(), 50);
            EXPECT_FALSE(w.table()->item(0, 0)->text().isEmpty());
            // This passes when the cell lacks the editable flag or the table has no edit triggers.
            EXPECT_FALSE(w.table()->item(0, 0)->flags() & Qt::ItemIsEditable && w.table()->editTriggers());
            testing::saveScreenshot(&w, "jahresbericht_tabellarisch");
            // Answers the save dialog with the xlsx path in the temporary directory.
            prompter_.fileAnswers = {xlsx};
            EXPECT_TRUE(w.saveTable());
            w.accept();
        });
    };
    EXPECT_EQ(Jahresbericht_tabellarisch(c), 0);
    EXPECT_TRUE(std::filesystem::exists(xlsx));
}


// The tabular window asks the server and says what it found once, when it
// opens; "Bericht erstellen" computes again from that without a word more.
TEST_F(AnnualWindowTest, RebuildingTheTableAnnouncesNothingAgain) {
    AnnualMenuContext c = context();
    c.onSettings = [](TFo_JahrEinstellen& d) {
        QTimer::singleShot(0, &d, [&d] {
            d.chooseYear(2010);  // the first year: no previous year's statistics
            d.erstellenButton()->click();
        });
    };
    std::vector<std::string> firstBuild, secondBuild;
    c.onTable = [&](TFo_JahrExport& w) {
        QTimer::singleShot(0, &w, [&] {
            ASSERT_TRUE(w.buildReport());
            // messages() accumulates, so the same count of 1 after the second build shows the
            // rebuild added no repeat.
            firstBuild = prompter_.messages();
            ASSERT_TRUE(w.buildReport());
            secondBuild = prompter_.messages();
            w.accept();
        });
    };
    EXPECT_EQ(Jahresbericht_tabellarisch(c), 0);
    const std::string previous = "Vorjahres-Statistik ist noch nicht vorhanden !";
    EXPECT_EQ(std::count(firstBuild.begin(), firstBuild.end(), previous), 1);
    EXPECT_EQ(std::count(secondBuild.begin(), secondBuild.end(), previous), 1);
}

// "Fehlende TW-Tage schätzen" is the monthly run option; with it on, the
// window's annual value of slot 182 is the command line's with --tw-tage-schaetzen.
TEST_F(AnnualWindowTest, EstimateOptionReachesTheAnnualSlot182AsOnTheCommandLine) {
    const testing::TempDir cliDir;
    auto csvOf = [&](std::vector<std::string> extra) {
        // Runs the command-line report for 2012 into a CSV, with any extra flags appended, and
        // reads the file back from cp1252 as UTF-8.
        std::vector<std::string> args = {"jahresbericht", "2012", "--csv", cliDir.file("j.csv")};
        args.insert(args.end(), extra.begin(), extra.end());
        const testing::CliRun r = testing::runCliOn(*server_, cliDir.path(), args);
        EXPECT_EQ(r.status, 0) << r.err;
        return cp1252ToUtf8(readWholeFile(cliDir.file("j.csv")).bytes);
    };
    const std::string with = csvOf({"--tw-tage-schaetzen"});
    const std::string json = testing::runCliOn(*server_, cliDir.path(), {"--json", "jahresbericht", "2012"}).out;
    const auto at = json.find("\"index\": 182");
    ASSERT_NE(at, std::string::npos) << "the demo's annual list has slot 182";
    // Slot 182's report column number is read from the nearest preceding {"nr": entry. The 7 skips
    // exactly that prefix and its space.
    const int nr = std::stoi(json.substr(json.rfind("{\"nr\": ", at) + 7));
    // Row 18 of the CSV: the annual values; report column nr is table column 2 + nr.
    std::vector<std::string> rows;
    // Splits the CSV on CRLF. A last line without CRLF is not kept.
    for (std::size_t from = 0, to; (to = with.find("\r\n", from)) != std::string::npos; from = to + 2)
        rows.push_back(with.substr(from, to - from));
    ASSERT_GT(rows.size(), 18u);
    std::vector<std::string> cells;
    // Each pass finds the next ';' and cuts the cell before it. When find returns npos, substr
    // takes the rest and the loop ends after that last cell.
    for (std::size_t from = 0, to = 0; to != std::string::npos; from = to + 1)
        cells.push_back(rows[18].substr(from, (to = rows[18].find(';', from)) - from));
    ASSERT_GT(cells.size(), std::size_t(2 + nr));
    const std::string cliValue = cells[std::size_t(2 + nr)];

    // The global run options are cleared before and after, so the estimate flag does not leak into
    // other tests.
    currentRunOptions() = {};
    currentRunOptions().estimateMissingDryDays = true;
    AnnualMenuContext c = context();
    c.onSettings = choose2012;
    QString shown;
    c.onTable = [&](TFo_JahrExport& w) {
        QTimer::singleShot(0, &w, [&] {
            ASSERT_TRUE(w.buildReport());
            shown = w.table()->item(18, 2 + nr)->text();
            w.accept();
        });
    };
    EXPECT_EQ(Jahresbericht_tabellarisch(c), 0);
    currentRunOptions() = {};
    EXPECT_EQ(shown.toStdString(), cliValue);
}

// Short mode builds the table at once and shows the designer report. With llAbfrage set, the
// template choice and the print options come first, each asked exactly once.
TEST_F(AnnualWindowTest, ShortReportBuildsAtOnceAndShowsTheDesignerReport) {
    AnnualMenuContext c = context();
    ProgramSettings settings;
    settings.llAbfrage = true;  // template choice and "Drucker einstellen" first
    c.settings = &settings;
    c.programDir = dir_.path();
    c.onSettings = [](TFo_JahrEinstellen& d) {
        QTimer::singleShot(0, &d, [&d] {
            EXPECT_TRUE(d.option(4)->isVisible());  // the designer option belongs to the short report
            d.chooseYear(2012);
            d.erstellenButton()->click();
        });
    };
    prompter_.fileAnswers = {dir_.file(settings.vorlageJahr)};
    int options = 0, pages = 0, rows = 0;
    c.askPrintOptions = [&] {
        ++options;
        return std::optional<PrintChoice>(PrintChoice{});
    };
    c.onPreview = [&](ReportPreview& p) {
        pages = p.pages();
        testing::saveScreenshot(&p, "jahresbericht_kurz_vorschau");
    };
    c.onTable = [&](TFo_JahrExport& w) {
        // The poll timer is parented to the window and waits every 20 ms until the preview has
        // reported its pages. It then reads the row count and closes the window.
        auto* poll = new QTimer(&w);
        QObject::connect(poll, &QTimer::timeout, &w, [&w, &pages, &rows, poll] {
            if (pages == 0) return;
            poll->stop();
            rows = w.table()->rowCount();
            w.accept();
        });
        poll->start(20);
    };
    annualShortMode() = true;  // "Jahresbericht kurz"
    EXPECT_EQ(Jahresbericht_tabellarisch(c), 0);
    EXPECT_EQ(options, 1);
    EXPECT_GE(pages, 2);
    EXPECT_EQ(rows, 50);  // the table was built without "Bericht erstellen"
    const auto choice = std::find_if(prompter_.asked.begin(), prompter_.asked.end(),
                                     [](const PromptRecord& p) { return p.kind == PromptRecord::FileChoice; });
    ASSERT_NE(choice, prompter_.asked.end());
    EXPECT_EQ(choice->caption, "Jahresbericht einrichten");  // the template choice
    annualShortMode() = false;
}

}  // namespace
}  // namespace orv::ui
