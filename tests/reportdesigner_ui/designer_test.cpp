// The report preview and the report designer, offscreen: pages, PDF, and a
// column's width and field changed in the designer, seen in its live preview
// and kept by saving.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/config.h"
#include "core/log.h"
#include "core/prompter.h"
#include "reportdesigner/job_schemas.h"
#include "reportdesigner/report_job.h"
#include "reportdesigner/ui/report_designer.h"
#include "reportdesigner/ui/report_preview.h"
#include "reportdesigner/ui/report_run.h"
#include "support/cli_run.h"
#include "support/gui_helpers.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

// Returns one QApplication built on the first call and reused by every later call and every test
// in the process. argc and argv are static because QApplication keeps references to them, so they
// must outlive it.
QApplication& app() {
    static int argc = 1;
    static char name[] = "orv_reportdesigner_ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication a(argc, argv);
    return a;
}

// Each test gets its own scripted prompter and message log, and a directory under the system temp
// path that TearDown removes with everything written into it.
class ReportUi : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        // The process id keeps test processes running side by side apart. Tests in one process
        // reuse the name, which works because TearDown has removed the directory before the next
        // SetUp.
        dir = fs::temp_directory_path() / ("orv-rd-ui-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    ScriptedPrompter prompter;
    MessageLog log;
};

TEST_F(ReportUi, PreviewShowsEveryPageAndSavesThemAsPdf) {
    const rd::JobSchema& schema = *rd::findJobSchema("monatsbericht");
    // The returned path is the template file inside dir, which the job opens below.
    const std::string path = rd::ensureTemplate(dir.string(), schema.defaultFile, schema, log);
    // The job keeps only a raw pointer to the canvas, so measure must stay alive as long as the
    // job does.
    auto measure = ui::makeReportMeasureCanvas(Orientation::Portrait);
    rd::ReportJob job(path, schema.title, {&prompter, &log, measure.get()});
    ASSERT_TRUE(job.ok());
    // The two pages asserted below come from the schema's sample data printed here.
    rd::printSamples(job, schema);
    ui::ReportPreview preview(job, prompter);
    preview.show();
    // ASSERT rather than EXPECT, because the page navigation below assumes a second page exists.
    ASSERT_EQ(preview.pages(), 2);
    saveScreenshot(&preview, "report_preview_page1");
    // Page indices start at 0. A request past the end leaves the preview on index 1, the last of
    // two pages, and the next screenshot is named for page 2.
    preview.showPage(5);
    EXPECT_EQ(preview.page(), 1);
    preview.setZoom(1.0);
    saveScreenshot(&preview, "report_preview_page2_100");
    const auto pdf = preview.savePdf((dir / "vorschau.pdf").string());
    ASSERT_TRUE(pdf.has_value());
    // pdfinfo pads its field names to a fixed width, so the spaces in "Pages:           2" must
    // match exactly. pdftotext -l 2 extracts text up to page 2 only.
    EXPECT_NE(shellOutput("pdfinfo '" + *pdf + "'").find("Pages:           2"), std::string::npos);
    EXPECT_NE(shellOutput("pdftotext -l 2 '" + *pdf + "' -").find("bis Seite 2."), std::string::npos);
    // Neither the preview nor the PDF export may have shown any message through the prompter.
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(ReportUi, DesignerChangesShowInThePreviewAndSurviveSaving) {
    const rd::JobSchema& schema = *rd::findJobSchema("monatsbericht");
    const std::string path = rd::ensureTemplate(dir.string(), schema.defaultFile, schema, log);
    ui::ReportDesigner designer(schema, path, prompter);
    designer.show();
    // Reads the designer's live preview again on each call, so it reflects every edit made before
    // it. It counts page 0's text strings equal to "1111,00".
    auto zulauf = [&] {
        int n = 0;
        for (const auto& s : designer.preview().textStrings(0)) n += s == "1111,00";
        return n;
    };
    EXPECT_EQ(zulauf(), 3);  // three sample rows of :TT_Frachten
    // Selects table 0, column 0 of the template. The spin box and combo box below then edit that
    // column.
    designer.selectColumn(0, 0);  // TT_Frachten, "Parameter" = Fracht_Name
    // Both widgets are found by object name. Setting a value is enough to refresh the preview;
    // nothing else triggers it.
    designer.findChild<QDoubleSpinBox*>("SE_Breite")->setValue(650);
    designer.findChild<QComboBox*>("CB_Feld")->setCurrentText("Fracht_Zulauf");
    EXPECT_TRUE(designer.modified());
    EXPECT_EQ(zulauf(), 6);  // the first column now shows the inflow too
    const CanvasOp* second = nullptr;
    for (const CanvasOp* t : designer.preview().texts(0))
        if (t->text == "Zulauf") second = t;  // heading of column 2, right-aligned at its right edge
    ASSERT_NE(second, nullptr);
    // The first column is now 650 wide and the second is 350. The heading is expected at 650 + 350
    // - 10 = 990.
    EXPECT_DOUBLE_EQ(second->x, 650 + 350 - 10);
    saveScreenshot(&designer, "report_designer");
    ASSERT_TRUE(designer.save());
    EXPECT_FALSE(designer.modified());

    // The file is read back from disk, so the check does not depend on the designer's in-memory
    // template.
    const rd::TemplateRead saved = rd::readTemplateFile(path);
    ASSERT_TRUE(saved.tpl.has_value()) << saved.reason;
    const rd::Column& c = saved.tpl->table("TT_Frachten")->columns[0];
    EXPECT_EQ(c.width, 650);
    EXPECT_EQ(c.field, "Fracht_Zulauf");

    // Another change, then closing: the question, and No keeps the file as saved.
    designer.findChild<QDoubleSpinBox*>("SE_Breite")->setValue(300);
    // The queued No answers the question that close asks about the unsaved width of 300.
    prompter.choiceAnswers.push_back(Answer::No);
    // close returns true: after No, the window closes without saving.
    EXPECT_TRUE(designer.close());
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].text, "Änderungen speichern ?");
    // The file still holds 650 from the earlier save; the 300 was never written.
    EXPECT_EQ(rd::readTemplateFile(path).tpl->table("TT_Frachten")->columns[0].width, 650);
}

}  // namespace
}  // namespace orv::testing

