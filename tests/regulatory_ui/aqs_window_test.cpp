// The AQS windows offscreen against a real orventix-server with the demo
// plants: opening, the editing states, saving and loading back, printing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QThread>
#include <QKeyEvent>

#include <filesystem>

#include "core/clock.h"
#include "core/dates.h"
#include "core/files.h"
#include "journal/rights.h"
#include "regulatory/ui/aqs_menu.h"
#include "regulatory/ui/aqs_window.h"
#include "regulatory/ui/tfo_aqs.h"
#include "regulatory/ui/tfo_aqs_2015.h"
#include "support/cli_run.h"
#include "support/demo_window_fixture.h"
#include "support/gui_helpers.h"
#include "support/test_server.h"

namespace orv::ui {
namespace {

namespace fs = std::filesystem;

class AqsWindowTest : public testing::DemoWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(connectDemo(encodeDate(2025, 7, 3)));
        ASSERT_NO_FATAL_FAILURE(openPlant1());
        // Storing AQS files needs a login of rights entry 8.
        const auto& o = server_->options();
        link_->send({"PP", "@_ANL0", link_->journalDate(), o.adminName, *encodePassword(o.adminPassword)});
        ASSERT_TRUE(link_->loggedIn());
    }

    AqsMenuContext context(int journalYear) {
        AqsMenuContext c;
        c.model = model_.get();
        c.prompter = &prompter_;
        c.programIni = ini_.get();
        c.journalDate = [journalYear] { return encodeDate(journalYear, 7, 3); };
        c.exportDir = dir_.file("export");
        c.printFile = dir_.file("aqs.pdf");
        return c;
    }

    bool said(const std::string& text) const {
        for (const auto& m : prompter_.messages())
            if (m.find(text) != std::string::npos) return true;
        return false;
    }

    static QString cell(const TFo_AQS_2015& w, int row, int col) { return w.table()->item(row, col)->text(); }
    static void type(TFo_AQS_2015& w, int row, int col, const char* text) {
        w.table()->item(row, col)->setText(QString::fromUtf8(text));
    }
};

