// The statistics and protocol windows offscreen against a real orventix-server
// with the demo plant: menu flow, paging, the questions, printing into PDF.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTableWidget>
#include <QTimer>

#include <filesystem>

#include "core/dates.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/prompter.h"
#include "support/temp_dir.h"
#include "model/plant_model.h"
#include "net/link.h"
#include "platform/qt_link.h"
#include "stats/ui/stats_menu.h"
#include "stats/ui/tfo_summenhauf.h"
#include "stats/ui/tfo_taprt.h"
#include "support/cli_run.h"
#include "support/gui_helpers.h"
#include "support/demo_window_fixture.h"
#include "support/test_server.h"

namespace orv::ui {
namespace {

class StatsWindowTest : public testing::DemoWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(connectDemo(encodeDate(2012, 7, 3)));
        ASSERT_NO_FATAL_FAILURE(openPlant1());
        model_->refreshDataRange();
    }

    StatsMenuContext context(ReportFlags flags) {
        StatsMenuContext c;
        c.model = model_.get();
        c.prompter = &prompter_;
        c.programIni = ini_.get();
        c.reportFlags = [flags] { return flags; };
        c.journalDate = [] { return encodeDate(2012, 7, 3); };
        c.options.exportDir = dir_.file("export");
        return c;
    }

    static ReportFlags all() {
        ReportFlags f{};
        f.fill(1);
        f[0] = 0;
        return f;
    }

    bool asked(const std::string& text) const {
        for (const auto& p : prompter_.asked)
            if (p.text.find(text) != std::string::npos) return true;
        return false;
    }

};

TEST_F(StatsWindowTest, StatisticsWindowPagesAndPrintsEverything) {
    StatsMenuContext c = context(all());
    c.choosePeriod = [] { return std::make_pair(encodeDate(2012, 1, 1), encodeDate(2012, 12, 31)); };
    const std::string pdf = dir_.file("alle.pdf");
    bool driven = false;
    c.onStat = [&](TFo_Stat& w) {
        QTimer::singleShot(0, &w, [&] {
            driven = true;
            const int pages = w.screenPages();
            ASSERT_GT(pages, 3);  // more than 60 entries at 20 per screen page
            EXPECT_EQ(w.pageBox()->count(), pages + 1);
            EXPECT_EQ(w.pageBox()->itemText(pages), "Alle");
            w.choosePage(QString::number(pages));  // the last page is reachable
            EXPECT_EQ(w.page(), pages);
            testing::saveScreenshot(&w, "tfo_stat_last_page");
            w.showPage(1);
            testing::saveScreenshot(&w, "tfo_stat_page1");
            // "Alle": the question names pages and rows; No prints nothing.
            prompter_.yesNoAnswers = {false, true};
            w.setPrintToFile(pdf);
            w.choosePage("Alle");
            EXPECT_FALSE(std::filesystem::exists(pdf));
            const int printed = statPages(w.report().rows.size(), 50);
            EXPECT_TRUE(asked("Die gesamte Statistik wird jetzt gedruckt.\r\n" + std::to_string(printed) +
                              " Seiten mit 50 Werten/Seite ?"));
            w.choosePage("Alle");
            EXPECT_TRUE(std::filesystem::exists(pdf));
            EXPECT_EQ(w.page(), 1);
            const std::string info = testing::shellOutput("pdfinfo '" + pdf + "'");
            EXPECT_NE(info.find("Pages:           " + std::to_string(printed)), std::string::npos) << info;
            w.accept();
        });
    };
    EXPECT_EQ(Statistik_starten(c), 0);
    EXPECT_TRUE(driven);
    EXPECT_TRUE(std::filesystem::exists(dir_.file("STATDAT.ZZZ")));
}

