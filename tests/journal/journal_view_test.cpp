// The journal view against a real orventix-server with the demo plants.
#include "journal/journal_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "core/numtext.h"
#include "journal_fixture.h"
#include "model/selections.h"
#include "model/value_text.h"
#include "server/demo/demo_catalogue.h"

namespace orv {
namespace {

namespace demo = server::demo;
using testing::JournalRig;

// One server, with the demo plants and the added users, is shared by every test of the suite. Each
// test gets a new rig opened on plant 1. Anything a test changes on the server, such as saved
// values or WEBER's level, stays for the tests after it.
class JournalViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A core application must exist before any rig builds its Qt transport and event pump.
        platform::ensureCoreApplication();
        testing::TestServerOptions o;
        o.demo = true;
        server_ = new testing::TestServer(o);
        // MEIER gets level 3 and SCHULZ level 2. ChangeModeNeedsALoginWithEnoughRights relies on
        // MEIER being refused and SCHULZ being accepted.
        server_->addUser("MEIER", 3, "DREI3333");
        server_->addUser("SCHULZ", 2, "ZWEI2222");
        // "Messwerte eingeben" needs level 2: MEIER may not enter values.
        std::string out;
        ASSERT_EQ(server_->admin("rechte", {"6", "2"}, &out), 0) << out;
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        // The message log is global, so it is emptied before each test;
        // FallBackAfterTimeoutSavesSilently searches it for its line.
        messageLog().reset();
        rig_ = std::make_unique<JournalRig>(*server_);
        // On failure the prompter's messages show why connecting or loading the plant failed.
        ASSERT_TRUE(rig_->open()) << ::testing::PrintToString(rig_->prompter.messages());
    }

    // Change mode as the administrator.
    void changeMode() {
        // Clearing asked afterwards removes the login prompts, so a test sees only the prompts its
        // own steps raise.
        rig_->loginAnswers("ADMIN", "GEHEIM12");
        ASSERT_TRUE(rig_->view.Aendern1Click()) << ::testing::PrintToString(rig_->prompter.messages());
        rig_->prompter.asked.clear();
    }
    // Moves the cursor to the parameter's line and presses Enter with the text, as a user typing
    // into the value field. The parameter must be shown, or lineOf gives -1.
    EntryOutcome type(int index, const std::string& text) {
        rig_->view.setCurrentLine(rig_->lineOf(index));
        return rig_->view.valueKey(EntryKey::Enter, text);
    }

    static testing::TestServer* server_;
    std::unique_ptr<JournalRig> rig_;
};

testing::TestServer* JournalViewTest::server_ = nullptr;

// Shifts below 1 go to today itself, so 0 and -3 both select today and 5 selects five days back.
// Each move costs exactly one HR request and one DR request.
TEST_F(JournalViewTest, StartDayIsTodayMinusShiftWithOneRead) {
    for (int shift : {0, 1, 5, -3}) {
        rig_->counting.commands.clear();
        ASSERT_TRUE(rig_->view.goToStartDay(clock().now(), shift));
        EXPECT_EQ(rig_->view.selectedDate(), testing::today() - (shift < 1 ? 0 : shift)) << shift;
        EXPECT_EQ(rig_->counting.commands, (std::vector<std::string>{"HR", "DR"})) << shift;
    }
    const JournalView& v = rig_->view;
    const Catalogue& c = rig_->model.catalogue();
    // The view lists every catalogue parameter in display order, starting with the weather line at
    // group position 1, in read mode and unlocked.
    ASSERT_EQ(v.lines().size(), c.displayOrder().size());
    EXPECT_EQ(v.lines().front().index, demo::idx::Weather);
    EXPECT_EQ(v.lines().front().groupPosition, 1);
    EXPECT_EQ(v.modeLabel(), "Modus : Nur Lesen");
    EXPECT_FALSE(v.locked());
    EXPECT_EQ(v.dateLabel(), formatDateLong(v.selectedDate()));
}

