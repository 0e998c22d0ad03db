// "Leistungsvergleich vorbereiten" offscreen against a real orventix-server
// with the demo plants: opening from the plant's settings, the start month's
// text summary, " Ansicht" into the preview and a PDF, the save buttons.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include <filesystem>
#include <fstream>

#include "core/config.h"
#include "core/dates.h"
#include "core/files.h"
#include "journal/rights.h"
#include "regulatory/ui/tfo_leistung_ll.h"
#include "reportdesigner/ui/report_preview.h"
#include "support/cli_run.h"
#include "support/demo_window_fixture.h"
#include "support/gui_helpers.h"

namespace orv::ui {
namespace {

namespace fs = std::filesystem;

// Each test builds its windows from env(). The suite starts one demo server, and storeMonths puts
// monthly reports on it. Reports stored by one test stay there for the later tests of the suite.
class LeistungWindowTest : public testing::DemoWindowTest {
protected:
    // The monthly reports the comparison reads are stored by the tests.
    static void SetUpTestSuite() { startDemoServer(false); }
    // Connects with the same journal date that env() hands to the window, opens plant 1 and logs
    // in as the server's admin. Each step is asserted, so a failed connection or login stops the
    // test before any window exists.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(connectDemo(encodeDate(2011, 3, 15)));
        ASSERT_NO_FATAL_FAILURE(openPlant1());
        const auto& o = server_->options();
        link_->send({"PP", "@_ANL0", link_->journalDate(), o.adminName, *encodePassword(o.adminPassword)});
        ASSERT_TRUE(link_->loggedIn());
    }

    // Returns a fresh environment on each call. It points at the fixture's model, prompter and
    // settings, so every window shares one message list and one answer queue. Tests copy it and
    // add hooks (printOptions, onPreview, checkRight) before they build a window. The run's export
    // files land in the "export" subdirectory.
    LeistungWindowEnv env() {
        LeistungWindowEnv e;
        e.model = model_.get();
        e.prompter = &prompter_;
        e.settings = &settings_;
        e.programDir = dir_.path();
        e.exportDir = dir_.file("export");
        e.journalDate = encodeDate(2011, 3, 15);
        return e;
    }

    // The monthly reports the comparison reads, stored as the batch does.
    static void storeMonths(std::initializer_list<int> months) {
        // The scratch directory is named after the server port, so two suites with different
        // servers don't share it. The admin password goes to the CLI through a file given with
        // --passwort-datei.
        const fs::path scratch = fs::temp_directory_path() / ("leistung-ui-" + std::to_string(server_->port()));
        fs::create_directories(scratch);
        std::ofstream(scratch / "pw.txt") << server_->options().adminPassword << "\n";
        // Runs "monatsbericht m 2011 --speichern" once per month. A non-zero status fails with the
        // CLI's stderr. The helper is static and void, so ASSERT_EQ leaves only the helper;
        // callers wrap it in ASSERT_NO_FATAL_FAILURE.
        for (int m : months) {
            const testing::CliRun r =
                testing::runCliOn(*server_, scratch.string(),
                                  {"monatsbericht", std::to_string(m), "2011", "--speichern", "--benutzer",
                                   server_->options().adminName, "--passwort-datei", (scratch / "pw.txt").string()});
            ASSERT_EQ(r.status, 0) << r.err;
        }
        fs::remove_all(scratch);
    }

    // Matches a substring against every message the shared prompter has shown so far, including
    // messages from earlier steps of the test.
    bool said(const std::string& text) const {
        for (const auto& m : prompter_.messages())
            if (m.find(text) != std::string::npos) return true;
        return false;
    }

