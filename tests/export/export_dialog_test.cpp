/*
 * Tests the Qt export interface: the export dialog's format-to-missing-value rule and its options,
 * the shared period dialog refusing a start after the end, the export menu sending the user to the
 * selection page when nothing is selected, and a progress-run CSV export over three months against
 * a FakeServer. ensureApp provides one QApplication for the process, and screenshot saves widget
 * images only when the ORV_SCREENSHOTS environment variable names a directory.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QRadioButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/dates.h"
#include "core/prompter.h"
#include "support/temp_dir.h"
#include "shell/date_controls.h"
#include "shell/fo_datum.h"
#include "export/ui/export_dialog.h"
#include "export/ui/export_run.h"
#include "model/catalogue.h"
#include "model/fake_server.h"
#include "model/monthfile.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

// Creates the QApplication once, and only if none exists. argc and argv are static because Qt
// requires them to stay valid for the application's lifetime.
void ensureApp() {
    static int argc = 1;
    static char name[] = "orv_export_ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)app;
}

void screenshot(QWidget& w, const char* name) {
    const char* dir = std::getenv("ORV_SCREENSHOTS");
    // Without the variable, or when it is empty, nothing is shown or saved.
    if (!dir || !*dir) return;
    w.adjustSize();
    w.show();
    QApplication::processEvents();
    w.grab().save(QDir(QString::fromUtf8(dir)).filePath(QString::fromUtf8(name) + ".png"));
}

TEST(ExportDialog, TheFormatSetsTheMissingValueOption) {
    ensureApp();
    ui::ExportDialog dialog(3, encodeDate(2012, 2, 1), encodeDate(2012, 2, 3));
    EXPECT_EQ(dialog.windowTitle(), "Export von Daten");
    EXPECT_TRUE(dialog.formatButton(ExportFormat::Text)->isChecked());
    EXPECT_TRUE(dialog.indicesButton()->isChecked());
    EXPECT_TRUE(dialog.dateColumnBox()->isChecked());
    struct Step {
        ExportFormat format;
        bool checked, enabled;
    };
    // The steps follow missingOptionFor: enabled is the inverse of locked, and switching from Xls
    // back to Text clears the forced check.
    const Step steps[] = {{ExportFormat::Xls, true, false},
                          {ExportFormat::Text, false, true},
                          {ExportFormat::Csv, false, false},
                          {ExportFormat::Xlsx, false, true}};
    for (const Step& s : steps) {
        dialog.setFormat(s.format);
        EXPECT_EQ(dialog.missingBox()->isChecked(), s.checked) << exportFormatKey(s.format);
        EXPECT_EQ(dialog.missingBox()->isEnabled(), s.enabled) << exportFormatKey(s.format);
        EXPECT_EQ(dialog.options().format, s.format);
    }
    // The user may still choose 0 for a text file.
    dialog.setFormat(ExportFormat::Text);
    // On Text the box is enabled, so it can be checked by hand.
    dialog.missingBox()->setChecked(true);
    dialog.namesButton()->setChecked(true);
    dialog.dateColumnBox()->setChecked(false);
    const ExportOptions o = dialog.options();
    EXPECT_TRUE(o.missingAsZero);
    EXPECT_TRUE(o.names);
    EXPECT_FALSE(o.dateColumn);
    dialog.setFormat(ExportFormat::Xls);
    screenshot(dialog, "export_dialog");
}

// The export asks for its period with the shared "Zeitraum auswählen".
TEST(ExportDialog, PeriodStartAfterEndIsRefused) {
    ensureApp();
    ScriptedPrompter prompter;
    ui::TFo_Datum period(prompter);
    period.prepare({encodeDate(2010, 1, 1), encodeDate(2012, 12, 31)}, encodeDate(2012, 2, 3));
    period.show();
    period.startSide().show({2012, 2, 3});
    period.endSide().show({2012, 2, 1});
    // Selecting with start after end shows the message and leaves the dialog open.
    period.select();
    EXPECT_TRUE(period.isVisible());  // stays open
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Datumsauswahl ist nicht korrekt !"});
    period.endSide().show({2012, 2, 4});
    screenshot(period, "export_period");
    // A valid period closes the dialog, and the result carries both dates.
    period.select();
    EXPECT_FALSE(period.isVisible());
    EXPECT_FALSE(period.result().cancelled);
    EXPECT_EQ(period.result().startDate(), encodeDate(2012, 2, 3));
    EXPECT_EQ(period.result().endDate(), encodeDate(2012, 2, 4));
}

TEST(ExportMenuUi, NoSelectionBringsTheSelectionPageWithoutAnyDialog) {
    ensureApp();
    ScriptedPrompter prompter;
    Catalogue catalogue;
    GraphRecords records{};
    ui::ExportMenuContext ctx;
    ctx.env.prompter = &prompter;
    ctx.catalogue = &catalogue;
    ctx.records = &records;
    ctx.state = {false, false};
    int shown = 0;
    ctx.showSelectionForExport = [&] { ++shown; };
    // A null parent is enough because no dialog is opened when nothing is selected.
    EXPECT_FALSE(ui::runExportMenu(nullptr, ctx).has_value());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(prompter.messages(),
              std::vector<std::string>{"Sie haben keine Werte ausgewählt (s.Auswahl, Grafik u. Export) !"});
}

TEST(ExportMenuUi, ExportWithProgressWritesTheFile) {
    ensureApp();
    TempDir tmp;
    const fs::path root = fs::path(tmp.path()) / "server", program = fs::path(tmp.path()) / "prog";
    fs::create_directories(root / "@_ANL1");
    fs::create_directories(program);
    // January to March 2012 hold 31+29+31 = 91 days. Each value is m*100+d, so 31 March holds 331.
    for (int m = 1; m <= 3; ++m) {
        std::vector<DayRecord> recs;
        for (int d = 1; d <= Tage_im_Monat(m, 2012); ++d) {
            DayRecord r;
            r.setDate(2012, m, d);
            r[2] = m * 100 + d;
            recs.push_back(r);
        }
        writeDayRecordFile(root / "@_ANL1" / ("DATA_" + std::to_string(m) + "_2012.zzz"), recs);
    }
    orv::testing::FakeServer server(root, program);
    ScriptedPrompter prompter;
    ModelEnv env;
    env.server = &server;
    env.prompter = &prompter;
    env.programDir = program.string() + "/";
    ExportJob job;
    job.plant = "@_ANL1";
    job.from = encodeDate(2012, 1, 1);
    job.to = encodeDate(2012, 3, 31);
    job.parameters = {2};
    job.options.format = ExportFormat::Csv;
    job.path = tmp.file("BDV_EXP.CSV");
    const ExportOutcome r = ui::runExportWithProgress(nullptr, env, job);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.days, 91);
    std::ifstream in(job.path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // CSV writes the whole number without decimals.
    EXPECT_NE(ss.str().find("\r\n31.3.2012;331\r\n"), std::string::npos);
    // A complete run ends with the single message naming the written file.
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Datei  > " + job.path + " < wurde geschrieben."});
}

}  // namespace
}  // namespace orv::testing