TEST_F(JournalViewTest, LinesEqualTheCliAndAlign) {
    const double day = encodeDate(2012, 7, 3);
    ASSERT_TRUE(rig_->view.selectDate(day));
    std::string expected;
    for (const auto& l : rig_->view.lines()) expected += l.text + "\n";
    // With --tagebuch the client prints the same lines as the view, each followed by a newline.
    EXPECT_EQ(testing::runCli(*server_, "tag 03.07.2012 --tagebuch"), expected);

    // Value columns end at the same character in every line without alias.
    const Catalogue& c = rig_->model.catalogue();
    const auto& inflow = rig_->view.lines()[static_cast<std::size_t>(rig_->lineOf(demo::idx::Inflow))];
    const std::string value = valueText(c, demo::idx::Inflow, rig_->model.days().shown[demo::idx::Inflow]);
    // A line starts with the name, three spaces and the value right-aligned in 14 characters. A
    // 6-character value text is therefore preceded by 8 spaces.
    EXPECT_EQ(inflow.text.substr(0, c.name(demo::idx::Inflow).size() + 3 + 14),
              c.name(demo::idx::Inflow) + "   " + std::string(14 - value.size(), ' ') + value);
    EXPECT_TRUE(inflow.text.ends_with(")"));
    EXPECT_TRUE(rig_->view.locked());  // a past year

    const std::string json = testing::runCli(*server_, "--json tag 03.07.2012 --tagebuch");
    // The JSON form carries the date, the locked flag and the lines with index, group and text.
    EXPECT_TRUE(json.starts_with("{\"datum\": \"03.07.2012\", \"gesperrt\": true, \"zeilen\": [{\"index\": 1, "))
        << json.substr(0, 200);
    EXPECT_NE(json.find("{\"index\": 61, \"gruppe\": 2, \"text\": "), std::string::npos);
}

TEST_F(JournalViewTest, FirstAndLastDateStay) {
    const double first = encodeDate(2010, 1, 1);
    ASSERT_TRUE(rig_->view.selectDate(first));
    // The first date's lines all end in "()". Stepping back from there stays put with one "Erster
    // Datensatz." box captioned "Daten lesen"; stepping forward from the last date stays put
    // without any prompt.
    for (const auto& l : rig_->view.lines()) EXPECT_TRUE(l.text.ends_with("()")) << l.text;
    rig_->prompter.asked.clear();
    ASSERT_TRUE(rig_->view.stepDay(-1));
    EXPECT_EQ(rig_->view.selectedDate(), first);
    EXPECT_EQ(rig_->prompter.messages(), std::vector<std::string>{"Erster Datensatz."});
    EXPECT_EQ(rig_->prompter.asked.front().caption, "Daten lesen");

    const double last = dateOnly(rig_->model.dataRange().lastDate);
    ASSERT_TRUE(rig_->view.selectDate(last));
    rig_->prompter.asked.clear();
    ASSERT_TRUE(rig_->view.stepDay(+1));
    EXPECT_EQ(rig_->view.selectedDate(), last);
    EXPECT_TRUE(rig_->prompter.asked.empty());

    // The start day never leaves the range either, and says so once.
    ASSERT_TRUE(rig_->view.goToStartDay(first + 2, 10));
    EXPECT_EQ(rig_->view.selectedDate(), first);
    EXPECT_EQ(rig_->prompter.messages().size(), 1u);
}

TEST_F(JournalViewTest, EveryDayChangeIsAnnouncedOnceWithTheNewDayInPlace) {
    JournalView& v = rig_->view;
    std::vector<double> seen;  // the selected day at each announcement
    // The scoped connection disconnects at the end of the test, so the lambda's references to seen
    // and v never outlive them.
    const ScopedConnection listening = v.changed.connect([&] { seen.push_back(v.selectedDate()); });
    const double day = encodeDate(2012, 7, 3);
    struct Case {
        const char* what;
        std::function<void()> change;
        double expected;
    };
    // goToStartDay(day + 10, 2) lands on day + 8, and each change must be announced exactly once
    // with the new day already selected.
    const std::vector<Case> cases = {
        {"selectDate", [&] { v.selectDate(day); }, day},
        {"stepDay +1", [&] { v.stepDay(+1); }, day + 1},
        {"stepDay -1", [&] { v.stepDay(-1); }, day},
        {"goToStartDay", [&] { v.goToStartDay(day + 10, 2); }, day + 8},
    };
    for (const Case& c : cases) {
        seen.clear();
        c.change();
        EXPECT_EQ(seen, std::vector<double>{c.expected}) << c.what;
    }

    // Leaving an edited day saves it on the way (an operation inside the
    // operation): still one announcement, after the new day is read.
    changeMode();
    ASSERT_TRUE(v.selectDate(testing::today()));
    ASSERT_TRUE(type(demo::idx::Inflow, "1234").consumed);
    ASSERT_TRUE(v.dirty());
    // Yes to the save question raised while leaving the edited day.
    rig_->prompter.yesNoAnswers = {true};
    seen.clear();
    ASSERT_TRUE(v.stepDay(-1));
    EXPECT_FALSE(v.dirty());
    EXPECT_EQ(seen, std::vector<double>{testing::today() - 1});
}