    // Passed by pointer into every env(). The designer test sets llDesigner before it builds a
    // window, and that switches designBox on.
    ProgramSettings settings_;
};

TEST_F(LeistungWindowTest, OpensFromThePlantSettingsAndShowsTheForm) {
    TFo_Leistung_LL w(env());
    w.show();
    // Demo plant: RG7 = 1 (primary clarifier), RG8 = 0 (NH4-N), limits 120/7500/30/1800.
    EXPECT_TRUE(w.bsbRadio(1)->isChecked());
    EXPECT_TRUE(w.nRadio(0)->isChecked());
    EXPECT_TRUE(w.pRadio(1)->isChecked());
    EXPECT_EQ(w.limitEdit(1)->text(), "7500");
    EXPECT_EQ(w.sbGrid()->item(1, 1)->text(), "10");
    EXPECT_EQ(w.nbGrid()->item(0, 1)->text(), "0,5");
    // The month combos count from zero starting at January: index 2 is March, the journal month,
    // and toMonth index 3 below gives April in the PDF's period.
    EXPECT_EQ(w.fromMonth()->currentIndex(), 2);
    EXPECT_FALSE(w.designBox()->isEnabled());

    // No monthly report stored yet: the start month says so, " Ansicht" stops.
    w.setStartMonth(3);
    EXPECT_TRUE(said("Der ERWEITERTE Monatsbericht für März ist nicht vorhanden !"));
    EXPECT_FALSE(w.show_());
    EXPECT_TRUE(said("Der Monatsbericht für März ist nicht vorhanden !"));

    // Storing March and April makes the later run span two months, so months == 2.
    ASSERT_NO_FATAL_FAILURE(storeMonths({3, 4}));
    // Choosing the start month again reloads the summary, and the inflow grid now has a value.
    w.setStartMonth(3);
    EXPECT_FALSE(w.inflowGrid()->item(0, 0)->text().isEmpty());
    w.toMonth()->setCurrentIndex(3);
    w.samplingBox(0)->setCurrentIndex(0);  // BSB: 2 h
    testing::saveScreenshot(&w, "leistung_window");

    // Answers are taken in order: the first accepts the BSB × 1,5 conversion and the second
    // refuses the P × 1,125 one. This is why bsbConverted is true, pConverted is false and "x 1,5"
    // appears in the PDF.
    prompter_.yesNoAnswers = {true, false};  // BSB × 1,5: yes; P × 1,125: no
    const std::string pdf = dir_.file("leistung.pdf");
    int pages = 0;
    LeistungWindowEnv e = env();
    // Print choice aimed at the PDF path. The preview hook casts the dialog to ReportPreview to
    // read its page count before saving a screenshot.
    e.printOptions = [&] { return std::optional<PrintChoice>(PrintChoice{{}, 1, pdf}); };
    e.onPreview = [&](QDialog& d) {
        pages = static_cast<ReportPreview&>(d).pages();
        d.resize(900, 760);
        testing::saveScreenshot(&d, "leistung_preview");
    };
    // A second window is needed because w was built without hooks. It repeats the selections
    // because each window starts from its own defaults.
    TFo_Leistung_LL x(e);
    x.setStartMonth(3);
    x.toMonth()->setCurrentIndex(3);
    x.samplingBox(0)->setCurrentIndex(0);
    ASSERT_TRUE(x.show_());
    ASSERT_TRUE(x.lastRun() && x.lastRun()->ok);
    EXPECT_TRUE(x.lastRun()->bsbConverted);
    EXPECT_FALSE(x.lastRun()->pConverted);
    EXPECT_EQ(x.lastRun()->result->months, 2);
    EXPECT_GT(pages, 0);
    EXPECT_TRUE(fileExists(pdf));
    const FileContents record = readWholeFile(dir_.file("export/LEISTUNG32.BDV"));
    ASSERT_EQ(record.bytes.size(), 11881u);
    EXPECT_EQ(static_cast<unsigned char>(record.bytes[191]), 2);
    EXPECT_TRUE(fileExists(dir_.file("export/LEISTXT.BDV")));
    // pdftotext with "-" writes the extracted text to stdout.
    const std::string text = testing::shellOutput("pdftotext '" + pdf + "' -");
    EXPECT_NE(text.find("Zeitraum : März 2011 bis April 2011"), std::string::npos);
    EXPECT_NE(text.find("x 1,5"), std::string::npos);
}

TEST_F(LeistungWindowTest, SaveButtonsCheckRightsAndInput) {
    bool allow = false;
    LeistungWindowEnv e = env();
    // Checks that saving asks for the limits right and answers with allow, which starts out false.
    e.checkRight = [&](int entry) {
        EXPECT_EQ(entry, kRightGrenzwerteAendern);
        return allow;
    };
    TFo_Leistung_LL w(e);
    w.limitEdit(0)->setText(QStringLiteral("135,5"));
    EXPECT_FALSE(w.saveLimits());  // refused: nothing written
    // The refused save left the demo value 120 (first of 120/7500/30/1800) unchanged.
    EXPECT_EQ(model_->limits().readString("Leistungsgrenzen", "LeiGr1", ""), "120");

    allow = true;
    struct Case {
        int tab;  // 0 limits, 1 SB grid, 2 NB grid
        int row, column;
        const char* text;
        const char* message;
    };
    const Case refused[] = {
        {0, 2, 0, "viel", "Unzulässiger Grenzwert !"},
        {1, 1, 2, "x", "Falsche Angabe in CSB [mg/l] Stufe 2"},
        {2, 4, 1, "", "Falsche Angabe in P-Gesamt [mg/l] Stufe 5"},
    };
    // A fresh window per case keeps one case's edit from reaching the next. The messages name
    // stage row + 1: row 1 gives "Stufe 2" and row 4 gives "Stufe 5".
    for (const Case& c : refused) {
        SCOPED_TRACE(c.message);
        TFo_Leistung_LL v(e);
        if (c.tab == 0) {
            v.limitEdit(c.row)->setText(QString::fromUtf8(c.text));
            EXPECT_FALSE(v.saveLimits());
        } else {
            QTableWidget* grid = c.tab == 1 ? v.sbGrid() : v.nbGrid();
            grid->item(c.row, c.column)->setText(QString::fromUtf8(c.text));
            // saveLevels(true) saves the SB grid and false the NB grid, matching tabs 1 and 2.
            EXPECT_FALSE(v.saveLevels(c.tab == 1));
        }
        EXPECT_TRUE(said(c.message));
    }

    w.limitEdit(0)->setText(QStringLiteral("135,5"));
    EXPECT_TRUE(w.saveLimits());
    w.sbGrid()->item(1, 1)->setText(QStringLiteral("12"));
    // The SB cell was "10" at the start. After "12" the stored list reads 5|12|20|30|31, so only
    // the second stage changed.
    EXPECT_TRUE(w.saveLevels(true));
    // On the server: fetched again, the new values are there.
    ASSERT_EQ(model_->fetchLimits(), LimitsFetch::Ok);
    EXPECT_EQ(model_->limits().readString("Leistungsgrenzen", "LeiGr1", ""), "135,5");
    EXPECT_EQ(model_->limits().readString("Sauerstoffbedarf", "BSBStufen", ""), "5|12|20|30|31");
}

TEST_F(LeistungWindowTest, FormularEinrichtenOpensTheDesignerWithoutARun) {
    settings_.llDesigner = true;
    TFo_Leistung_LL w(env());
    ASSERT_TRUE(w.designBox()->isEnabled());
    w.designBox()->setChecked(true);
    // The template is chosen first (titled as the job); cancelling ends it.
    prompter_.fileAnswers = {std::nullopt, dir_.file("Leistungsvergleich_2015.lst")};
    EXPECT_FALSE(w.show_());
    ASSERT_FALSE(prompter_.asked.empty());
    EXPECT_EQ(prompter_.asked.back().caption, "Leistungsvergleich einrichten");

    QString designer;
    // The designer is modal, so the hook closes it to let show_ return.
    testing::onNextModal([&](QWidget* d) {
        designer = d->objectName();
        d->close();
    });
    EXPECT_TRUE(w.show_());
    EXPECT_EQ(designer, "TFo_Designer");
    // Nothing was evaluated or written.
    EXPECT_FALSE(w.lastRun());
    EXPECT_FALSE(fileExists(dir_.file("export/LEISTUNG32.BDV")));
}

}  // namespace
}  // namespace orv::ui
