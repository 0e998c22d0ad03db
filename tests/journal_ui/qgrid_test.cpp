// The quick entry window offscreen, on a real orventix-server with the demo
// plants: February 2012 of plant 1 is open but for the 16th.
#include "journal/ui/fo_qgrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "journal/journal_fixture.h"
#include "journal/ui/journal_page.h"
#include "support/gui_helpers.h"

namespace orv {
namespace {

using testing::JournalRig;

// One server and one QApplication serve the whole suite. Each test gets its own JournalRig, logged
// in as ADMIN with the quick-entry right, so windows and prompts do not carry over.
class QuickGridTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Static because QApplication keeps references to argc and argv, which must outlive it.
        static int argc = 1;
        static char name[] = "orventix";
        static char* argv[] = {name, nullptr};
        // The application is created only if none exists yet and is never deleted, so later suites
        // in the same process reuse it.
        if (!QCoreApplication::instance()) new QApplication(argc, argv);
        testing::TestServerOptions o;
        o.demo = true;
        // The server is created unstarted so the two admin "entsperren" calls run first. They
        // leave the 16th as the one locked day the tests rely on.
        o.start = false;
        server_ = new testing::TestServer(o);
        std::string out;
        // admin returns 0 on success, and its output is printed only when it fails.
        ASSERT_EQ(server_->admin("entsperren", {"1", "1.2.2012", "15.2.2012"}, &out), 0) << out;
        ASSERT_EQ(server_->admin("entsperren", {"1", "17.2.2012", "29.2.2012"}, &out), 0) << out;
        server_->start();
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        messageLog().reset();
        rig_ = std::make_unique<JournalRig>(*server_);
        ASSERT_TRUE(rig_->open());
        rig_->loginAnswers("ADMIN", "GEHEIM12");
        ASSERT_TRUE(rig_->login.checkRight(kRightSchnelleingabe));
        // Prompts from the login are cleared, so each test sees only the ones it caused.
        rig_->prompter.asked.clear();
    }
    std::unique_ptr<TFo_QGrid> openGrid(int month, int year) {
        auto g = std::make_unique<TFo_QGrid>(rig_->model, messageLog(), "Musterstadt");
        // The month is given by its first day. show and processEvents let the grid lay out before
        // keys reach it.
        EXPECT_TRUE(g->openMonth(encodeDate(year, month, 1)));
        g->show();
        QApplication::processEvents();
        return g;
    }
    // Maps an entry index to its grid row by searching the month's rows, or returns -1 if the
    // entry has none.
    int row(TFo_QGrid& g, int index) const {
        const auto& r = g.month().rows();
        for (std::size_t i = 0; i < r.size(); ++i)
            if (r[i] == index) return static_cast<int>(i);
        return -1;
    }
    static QColor background(TFo_QGrid& g, int row, int day) {
        return g.gridModel().index(row, g.gridModel().columnOf(day)).data(Qt::BackgroundRole).value<QColor>();
    }
    void focusCell(TFo_QGrid& g, int row, int day) {
        // Focus comes first, so the key clicks that follow go to the grid's current cell.
        g.grid()->setFocus();
        g.grid()->setCurrentIndex(g.gridModel().index(row, g.gridModel().columnOf(day)));
    }

    // The first key opens the cell editor, the rest and Enter go to it.
    static void type(TFo_QGrid& g, const std::string& text) {
        // text must not be empty. The first character opens the editor, and the last visible
        // QLineEdit under the viewport is taken as that editor.
        QTest::keyClick(g.grid(), text[0]);
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : g.grid()->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) editor = e;
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QString::fromStdString(text.substr(1)));
        QTest::keyClick(editor, Qt::Key_Return);
    }

    static testing::TestServer* server_;
    std::unique_ptr<JournalRig> rig_;
};

testing::TestServer* QuickGridTest::server_ = nullptr;

