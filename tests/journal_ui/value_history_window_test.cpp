// The history window offscreen beside a real journal (a real orventix-server
// with the demo plants); its rows are put in by the test.
#include "journal/ui/fo_verlauf.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "core/text.h"
#include "journal/journal_fixture.h"
#include "journal/journal_lines.h"
#include "journal/ui/journal_page.h"
#include "server/demo/demo_catalogue.h"
#include "support/gui_helpers.h"

namespace orv {
namespace {

namespace demo = server::demo;
using testing::JournalRig;

// Builds a UTC second count for a clock time on a journal day: dateOnly(date) minus 25569, times
// 86400, plus the time. With dateOnly(date) == 25570, 7:05:00 gives 86400 + 25500 = 111900.
std::int64_t utcOf(double date, int h, int m, int s) {
    return static_cast<std::int64_t>((dateOnly(date) - 25569) * 86400) + h * 3600 + m * 60 + s;
}

// One QApplication and one demo server serve the whole suite, while every test gets a fresh
// journal, page and fake history fetch. The window's rows therefore come from answer_, not from
// the server.
class ValueHistoryWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "orventix";
        static char* argv[] = {name, nullptr};
        // Only one QApplication may exist per process, so an instance left by an earlier suite is
        // reused.
        if (!QCoreApplication::instance()) new QApplication(argc, argv);
        testing::TestServerOptions o;
        o.demo = true;
        // The server lives for the whole suite and is deleted in TearDownTestSuite.
        server_ = new testing::TestServer(o);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        // Reset per test so messages from an earlier test do not carry over.
        messageLog().reset();
        rig_ = std::make_unique<JournalRig>(*server_);
        ASSERT_TRUE(rig_->open());
        page_ = std::make_unique<JournalPage>(rig_->view, rig_->model);
        page_->fillGroups();
        // Every history request from the page's context menu goes through this lambda. It records
        // the query and returns whatever answer_ holds at that moment, so a test must set answer_
        // before it triggers an action.
        registerValueHistory(*page_, rig_->view, rig_->model, [this](const HistoryQuery& q) {
            queries_.push_back(q);
            return answer_;
        });
        // Puts the journal on today; day_ then holds the date the journal actually selected, and
        // every row time and query date is compared with it.
        ASSERT_TRUE(rig_->view.goToStartDay(clock().now(), 0));
        day_ = rig_->view.selectedDate();
        page_->resize(1200, 760);
        page_->show();
        // Drops the prompts raised during setup, so later checks of asked and messages() see only
        // the test's own.
        rig_->prompter.asked.clear();
    }

    // Rows of the inflow (hard limits 0..40000, warning limits 2500..15552) and a lock.
    std::vector<HistoryRow> inflowRows() const {
        return {
            {utcOf(day_, 7, 5, 0), "MAYER", demo::idx::Inflow, 3000.25, 4000, "DW", "192.0.2.7"},
            {utcOf(day_, 8, 0, 0), "SCHULZ", demo::idx::Inflow, 4000, kMissing, "DW", "192.0.2.8"},
            {utcOf(day_, 9, 0, 0), "IMPORT", demo::idx::Inflow, 50000, 3000, "import TAGE.CSV", ""},
            {utcOf(day_, 9, 30, 0), "MAYER", demo::idx::Inflow, kMissing, 5000, "DW", "192.0.2.7"},
        };
    }
    // Opens a window directly, not through the page. The rows are pushed in with showRows, and the
    // window's own fetch returns answer_ without recording into queries_, so a reload gives back
    // the same rows. A date of 0 means the journal's day.
    std::unique_ptr<TFo_Verlauf> window(int index, std::vector<HistoryRow> rows, double date = 0) {
        answer_ = {true, "", rows, 0};
        auto w = std::make_unique<TFo_Verlauf>(*page_, rig_->view, rig_->model,
                                               HistoryQuery{rig_->model.plant(), date ? date : day_, index},
                                               [this](const HistoryQuery&) { return answer_; });
        w->showRows(std::move(rows));
        w->show();
        // Runs pending events after show, so sizes and texts are settled before they are checked.
        QApplication::processEvents();
        return w;
    }
    // Switches the journal to change mode as ADMIN: the queued login answers serve the login that
    // aendern asks for, and clearing the prompt log leaves only what the test does next.
    void changeMode() {
        rig_->loginAnswers("ADMIN", "GEHEIM12");
        page_->aendern();
        ASSERT_EQ(rig_->view.mode(), JournalMode::Change);
        rig_->prompter.asked.clear();
    }
    double inflow() const { return rig_->model.days().shown[demo::idx::Inflow]; }
    static void select(TFo_Verlauf& w, int row) { w.table()->setCurrentItem(w.table()->topLevelItem(row)); }
    // Finds an action of the parameter list by the start of its text, because the value action's
    // text ends with the parameter name; returns null if none matches.
    QAction* listAction(const QString& prefix) const {
        for (QAction* a : page_->list()->actions())
            if (a->text().startsWith(prefix)) return a;
        return nullptr;
    }