TEST_F(StatsWindowTest, DailyProtocolSheetsGoForwardAndBack) {
    StatsMenuContext c = context(all());
    bool driven = false;
    c.onProtocol = [&](TFo_TaPrt& w) {
        QTimer::singleShot(0, &w, [&] {
            driven = true;
            testing::saveScreenshot(&w, "tfo_taprt_sheet1");
            const std::size_t second = w.sheetNext();
            ASSERT_GT(second, 0u);
            w.nextSheet();
            EXPECT_EQ(w.sheetStart(), second);
            w.nextSheet();
            w.previousSheet();
            EXPECT_EQ(w.sheetStart(), second);  // back to where that sheet began
            w.previousSheet();
            EXPECT_EQ(w.sheetStart(), 0u);
            const std::string pdf = dir_.file("tag.pdf");
            w.setPrintToFile(pdf);
            EXPECT_TRUE(w.printAll());
            const std::string text = testing::shellOutput("pdftotext -layout -f 1 -l 1 '" + pdf + "' -");
            // (pdftotext joins the two blanks of the title)
            EXPECT_NE(text.find("3. Juli 2012"), std::string::npos) << text.substr(0, 400);
            EXPECT_NE(text.find("Tagesprotokoll für den"), std::string::npos);
            w.accept();
        });
    };
    EXPECT_EQ(Tagesprotokoll_starten(c), 0);
    EXPECT_TRUE(driven);
}

TEST_F(StatsWindowTest, BlankFormsAskWhenNotEverythingIsSelected) {
    ReportFlags some{};
    for (int i = 2; i <= 40; ++i) some[static_cast<std::size_t>(i)] = 1;
    StatsMenuContext c = context(some);
    c.chooseStartDate = [] { return std::make_pair(encodeDate(2012, 1, 30), 5); };
    c.formPrintFile = dir_.file("formulare.pdf");
    prompter_.yesNoAnswers = {false};
    EXPECT_NE(Tagesformulare_drucken(c), 0);
    EXPECT_TRUE(asked("Sie haben nicht alle Parameter ausgewählt. Trotzdem drucken ?"));
    EXPECT_FALSE(std::filesystem::exists(c.formPrintFile));
    prompter_.yesNoAnswers = {true};
    EXPECT_EQ(Tagesformulare_drucken(c), 0);
    ASSERT_TRUE(std::filesystem::exists(c.formPrintFile));
    const std::string text = testing::shellOutput("pdftotext -layout '" + c.formPrintFile + "' -");
    EXPECT_NE(text.find("Tagesformular für Montag, 30. Januar 2012"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("Tagesformular für Freitag, 3. Februar 2012"), std::string::npos);
    if (const char* shots = std::getenv("ORV_SCREENSHOTS"))
        std::filesystem::copy_file(c.formPrintFile, std::filesystem::path(shots) / "formulare.pdf",
                                   std::filesystem::copy_options::overwrite_existing);

    StatsMenuContext none = context(ReportFlags{});
    none.chooseStartDate = c.chooseStartDate;
    EXPECT_NE(Tagesformulare_drucken(none), 0);
    EXPECT_TRUE(asked("Sie haben keine Parameter ausgewählt !"));
}

// The cumulative frequency window on two series: summary, class table of the
// chosen series, and its spreadsheet copy.
TEST_F(StatsWindowTest, CumulativeFrequencyWindow) {
    SumHaufSeries a{"CSB Ablauf", "mg/l", {}};
    for (int i = 1; i <= 20; ++i) a.values.push_back(i);
    SumHaufSeries b{"Leer", "mg/l", {kMissing, kMissing}};
    TFo_Summenhauf w(makeSumHaufReport({a, b}, 16, 95, "2012"), prompter_, dir_.path());
    EXPECT_EQ(w.windowTitle(), "Summenhäufigkeit");
    EXPECT_EQ(w.summaryTable()->rowCount(), 2);
    EXPECT_EQ(w.summaryTable()->horizontalHeaderItem(6)->text(), "95 % - Wert");
    EXPECT_EQ(w.summaryTable()->item(0, 5)->text(), "10,50");
    EXPECT_EQ(w.classTable()->rowCount(), 16);
    EXPECT_EQ(w.classTable()->item(15, 4)->text(), "100,0");
    w.seriesChooser()->setCurrentIndex(1);
    EXPECT_EQ(w.classTable()->rowCount(), 0);  // no values, no classes
    testing::saveScreenshot(&w, "tfo_summenhauf");
    const std::string xlsx = dir_.file("SUMMENHAEUFIGKEIT.xlsx");
    prompter_.fileAnswers = {xlsx};
    EXPECT_TRUE(w.exportSpreadsheet());
    EXPECT_TRUE(std::filesystem::exists(xlsx));
}

}  // namespace
}  // namespace orv::ui