namespace orv::testing {
namespace {

TEST_F(ReportUi, TemplateChoiceAndPrintOptionsEndTheJobWhenCancelled) {
    const rd::JobSchema& schema = *rd::findJobSchema("vordruck");
    ProgramSettings settings;
    // Without the choice: the configured file, written from the shipped one.
    auto path = ui::reportTemplatePath(schema, dir.string(), settings, false, prompter, log);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, (dir / "Vordruck_2-spaltig.lst").string());
    EXPECT_TRUE(fs::exists(*path));
    // With it: the dialog titled as the job; cancel ends, a choice is taken.
    prompter.fileAnswers = {std::nullopt, std::string("/tmp/andere.lst")};
    // The prompter's answers are used in order: nullopt, a cancelled dialog, ends with no path.
    EXPECT_FALSE(ui::reportTemplatePath(schema, dir.string(), settings, true, prompter, log).has_value());
    // The second answer is returned unchanged as the path, even though it lies outside dir.
    EXPECT_EQ(ui::reportTemplatePath(schema, dir.string(), settings, true, prompter, log), "/tmp/andere.lst");
    ASSERT_EQ(prompter.asked.size(), 2u);
    EXPECT_EQ(prompter.asked[0].caption, "Vordruck einrichten");
    // The dialog's caption is the job title, and its text is the schema's default file name.
    EXPECT_EQ(prompter.asked[0].text, "Vordruck_2-spaltig.lst");

    // The handler runs on the dialog that askPrintOptions opens next; rejecting it makes the call
    // return no value.
    onNextModal([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "Drucker einstellen");
        saveScreenshot(w, "drucker_einstellen");
        static_cast<QDialog*>(w)->reject();
    });
    EXPECT_FALSE(ui::askPrintOptions("Vordruck einrichten").has_value());
    onNextModal([](QWidget* w) {
        auto* box = w->findChild<QComboBox*>("CB_Drucker");
        // Picks the entry by position, so the test depends on the PDF entry staying last in
        // CB_Drucker.
        box->setCurrentIndex(box->count() - 1);  // "PDF-Datei"
        w->findChild<QLineEdit*>("E_PdfDatei")->setText("/tmp/vordruck.pdf");
        static_cast<QDialog*>(w)->accept();
    });
    const auto choice = ui::askPrintOptions("Vordruck einrichten");
    ASSERT_TRUE(choice.has_value());
    // The text typed into E_PdfDatei comes back as the choice's pdfFile.
    EXPECT_EQ(choice->pdfFile, "/tmp/vordruck.pdf");
}

}  // namespace
}  // namespace orv::testing