TEST_F(JournalViewTest, LockedDayTakesNoEntry) {
    // A day in a past year stays locked even in change mode. The entry is not consumed, the value
    // is unchanged and nothing becomes dirty.
    changeMode();
    ASSERT_TRUE(rig_->view.selectDate(encodeDate(2012, 7, 3)));
    EXPECT_EQ(rig_->view.modeLabel(), "Modus : GESPERRT");
    EXPECT_EQ(rig_->view.modeColour(), kLockedColour);
    const double before = rig_->model.days().shown[demo::idx::Inflow];
    const EntryOutcome out = type(demo::idx::Inflow, "1234");
    EXPECT_FALSE(out.consumed);
    EXPECT_EQ(rig_->model.days().shown[demo::idx::Inflow], before);
    EXPECT_FALSE(rig_->view.dirty());
    // Leaving the day asks nothing.
    ASSERT_TRUE(rig_->view.stepDay(+1));
    EXPECT_TRUE(rig_->prompter.asked.empty());
    // Back on an open day the mode shows again.
    ASSERT_TRUE(rig_->view.selectDate(testing::today()));
    EXPECT_EQ(rig_->view.modeLabel(), "Modus : Ändern");
}

TEST_F(JournalViewTest, ChangeModeNeedsALoginWithEnoughRights) {
    ASSERT_TRUE(rig_->view.goToStartDay(clock().now(), 0));
    struct Case { const char* user; const char* password; const char* message; };
    // A wrong password and a level that is too low both leave the view in read mode, each with its
    // own message. SCHULZ at level 2 then enters new-entry mode with the cursor on the first line.
    for (const Case& c : {Case{"ADMIN", "FALSCH", "Falsches Kennwort !"},
                          Case{"MEIER", "DREI3333", "Sie haben keine ausreichenden Rechte !"}}) {
        rig_->prompter.asked.clear();
        rig_->loginAnswers(c.user, c.password);
        EXPECT_FALSE(rig_->view.Aendern1Click()) << c.user;
        EXPECT_EQ(rig_->view.mode(), JournalMode::Read) << c.user;
        EXPECT_TRUE(rig_->shown(c.message)) << ::testing::PrintToString(rig_->prompter.messages());
    }
    rig_->loginAnswers("SCHULZ", "ZWEI2222");
    EXPECT_TRUE(rig_->view.Neueingabe1Click());
    EXPECT_EQ(rig_->view.mode(), JournalMode::NewEntry);
    EXPECT_EQ(rig_->view.modeLabel(), "Modus : Neueingabe");
    EXPECT_EQ(rig_->view.currentLine(), 0);
}

