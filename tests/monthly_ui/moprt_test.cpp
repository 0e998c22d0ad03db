// The monthly report windows offscreen against a real orventix-server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>
#include <QTimer>

#include <cstdlib>
#include <filesystem>

#include "core/clock.h"
#include "core/dates.h"
#include "journal/login.h"
#include "journal/rights.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/prompter.h"
#include "support/temp_dir.h"
#include "model/plant_model.h"
#include "monthly/report_options.h"
#include "monthly/ui/month_report_menu.h"
#include "monthly/ui/run_dialog.h"
#include "monthly/ui/settings_dialog.h"
#include "monthly/ui/tfo_fremd.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QSpinBox>
#include "net/link.h"
#include "platform/qt_link.h"
#include "monthly_ui/month_window_fixture.h"
#include "support/demo_window_fixture.h"
#include "support/test_server.h"

namespace orv::ui {
namespace {

// Collects the box's entries in display order, so a test can compare the page list entry by entry
// after the window has closed.
QStringList items(QComboBox* box) {
    QStringList l;
    for (int i = 0; i < box->count(); ++i) l << box->itemText(i);
    return l;
}

TEST_F(MonthWindowTest, OpensOnTheOverviewPagesAndPrintsAll) {
    loadPlant(1);
    // The first yes/no answer declines storing the report. The checks after the run rely on it:
    // nothing stored and no rights check.
    prompter_.yesNoAnswers = {false};  // do not store
    QStringList shown;
    int screenPages = 0;
    bool overviewFirst = false;
    std::string pdf = dir_.file("alle.pdf");
    std::string question;
    // The drive lambda runs only once the window has evaluated; the fixture then accepts the
    // window. Because of that, everything it reads is copied into locals and checked after
    // Monatsbericht_anzeigen returns.
    const MonthRunOutcome r = Monatsbericht_anzeigen(menu([&](TFo_MoPrt& w) {
        shown = items(w.pageBox());
        screenPages = w.screenPages();
        // Both must hold: the window's page index is 0 and the box shows the overview entry.
        overviewFirst = w.screenPage() == 0 && w.pageBox()->currentText() == QStringLiteral("Übersicht");
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Monatsbericht für Mai 2012"));
        screenshot(w, "TFo_MoPrt_uebersicht");
        // Page texts are the box entries after its two fixed entries, so the text "2" selects
        // screen page 2 and not the third box entry.
        w.choosePage(QStringLiteral("2"));
        EXPECT_EQ(w.screenPage(), 2);
        EXPECT_TRUE(w.singleValues());
        EXPECT_FALSE(w.statisticsShown());
        screenshot(w, "TFo_MoPrt_seite2");
        w.setPrintToFile(pdf);
        // Choosing "Alle" asks a yes/no question before printing. This queued answer accepts it,
        // and the question text is read back from the last entry the prompter recorded.
        prompter_.yesNoAnswers = {true};
        w.choosePage(QStringLiteral("Alle"));
        question = prompter_.asked.back().text;
        // savePdf gives back the written path; the file name is built from month and year, here 5
        // and 2012.
        const auto saved = w.savePdf();
        ASSERT_TRUE(saved.has_value());
        EXPECT_TRUE(std::filesystem::exists(*saved));
        EXPECT_EQ(std::filesystem::path(*saved).filename(), "Monatsbericht_5_2012.pdf");
    }), 5, 2012, true);
    EXPECT_FALSE(r.errorFlag);
    EXPECT_FALSE(r.stored);
    // checkRight is only reached when storing is accepted, so after the "No" the list of asked
    // entries stays empty.
    EXPECT_TRUE(rightsAsked.empty());  // "No" asks no rights
    EXPECT_TRUE(overviewFirst);
    ASSERT_GE(screenPages, 2);
    // The box holds two fixed entries plus one per screen page. For example, 3 screen pages give 5
    // entries: the overview, "Alle", "1", "2" and "3".
    ASSERT_EQ(shown.size(), 2 + screenPages);
    EXPECT_EQ(shown[0], QStringLiteral("Übersicht"));
    EXPECT_EQ(shown[1], QStringLiteral("Alle"));
    EXPECT_EQ(shown[2], QStringLiteral("1"));
    EXPECT_NE(question.find("Der gesamte Monatsbericht wird jetzt gedruckt.\r\n"), std::string::npos);
    // The question names the page count and a fixed 13 values per page; only the parts around the
    // count are matched.
    EXPECT_NE(question.find(" Seiten mit 13 Werten/Seite ?"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(pdf));
    // A size over 10000 bytes shows the file holds rendered pages and is not an empty PDF shell.
    EXPECT_GT(std::filesystem::file_size(pdf), 10000u);
}

TEST_F(MonthWindowTest, RefusedRightIsNotStoredAndStoredReportShowsOnlyTheOverview) {
    loadPlant(1);
    // Yes, but the right is refused: shown, nothing stored.
    rightGranted = false;
    // Each run takes its answers from the queue, so every run needs its own "Yes".
    prompter_.yesNoAnswers = {true};
    MonthRunOutcome r = Monatsbericht_anzeigen(menu([](TFo_MoPrt&) {}), 5, 2012, true);
    // Accepting the store asks the right with entry 1 exactly once. Refused, the report is still
    // shown but not stored.
    EXPECT_EQ(rightsAsked, std::vector<int>{1});
    EXPECT_FALSE(r.errorFlag);
    EXPECT_FALSE(r.stored);
    // Granted: stored after the window closed.
    rightGranted = true;
    prompter_.yesNoAnswers = {true};
    r = Monatsbericht_anzeigen(menu([](TFo_MoPrt&) {}), 5, 2012, true);
    EXPECT_TRUE(r.stored);
    // The stored report shown again: only its overview.
    prompter_.asked.clear();
    std::vector<std::string> messages;
    // With the trailing arguments false, false, true the report is read back from the store
    // (fromStored is asserted below). Choosing page "1" then leaves the window on page 0 and shows
    // a message instead.
    r = Monatsbericht_anzeigen(menu([&](TFo_MoPrt& w) {
        w.choosePage(QStringLiteral("1"));
        EXPECT_EQ(w.screenPage(), 0);
        messages = prompter_.messages();
    }), 5, 2012, false, false, true);
    ASSERT_TRUE(r.month.has_value());
    EXPECT_TRUE(r.month->fromStored);
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Sie können nur die Übersicht anschauen !"),
              messages.end());
}

// Plant 2's box has no overview entry and starts with "Alle", so the window opens on screen page 1
// rather than 0.
TEST_F(MonthWindowTest, PumpingStationStartsOnItsFirstDayPage) {
    loadPlant(2);
    prompter_.yesNoAnswers = {false};
    QStringList shown;
    int page = -1;
    Monatsbericht_anzeigen(menu([&](TFo_MoPrt& w) {
        shown = items(w.pageBox());
        page = w.screenPage();
        screenshot(w, "TFo_MoPrt_pumpwerk");
    }), 5, 2012, true);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown[0], QStringLiteral("Alle"));
    EXPECT_FALSE(shown.contains(QStringLiteral("Übersicht")));
    EXPECT_EQ(page, 1);
}

TEST_F(MonthWindowTest, FremdDialogReturnsTheChosenRow) {
    const std::vector<DryDayRow> rows = {
        {"1", "1.5.2012", "30,10", "6000,0"}, {"2", "2.5.2012", "29,30", "5900,0"}, {"3", "3.5.2012*", "31,00", "6100,0"}};
    QtFremdDialog dlg;
    int preset = -1;
    // A zero-delay single shot fires once choose has entered the dialog's loop. It reads the
    // preselected row, picks row index 2 and accepts, which makes choose return.
    QTimer::singleShot(0, &dlg, [&] {
        preset = dlg.grid()->selectionModel()->selectedRows().value(0).row();
        screenshot(dlg, "TFo_Fremd");
        dlg.grid()->selectRow(2);
        dlg.accept();
    });
    // Row index 2 is the third row, the one whose date carries a '*'. Before the pick, the
    // preselected row is index 1: the row "2" whose values are 29,30 and 5900,0, matching 29.3 and
    // 5900 in the choice.
    EXPECT_EQ(dlg.choose(rows, {29.3, 5900, 2}), std::optional<std::size_t>(2));
    EXPECT_EQ(preset, 1);  // the preset day's row
    EXPECT_EQ(dlg.grid()->horizontalHeaderItem(3)->text(), QStringLiteral("Zulauf [m³/d]"));
    // Rejecting the dialog instead makes choose return no row.
    QTimer::singleShot(0, &dlg, [&] { dlg.reject(); });
    EXPECT_EQ(dlg.choose(rows, {29.3, 5900, 2}), std::nullopt);
}

}  // namespace
}  // namespace orv::ui

