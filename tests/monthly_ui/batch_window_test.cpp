// The batch monthly reports offscreen against a real orventix-server:
// TFo_Monatsberichte for one month, in short mode with the designer report,
// for all months, and the detail export of TFo_MoPrt.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/config.h"
#include "core/files.h"
#include "journal/rtf.h"
#include "monthly/report_source.h"
#include "monthly_ui/month_window_fixture.h"
#include "reportdesigner/ui/report_preview.h"

namespace orv::ui {
namespace {

namespace fs = std::filesystem;

// Fixture over MonthWindowTest that adds a context builder, a runner that drives the batch window
// from a timer, and helpers that read the batch log and whole files.
class BatchWindowTest : public MonthWindowTest {
protected:
    // Batch context for the loaded plant, with the export directory under the test's temp
    // directory, where the details files land.
    MonthBatchContext context() {
        MonthBatchContext b = batchContext(menu({}));
        b.exportDir = dir_.file("export");
        return b;
    }
    // Runs the window and drives it once it is shown; it closes afterwards.
    void run(const MonthBatchContext& b, int month, int year, bool shortMode,
             const std::function<void(TFo_Monatsberichte&)>& drive) {
        // The timer fires once the window's event loop runs, 50 ms later in short mode, and
        // accept() then closes the window; drive is copied into the timer callback.
        Monatsberichte_erstellen(b, month, year, shortMode, [&](TFo_Monatsberichte& w) {
            QTimer::singleShot(shortMode ? 50 : 0, &w, [&w, drive] {
                drive(w);
                w.accept();
            });
        });
    }
    // Returns the rows of the batch log list widget as strings, from top to bottom.
    std::vector<std::string> logLines(const TFo_Monatsberichte& w) {
        std::vector<std::string> l;
        for (int i = 0; i < w.batchLog()->count(); ++i) l.push_back(w.batchLog()->item(i)->text().toStdString());
        return l;
    }
    // Reads a whole file in binary, so its line endings stay as written.
    std::string text(const std::string& path) {
        std::stringstream s;
        s << std::ifstream(path, std::ios::binary).rdbuf();
        return s.str();
    }
};

TEST_F(BatchWindowTest, OneMonthFillsTheYearTableStoresOnYesAndSavesItsFiles) {
    loadPlant(1);
    bool stored = false;
    std::string firstLine, detailsMessage;
    run(context(), 2, 2011, false, [&](TFo_Monatsberichte& w) {
        EXPECT_EQ(w.windowTitle(), " Monatsberichte erstellen");
        EXPECT_EQ(w.yearBox()->value(), 2011);
        EXPECT_EQ(w.monthBox()->currentText(), "Februar");
        // Row 0 holds the month names and rows 1 to 100 the values; month m sits in column m + 1,
        // so February is column 3 and January column 2.
        EXPECT_EQ(w.yearTable()->rowCount(), 101);
        EXPECT_EQ(w.yearTable()->columnCount(), 14);
        EXPECT_EQ(w.yearTable()->item(0, 3)->text(), "Februar");
        w.allMonthsBox()->setChecked(false);
        prompter_.yesNoAnswers = {true, true};  // the extraneous water, "Neuen Monatsbericht speichern ?"
        w.create();
        ASSERT_TRUE(w.succeeded());
        ASSERT_FALSE(prompter_.asked.empty());
        EXPECT_EQ(prompter_.asked.back().text, "Neuen Monatsbericht speichern ?");
        // Storing asked for the save right exactly once.
        EXPECT_EQ(rightsAsked, std::vector<int>{kRightMonatsprotokollSpeichern});
        const auto log = logLines(w);
        EXPECT_EQ(std::count(log.begin(), log.end(), "********* Monat 2/2011"), 1);
        // Stored means that no log line reports the month as not saved; the result is checked
        // after run.
        stored = std::none_of(log.begin(), log.end(), [](const std::string& l) {
            return l.find("nicht gespeichert") != std::string::npos;
        });
        firstLine = w.reportText()->toPlainText().split('\n').front().toStdString();
        // February's column of the year table has values; January's is still empty.
        int feb = 0, jan = 0;
        for (int r = 1; r <= 100; ++r) {
            feb += w.yearTable()->item(r, 3) && !w.yearTable()->item(r, 3)->text().isEmpty();
            jan += w.yearTable()->item(r, 2) && !w.yearTable()->item(r, 2)->text().isEmpty();
        }
        EXPECT_GT(feb, 0);
        EXPECT_EQ(jan, 0);
        screenshot(w, "monatsberichte_tabelle");

        // "Details": the file, its table and the message.
        const auto details = w.exportDetails();
        ASSERT_TRUE(details);
        EXPECT_EQ(fs::path(*details).filename(), "Monatsdetails-2011_2.txt");
        // 39 rows, the same count the MoPrt export test reads as lines.
        EXPECT_EQ(w.detailTable()->rowCount(), 39);
        detailsMessage = prompter_.asked.back().text;

        // "Tabelle" and "Tabelle lesen" give back the same cells; "Text speichern" RTF.
        const std::string tab = dir_.file("jahr.TXT"), rtf = dir_.file("text.RTF");
        // One file answer for each of the three dialogs, in order: save table, read table, save
        // text.
        prompter_.fileAnswers = {tab, tab, rtf};
        const QString cell = w.yearTable()->item(0, 3)->text();
        ASSERT_TRUE(w.saveYearTable());
        EXPECT_EQ(prompter_.asked.back().text, "Monatstabelle_2011.TXT");
        // Overwriting the cell before reading shows that readYearTable restores it from the file.
        w.yearTable()->item(0, 3)->setText("x");
        ASSERT_TRUE(w.readYearTable());
        EXPECT_EQ(w.yearTable()->item(0, 3)->text(), cell);
        ASSERT_TRUE(w.saveText());
        EXPECT_EQ(prompter_.asked.back().text, "Monatsbericht für Februar 2011.RTF");
        const RtfDocument doc = readRtf(text(rtf));
        ASSERT_GT(doc.paragraphs.size(), 2u);
        EXPECT_EQ(doc.paragraphs[0].text(), "Monatsbericht für Februar 2011");
    });
    // These results are copied out of the drive lambda and checked after the window has closed.
    EXPECT_EQ(firstLine, "Monatsbericht für Februar 2011");
    EXPECT_TRUE(stored);
    EXPECT_EQ(detailsMessage, "Detaildaten wurden in " + dir_.file("export") + "/Monatsdetails-2011_2.txt gespeichert.");
}

// A prompter that answers by its script and, at every question or prompt,
// notes what the batch log shows at that moment.
struct WatchingPrompter : ScriptedPrompter {
    std::function<void()> onAsk;
    // Both overrides run onAsk before the scripted answer is taken, so the log is sampled while
    // the question is pending.
    bool askYesNo(const std::string& text, MessageKind kind, const std::string& caption) override {
        if (onAsk) onAsk();
        return ScriptedPrompter::askYesNo(text, kind, caption);
    }
    std::optional<std::string> input(const std::string& caption, const std::string& prompt,
                                     const std::string& initial) override {
        if (onAsk) onAsk();
        return ScriptedPrompter::input(caption, prompt, initial);
    }
};

// The extraneous-water result that explains the next question stands in the
// batch log when that question is asked, not only after the month (once).
TEST_F(BatchWindowTest, ExtraneousWaterWarningIsInTheLogBeforeTheQuestion) {
    loadPlant(1);
    WatchingPrompter asker;
    MonthBatchContext b = context();
    b.prompter = &asker;
    // Not kept: the dry-weather day, then the minimum asked again, then kept; not stored.
    asker.yesNoAnswers = {false, true, false};
    asker.inputAnswers = {std::nullopt, std::string("20")};
    auto warning = [](const std::string& l) { return l.find("Fremdwasserberechnung ergibt") != std::string::npos; };
    bool warnedBeforeAQuestion = false;
    std::vector<std::string> log;
    run(b, 2, 2011, false, [&](TFo_Monatsberichte& w) {
        // Set inside drive because the hook needs the window w, which exists only there.
        asker.onAsk = [&] {
            const auto now = logLines(w);
            warnedBeforeAQuestion |= std::any_of(now.begin(), now.end(), warning);
        };
        w.allMonthsBox()->setChecked(false);
        w.create();
        log = logLines(w);
    });
    // The final log holds exactly one warning line, and it was already present when some question
    // came.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), warning), 1);
    EXPECT_TRUE(warnedBeforeAQuestion);
}

TEST_F(BatchWindowTest, ShortModeShowsTheDesignerReportBeforeTheStoreQuestion) {
    loadPlant(1);
    MonthBatchContext b = context();
    ReportJobFlow flow;
    flow.programDir = dir_.path();
    ProgramSettings settings;
    flow.settings = &settings;
    flow.prompter = &prompter_;
    int options = 0, pages = 0;
    std::size_t askedAtPreview = 0;
    // Counts the option dialogs and answers each with a default PrintChoice, so the report runs
    // without a dialog.
    flow.askOptions = [&] {
        ++options;
        return std::optional<PrintChoice>(PrintChoice{});
    };
    // Records the preview's page count and how many questions had been asked up to that point.
    flow.onPreview = [&](ReportPreview& p) {
        pages = p.pages();
        askedAtPreview = prompter_.asked.size();
        screenshot(p, "monatsbericht_kurz_vorschau");
    };
    b.shortReport = monthShortReport(flow, *model_);
    prompter_.yesNoAnswers = {false};  // not stored
    bool evaluated = false;
    run(b, 3, 2011, true, [&](TFo_Monatsberichte& w) {
        evaluated = w.succeeded();
        // Short mode starts with the all-months box unchecked.
        EXPECT_FALSE(w.allMonthsBox()->isChecked());
    });
    EXPECT_TRUE(evaluated);
    EXPECT_EQ(options, 1);
    EXPECT_GE(pages, 1);
    // The question comes after the preview, and nothing was stored.
    ASSERT_EQ(prompter_.asked.size(), askedAtPreview + 1);
    EXPECT_EQ(prompter_.asked.back().text, "Neuen Monatsbericht speichern ?");
    // Answering no means the save right is never requested.
    EXPECT_TRUE(rightsAsked.empty());
}

TEST_F(BatchWindowTest, AllMonthsAskOnceThenRunTwelveMonthsWithTheirDetails) {
    loadPlant(1);
    std::vector<std::string> log;
    std::size_t asked = 0;
    run(context(), 5, 2012, false, [&](TFo_Monatsberichte& w) {
        // Outside short mode, the all-months box starts checked.
        ASSERT_TRUE(w.allMonthsBox()->isChecked());
        prompter_.yesNoAnswers = {true};
        w.create();
        log = logLines(w);
        asked = prompter_.asked.size();
        screenshot(w, "monatsberichte_alle");
    });
    // The question only: no message box, prompt or dialog in the run.
    EXPECT_EQ(asked, 1u);
    // The extraneous-water step is not called in the all-months run.
    EXPECT_EQ(fremd_.calls, 0);
    for (int m = 1; m <= 12; ++m) {
        // Each month's marker appears once, and each month leaves its own details file in the
        // export directory.
        EXPECT_EQ(std::count(log.begin(), log.end(), "********* Monat " + std::to_string(m) + "/2012"), 1) << m;
        EXPECT_TRUE(fs::exists(dir_.file("export") + "/Monatsdetails-2012_" + std::to_string(m) + ".txt")) << m;
    }
}

TEST_F(BatchWindowTest, AllMonthsWithoutTheRightRunNothing) {
    loadPlant(1);
    // The fixture's right check now refuses, which is expected to stop the whole run.
    rightGranted = false;
    // Starts at 1 so that the expectation of 0 fails if drive never runs.
    std::size_t logLinesAfter = 1;
    run(context(), 5, 2012, false, [&](TFo_Monatsberichte& w) {
        w.create();
        logLinesAfter = std::size_t(w.batchLog()->count());
    });
    EXPECT_EQ(rightsAsked, std::vector<int>{kRightMonatsprotokollSpeichern});
    EXPECT_EQ(logLinesAfter, 0u);
    EXPECT_TRUE(prompter_.asked.empty());  // not even the question
}

TEST_F(BatchWindowTest, MoPrtExportierenWritesTheMonthsDetails) {
    loadPlant(1);
    prompter_.yesNoAnswers = {false};
    std::optional<std::string> path;
    // The menu callback exports the details from the TFo_MoPrt view and keeps the returned path.
    Monatsbericht_anzeigen(menu([&](TFo_MoPrt& w) { path = w.exportDetails(); }), 2, 2011, true);
    ASSERT_TRUE(path);
    EXPECT_EQ(prompter_.asked.back().text, "Detaildaten wurden in " + *path + " gespeichert.");
    std::ifstream f(*path, std::ios::binary);
    int rows = 0;
    for (std::string l; std::getline(f, l);) ++rows;
    // One line per detail row, 39 as in the batch window's detail table.
    EXPECT_EQ(rows, 39);
}

}  // namespace
}  // namespace orv::ui