TEST_F(JournalViewTest, EntryLimitsDeletionAndSaveReadBackByTheCli) {
    ASSERT_TRUE(rig_->view.goToStartDay(clock().now(), 0));
    changeMode();
    // Hard limits refuse and refill the field.
    EntryOutcome out = type(demo::idx::Inflow, "50000");
    EXPECT_EQ(rig_->prompter.messages(),
              std::vector<std::string>{"Wert liegt nicht innerhalb der Grenzen\r\n    von 0 bis 40000  !"});
    ASSERT_TRUE(out.fieldText.has_value());
    EXPECT_EQ(*out.fieldText, rig_->view.currentValueText());
    EXPECT_FALSE(rig_->view.dirty());

    // Outside the warning limits: accepted, warned, drawn in the warning colour.
    rig_->prompter.asked.clear();
    // 20000,5 lies within 0 to 40000 but outside the warning band 2500 to 15552, so it is kept,
    // the day becomes dirty and the line is marked.
    out = type(demo::idx::Inflow, "20000,5");
    EXPECT_EQ(rig_->prompter.messages(),
              std::vector<std::string>{"Wert liegt außerhalb der Warngrenzen\r\n    von 2500 bis 15552  !"});
    EXPECT_TRUE(rig_->view.dirty());
    EXPECT_EQ(out.focus, EntryFocus::List);
    EXPECT_TRUE(rig_->view.lines()[static_cast<std::size_t>(rig_->lineOf(demo::idx::Inflow))].warning);

    // A deletion in change mode, confirmed.
    rig_->prompter.asked.clear();
    rig_->prompter.yesNoAnswers = {true};
    // Empty text in change mode deletes the value after a confirming question.
    type(demo::idx::PhIn, "");
    EXPECT_TRUE(rig_->asked("Wert wirklich löschen ?"));
    EXPECT_TRUE(isMissing(rig_->model.days().shown[demo::idx::PhIn]));

    // Back to read mode: "Änderungen speichern ?" Yes stores the day with "DW".
    rig_->prompter.asked.clear();
    rig_->prompter.yesNoAnswers = {true};
    rig_->counting.commands.clear();
    ASSERT_TRUE(rig_->view.Lesen1());
    EXPECT_TRUE(rig_->asked("Änderungen speichern ?"));
    EXPECT_EQ(rig_->counting.count("DW"), 1);
    EXPECT_FALSE(rig_->view.dirty());
    EXPECT_EQ(rig_->model.days().shown[demo::idx::Inflow], 20000.5);

    // The client prints index, tab, value with a decimal comma, tab. The deleted PhIn shows an
    // empty value.
    const std::string cli = testing::runCli(*server_, "tag " + formatDate(testing::today()));
    EXPECT_NE(cli.find("\n61\t20000,5\t"), std::string::npos) << cli;
    EXPECT_NE(cli.find("\n6\t\t"), std::string::npos) << cli;  // deleted, the previous day remains
}

TEST_F(JournalViewTest, NewEntryWalksPastComputedParameters) {
    ASSERT_TRUE(rig_->view.goToStartDay(clock().now(), 0));
    rig_->loginAnswers("ADMIN", "GEHEIM12");
    ASSERT_TRUE(rig_->view.Neueingabe1Click());
    const Catalogue& c = rig_->model.catalogue();
    // Rain (2), air temperature (3), then the computed rain day (4) is skipped.
    rig_->view.setCurrentLine(rig_->lineOf(demo::idx::Rain));
    // After Enter the cursor moves to the next parameter; a computed parameter between the two is
    // passed over.
    EntryOutcome out = rig_->view.valueKey(EntryKey::Enter, "5,5");
    EXPECT_EQ(rig_->view.currentIndex(), demo::idx::AirTemp);
    EXPECT_EQ(out.focus, EntryFocus::Field);
    out = rig_->view.valueKey(EntryKey::Enter, "12");
    EXPECT_FALSE(isComputedFormula(c.formula(rig_->view.currentIndex())));
    EXPECT_GT(rig_->view.currentLine(), rig_->lineOf(demo::idx::RainDay));
    // The computed rain day follows the rain at once.
    EXPECT_EQ(rig_->model.days().shown[demo::idx::RainDay], 1.0);
    // Enter on the last line keeps it.
    const int last = static_cast<int>(rig_->view.lines().size()) - 1;
    rig_->view.setCurrentLine(last);
    rig_->view.valueKey(EntryKey::Enter, "");
    EXPECT_EQ(rig_->view.currentLine(), last);
    // A No is queued in case leaving the mode asks to save.
    rig_->prompter.yesNoAnswers = {false};
    ASSERT_TRUE(rig_->view.Lesen1());
}

TEST_F(JournalViewTest, FormulasOutsideTheSelectiveDisplayAreComputed) {
    ASSERT_TRUE(rig_->view.goToStartDay(clock().now(), 1));
    // Only the rain is shown; the rain day computed from it is not.
    std::ofstream(rig_->dir / selectionFileName("@_ANL1"), std::ios::binary) << "2\r\n";
    rig_->model.setSelectiveDisplay(true);
    changeMode();
    ASSERT_EQ(rig_->view.lines().size(), 2u);
    type(demo::idx::Rain, "0");
    EXPECT_EQ(rig_->model.days().shown[demo::idx::RainDay], 0.0);
    type(demo::idx::Rain, "7");
    EXPECT_EQ(rig_->model.days().shown[demo::idx::RainDay], 1.0);
    rig_->prompter.yesNoAnswers = {false};
    ASSERT_TRUE(rig_->view.Lesen1());
    rig_->model.setSelectiveDisplay(false);
}

