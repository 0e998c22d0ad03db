// The quick entry month against a real orventix-server with the demo plants:
// February 2012 of plant 1 is unlocked, so saves there are fixed cases.
#include "journal/quick_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/numtext.h"
#include "journal_fixture.h"
#include "support/cli_run.h"
#include "model/value_text.h"

namespace orv {
namespace {

using testing::JournalRig;

// Runs QuickMonth, the month-wide quick entry, against a demo TestServer whose plant 1 has January
// and February 2012 unlocked except for 16 February, and table-tests quickCellValue. Each fixture
// test gets a JournalRig logged in as ADMIN and a QuickMonth read for February 2012. Cells are
// edited with setCell by row position, and Monat_Schreiben saves after a queued Yes. Results are
// checked in the QuickSaveResult, in the commands the rig counted and in day records read back
// with DR. sameBits compares doubles byte by byte, so a value that survives exactly is told apart
// from one that merely prints the same.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(QuickCellRule, Table) {
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"", kMissing},        {"x", kMissing},      {"X", kMissing},        {"1.5", 1.5},
        {"1,5", 1.5},          {" 2 ", 2.0},         {"-999", kMissing},     {"1a", std::nullopt},
        {"1.234,5", std::nullopt}, {"1e400", std::nullopt}, {"nan", std::nullopt},
    };
    // Empty text, x, X and -999 all mean missing. Comma and dot both serve as the decimal mark,
    // and surrounding spaces are trimmed. Trailing letters, a thousands separator, overflow and
    // nan give nullopt, which is the conversion fault tested in ACellThatDoesNotConvert.
    for (const Case& c : cases) EXPECT_EQ(quickCellValue(c.text), c.value) << '"' << c.text << '"';
}

class QuickEntryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        platform::ensureCoreApplication();
        testing::TestServerOptions o;
        o.demo = true;
        o.start = false;
        server_ = new testing::TestServer(o);
        server_->addUser("MEIER", 3, "DREI3333");
        std::string out;
        // All server changes happen before start(), because o.start is false.
        ASSERT_EQ(server_->admin("rechte", {"7", "2"}, &out), 0) << out;
        // January 2012 open, February too but for the 16th.
        ASSERT_EQ(server_->admin("entsperren", {"1", "1.1.2012", "31.1.2012"}, &out), 0) << out;
        ASSERT_EQ(server_->admin("entsperren", {"1", "1.2.2012", "15.2.2012"}, &out), 0) << out;
        // The lock on 16 February lies between the two ranges. March and later stay locked, which
        // the allLocked check on March relies on.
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
        // On failure the prompter's messages are printed to show why the journal did not open.
        ASSERT_TRUE(rig_->open()) << ::testing::PrintToString(rig_->prompter.messages());
        rig_->loginAnswers("ADMIN", "GEHEIM12");
        // checkRight uses the queued answers to log in as ADMIN before the quick-entry right is
        // granted.
        ASSERT_TRUE(rig_->login.checkRight(kRightSchnelleingabe));
        month_ = std::make_unique<QuickMonth>(rig_->model, messageLog());
        ASSERT_EQ(month_->Monat_Lesen(2, 2012), QuickRead::Ok);
        // Cleared after reading, so each test counts only its own commands and prompts.
        rig_->counting.commands.clear();
        rig_->prompter.asked.clear();
    }

    // Maps a parameter index to its row position, or -1 when the index has no row, as for computed
    // parameters.
    int row(int index) const {
        const auto& r = month_->rows();
        for (std::size_t i = 0; i < r.size(); ++i)
            if (r[i] == index) return static_cast<int>(i);
        return -1;
    }
    void set(int day, int index, const std::string& text) {
        // Fails the test when setCell refuses the cell, as it does for a locked day.
        ASSERT_TRUE(month_->setCell(row(index), day, text)) << day << "/" << index;
    }
    // Saves with Yes to "Daten vom Monat Februar speichern ?".
    QuickSaveResult save() {
        // The Yes is queued before Monat_Schreiben asks its question.
        rig_->prompter.yesNoAnswers.push_back(true);
        return month_->Monat_Schreiben();
    }
    // What the server holds now, read with "DR".
    DayRecord stored(int day) {
        // Reads the record straight from the server through the rig, bypassing the month's own
        // copy.
        const ServerReply r = rig_->access.send({"DR", "@_ANL1", encodeDate(2012, 2, day), {}, {}});
        EXPECT_FALSE(r.error);
        return DayRecord::decode(r.payload);
    }

    static testing::TestServer* server_;
    std::unique_ptr<JournalRig> rig_;
    std::unique_ptr<QuickMonth> month_;
};

