// The report generator on the recording canvas: pagination with the row
// repeat, table switches, conditions, page numbers and flow columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "core/log.h"
#include "core/prompter.h"
#include "reportdesigner/report_job.h"

namespace orv::rd {
namespace {

// Full-width text line of height 40 at the given y, used for head, foot and report texts.
Element textElement(double y, std::string text) {
    Element e;
    e.y = y;
    e.width = 1900;
    e.height = 40;
    e.text = std::move(text);
    return e;
}

Column column(std::string title, std::string field, double width, HAlign align = HAlign::Left) {
    Column c;
    c.title = std::move(title);
    c.field = std::move(field);
    c.width = width;
    c.align = align;
    return c;
}

// Portrait body: 2840 - 200 (page head) - 100 (page foot) = 2540 units.
ReportTemplate pageTemplate() {
    ReportTemplate t;
    t.fonts["normal"] = {"Arial", 30, false, false};
    t.fonts["fett"] = {"Arial", 30, true, false};
    t.bands[kPageHead].height = 200;
    t.bands[kPageHead].elements.push_back(textElement(0, "Kopf {Zeitraum} Seite {Seite} von {Seiten}"));
    t.bands[kPageFoot].height = 100;
    t.bands[kPageFoot].elements.push_back(textElement(20, "Fuss {Zeitraum}"));
    Table a;
    a.name = "TA";
    a.headHeight = 50;
    a.rowHeight = 50;
    a.columns = {column("Name A", "F1", 500), column("Wert A", "F2", 300, HAlign::Right)};
    Table b = a;
    b.name = "TB";
    b.columns = {column("Name B", "F1", 500)};
    t.tables = {a, b};
    return t;
}

// Collects texts of all pages in page order, so a row printed twice or lost shows up as a count
// other than 1.
std::vector<std::string> allTexts(const ReportJob& job) {
    std::vector<std::string> out;
    for (std::size_t p = 0; p < job.pages().pageCount(); ++p)
        for (auto& s : job.pages().textStrings(p)) out.push_back(s);
    return out;
}

// Counts exact, whole-string matches on one page, counted from zero.
int countText(const ReportJob& job, const std::string& text, std::size_t page) {
    const auto texts = job.pages().textStrings(page);
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

struct RowRun {
    int rows;            // rows printed into TA (TB off)
    int pages;           // pages expected
    int rowsOnFirstPage;
};

class RowRepeat : public ::testing::TestWithParam<RowRun> {};

// Body 2540: heading 50 + 49 rows of 50 fill page 1 (2500); the 50th row
// opens page 2 after the repeated heading.
TEST_P(RowRepeat, EveryRowOnceHeadingOnEveryPage) {
    const RowRun c = GetParam();
    MessageLog log;
    ReportJob job(pageTemplate(), "test.lst", "Test", {nullptr, &log, nullptr});
    job.defineVariable("Zeitraum", "März 2011");
    // print() opens the first page before any row. Disabling TB afterwards still comes before the
    // first row.
    job.print();
    job.enableObject(":TB", false);
    int fullAnswers = 0;
    for (int r = 1; r <= c.rows; ++r) {
        job.defineField("F1", "Z" + std::to_string(r));
        job.defineField("F2", std::to_string(r) + ",5", ValueType::Number);
        // PageFull means the row didn't fit. print() starts the next page and the same row is
        // tried again, so each row lands once and the number of breaks is pages - 1. With 50 rows,
        // row 50 gets one PageFull.
        while (job.printFields() == PrintResult::PageFull) {
            ++fullAnswers;
            job.print();
        }
    }
    job.end();
    ASSERT_EQ(job.pageCount(), c.pages);
    EXPECT_EQ(fullAnswers, c.pages - 1);
    for (int p = 0; p < c.pages; ++p) {
        // The repeated heading appears once on every page, but only when rows exist. With 0 rows
        // the single page has just its head and foot.
        EXPECT_EQ(countText(job, "Name A", std::size_t(p)), c.rows > 0 ? 1 : 0) << "Seite " << p + 1;
        // {Seiten} is the final total on every page, e.g. "Seite 2 von 3" for 99 rows.
        EXPECT_EQ(countText(job, "Kopf März 2011 Seite " + std::to_string(p + 1) + " von " + std::to_string(c.pages),
                            std::size_t(p)),
                  1);
        EXPECT_EQ(countText(job, "Fuss März 2011", std::size_t(p)), 1);
    }
    const auto texts = allTexts(job);
    for (int r = 1; r <= c.rows; ++r)
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "Z" + std::to_string(r)), 1) << "Zeile " << r;
    const auto first = job.pages().textStrings(0);
    // Only the row texts start with 'Z'. Headings start with "Name", the head and foot with "Kopf"
    // and "Fuss", and the F2 values with digits.
    EXPECT_EQ(std::count_if(first.begin(), first.end(), [](auto& s) { return s[0] == 'Z'; }), c.rowsOnFirstPage);
    EXPECT_EQ(job.rowCount("TA"), std::size_t(c.rows));
    EXPECT_EQ(job.rowCount("TB"), 0u);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Name B"), 0);
}

// 50 + 49 × 50 = 2500 fits the 2540 body, so 49 rows fill one page. 98 rows take two full pages
// and 99 start a third.
INSTANTIATE_TEST_SUITE_P(Pages, RowRepeat,
                         ::testing::Values(RowRun{49, 1, 49}, RowRun{50, 2, 49}, RowRun{98, 2, 49},
                                           RowRun{99, 3, 49}, RowRun{0, 1, 0}));

// keepWithNext: a row that fits but leaves no room for the row it must stay
// with moves to the next page; with room it stays. Page 1 holds 49 rows.
TEST(ReportJob, KeptRowMovesWithItsFollower) {
    struct Case {
        int before;     // rows printed before the kept one
        int keptPage;   // page of the kept row (0-based)
    };
    // With 47 rows before, "Gruppe" is row 48 and "Erster" row 49, both on page 1. With 48 before,
    // "Gruppe" would fit as row 49 but "Erster" wouldn't, so both move to page 2.
    for (const Case c : {Case{47, 0}, Case{48, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.before);
        MessageLog log;
        ReportJob job(pageTemplate(), "test.lst", "Test", {nullptr, &log, nullptr});
        job.print();
        job.enableObject(":TB", false);
        for (int r = 1; r <= c.before; ++r) {
            job.defineField("F1", "Z" + std::to_string(r));
            // printRow breaks pages by itself, unlike the printFields loop of RowRepeat.
            job.printRow();
        }
        job.defineField("F1", "Gruppe");
        // Binds the next printed row to the one following it.
        job.keepWithNext(1);
        job.printRow();
        job.defineField("F1", "Erster");
        job.printRow();
        job.end();
        EXPECT_NE(job.pages().findText("Gruppe", std::size_t(c.keptPage)), nullptr);
        EXPECT_NE(job.pages().findText("Erster", std::size_t(c.keptPage)), nullptr);
        EXPECT_EQ(job.rowCount("TA"), std::size_t(c.before + 2));
        // Kept rows are moved, never cut, so no "gekürzt" line is logged.
        EXPECT_TRUE(log.lines().empty() || log.lines().back().find("gekürzt") == std::string::npos);
    }
}

TEST(ReportJob, OversizeRowIsCutAndTheJobGoesOn) {
    ReportTemplate t = pageTemplate();
    t.tables[0].columns[0].wrap = true;
    t.tables[0].columns[0].width = 150;  // 130 inside: "wort wort" (135) needs two lines
    MessageLog log;
    ReportJob job(t, "test.lst", "Test", {nullptr, &log, nullptr});
    job.enableObject(":TB", false);
    job.print();
    std::string longText;
    for (int i = 0; i < 120; ++i) longText += "wort ";  // 120 lines of 50 units: taller than the body
    for (const std::string& v : {std::string("kurz"), longText, std::string("danach")}) {
        job.defineField("F1", v);
        job.printRow();
    }
    job.end();
    // "kurz" stays on page 1. The 6000-unit row (120 lines × 50) needs a fresh page, where it is
    // clipped to the body and logged as cut, and "danach" follows on page 3.
    EXPECT_EQ(job.pageCount(), 3);
    EXPECT_EQ(job.rowCount("TA"), 3u);
    EXPECT_EQ(countText(job, "kurz", 0), 1);
    EXPECT_EQ(countText(job, "danach", 2), 1);
    const auto& ops = job.pages().ops(1);
    EXPECT_TRUE(std::any_of(ops.begin(), ops.end(), [](const CanvasOp& o) { return o.kind == CanvasOp::PushClip; }));
    EXPECT_TRUE(std::any_of(log.lines().begin(), log.lines().end(),
                            [](const std::string& l) { return l.find("gekürzt gedruckt") != std::string::npos; }));
}

TEST(ReportJob, PageHeadTallerThanThePageStillPrintsEveryRow) {
    ReportTemplate t = pageTemplate();
    t.bands[kPageHead].height = 5000;
    MessageLog log;
    ReportJob job(t, "test.lst", "Test", {nullptr, &log, nullptr});
    job.enableObject(":TB", false);
    job.print();
    for (int r = 1; r <= 10; ++r) {
        job.defineField("F1", "Z" + std::to_string(r));
        job.printRow();
    }
    job.end();
    EXPECT_EQ(job.rowCount("TA"), 10u);
    // The rows still come out once each. Ten pages are enough for one row per page, so the head
    // that is taller than the page doesn't make the job add pages without end.
    EXPECT_LE(job.pageCount(), 10);
    const auto texts = allTexts(job);
    for (int r = 1; r <= 10; ++r) EXPECT_EQ(std::count(texts.begin(), texts.end(), "Z" + std::to_string(r)), 1);
}

TEST(ReportJob, RowsGoToEveryEnabledTableOnly) {
    MessageLog log;
    ReportJob job(pageTemplate(), "test.lst", "Test", {nullptr, &log, nullptr});
    job.print();
    job.defineField("F1", "beide");
    // A row goes to every enabled table, so "beide" appears twice on page 1.
    job.printRow();  // both tables are on by default
    job.enableObject(":TA", false);
    job.defineField("F1", "nur B");
    job.printRow();
    job.enableObject(":TB", false);
    job.defineField("F1", "keine");
    job.printRow();
    job.end();
    EXPECT_EQ(job.rowCount("TA"), 1u);
    EXPECT_EQ(job.rowCount("TB"), 2u);
    EXPECT_EQ(countText(job, "beide", 0), 2);
    EXPECT_EQ(countText(job, "nur B", 0), 1);
    EXPECT_EQ(countText(job, "keine", 0), 0);
    // The row printed with both tables off is neither counted nor stored in the data JSON.
    EXPECT_EQ(job.dataJson().find("keine"), std::string::npos);
    EXPECT_NE(job.dataJson().find("\"TB\":[{\"F1\":\"beide\"},{\"F1\":\"nur B\"}]"), std::string::npos)
        << job.dataJson();
}

TEST(ReportJob, ConditionsFollowBooleanVariables) {
    struct Case {
        const char* value;
        bool shown;
    };
    // "J" and "T" count as true, "N" and "F" as false.
    for (const Case c : {Case{"J", true}, Case{"T", true}, Case{"N", false}, Case{"F", false}}) {
        ReportTemplate t = pageTemplate();
        Element when = textElement(100, "wenn gesetzt");
        when.condition.when = "rg7=BSB";
        Element unless = textElement(150, "wenn nicht gesetzt");
        unless.condition.unless = "rg7=BSB";
        t.bands[kReportHead].height = 200;
        t.bands[kReportHead].elements = {when, unless};
        // A table's condition hides it completely, heading included, so "Name B" counts the shown
        // case.
        t.tables[1].condition.when = "rg7=BSB";
        MessageLog log;
        ReportJob job(t, "test.lst", "Test", {nullptr, &log, nullptr});
        // A name containing '=' is accepted as a boolean variable and isn't reported as unknown.
        job.defineVariable("rg7=BSB", c.value, ValueType::Boolean);
        job.defineVariable("Zeitraum", "2011");
        job.print();
        job.defineField("F1", "x");
        job.defineField("F2", "1");
        job.printRow();
        job.end();
        EXPECT_EQ(countText(job, "wenn gesetzt", 0), c.shown ? 1 : 0) << c.value;
        EXPECT_EQ(countText(job, "wenn nicht gesetzt", 0), c.shown ? 0 : 1) << c.value;
        EXPECT_EQ(countText(job, "Name B", 0), c.shown ? 1 : 0) << c.value;
        EXPECT_TRUE(job.unknownNames().empty());
    }
}

TEST(ReportJob, PageCountInsideAVariableAndUnknownNamesPrintEmpty) {
    ReportTemplate t = pageTemplate();
    t.bands[kReportFoot].height = 100;
    t.bands[kReportFoot].elements.push_back(textElement(0, "{Text1}"));
    t.bands[kReportFoot].elements.push_back(textElement(50, "<{Gibtsnicht}> {ohne Ende"));
    MessageLog log;
    ReportJob job(t, "test.lst", "Test", {nullptr, &log, nullptr});
    job.defineVariable("Text1", "Kenntnisnahme bis Seite {Seiten}. {Zeitraum}");
    job.print();
    job.enableObject(":TB", false);
    job.defineField("F1", "a");
    job.defineField("F2", "b");
    // 49 + 49 + 22 rows make 3 pages. The report foot prints after the last row, on page 3.
    for (int r = 0; r < 120; ++r) job.printRow();  // 3 pages
    job.end();
    ASSERT_EQ(job.pageCount(), 3);
    // A variable's own braces other than the page count stay as they are.
    EXPECT_EQ(countText(job, "Kenntnisnahme bis Seite 3. {Zeitraum}", 2), 1);
    // An undefined name prints as empty, and a brace without its end stays as text.
    EXPECT_EQ(countText(job, "<> {ohne Ende", 2), 1);
    // Zeitraum is unknown here because only the page head and foot use it and it is never defined.
    // Inside Text1 it stays literal.
    EXPECT_EQ(job.unknownNames(), (std::set<std::string>{"Gibtsnicht", "Zeitraum"}));
}

TEST(ReportJob, FlowColumnsFillTheSecondColumnBeforeANewPage) {
    ReportTemplate t = pageTemplate();
    // Dropping TB leaves one table, so no enableObject call is needed.
    t.tables.resize(1);
    t.tables[0].flowColumns = 2;
    MessageLog log;
    ReportJob job(t, "test.lst", "Test", {nullptr, &log, nullptr});
    job.print();
    // Each column holds 49 rows of 50 under its own heading, so "Name A" appears twice on page 1
    // and Z99 starts page 2.
    for (int r = 1; r <= 100; ++r) {  // 49 + 49 on page 1, 2 on page 2
        job.defineField("F1", "Z" + std::to_string(r));
        job.printRow();
    }
    job.end();
    ASSERT_EQ(job.pageCount(), 2);
    EXPECT_EQ(countText(job, "Name A", 0), 2);
    const CanvasOp* z1 = job.pages().findText("Z1", 0);
    const CanvasOp* z50 = job.pages().findText("Z50", 0);
    ASSERT_TRUE(z1 && z50);
    EXPECT_DOUBLE_EQ(z50->y, z1->y);               // top of the second column
    EXPECT_DOUBLE_EQ(z50->x - z1->x, 1990.0 / 2);  // half the page further right
    EXPECT_NE(job.pages().findText("Z99", 1), nullptr);
}

TEST(ReportJob, RefusedNamesShowTheDefineMessageAndTheJobGoesOn) {
    struct Case {
        std::string name;
        ValueType type;
        const char* message;
    };
    // -13 marks names that are refused: empty, longer than 64 characters, or containing '{' or a
    // tab. -14 marks redefining Zeitraum with another type.
    const std::vector<Case> cases{
        {"", ValueType::Text, "DefineTextFields : Fehler -13"},
        {std::string(65, 'x'), ValueType::Number, "DefineRealFields xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx: Fehler -13"},
        {"a{b", ValueType::Boolean, "DefineBoolVars a{b: Fehler -13"},
        {"a\tb", ValueType::Integer, "DefineIntegerVars a\tb: Fehler -13"},
        {"Zeitraum", ValueType::Number, "DefineRealFields Zeitraum: Fehler -14"},
    };
    ScriptedPrompter prompter;
    MessageLog log;
    ReportJob job(pageTemplate(), "test.lst", "Test", {&prompter, &log, nullptr});
    ASSERT_TRUE(job.defineVariable("Zeitraum", "2011"));
    for (const Case& c : cases) EXPECT_FALSE(job.defineVariable(c.name, "1", c.type)) << c.name;
    // Exactly 64 characters is accepted, which puts the length limit between 64 and 65.
    EXPECT_TRUE(job.defineVariable(std::string(64, 'y'), "ok"));
    std::vector<std::string> expected;
    for (const Case& c : cases) expected.push_back(c.message);
    EXPECT_EQ(prompter.messages(), expected);
    job.print();
    job.end();
    // The refused redefinition left Zeitraum as "2011", and the job still prints.
    EXPECT_EQ(countText(job, "Kopf 2011 Seite 1 von 1", 0), 1);
}

}  // namespace
}  // namespace orv::rd