    static testing::TestServer* server_;
    std::unique_ptr<JournalRig> rig_;
    std::unique_ptr<JournalPage> page_;
    double day_ = 0;
    // What both fake fetches return; tests overwrite it before each request.
    HistoryResult answer_;
    // Every query the page's registered fetch received, in order.
    std::vector<HistoryQuery> queries_;
};

testing::TestServer* ValueHistoryWindowTest::server_ = nullptr;

TEST_F(ValueHistoryWindowTest, ShowsTimeUserOldToNewAndSource) {
    const std::string name = trim(rig_->model.catalogue().name(demo::idx::Inflow));
    auto w = window(demo::idx::Inflow, inflowRows());
    EXPECT_EQ(w->windowTitle().toStdString(), "Verlauf des Wertes " + name + " – " + formatDate(day_));
    QTreeWidget* t = w->table();
    ASSERT_EQ(t->topLevelItemCount(), 4);
    EXPECT_TRUE(t->isColumnHidden(2));  // one parameter: no parameter column
    const QTreeWidgetItem* first = t->topLevelItem(0);
    // The time column shows the row's UTC time in local form, as formatHistoryTimeLocal gives it.
    EXPECT_EQ(first->text(0).toStdString(), formatHistoryTimeLocal(utcOf(day_, 7, 5, 0)));
    EXPECT_EQ(first->text(0).size(), 19);  // dd.mm.yyyy hh:mm:ss
    EXPECT_EQ(first->text(1), "MAYER");
    // As the journal shows the inflow (its decimals), missing as "-".
    const std::string shown = trim(journalValueColumn(rig_->model.catalogue(), rig_->model.limits(),
                                                      demo::idx::Inflow, 3000.25));
    EXPECT_EQ(first->text(3).toStdString(), shown + "  →  " +
                                                trim(journalValueColumn(rig_->model.catalogue(), rig_->model.limits(),
                                                                        demo::idx::Inflow, 4000)));
    // SCHULZ's new value and MAYER's later old value are missing; each missing side shows a dash.
    EXPECT_TRUE(t->topLevelItem(1)->text(3).endsWith("→  -"));
    EXPECT_TRUE(t->topLevelItem(3)->text(3).startsWith("-  →"));
    EXPECT_EQ(t->topLevelItem(2)->text(4), "import TAGE.CSV");
    // The status line counts the rows.
    EXPECT_EQ(w->statusLabel()->text(), "4 Änderungen");
    // Read mode: nothing to take.
    EXPECT_FALSE(w->takeButton()->isEnabled());
    // The window fits a 1280 x 800 screen.
    EXPECT_LE(w->width(), 1280);
    EXPECT_LE(w->height(), 800);
    testing::saveScreenshot(w.get(), "value_history_value");

    // The whole day names each row's parameter; a lock concerns the whole day.
    std::vector<HistoryRow> dayRows = inflowRows();
    // Lock rows have index 0. Old 0 with new 999999 is expected as open to locked, and old 999999
    // with new missing as locked to open.
    dayRows.push_back({utcOf(day_, 10, 0, 0), "sperren", 0, 0, 999999, "sperren", ""});
    dayRows.push_back({utcOf(day_, 11, 0, 0), "entsperren", 0, 999999, kMissing, "entsperren", ""});
    // Index 0 opens the whole-day window, which shows the parameter column that stays hidden for a
    // single value.
    auto d = window(0, dayRows);
    EXPECT_EQ(d->windowTitle().toStdString(), "Verlauf des Tages " + formatDate(day_));
    EXPECT_FALSE(d->table()->isColumnHidden(2));
    EXPECT_EQ(d->table()->topLevelItem(0)->text(2).toStdString(),
              std::to_string(demo::idx::Inflow) + "  " + name);
    EXPECT_EQ(d->table()->topLevelItem(4)->text(2), "(ganzer Tag)");
    EXPECT_EQ(d->table()->topLevelItem(4)->text(3), "offen  →  gesperrt");
    EXPECT_EQ(d->table()->topLevelItem(5)->text(3), "gesperrt  →  offen");
    testing::saveScreenshot(d.get(), "value_history_day");

    // Esc closes it.
    QTest::keyClick(d->table(), Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
}

// Taking copies a row's old value into the journal through the same checks a typed value meets:
// the hard limits, the delete question for a missing value, and the unsaved-changes question on
// leaving change mode.
TEST_F(ValueHistoryWindowTest, TakingAnOldValueEntersItAsTyped) {
    auto w = window(demo::idx::Inflow, inflowRows());
    const double before = inflow();
    select(*w, 0);
    // Outside change mode the button stays disabled even with a row selected.
    EXPECT_FALSE(w->takeButton()->isEnabled());
    changeMode();
    // The window follows the journal's mode.
    EXPECT_TRUE(w->takeButton()->isEnabled());

    // Outside the hard limits: refused exactly as typed, nothing changed.
    select(*w, 2);
    // Row 2's old value is 50000, above the hard limit of 40000, so the message names the limits
    // and the inflow keeps its value.
    QTest::mouseClick(w->takeButton(), Qt::LeftButton);
    EXPECT_EQ(rig_->prompter.messages(),
              std::vector<std::string>{"Wert liegt nicht innerhalb der Grenzen\r\n    von 0 bis 40000  !"});
    EXPECT_EQ(inflow(), before);
    EXPECT_FALSE(rig_->view.dirty());

    // A missing old value is a deletion: asked first, "No" keeps the value.
    rig_->prompter.asked.clear();
    // The single queued answer is used for the delete question.
    rig_->prompter.yesNoAnswers = {false};
    select(*w, 3);
    ASSERT_TRUE(w->takeButton()->isEnabled());
    w->takeButton()->click();
    EXPECT_TRUE(rig_->asked("Wert wirklich löschen ?"));
    EXPECT_EQ(inflow(), before);

    // The first old value: stored unrounded, the day is changed, the list shows it.
    rig_->prompter.asked.clear();
    select(*w, 0);
    QTest::keyClick(w->table(), Qt::Key_Return);  // Enter on a row takes it too
    EXPECT_TRUE(rig_->prompter.messages().empty()) << ::testing::PrintToString(rig_->prompter.messages());
    EXPECT_EQ(inflow(), 3000.25);
    EXPECT_TRUE(rig_->view.dirty());
    EXPECT_EQ(rig_->view.currentIndex(), demo::idx::Inflow);
    // The value field shows the taken value with a decimal comma, as it would show a typed one.
    EXPECT_EQ(page_->valueField()->text(), "3000,25");

    // Leaving change mode asks as after any typed value; "No" sends nothing.
    rig_->prompter.yesNoAnswers = {false};
    // Clearing the counted commands lets the count below see only what lesen sends.
    rig_->counting.commands.clear();
    page_->lesen();
    EXPECT_TRUE(rig_->asked("Änderungen speichern ?"));
    EXPECT_EQ(rig_->counting.count("DW"), 0);
    // Back in read mode, the open window disables taking again.
    EXPECT_FALSE(w->takeButton()->isEnabled());
}

// Taking is refused when the window's date differs from the journal's day and when the selected
// row belongs to the whole day, even in change mode.
TEST_F(ValueHistoryWindowTest, NothingIsTakenIntoAnotherDayOrFromAWholeDayRow) {
    changeMode();
    // A window of the day before: the journal shows another day.
    auto other = window(demo::idx::Inflow, inflowRows(), day_ - 1);
    select(*other, 0);
    EXPECT_FALSE(other->takeButton()->isEnabled());
    // takeSelected is called directly, so the refusal is checked apart from the button state.
    EXPECT_FALSE(other->takeSelected());
    // A row of the whole day has no value to take.
    auto d = window(0, {{utcOf(day_, 10, 0, 0), "sperren", 0, 0, 999999, "sperren", ""}});
    select(*d, 0);
    EXPECT_FALSE(d->takeButton()->isEnabled());
    // Neither refused take marks the day as changed.
    EXPECT_FALSE(rig_->view.dirty());
}

// Each context-menu action sends exactly one query for the journal's plant and day. It then opens
// the window on rows, or shows a message on an empty or failed answer.
TEST_F(ValueHistoryWindowTest, ContextMenuNamesTheParameterAndOpensOrExplains) {
    rig_->view.setCurrentLine(rig_->lineOf(demo::idx::Inflow));
    page_->list()->setCurrentRow(rig_->lineOf(demo::idx::Inflow));
    QAction* value = listAction("Verlauf des Wertes");
    QAction* day = listAction("Verlauf des Tages");
    ASSERT_NE(value, nullptr);
    ASSERT_NE(day, nullptr);
    const std::string name = trim(rig_->model.catalogue().name(demo::idx::Inflow));
    EXPECT_EQ(value->text().toStdString(), "Verlauf des Wertes " + name + " …");
    EXPECT_EQ(day->text(), "Verlauf des Tages …");

    struct Case {
        QAction* action;
        HistoryResult answer;
        std::string message;  // "" = the window opens
    };
    // An empty answer gives a text that depends on which action asked; a failed answer shows the
    // server's error text unchanged.
    const Case cases[] = {
        {value, {true, "", inflowRows(), 0}, ""},
        {value, {true, "", {}, 0}, "Keine Änderungen an diesem Wert."},
        {day, {true, "", {}, 0}, "Keine Änderungen an diesem Tag."},
        {day, {false, "Bitte zuerst anmelden !", {}, 0}, "Bitte zuerst anmelden !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        rig_->prompter.asked.clear();
        queries_.clear();
        answer_ = c.answer;
        c.action->trigger();
        // One query per trigger: the action does not fetch twice.
        ASSERT_EQ(queries_.size(), 1u);
        EXPECT_EQ(queries_[0].plant, rig_->model.plant());
        EXPECT_EQ(queries_[0].date, day_);
        // The value action asks for the current parameter and the day action for index 0.
        EXPECT_EQ(queries_[0].index, c.action == value ? demo::idx::Inflow : 0);
        TFo_Verlauf* opened = nullptr;
        // trigger returns nothing, so the opened window is looked for among the visible top-level
        // widgets.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* v = dynamic_cast<TFo_Verlauf*>(w); v && v->isVisible()) opened = v;
        if (c.message.empty()) {
            ASSERT_NE(opened, nullptr);
            EXPECT_EQ(opened->table()->topLevelItemCount(), 4);
            EXPECT_TRUE(rig_->prompter.messages().empty());
            opened->close();  // deleted with the close
            // Processes events so the close finishes before the next case looks for an open
            // window.
            QApplication::processEvents();
        } else {
            EXPECT_EQ(opened, nullptr);
            EXPECT_EQ(rig_->prompter.messages(), std::vector<std::string>{c.message});
        }
    }
}

}  // namespace
}  // namespace orv