testing::TestServer* QuickEntryTest::server_ = nullptr;

TEST_F(QuickEntryTest, ReadsTheMonthAsTheJournalShowsIt) {
    QuickMonth m(rig_->model, messageLog());
    rig_->counting.commands.clear();
    ASSERT_EQ(m.Monat_Lesen(2, 2012), QuickRead::Ok);
    // February 2012 has 29 days, so the read is one HR followed by 29 DR.
    EXPECT_EQ(m.dayCount(), 29);
    std::vector<std::string> expected{"HR"};
    expected.insert(expected.end(), 29, "DR");
    EXPECT_EQ(rig_->counting.commands, expected);
    // Computed parameters are not rows.
    const Catalogue& c = rig_->model.catalogue();
    for (int index : {4, 8, 9, 71, 74}) EXPECT_EQ(row(index), -1) << index;
    ASSERT_GE(row(2), 0);
    for (int day : {1, 15, 29})
        for (int index : {2, 34, 51, 70})
            EXPECT_EQ(m.cellText(row(index), day), valueText(c, index, stored(day)[index])) << day << "/" << index;
    EXPECT_FALSE(m.locked(10));
    EXPECT_FALSE(m.changed());
}

TEST_F(QuickEntryTest, UneditedCellsKeepTheirValueBitForBit) {
    set(3, 51, "0,125");
    set(3, 70, "987654321,4");
    ASSERT_TRUE(save().ok());
    // Read again: the cells show the rounded journal text, the values stay exact.
    ASSERT_EQ(month_->Monat_Lesen(2, 2012), QuickRead::Ok);
    // 987654321,4 is shown as 987654321 after the month is read back.
    EXPECT_EQ(month_->cellText(row(70), 3), "987654321");
    set(3, 34, "321");
    // Only index 34 is edited now. Indices 51 and 70 go back with their stored values, and
    // sameBits shows the rounded text did not replace them.
    const QuickSaveResult r = save();
    ASSERT_TRUE(r.ok());
    const DayRecord d = stored(3);
    EXPECT_TRUE(sameBits(d[51], 0.125)) << d[51];
    EXPECT_TRUE(sameBits(d[70], 987654321.4)) << d[70];
    EXPECT_EQ(d[34], 321.0);
    // Put the meter back so the other cases see the demo's values.
    ASSERT_EQ(month_->Monat_Lesen(2, 2012), QuickRead::Ok);
    set(3, 70, "x");
    set(3, 51, "x");
    // Entering x sets both cells back to missing.
    ASSERT_TRUE(save().ok());
}

TEST_F(QuickEntryTest, MeterRaisedSendsOnlyTheDaysItChanges) {
    const DayRecord d10 = stored(10), d11 = stored(11);
    set(10, 70, formatExact(d10[70] + 100));
    const QuickSaveResult r = save();
    ASSERT_TRUE(r.ok()) << ::testing::PrintToString(rig_->prompter.messages());
    EXPECT_EQ(r.sent, (std::vector<int>{10, 11}));
    EXPECT_EQ(stored(10)[71], d10[71] + 100);
    EXPECT_EQ(stored(11)[71], d11[71] - 100);
    EXPECT_FALSE(r.recompute);
    EXPECT_FALSE(month_->changed());
}