TEST_F(QuickGridTest, TypingEnterMovesDownOrRightAndMarksTheCells) {
    auto g = openGrid(2, 2012);
    // There are three fixed columns plus one per day, and 2012 is a leap year, so February has 29
    // days.
    EXPECT_EQ(g->gridModel().columnCount(), 3 + 29);
    EXPECT_EQ(g->monthLabel()->text(), "Februar 2012");
    const int r = row(*g, 34);
    // Row colours where nothing is marked.
    EXPECT_EQ(background(*g, 0, 2), QColor(223, 235, 255));
    EXPECT_EQ(background(*g, 1, 2), QColor(249, 255, 225));

    struct Case {
        bool right;
        const char* typed;
        int nextRow, nextDay;
    } cases[] = {{false, "123,5", r + 1, 3}, {true, "1a", r, 4}};
    for (const Case& c : cases) {
        g->enterRight()->setChecked(c.right);
        focusCell(*g, r, 3);
        type(*g, c.typed);
        EXPECT_EQ(g->month().cellText(r, 3), c.typed);
        const QModelIndex cur = g->grid()->currentIndex();
        EXPECT_EQ(cur.row(), c.nextRow) << c.typed;
        EXPECT_EQ(g->gridModel().dayOf(cur.column()), c.nextDay) << c.typed;
    }
    EXPECT_TRUE(g->month().invalid(r, 3));
    const QColor invalid = background(*g, r, 3);
    // One undo takes back the "1a" edit, restoring "123,5".
    g->gridModel().undo();
    EXPECT_EQ(g->month().cellText(r, 3), "123,5");
    const QColor edited = background(*g, r, 3);
    const QColor locked = background(*g, r, 16);
    // Invalid, edited and locked cells each get their own colour, none equal to the plain row
    // colours.
    for (const QColor& c : {invalid, edited, locked}) {
        EXPECT_NE(c, QColor(223, 235, 255));
        EXPECT_NE(c, QColor(249, 255, 225));
    }
    EXPECT_NE(invalid, edited);
    EXPECT_NE(edited, locked);
    EXPECT_FALSE(g->gridModel().flags(g->gridModel().index(r, g->gridModel().columnOf(16))) & Qt::ItemIsEditable);
    // Delete clears the selection as "X".
    focusCell(*g, r, 5);
    // Expected to put "X" into the focused cell.
    QTest::keyClick(g->grid(), Qt::Key_Delete);
    EXPECT_EQ(g->month().cellText(r, 5), "X");
    testing::saveScreenshot(g.get(), "qgrid_marks");

    // Closing with changes asks; Cancel keeps the window.
    rig_->prompter.choiceAnswers.push_back(Answer::Cancel);
    g->zurueck();
    EXPECT_TRUE(g->isVisible());
    EXPECT_EQ(rig_->prompter.asked.back().text, kQuickUnsavedQuestion);
}