namespace orv::ui {
namespace {

// Builds a DataRange marked as known that spans the two encoded dates.
DataRange dataFrom(double first, double last) {
    DataRange range;
    range.known = true;
    range.firstDate = first;
    range.lastDate = last;
    return range;
}

TEST_F(MonthWindowTest, RunDialogOffersTheLastDataYearUpToItsLastMonth) {
    IniFile limits;
    const DataRange range = dataFrom(encodeDate(2011, 3, 1), encodeDate(2012, 5, 20));
    // The last argument is the rights check used by the save box; it always refuses here.
    TFo_Monatsbericht_einstellen dlg(limits, prompter_, range, 2012, false, false, true, [] { return false; });
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("  Monatsbericht einstellen"));
    // The data reach from March 2011 to May 2012, so two years are listed and the current year
    // 2012 is preselected.
    EXPECT_EQ(dlg.years()->count(), 2);
    EXPECT_EQ(dlg.years()->currentText(), QStringLiteral("2012"));
    // For the last data year only the months up to the last data month are offered: January to
    // May, 5 rows.
    ASSERT_EQ(dlg.months()->count(), 5);
    EXPECT_EQ(dlg.months()->item(4)->text(), QStringLiteral("Mai"));
    EXPECT_FALSE(dlg.designerButton()->isVisible());
    dlg.years()->setCurrentIndex(0);
    // For 2011 all 12 months are offered, although its data begin in March.
    EXPECT_EQ(dlg.months()->count(), 12);
    dlg.years()->setCurrentIndex(1);
    // No month: stays open, writes nothing.
    dlg.create();
    EXPECT_EQ(dlg.choice().month, -1);
    EXPECT_FALSE(limits.hasKey("Monatsbericht", "Nachtzufluss"));
    // An estimate that is no number is refused and nothing is written.
    dlg.months()->setCurrentRow(4);
    // A thousands dot with a decimal comma is not taken as a number. The message quotes the text
    // between "> " and " <", and the key stays unwritten.
    dlg.estimate(3)->setText(QStringLiteral("3.000,5"));
    dlg.create();
    EXPECT_EQ(dlg.choice().month, -1);
    EXPECT_EQ(prompter_.messages().back(), "Fehlerhafte geschätzte Werte ! Dezimaltrenner ? > 3.000,5 <");
    EXPECT_FALSE(limits.hasKey("Monatsbericht", "Geschätzte_Werte_1_3"));
    // The save box needs the right; refused, it is unchecked again.
    dlg.storeBox()->click();
    // The click checks the box, the refusing rights check unchecks it again.
    EXPECT_FALSE(dlg.storeBox()->isChecked());
    dlg.estimate(3)->setText(QStringLiteral("3000.5"));
    dlg.create();
    // Rows count from 0, so row 4 gives month 5. The estimate is stored as typed, "3000.5".
    EXPECT_EQ(dlg.choice().month, 5);
    EXPECT_EQ(dlg.choice().year, 2012);
    EXPECT_EQ(limits.readString("Monatsbericht", "Geschätzte_Werte_1_3", ""), "3000.5");
}

// The run dialog shows the current run options and takes its choice into
// them, so the next run (and the next dialog) has it.
TEST_F(MonthWindowTest, RunDialogPresetsAndKeepsTheRunOptions) {
    IniFile limits;
    const DataRange range = dataFrom(encodeDate(2011, 1, 1), encodeDate(2012, 12, 31));
    // The run options are shared state; resetting them here and at the end keeps other tests from
    // seeing this test's values.
    currentRunOptions() = {};
    currentRunOptions().estimateMissingDryDays = true;
    {
        TFo_Monatsbericht_einstellen dlg(limits, prompter_, range, 2012, false, false, true, [] { return false; });
        // The dialog is preset from the current run options, so the box starts checked.
        EXPECT_TRUE(dlg.estimateMissingBox()->isChecked());
        dlg.estimateMissingBox()->click();
        // Row 1 is February, month 2.
        dlg.months()->setCurrentRow(1);
        dlg.create();
        EXPECT_EQ(dlg.choice().month, 2);
    }
    // These checks run after the scope has ended the dialog; the choice made by create is what
    // they see in the shared run options.
    EXPECT_FALSE(currentRunOptions().estimateMissingDryDays);
    EXPECT_EQ(currentRunOptions().month, 2);
    EXPECT_EQ(currentRunOptions().year, 2012);
    {
        TFo_Monatsbericht_einstellen dlg(limits, prompter_, range, 2012, false, false, true, [] { return false; });
        // The second dialog starts from the options the first one left: the box is now unchecked.
        EXPECT_FALSE(dlg.estimateMissingBox()->isChecked());
        dlg.estimateMissingBox()->click();
        dlg.months()->setCurrentRow(0);
        dlg.create();
    }
    EXPECT_TRUE(currentRunOptions().estimateMissingDryDays);
    currentRunOptions() = {};
}

TEST_F(MonthWindowTest, SettingsDialogEditsTheAdditionalParametersAndUploadsThem) {
    loadPlant(1);
    std::string afterMit, afterMax;
    std::vector<std::string> shown;
    MonthReportMenu m = menu([](TFo_MoPrt&) {});
    const bool accepted = Monatsbericht_einstellen(m, [&](TFo_MonBerEinstell& dlg) {
        screenshot(dlg, "TFo_MonBerEinstell");
        // The spin box sets which parameter number the next addToList appends, here 61.
        dlg.parameterNo()->setValue(61);
        const std::size_t before = dlg.list().entries().size();
        dlg.addToList();
        ASSERT_EQ(dlg.list().entries().size(), before + 1);
        // Closing while the list has unsaved changes shows the "save the list first" message, and
        // the dialog stays open.
        dlg.saveAndClose();  // unsaved list: stays open
        // chooseType changes the type of the last list entry; the entry ends in ";" plus the type
        // number, ";4" here and ";1" after the next call.
        dlg.chooseType(4);
        afterMit = dlg.list().entries().back();
        dlg.chooseType(1);
        afterMax = dlg.list().entries().back();
        dlg.saveList();
        dlg.checkBox("CB4")->setChecked(false);
        dlg.saveAndClose();
    });
    EXPECT_TRUE(accepted);
    // Only one rights check, with entry 4, is asked during the whole edit.
    EXPECT_EQ(rightsAsked, std::vector<int>{4});
    EXPECT_EQ(afterMit.substr(afterMit.size() - 2), ";4");
    EXPECT_EQ(afterMax.substr(afterMax.size() - 2), ";1");
    const auto msgs = prompter_.messages();
    EXPECT_NE(std::find(msgs.begin(), msgs.end(), "Sichern Sie zuerst die Liste der Zusatzparameter !"), msgs.end());
    EXPECT_NE(std::find(msgs.begin(), msgs.end(), "Zusatzparameter gesichert."), msgs.end());
    // The default true proves that false was written for the unchecked box.
    EXPECT_FALSE(model_->limits().readBool("Monatsbericht", "CB4", true));
    // Uploaded: the server hands the new list back.
    std::filesystem::remove(dir_.file("Monat_Opt_1.bdv"));
    ASSERT_TRUE(fetchMonthOptionList(*model_));
    EXPECT_NE(dir_.read("Monat_Opt_1.bdv").find("61="), std::string::npos);
}

}  // namespace
}  // namespace orv::ui