TEST_F(QuickEntryTest, RainOnTheFirstRestartsTheMonthSumAndNamesTheYearSum) {
    // January 2012 is open throughout; its last day feeds the 1st of February.
    QuickMonth january(rig_->model, messageLog());
    ASSERT_EQ(january.Monat_Lesen(1, 2012), QuickRead::Ok);
    const double day1 = encodeDate(2012, 1, 1), day31 = encodeDate(2012, 1, 31);
    auto read = [&](double date) {
        return DayRecord::decode(rig_->access.send({"DR", "@_ANL1", date, {}, {}}).payload);
    };
    const DayRecord before = read(day1), before31 = read(day31);
    // Adds 5 to index 2 on 1 January, a day that is open for saving.
    ASSERT_TRUE(january.setCell(row(2), 1, formatExact(before[2] + 5)));
    rig_->prompter.yesNoAnswers.push_back(true);
    const QuickSaveResult r = january.Monat_Schreiben();
    ASSERT_TRUE(r.ok()) << ::testing::PrintToString(rig_->prompter.messages());
    const DayRecord after = read(day1);
    EXPECT_EQ(after[8], after[2]);  // the month sum restarts on the 1st
    // On the 31st both index 9 and index 8 rise by 5. Index 9 also carries into February, so the
    // result asks for a recompute of index 9 alone from 1 February, and the last message names
    // that date.
    EXPECT_NEAR(read(day31)[9], before31[9] + 5, 1e-6);
    EXPECT_NEAR(read(day31)[8], before31[8] + 5, 1e-6);
    // All 31 days of January are sent.
    EXPECT_EQ(r.sent.size(), 31u);
    ASSERT_TRUE(r.recompute);
    EXPECT_EQ(r.recompute->from, encodeDate(2012, 2, 1));
    EXPECT_EQ(r.recompute->parameters, (std::vector<int>{9}));
    ASSERT_FALSE(rig_->prompter.messages().empty());
    EXPECT_NE(rig_->prompter.messages().back().find("01.02.2012"), std::string::npos);
}

TEST_F(QuickEntryTest, ACellThatDoesNotConvertStopsBeforeAnyDayIsSent) {
    set(12, 34, "1a");
    // The cell is marked invalid as soon as it is set, before any save.
    EXPECT_TRUE(month_->invalid(row(34), 12));
    QuickSaveResult r = save();
    EXPECT_FALSE(r.ok());
    ASSERT_TRUE(r.fault);
    EXPECT_EQ(r.fault->day, 12);
    EXPECT_EQ(r.fault->index, 34);
    EXPECT_TRUE(rig_->shown("Falsche Eingabe bei : Tag/Nr. > 12/34"));
    // No DZ was counted: the conversion fault stops the save before any day is sent, and the month
    // stays changed and flagged.
    EXPECT_EQ(rig_->counting.count("DZ"), 0);
    EXPECT_TRUE(month_->errorFlag());
    EXPECT_TRUE(month_->changed());

    set(12, 34, "250");
    r = save();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.sent, (std::vector<int>{12}));
    EXPECT_EQ(stored(12)[34], 250.0);
    // Corrected and saved: closing asks nothing.
    rig_->prompter.asked.clear();
    EXPECT_TRUE(month_->confirmClose());
    EXPECT_TRUE(rig_->prompter.asked.empty());
}

TEST_F(QuickEntryTest, ARefusedDayStopsTheSaveAndKeepsTheRest) {
    std::string out;
    // Locks 14 February for this save only. It is unlocked right after the save, before any
    // assertion could end the test with the day still locked.
    ASSERT_EQ(server_->admin("sperren", {"1", "14.2.2012", "14.2.2012"}, &out), 0) << out;
    set(10, 34, "111");
    set(14, 34, "222");
    set(20, 34, "333");
    const QuickSaveResult r = save();
    ASSERT_EQ(server_->admin("entsperren", {"1", "14.2.2012", "14.2.2012"}, &out), 0) << out;
    // Days go in order: 10 is sent, 14 is refused, and 20 is never tried, so its old value stays
    // on the server.
    EXPECT_EQ(r.sent, (std::vector<int>{10}));
    ASSERT_TRUE(r.refused);
    EXPECT_EQ(r.refused->day, 14);
    EXPECT_NE(r.refused->message.find("gesperrt"), std::string::npos) << r.refused->message;
    EXPECT_TRUE(rig_->shown("Tag 14 wurde nicht gespeichert : " + r.refused->message));
    EXPECT_EQ(stored(10)[34], 111.0);
    EXPECT_NE(stored(20)[34], 333.0);
    // Only the sent day loses its edited mark. Days 14 and 20 keep theirs for another attempt.
    EXPECT_FALSE(month_->edited(row(34), 10));
    EXPECT_TRUE(month_->edited(row(34), 14));
    EXPECT_TRUE(month_->edited(row(34), 20));
    EXPECT_EQ(month_->refusedDay(), 14);
    EXPECT_TRUE(month_->changed());
    // The switch that triggered it would be cancelled: closing asks again.
    rig_->prompter.choiceAnswers.push_back(Answer::Cancel);
    EXPECT_FALSE(month_->confirmClose());
}

