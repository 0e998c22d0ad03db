// The period dialogs as a person drives them (offscreen).
#include <QCalendarWidget>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include "core/prompter.h"
#include "shell/date_controls.h"
#include "shell/fo_datum.h"
#include "platform/widgets/german_ui.h"
#include "support/gui_helpers.h"

namespace orv::ui {
namespace {

using orv::testing::saveScreenshot;

// Data runs from 2019-03-15 to 2024-10-20; the journal date 2023-07-09 lies inside it.
const DateRange kRange{encodeDate(2019, 3, 15), encodeDate(2024, 10, 20)};
const double kJournal = encodeDate(2023, 7, 9);

// Reads what the three controls display: year from the spin box, month from the combo box index
// plus one (index 0 is January), day from the calendar.
CivilDate shown(const DateControls& side) {
    const QDate d = side.calendar()->selectedDate();
    return {side.yearSpin()->value(), side.monthBox()->currentIndex() + 1, d.day()};
}

void pressEscape(QWidget* w) {
    // sendEvent delivers the key press synchronously, so no event loop has to run for the dialog
    // to react.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

class PeriodDialogsTest : public ::testing::Test {
protected:
    // Widgets need an application object before any dialog is built.
    void SetUp() override { platform::ensureWidgetsApplication(); }
    ScriptedPrompter prompter;
};

TEST_F(PeriodDialogsTest, DatumStartsOnTheJournalYearAndClampsEveryControl) {
    TFo_Datum dlg(prompter);
    dlg.prepare(kRange, kJournal);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Zeitraum auswählen"));
    // Both sides open on January 1 of the journal year, not on the journal date itself.
    EXPECT_EQ(shown(dlg.startSide()), (CivilDate{2023, 1, 1}));
    EXPECT_EQ(shown(dlg.endSide()), (CivilDate{2023, 1, 1}));
    // Index 2 is the third month, named in German.
    EXPECT_EQ(dlg.startSide().monthBox()->itemText(2), QStringLiteral("März"));
    saveScreenshot(&dlg, "tfo_datum");

    // A year before the first data year shows FirstDate on that side.
    dlg.startSide().yearSpin()->setValue(2017);
    // 2017 lies before the first data year, so the start side clamps to the first data date,
    // 2019-03-15.
    EXPECT_EQ(shown(dlg.startSide()), (CivilDate{2019, 3, 15}));
    // A month after LastDate shows LastDate.
    dlg.endSide().yearSpin()->setValue(2024);
    // Index 11 is December 2024, after October, so the end side clamps to the last data date,
    // 2024-10-20.
    dlg.endSide().monthBox()->setCurrentIndex(11);
    EXPECT_EQ(shown(dlg.endSide()), (CivilDate{2024, 10, 20}));
    // A day picked in the calendar stays.
    dlg.endSide().calendar()->setSelectedDate(QDate(2024, 10, 3));
    EXPECT_EQ(shown(dlg.endSide()), (CivilDate{2024, 10, 3}));
}

TEST_F(PeriodDialogsTest, DatumYearRulesMoveTheOtherSide) {
    TFo_Datum dlg(prompter);
    dlg.prepare(kRange, kJournal);
    dlg.startSide().yearSpin()->setValue(2024);
    // Start year 2024 lies above the end year 2023, so the end becomes 2024-01-01.
    EXPECT_EQ(dlg.endSide().date(), (CivilDate{2024, 1, 1})) << "start above end moves the end year up";
    dlg.endSide().yearSpin()->setValue(2020);
    // End year 2020 now lies below start 2024, so the start becomes 2020-01-01.
    EXPECT_EQ(dlg.startSide().date(), (CivilDate{2020, 1, 1})) << "end below start moves the start year down";
    dlg.endSide().yearSpin()->setValue(2022);
    EXPECT_EQ(dlg.startSide().date().year, 2020) << "an end above the start leaves it";
}

TEST_F(PeriodDialogsTest, DatumClosingWays) {
    struct Case {
        const char* how;
        bool endAfterStart;
        std::function<void(TFo_Datum&)> close;
        bool cancelled, stillOpen, refused;
    } cases[] = {
        {"Ausgewählt, start = end", false, [](TFo_Datum& d) { d.ausgewaehltButton()->click(); }, false, true, true},
        {"frame button, start = end", false, [](TFo_Datum& d) { d.close(); }, false, true, true},
        {"Ausgewählt", true, [](TFo_Datum& d) { d.ausgewaehltButton()->click(); }, false, false, false},
        {"frame button confirms", true, [](TFo_Datum& d) { d.close(); }, false, false, false},
        {"Abbrechen", true, [](TFo_Datum& d) { d.abbrechenButton()->click(); }, true, false, false},
        {"Escape cancels", true, [](TFo_Datum& d) { pressEscape(&d); }, true, false, false},
    };
    for (const auto& c : cases) {
        // A fresh prompter per case, so the messages checked come from that case alone.
        ScriptedPrompter p;
        TFo_Datum dlg(p);
        dlg.prepare(kRange, kJournal);
        dlg.show();
        // Index 5 is June, so the end becomes 2023-06-01, after the start.
        if (c.endAfterStart) dlg.endSide().monthBox()->setCurrentIndex(5);
        c.close(dlg);
        EXPECT_EQ(dlg.isVisible(), c.stillOpen) << c.how;
        EXPECT_EQ(dlg.result().cancelled, c.cancelled) << c.how;
        EXPECT_EQ(p.messages(), c.refused ? std::vector<std::string>{"Datumsauswahl ist nicht korrekt !"}
                                          : std::vector<std::string>{})
            << c.how;
        // The period is checked only when it was confirmed and the dialog closed.
        if (!c.cancelled && !c.stillOpen) {
            const PeriodResult& r = dlg.result();
            EXPECT_EQ(std::vector<int>({r.startYear, r.startMonth, r.startDay, r.endYear, r.endMonth, r.endDay}),
                      std::vector<int>({2023, 1, 1, 2023, 6, 1}))
                << c.how;
        }
        // Refused cases leave the dialog shown; it is hidden before the next case.
        dlg.hide();
    }
}

TEST_F(PeriodDialogsTest, SDatCounterAndClosingWays) {
    struct Case {
        const char* how;
        std::function<void(TFo_SDat&)> close;
        bool cancelled;
        int counter, endDay;
    } cases[] = {
        {"Ok", [](TFo_SDat& d) { d.okButton()->click(); }, false, 10, 34},
        {"frame button confirms", [](TFo_SDat& d) { d.close(); }, false, 10, 34},
        {"Abbruch", [](TFo_SDat& d) { d.abbruchButton()->click(); }, true, 0, 0},
        {"Escape cancels", [](TFo_SDat& d) { pressEscape(&d); }, true, 0, 0},
    };
    for (const auto& c : cases) {
        TFo_SDat dlg;
        // The third argument shows the counter panel.
        dlg.prepare(kRange, kJournal, true);
        dlg.show();
        // Unlike TFo_Datum, this dialog opens on the journal date itself.
        EXPECT_EQ(shown(dlg.side()), (CivilDate{2023, 7, 9}));
        EXPECT_TRUE(dlg.counterPanel()->isVisible());
        EXPECT_EQ(dlg.counterSpin()->value(), 1);
        if (std::string(c.how) == "Ok") saveScreenshot(&dlg, "tfo_sdat");
        dlg.side().calendar()->setSelectedDate(QDate(2023, 7, 25));
        // With start day 25 and counter 10 the end day is 25 + 10 - 1 = 34, beyond July's 31 days;
        // cancelled cases report counter 0.
        dlg.counterSpin()->setValue(10);
        c.close(dlg);
        EXPECT_FALSE(dlg.isVisible()) << c.how;
        // isVisibleTo checks the panel's own state, since isVisible is false for any child of a
        // hidden dialog.
        EXPECT_FALSE(dlg.counterPanel()->isVisibleTo(&dlg)) << c.how << ": closing hides the counter";
        const StartDateResult& r = dlg.result();
        EXPECT_EQ(r.cancelled, c.cancelled) << c.how;
        EXPECT_EQ(r.counter, c.counter) << c.how;
        if (!c.cancelled) {
            EXPECT_EQ(std::vector<int>({r.startYear, r.startMonth, r.startDay, r.endYear, r.endMonth, r.endDay}),
                      std::vector<int>({2023, 7, 25, 2023, 7, c.endDay}))
                << c.how;
        }
    }
}

TEST_F(PeriodDialogsTest, SDatClampsTheJournalDateAndRunsModally) {
    TFo_SDat dlg;
    // A journal date after the last data date clamps to 2024-10-20; without the third argument the
    // counter panel stays hidden.
    dlg.prepare(kRange, encodeDate(2026, 2, 1));
    EXPECT_EQ(dlg.side().date(), (CivilDate{2024, 10, 20}));
    EXPECT_FALSE(dlg.counterPanel()->isVisibleTo(&dlg));

    // The handler acts on the next modal dialog, which choosePeriod opens and runs until closed.
    orv::testing::onNextModal([](QWidget* w) { static_cast<TFo_Datum*>(w)->abbrechenButton()->click(); });
    EXPECT_TRUE(choosePeriod(prompter, kRange, kJournal).cancelled);
    orv::testing::onNextModal([](QWidget* w) {
        auto* d = static_cast<TFo_SDat*>(w);
        // 2018 lies before the first data year, so the start clamps to 2019-03-15 and the end day
        // equals the start day, 15.
        d->side().yearSpin()->setValue(2018);
        d->okButton()->click();
    });
    const StartDateResult r = chooseStartDate(kRange, kJournal);
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(std::vector<int>({r.startYear, r.startMonth, r.startDay, r.endDay}),
              std::vector<int>({2019, 3, 15, 15}));
}

}  // namespace
}  // namespace orv::ui