TEST_F(QuickGridTest, PastesBlocksAndColumnsAndUndoesAPasteInOneStep) {
    auto g = openGrid(2, 2012);
    const int r = row(*g, 34);
    const std::string before28 = g->month().cellText(r, 28);
    // This 2 × 3 block is pasted at day 28. Its third column would fall on day 30, so those two
    // values are dropped and the message starts with that count.
    QApplication::clipboard()->setText("1\t2,5\t3\r\n4\t5.5\t6\r\n");
    focusCell(*g, r, 28);
    QTest::keyClick(g->grid(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(g->month().cellText(r, 28), "1");
    EXPECT_EQ(g->month().cellText(r, 29), "2,5");
    // Pasted values keep the decimal separator they came with.
    EXPECT_EQ(g->month().cellText(r + 1, 29), "5.5");
    EXPECT_EQ(rig_->prompter.messages().back().substr(0, 2), "2 ");  // day 30 does not exist

    // A spreadsheet column along the row: the locked 16th drops its value.
    QApplication::clipboard()->setText("7\n8\n9\n");
    focusCell(*g, r, 15);
    // Ctrl+Shift+V lays the three lines along the row from day 15. The locked 16th drops "8", day
    // 17 gets "9", and one dropped value is reported.
    QTest::keyClick(g->grid(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(g->month().cellText(r, 15), "7");
    EXPECT_EQ(g->month().cellText(r, 17), "9");
    EXPECT_EQ(rig_->prompter.messages().back().substr(0, 2), "1 ");

    // Copy gives tab-separated text with the decimal comma.
    g->grid()->selectionModel()->select(
        QItemSelection(g->gridModel().index(r, g->gridModel().columnOf(28)),
                       g->gridModel().index(r + 1, g->gridModel().columnOf(29))),
        QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(g->grid(), Qt::Key_C, Qt::ControlModifier);
    // Copy writes the comma form even for "5.5" and ends each row with CRLF.
    EXPECT_EQ(QApplication::clipboard()->text(), "1\t2,5\r\n4\t5,5\r\n");

    QTest::keyClick(g->grid(), Qt::Key_Z, Qt::ControlModifier);  // the column paste
    QTest::keyClick(g->grid(), Qt::Key_Z, Qt::ControlModifier);  // the block paste, at once
    EXPECT_EQ(g->month().cellText(r, 28), before28);
    // The block undo also clears the edit mark of the cells it wrote.
    EXPECT_FALSE(g->month().edited(r + 1, 29));
    // Redo brings the block paste back.
    QTest::keyClick(g->grid(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(g->month().cellText(r, 29), "2,5");
}

TEST_F(QuickGridTest, MonthButtonsAndALockedMonth) {
    auto g = openGrid(1, 2012);
    EXPECT_FALSE(g->saveButton()->isEnabled());  // all of January is locked here
    // step moves by months, and before January or after December the test expects only a notice.
    g->step(-1);
    EXPECT_TRUE(rig_->shown("Sie sind schon im ersten Monat des Jahres !"));
    g->step(+1);
    EXPECT_EQ(g->monthLabel()->text(), "Februar 2012");
    // February has unlocked days, so saving is enabled again.
    EXPECT_TRUE(g->saveButton()->isEnabled());
    auto dec = openGrid(12, 2012);
    dec->step(+1);
    EXPECT_TRUE(rig_->shown("Sie sind schon im letzten Monat des Jahres !"));
    testing::saveScreenshot(g.get(), "qgrid_february");
}

TEST_F(QuickGridTest, TheJournalShowsTheSavedValueAfterTheGridCloses) {
    JournalPage page(rig_->view, rig_->model);
    // page.quickEntry is set here and called below. The last argument returns the same name that
    // openGrid passes to TFo_QGrid.
    registerQuickEntry(page, rig_->view, rig_->model, messageLog(), [] { return std::string("Musterstadt"); });
    rig_->view.goToStartDay(encodeDate(2012, 2, 9), 0);
    rig_->prompter.asked.clear();
    rig_->prompter.yesNoAnswers.push_back(true);  // "Daten vom Monat Februar speichern ?"
    // The handler gets the grid while page.quickEntry() runs. It writes "432" into day 9 of entry
    // 34, saves and closes.
    testing::onNextModal([&](QWidget* w) {
        auto* g = dynamic_cast<TFo_QGrid*>(w);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->monthLabel()->text(), "Februar 2012");
        ASSERT_TRUE(g->month().setCell(row(*g, 34), 9, "432"));
        g->speichern();
        g->zurueck();
    });
    ASSERT_TRUE(page.quickEntry);
    page.quickEntry();
    EXPECT_EQ(rig_->prompter.messages().size(), 2u);  // the two notices
    // After the grid closes, the journal line of entry 34 must show the new value with spaces
    // around it.
    const int line = rig_->lineOf(34);
    ASSERT_GE(line, 0);
    EXPECT_NE(rig_->view.lines()[static_cast<std::size_t>(line)].text.find(" 432 "), std::string::npos)
        << rig_->view.lines()[static_cast<std::size_t>(line)].text;
}

}  // namespace
}  // namespace orv