TEST_F(QuickEntryTest, LockedDaysAreReadOnlyAndNeverSent) {
    QuickMonth& m = *month_;
    EXPECT_TRUE(m.locked(16));
    EXPECT_FALSE(m.allLocked());
    // setCell on the locked 16th returns false and leaves the month unchanged.
    EXPECT_FALSE(m.setCell(row(34), 16, "5"));
    EXPECT_FALSE(m.changed());
    // A change on the 15th reaches the 16th's formulas only as the server keeps it.
    set(15, 70, formatExact(stored(15)[70] + 10));
    const QuickSaveResult r = save();
    ASSERT_TRUE(r.ok());
    // Only the 15th is sent, even though the locked 16th follows it.
    EXPECT_EQ(r.sent, (std::vector<int>{15}));
    // A locked month: nothing to save.
    QuickMonth locked(rig_->model, messageLog());
    ASSERT_EQ(locked.Monat_Lesen(3, 2012), QuickRead::Ok);
    EXPECT_TRUE(locked.allLocked());
}

TEST_F(QuickEntryTest, AnotherClientsDayStaysItsOwn) {
    JournalRig other(*server_);
    ASSERT_TRUE(other.open());
    other.loginAnswers("ADMIN", "GEHEIM12");
    ASSERT_TRUE(other.login.checkRight(kRightSchnelleingabe));
    QuickMonth theirs(other.model, messageLog());
    ASSERT_EQ(theirs.Monat_Lesen(2, 2012), QuickRead::Ok);
    ASSERT_TRUE(theirs.setCell(row(34), 5, "444"));
    other.prompter.yesNoAnswers.push_back(true);
    // The other client saves day 5 after this month was read in SetUp. The later save sends only
    // day 6 and leaves the other client's 444 in place.
    ASSERT_TRUE(theirs.Monat_Schreiben().ok());

    set(6, 34, "555");
    const QuickSaveResult r = save();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.sent, (std::vector<int>{6}));
    EXPECT_EQ(stored(5)[34], 444.0);
    EXPECT_EQ(stored(6)[34], 555.0);
}

TEST_F(QuickEntryTest, MonthStepsAndTheirRefusals) {
    QuickMonth m(rig_->model, messageLog());
    ASSERT_EQ(m.Monat_Lesen(1, 2012), QuickRead::Ok);
    // January cannot step back and December cannot step forward, and each refusal shows its own
    // message.
    EXPECT_FALSE(m.stepMonth(-1));
    EXPECT_TRUE(rig_->shown("Sie sind schon im ersten Monat des Jahres !"));
    ASSERT_EQ(m.Monat_Lesen(12, 2012), QuickRead::Ok);
    EXPECT_FALSE(m.stepMonth(+1));
    EXPECT_TRUE(rig_->shown("Sie sind schon im letzten Monat des Jahres !"));
    ASSERT_EQ(m.Monat_Lesen(2, 2010), QuickRead::Ok);
    // From February 2010 one step back lands in January, starting at day 1.
    EXPECT_TRUE(m.stepMonth(-1));
    EXPECT_EQ(m.month(), 1);
    EXPECT_EQ(m.firstDay(), 1);

    // Pending changes are offered; Cancel keeps the month.
    month_->setCell(row(34), 3, "7");
    // The unsaved-changes question is answered Cancel, so the month stays 2. Answered No, the step
    // goes to 3 and sends no DZ, so the edit is dropped.
    rig_->prompter.choiceAnswers.push_back(Answer::Cancel);
    EXPECT_FALSE(month_->stepMonth(+1));
    EXPECT_EQ(month_->month(), 2);
    EXPECT_TRUE(std::any_of(rig_->prompter.asked.begin(), rig_->prompter.asked.end(),
                            [](const PromptRecord& p) { return p.text == kQuickUnsavedQuestion; }));
    rig_->prompter.choiceAnswers.push_back(Answer::No);
    EXPECT_TRUE(month_->stepMonth(+1));
    EXPECT_EQ(month_->month(), 3);
    EXPECT_EQ(rig_->counting.count("DZ"), 0);
}