// Years outside 2013..2050 and a parameter list that cannot be read keep the
// window shut with their message; 2013 opens on an empty year.
TEST_F(AqsWindowTest, OpensOnlyForItsYearsAndWithAParameterList) {
    struct Case {
        int year;
        bool listReadable;
        std::string failure;
    } cases[] = {
        {2012, true, "Das neue AQS-Format wird erst ab 2014 genutzt !"},
        {2051, true, "Das neue AQS-Format wird erst ab 2014 genutzt !"},
        {2013, false, "Parameterliste_AQS.txt fehlt oder ist nicht lesbar !"},
        {2013, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        const std::string list = dir_.file("Parameterliste_AQS.txt");
        fs::remove_all(list);
        if (!c.listReadable) fs::create_directory(list);
        prompter_.asked.clear();
        TFo_AQS_2015 w(aqsWindowEnv(context(c.year)), c.year);
        EXPECT_EQ(w.failure(), c.failure);
        if (!c.failure.empty()) continue;
        EXPECT_EQ(w.year(), 2013);
        EXPECT_EQ(w.loadState(), AqsLoadState::NotThere);
        EXPECT_TRUE(said("AQS-Datei AQS_2013.BDS von 2013 noch nicht vorhanden !"));
        // The shipped list was written into the program directory.
        EXPECT_TRUE(fileExists(list));
        EXPECT_GT(w.table()->rowCount(), 0);
    }
    fs::remove_all(dir_.file("Parameterliste_AQS.txt"));
    // The demo plant holds last year's four quarterly entries.
    const int lastYear = journalYear(SystemClock().now()) - 1;
    TFo_AQS_2015 demo(aqsWindowEnv(context(lastYear)), lastYear);
    EXPECT_EQ(demo.loadState(), AqsLoadState::Loaded);
    ASSERT_EQ(demo.tabs()->count(), 4);
    EXPECT_TRUE(demo.tabs()->tabText(0).endsWith(QStringLiteral(".02.%1").arg(lastYear)));
    EXPECT_EQ(cell(demo, 0, 0), QStringLiteral("CSB"));
    EXPECT_FALSE(cell(demo, 0, 3).isEmpty());
    demo.resize(900, 560);
    testing::saveScreenshot(&demo, "aqs_2015_demo");
    // Through the menu flow the refusal is shown and nothing opens.
    prompter_.asked.clear();
    EXPECT_EQ(AQS_neu_starten(context(2012)), -1);
    EXPECT_TRUE(said("Das neue AQS-Format wird erst ab 2014 genutzt !"));
}

TEST_F(AqsWindowTest, EditingStatesOfTheEntryList) {
    TFo_AQS_2015 w(aqsWindowEnv(context(2023)), 2023);
    ASSERT_EQ(w.failure(), "");
    w.resize(1000, 700);
    // Outside editing: read-only, "Neuer Eintrag" waits for a date.
    EXPECT_FALSE(w.newButton()->isEnabled());
    EXPECT_FALSE(w.saveEntryButton()->isEnabled());
    EXPECT_EQ(w.table()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(w.datePicker()->date(), QDate(2023, 1, 1));

    // Typing a remark without an entry is refused.
    w.remarks()->setPlainText(QStringLiteral("zu früh"));
    EXPECT_TRUE(said("Erst Eintrag anlegen !"));
    EXPECT_TRUE(w.remarks()->toPlainText().isEmpty());

    w.chooseDate(encodeDate(2024, 3, 12));  // another year's date stays in this one
    EXPECT_EQ(w.datePicker()->date(), QDate(2023, 12, 31));
    w.chooseDate(encodeDate(2023, 3, 12));
    EXPECT_TRUE(w.newButton()->isEnabled());
    w.newEntry();
    ASSERT_EQ(w.tabs()->count(), 1);
    EXPECT_EQ(w.tabs()->tabText(0), QStringLiteral("12.03.2023"));
    EXPECT_NE(w.table()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(w.saveEntryButton()->isEnabled());
    EXPECT_FALSE(w.newButton()->isEnabled());
    EXPECT_FALSE(w.editButton()->isEnabled());
    EXPECT_FALSE(w.yearBox()->isEnabled());
    EXPECT_FALSE(w.datePicker()->isEnabled());
    EXPECT_TRUE(w.entries().changed());

    // Enter moves down the column.
    w.table()->setCurrentCell(0, 3);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w.table(), &enter);
    EXPECT_EQ(w.table()->currentRow(), 1);
    EXPECT_EQ(w.table()->currentColumn(), 3);
    type(w, 0, 3, "12,5");
    w.setQualifier(0, 4, QStringLiteral("nicht nachweisbar"));
    w.setQualifier(1, 2, QStringLiteral("<"));
    w.setQualifier(1, 3, QStringLiteral("ignored"));  // not a qualifier column
    type(w, 1, 3, "123456789012");
    testing::saveScreenshot(&w, "aqs_2015_editing");
    w.saveEntry();
    EXPECT_EQ(w.table()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(w.editButton()->isEnabled());
    EXPECT_TRUE(w.yearBox()->isEnabled());
    EXPECT_EQ(cell(w, 0, 3), QStringLiteral("12,5"));
    EXPECT_EQ(cell(w, 0, 4), QStringLiteral("nicht nachweisbar"));
    EXPECT_EQ(cell(w, 1, 2), QStringLiteral("<"));
    EXPECT_EQ(cell(w, 1, 3), QStringLiteral("1234567890"));  // the field keeps ten characters

    // Eleven remark lines: the message, ten kept.
    QStringList eleven;
    for (int i = 1; i <= 11; ++i) eleven << QStringLiteral("Zeile %1").arg(i);
    w.remarks()->setPlainText(eleven.join(QLatin1Char('\n')));
    w.storeRemarks();
    EXPECT_TRUE(said("Es werden maximal 10 Zeilen à 50 Zeichen gespeichert !"));
    EXPECT_EQ(w.remarks()->toPlainText().split(QLatin1Char('\n')).size(), 10);

    // A second entry; switching tabs is refused while it is edited.
    w.chooseDate(encodeDate(2023, 9, 1));
    w.newEntry();
    ASSERT_EQ(w.tabs()->count(), 2);
    EXPECT_EQ(cell(w, 0, 3), QString());
    w.selectEntry(0);
    EXPECT_EQ(w.entries().selected(), 1);
    EXPECT_EQ(w.tabs()->currentIndex(), 1);
    // Closing while it is edited: "Yes" keeps the window open.
    prompter_.yesNoAnswers = {true};
    EXPECT_FALSE(w.mayClose());
    EXPECT_TRUE(said("Sichern Sie zuerst Ihren neuen Eintrag !"));
    EXPECT_FALSE(w.saveAll());  // nothing while editing
    type(w, 2, 5, "3");
    w.saveEntry();
    w.selectEntry(0);
    EXPECT_EQ(cell(w, 0, 3), QStringLiteral("12,5"));
    testing::saveScreenshot(&w, "aqs_2015_two_entries");

    prompter_.asked.clear();
    ASSERT_TRUE(w.saveAll());
    EXPECT_TRUE(said("AQS-Datei AQS_2023.BDS gespeichert."));
    EXPECT_FALSE(w.entries().changed());
    EXPECT_TRUE(w.print());
    EXPECT_GT(fs::file_size(dir_.file("aqs.pdf")), 1000u);

    // A fresh window (another program directory's view) reads the year back.
    TFo_AQS_2015 back(aqsWindowEnv(context(2023)), 2023);
    ASSERT_EQ(back.entries().entries().size(), 2u);
    EXPECT_EQ(back.tabs()->tabText(1), QStringLiteral("01.09.2023"));
    EXPECT_EQ(cell(back, 0, 4), QStringLiteral("nicht nachweisbar"));
    EXPECT_EQ(back.remarks()->toPlainText().split(QLatin1Char('\n')).front(), QStringLiteral("Zeile 1"));

    // Removing the first entry: the second moves down and is shown.
    prompter_.yesNoAnswers = {true};
    back.removeEntry(0);
    ASSERT_EQ(back.tabs()->count(), 1);
    EXPECT_EQ(back.tabs()->tabText(0), QStringLiteral("01.09.2023"));
    EXPECT_EQ(cell(back, 2, 5), QStringLiteral("3"));
    // Year change with changes asks first; "No" drops them.
    prompter_.yesNoAnswers = {false};
    prompter_.asked.clear();
    back.changeYear(2022);
    EXPECT_EQ(prompter_.asked.front().text, "Wollen Sie die Änderungen speichern ? ");
    EXPECT_EQ(back.tabs()->count(), 0);
    EXPECT_FALSE(back.newButton()->isEnabled());
    EXPECT_EQ(back.datePicker()->date(), QDate(2022, 1, 1));
}

// The old table: binary values with the question for text that is no number,
// more parameters than the record holds, the menu's rights check.
TEST_F(AqsWindowTest, OldTableSavesItsBinaryRecord) {
    AqsMenuContext ctx = context(2012);
    ctx.checkRight = [](int entry) { return entry != 8; };
    EXPECT_EQ(AQS_alt_starten(ctx), -1);  // refused: no window

    TFo_AQS w(aqsWindowEnv(context(2012)), 2012);
    EXPECT_EQ(w.parameters(), 6);
    EXPECT_EQ(w.table()->rowCount(), 14);
    EXPECT_TRUE(said("AQS-Datei AQS32_2012.BDV von 2012 noch nicht vorhanden !"));
    EXPECT_EQ(ini_->readInteger("AQS", "nPar", 0), 6);  // written back
    EXPECT_EQ(w.table()->item(0, 0)->text(), QStringLiteral("         Datum >>"));
    EXPECT_EQ(w.table()->item(13, 0)->text(), QStringLiteral("Bemerkungen"));
    w.table()->item(0, 2)->setText(QStringLiteral("12.03.2012"));
    w.table()->item(1, 2)->setText(QStringLiteral("25"));
    w.table()->item(4, 3)->setText(QStringLiteral("0,03"));
    w.table()->item(2, 3)->setText(QStringLiteral("trüb"));
    EXPECT_TRUE(w.changed());
    // The question names the cell; "No" keeps everything unsaved.
    prompter_.yesNoAnswers = {false};
    EXPECT_FALSE(w.save());
    ASSERT_FALSE(prompter_.asked.empty());
    EXPECT_NE(prompter_.asked.back().text.find("LM BSB: trüb"), std::string::npos) << prompter_.asked.back().text;
    EXPECT_TRUE(w.changed());
    prompter_.yesNoAnswers = {true};
    ASSERT_TRUE(w.save());
    EXPECT_TRUE(said("AQS-Datei AQS32_2012.BDV gespeichert."));
    EXPECT_FALSE(w.changed());
    testing::saveScreenshot(&w, "aqs_old_binary");

    TFo_AQS back(aqsWindowEnv(context(2012)), 2012);
    EXPECT_EQ(back.loadState(), AqsLoadState::Loaded);
    EXPECT_EQ(back.table()->item(0, 2)->text(), QStringLiteral("12.03.2012"));
    EXPECT_EQ(back.table()->item(1, 2)->text(), QStringLiteral("25,0"));
    EXPECT_EQ(back.table()->item(4, 3)->text(), QStringLiteral("0,0"));
    EXPECT_EQ(back.table()->item(2, 3)->text(), QString());  // stored as 0

    // Seven parameters: the record has no room, saving fails.
    ini_->writeInteger("AQS", "nPar", 7);
    TFo_AQS seven(aqsWindowEnv(context(2012)), 2012);
    EXPECT_EQ(seven.table()->rowCount(), 16);
    EXPECT_EQ(seven.table()->item(1, 2)->text(), QStringLiteral("25,0"));
    prompter_.asked.clear();
    EXPECT_FALSE(seven.save());
    EXPECT_TRUE(said("Kann AQS-Datei nicht speichern !"));
}

// Remarks per date column: a click in the row "Bemerkungen" fetches and opens
// them, the next click stores and sends them; the printout shows them.
TEST_F(AqsWindowTest, OldTableRemarksAndPrintout) {
    TFo_AQS w(aqsWindowEnv(context(2011)), 2011);
    w.table()->item(0, 3)->setText(QStringLiteral("05.05.2011"));
    w.clickCell(13, 3);
    ASSERT_TRUE(w.remarkPanel()->isVisibleTo(&w));
    EXPECT_EQ(w.remarkPanel()->title(), QStringLiteral("Bemerkungen vom 05.05.2011"));
    EXPECT_FALSE(w.yearBox()->isEnabled());
    w.remarkMemo()->setPlainText(QStringLiteral("Probe getrübt\nWiederholung folgt"));
    w.resize(1000, 600);
    testing::saveScreenshot(&w, "aqs_old_remarks");
    prompter_.asked.clear();
    w.clickCell(1, 0);  // any cell stores them
    EXPECT_FALSE(w.remarkPanel()->isVisibleTo(&w));
    EXPECT_TRUE(w.yearBox()->isEnabled());
    EXPECT_TRUE(prompter_.messages().empty()) << prompter_.messages().front();
    EXPECT_TRUE(w.remarkMemo()->toPlainText().isEmpty());

    // By keyboard: Enter on the remarks row opens them, Enter again stores them.
    w.table()->setCurrentCell(13, 3);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w.table(), &enter);
    ASSERT_TRUE(w.remarkPanel()->isVisibleTo(&w));
    EXPECT_EQ(w.remarkMemo()->toPlainText(), QStringLiteral("Probe getrübt\nWiederholung folgt"));
    QApplication::sendEvent(w.table(), &enter);
    EXPECT_FALSE(w.remarkPanel()->isVisibleTo(&w));
    prompter_.yesNoAnswers = {true};
    ASSERT_TRUE(w.save());
    ASSERT_TRUE(w.print());
    const std::string text = testing::shellOutput("pdftotext -layout '" + dir_.file("aqs.pdf") + "' -");
    EXPECT_NE(text.find("AQS-Werte für 2011"), std::string::npos) << text;
    EXPECT_NE(text.find("Wiederholung folgt"), std::string::npos) << text;
    EXPECT_NE(text.find("05.05.2011"), std::string::npos) << text;
}

// "Text in Messwerten erlauben": the switch asks, writes the setting and loads
// the text table; saving it sends the TAB file and writes the spreadsheet copy.
TEST_F(AqsWindowTest, OldTableAsTextFile) {
    ini_->writeInteger("AQS", "nPar", 8);
    TFo_AQS w(aqsWindowEnv(context(2010)), 2010);
    EXPECT_FALSE(w.formatBox()->isChecked());
    w.table()->item(1, 2)->setText(QStringLiteral("7"));
    prompter_.yesNoAnswers = {false};
    w.switchFormat();  // "No": nothing changes
    EXPECT_FALSE(w.textFile());
    EXPECT_FALSE(w.formatBox()->isChecked());
    prompter_.yesNoAnswers = {true};
    w.switchFormat();  // the changed eight-parameter table cannot be a binary record: it stays
    EXPECT_TRUE(said("Kann AQS-Datei nicht speichern !"));
    EXPECT_FALSE(w.textFile());
    w.changeYear(2009);  // the failed save keeps the year too
    EXPECT_EQ(w.year(), 2010);

    EXPECT_EQ(w.table()->item(1, 2)->text(), QStringLiteral("7"));

    TFo_AQS t(aqsWindowEnv(context(2010)), 2010);
    prompter_.asked.clear();
    prompter_.yesNoAnswers = {true};
    t.switchFormat();
    EXPECT_TRUE(t.textFile());
    EXPECT_TRUE(t.formatBox()->isChecked());
    EXPECT_TRUE(ini_->readBool("AQS", "Textdatei", false));
    EXPECT_TRUE(said("AQS-Datei AQS32_2010.TXT von 2010 noch nicht vorhanden !"));
    t.table()->item(0, 2)->setText(QStringLiteral("01.02.2010"));
    t.table()->item(1, 2)->setText(QStringLiteral("ca. 5"));
    ASSERT_TRUE(t.save());
    EXPECT_TRUE(said("AQS-Datei AQS32_2010.TXT gespeichert."));
    EXPECT_TRUE(fileExists(joinPath(dir_.file("export"), "AQS-Werte_2010.XLS")));

    // Row 13 names "N-Ges": eight parameters whatever nPar says.
    ini_->writeInteger("AQS", "nPar", 6);
    TFo_AQS back(aqsWindowEnv(context(2010)), 2010);
    EXPECT_EQ(back.parameters(), 8);
    EXPECT_EQ(back.table()->rowCount(), 18);
    EXPECT_EQ(back.table()->item(1, 2)->text(), QStringLiteral("ca. 5"));
    // Closing with a change asks; "Yes" saves.
    back.table()->item(3, 2)->setText(QStringLiteral("4,4"));
    prompter_.asked.clear();
    prompter_.yesNoAnswers = {true};
    EXPECT_TRUE(back.mayClose());
    EXPECT_EQ(prompter_.asked.front().text, "Änderungen jetzt speichern ?");
    EXPECT_TRUE(said("AQS-Datei AQS32_2010.TXT gespeichert."));
}

// The server refuses the AQS files to a user below rights entry 8's level; the
// window keeps its changes.
TEST_F(AqsWindowTest, TheServerRefusesAUserWithoutTheRight) {
    server_->addUser("PRAKTIKANT", 4, "LERNEN12");
    // A new user reaches the running server within its poll.
    for (int attempt = 0; attempt < 40; ++attempt) {
        link_->send({"PP", "@_ANL0", link_->journalDate(), "PRAKTIKANT", *encodePassword("LERNEN12")});
        if (link_->loggedIn() && link_->userLevel() == 4) break;
        QThread::msleep(100);
    }
    ASSERT_EQ(link_->userLevel(), 4);
    TFo_AQS_2015 w(aqsWindowEnv(context(2021)), 2021);
    w.chooseDate(encodeDate(2021, 4, 4));
    w.newEntry();
    w.saveEntry();
    prompter_.asked.clear();
    EXPECT_FALSE(w.saveAll());
    EXPECT_TRUE(said("AQS-Daten konnten nicht übertragen werden !"));
    EXPECT_TRUE(w.entries().changed());
}

// Every way out (close box, Esc, "Zurück") asks about unsaved entries first;
// the window stays open while an entry is still edited, and the size it closed
// with is where the next window opens.
TEST_F(AqsWindowTest, ClosingAsksFirstAndKeepsTheGeometry) {
    TFo_AQS_2015 w(aqsWindowEnv(context(2019)), 2019);
    ASSERT_EQ(w.failure(), "");
    w.show();
    w.resize(990, 640);
    w.chooseDate(encodeDate(2019, 6, 3));
    w.newEntry();
    w.table()->item(0, 3)->setText(QStringLiteral("7,5"));
    prompter_.asked.clear();
    prompter_.yesNoAnswers = {true};
    w.close();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(said("Sichern Sie zuerst Ihren neuen Eintrag !"));

    w.saveEntry();
    prompter_.yesNoAnswers = {true};
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(said("AQS-Datei AQS_2019.BDS gespeichert."));
    EXPECT_EQ(ini_->readInteger("Formen", "Fo_AQS_2015_w", 0), 990);

    TFo_AQS_2015 again(aqsWindowEnv(context(2019)), 2019);
    EXPECT_EQ(again.width(), 990);
    ASSERT_EQ(again.entries().entries().size(), 1u);
    EXPECT_EQ(again.entries().entries().front().rows.front().lmValue, "7,5");
}

// A year whose fetch failed is shown empty and never saved over the server's.
TEST_F(AqsWindowTest, AFailedFetchBlocksSaving) {
    TFo_AQS_2015 w(aqsWindowEnv(context(2023)), 2023);
    ASSERT_EQ(w.failure(), "");
    server_->stop();
    prompter_.asked.clear();
    w.changeYear(2022);
    EXPECT_EQ(w.loadState(), AqsLoadState::FetchFailed);
    EXPECT_TRUE(said("AQS-Datei AQS_2022.BDS konnte nicht übertragen werden !"));
    w.chooseDate(encodeDate(2022, 5, 5));
    w.newEntry();
    w.saveEntry();
    EXPECT_FALSE(w.saveAll());
    EXPECT_TRUE(said("AQS-Datei AQS_2022.BDS wurde nicht geladen und wird nicht überschrieben !"));
    server_->start();
}

}  // namespace
}  // namespace orv::ui