TEST_F(JournalViewTest, RefusedSaveKeepsDayModeAndValues) {
    // WEBER at level 1 may change values. The server then moves WEBER to level 4, which, like
    // MEIER's 3, is too low for the save.
    server_->addUser("WEBER", 1, "EINS1111");
    ASSERT_TRUE(rig_->view.goToStartDay(clock().now(), 2));
    const double day = rig_->view.selectedDate();
    rig_->loginAnswers("WEBER", "EINS1111");
    ASSERT_TRUE(rig_->view.Aendern1Click());
    type(demo::idx::Inflow, "7777");
    ASSERT_TRUE(rig_->view.dirty());
    // The administrator takes the right away while the day is being edited.
    std::string out;
    ASSERT_EQ(server_->admin("benutzer", {"stufe", "WEBER", "4"}, &out), 0) << out;

    rig_->prompter.asked.clear();
    rig_->prompter.yesNoAnswers = {true};
    // When the save fails, stepDay fails too. The day, change mode, dirty flag and 7777 all
    // remain, with kSaveFailedMessage as the only box.
    EXPECT_FALSE(rig_->view.stepDay(+1));
    EXPECT_EQ(rig_->prompter.messages(), std::vector<std::string>{kSaveFailedMessage});
    EXPECT_EQ(rig_->view.selectedDate(), day);
    EXPECT_EQ(rig_->view.mode(), JournalMode::Change);
    EXPECT_TRUE(rig_->view.dirty());
    EXPECT_EQ(rig_->model.days().shown[demo::idx::Inflow], 7777.0);

    // The fall-back tries quietly: a log line, no box, still editing.
    rig_->prompter.asked.clear();
    // The fall-back's own save fails as well. It raises no prompt and leaves the edit in place.
    for (int i = 0; i < 11; ++i) rig_->view.modeTimerTick();
    EXPECT_TRUE(rig_->prompter.asked.empty());
    EXPECT_EQ(rig_->view.mode(), JournalMode::Change);
    EXPECT_TRUE(rig_->view.dirty());
}

TEST_F(JournalViewTest, FallBackAfterTimeoutSavesSilently) {
    ASSERT_TRUE(rig_->view.goToStartDay(clock().now(), 3));
    changeMode();
    // With a ten-minute timeout the tenth tick still leaves change mode, and the eleventh switches
    // to read mode and saves without asking.
    rig_->view.setTimeoutMinutes(10);
    type(demo::idx::Inflow, "8888");
    rig_->prompter.asked.clear();
    for (int i = 0; i < 10; ++i) rig_->view.modeTimerTick();
    EXPECT_EQ(rig_->view.mode(), JournalMode::Change);
    rig_->view.modeTimerTick();
    EXPECT_EQ(rig_->view.mode(), JournalMode::Read);
    EXPECT_TRUE(rig_->prompter.asked.empty());
    EXPECT_FALSE(rig_->view.dirty());
    bool logged = false;
    // The automatic switch leaves only a log line, which ends with this text.
    for (const auto& l : messageLog().lines()) logged |= l.ends_with("Automatische Umschaltung in den Lesen-Modus !");
    EXPECT_TRUE(logged);
    EXPECT_EQ(rig_->model.days().shown[demo::idx::Inflow], 8888.0);  // read back from the server
}

TEST_F(JournalViewTest, PumpingStationHasItsOwnJournal) {
    // The model is switched to plant 2 first and the view is told afterwards. The view then lists
    // plant 2's own catalogue, in read mode.
    ASSERT_EQ(rig_->model.Anlage_wechseln(2), 0);
    rig_->view.plantChanged();
    ASSERT_TRUE(rig_->view.goToStartDay(clock().now(), 1));
    EXPECT_EQ(rig_->view.lines().size(), rig_->model.catalogue().displayOrder().size());
    EXPECT_FALSE(rig_->view.lines().empty());
    EXPECT_EQ(rig_->view.modeLabel(), "Modus : Nur Lesen");
}

}  // namespace
}  // namespace orv