TEST_F(QuickEntryTest, TheModeNeedsTheRightAndShowsTwoNotices) {
    JournalRig meier(*server_);
    ASSERT_TRUE(meier.open());
    // Both rigs start on 10 February 2012 before the mode is entered.
    meier.view.goToStartDay(encodeDate(2012, 2, 10), 0);
    meier.loginAnswers("MEIER", "DREI3333");
    EXPECT_FALSE(meier.view.Schnelleingabe());
    EXPECT_TRUE(meier.shown("Sie haben keine ausreichenden Rechte !"));

    JournalRig admin(*server_);
    ASSERT_TRUE(admin.open());
    admin.view.goToStartDay(encodeDate(2012, 2, 10), 0);
    admin.loginAnswers("ADMIN", "GEHEIM12");
    EXPECT_TRUE(admin.view.Schnelleingabe());
    // ADMIN sees exactly two notices, and the second is the warning that no limit check is done.
    ASSERT_EQ(admin.prompter.messages().size(), 2u);
    EXPECT_EQ(admin.prompter.messages()[1], "Achtung bei Fehleingaben : Es wird keine Grenzwertüberprüfung vorgenommen !");
}

TEST_F(QuickEntryTest, TheCliPrintsTheMonthAndTakesItBack) {
    const testing::TempDir tmp;
    const std::filesystem::path& dir = tmp.root();
    const testing::CliRun printed = testing::runCliOn(*server_, dir.string(), {"schnelleingabe", "2", "2012"});
    ASSERT_EQ(printed.status, 0) << printed.err;
    std::string header = "Datum";
    for (int index : month_->rows()) header += ";" + std::to_string(index);
    // The first printed line is Datum followed by the month's row indices in row order.
    EXPECT_EQ(printed.out.substr(0, printed.out.find('\n')), header);
    EXPECT_NE(printed.out.find("\n29.2.2012;"), std::string::npos);

    auto write = [&](const std::string& name, const std::string& text) {
        const std::string path = (dir / name).string();
        EXPECT_TRUE(writeFileAtomic(path, text));
        return path;
    };
    const std::string edit = write("edit.csv", "Datum;34;37\r\n13.2.2012;345;\r\n");
    const std::string password = write("pw.txt", "GEHEIM12\n");
    const double before = stored(13)[34];
    const testing::CliRun check = testing::runCliOn(
        *server_, dir.string(), {"--json", "schnelleingabe", "2", "2012", "--csv", edit, "--pruefen"});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_NE(check.out.find("\"geprueft\": true, \"gesendet\": [13]"), std::string::npos) << check.out;
    EXPECT_EQ(stored(13)[34], before);

    // Without --pruefen, and with a user and a password file, day 13 is really saved.
    const testing::CliRun save = testing::runCliOn(*server_, dir.string(),
                                                   {"--json", "schnelleingabe", "2", "2012", "--csv", edit,
                                                    "--benutzer", "ADMIN", "--passwort-datei", password});
    EXPECT_EQ(save.status, 0) << save.err;
    EXPECT_NE(save.out.find("\"gesendet\": [13], \"fehler\": [], \"abgelehnt\": null"), std::string::npos)
        << save.out;
    EXPECT_EQ(stored(13)[34], 345.0);

    struct Case {
        const char* file;
        const char* expected;
    } failing[] = {
        {"Datum;34\r\n13.2.2012;1a\r\n", "\"fehler\": [{\"tag\": 13, \"index\": 34, \"text\": \"1a\"}]"},
        {"Datum;34\r\n16.2.2012;5\r\n", "\"fehler\": [{\"tag\": 16, \"index\": 34"},  // locked
        {"Datum;71\r\n13.2.2012;5\r\n", ""},                                            // computed: not a row
        {"Datum;34\r\n1.3.2012;5\r\n", ""},                                             // not in the month
    };
    // Every bad file makes a checking run exit with 1. An unconvertible text and a locked day are
    // listed under fehler. For a computed column or a date outside the month only the status is
    // checked, hence the empty expected text.
    for (const Case& c : failing) {
        const std::string path = write("bad.csv", c.file);
        const testing::CliRun r = testing::runCliOn(
            *server_, dir.string(), {"--json", "schnelleingabe", "2", "2012", "--csv", path, "--pruefen"});
        EXPECT_EQ(r.status, 1) << c.file;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.file << r.out;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace orv
