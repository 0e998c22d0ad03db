// A report window built on the shared ReportWindow, offscreen: the page
// chooser, the print question's page count against the pages printed, the
// PDF, and the geometry kept across windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>


#include "core/ini.h"
#include "core/prompter.h"
#include "shell/fo_msg.h"
#include "shell/report_window.h"
#include "support/gui_helpers.h"
#include "support/temp_dir.h"

namespace orv::ui {
namespace {

// A report of numbered lines; a page holds as many lines as the paper's height allows.
class LinesReport : public ReportWindow {
public:
    static constexpr double kLine = 100;  // 1 cm per line

    LinesReport(int lines, Prompter& prompter, IniFile* ini, ReportWindowOptions options)
        : ReportWindow(prompter, ini, "Fo_Lines", std::move(options)), lines_(lines) {
        setWindowTitle(QStringLiteral("Zeilen"));
        addPageBox(QStringLiteral("Seite"), QStringLiteral("\"Alle\" druckt alles."));
        QStringList items;
        for (int p = 1; p <= 3; ++p) items << QString::number(p);
        setPageItems(items << QStringLiteral("Alle"));
        addButton(QStringLiteral("&PDF speichern"));
        addCloseButton(QStringLiteral("&Zurück"));
        resize(700, 500);
        restoreWindowGeometry();
    }

    void choosePage(const QString& item) override {
        if (item == QStringLiteral("Alle")) {
            askedPages = printAll();
            return;
        }
        shown = item.toInt();
        showPageItem(item);
    }

    // The question names the pages the printout will have.
    int printAll() {
        const int pages = pagesOn(printablePage(Orientation::Portrait));
        if (!prompter().askYesNo(std::to_string(pages) + " Seiten ?")) return 0;
        printJob(Orientation::Portrait, "Zeilen", 4, [this](Canvas& c) { draw(c); });
        return pages;
    }

    std::optional<std::string> savePdf() {
        return writePdf("Zeilen.pdf", Orientation::Portrait, "Zeilen", 4, [this](Canvas& c) { draw(c); });
    }

    int shown = 1;
    int askedPages = 0;
    // What the status window showed while each page was drawn ("" when hidden).
    std::vector<std::string> statusSeen;
    bool statusShownAfter() const {
        const auto* msg = findChild<TFo_Msg*>();
        return msg && msg->shown();
    }

private:
    int perPage(SizeF page) const { return static_cast<int>(page.height / kLine); }
    int pagesOn(SizeF page) const { return (lines_ + perPage(page) - 1) / perPage(page); }
    void draw(Canvas& c) {
        const int n = perPage(c.pageSize());
        const auto status = pageStatus();
        for (int first = 0; first < lines_; first += n) {
            status("Seite " + std::to_string(first / n + 1) + " wird gedruckt.");
            auto* msg = findChild<TFo_Msg*>();
            statusSeen.push_back(msg && msg->shown() && msg->windowTitle() == "Statusmeldung" ? msg->text() : "");
            if (first == 0) testing::saveScreenshot(msg, "tfo_msg_seite");
            if (!c.beginPage()) return;
            for (int i = first; i < std::min(lines_, first + n); ++i)
                c.text(10, -(i - first + 1) * kLine, std::to_string(i + 1), FontSpec{}, Align::BottomLeft);
            c.endPage();
        }
    }
    int lines_;
};

class ReportWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "orv_shell_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QApplication(argc, argv);
    }
    ReportWindowOptions options() {
        ReportWindowOptions o;
        o.exportDir = dir_.file("export");
        return o;
    }
    testing::TempDir dir_;
    ScriptedPrompter prompter_;
    IniFile ini_;
};

TEST_F(ReportWindowTest, PageChooserShowsAPageAndAllPrintsThePagesTheQuestionNamed) {
    LinesReport w(70, prompter_, &ini_, options());
    w.setPrintToFile(dir_.file("druck.pdf"));
    w.show();
    ASSERT_EQ(w.pageBox()->objectName(), QStringLiteral("Seite"));
    emit w.pageBox()->textActivated(QStringLiteral("2"));
    EXPECT_EQ(w.shown, 2);
    EXPECT_EQ(w.pageBox()->currentText(), QStringLiteral("2"));

    prompter_.yesNoAnswers = {true};
    emit w.pageBox()->textActivated(QStringLiteral("Alle"));
    // 70 lines of 1 cm on a 28,4 cm printable height: 3 pages, asked and printed.
    ASSERT_EQ(prompter_.asked.size(), 1u);
    EXPECT_EQ(prompter_.asked[0].text, "3 Seiten ?");
    EXPECT_EQ(w.askedPages, 3);
    EXPECT_EQ(testing::pdfPageCount(dir_.file("druck.pdf")), 3);
    // The status window named each page as it was printed and closed at the end.
    EXPECT_EQ(w.statusSeen, (std::vector<std::string>{"Seite 1 wird gedruckt.", "Seite 2 wird gedruckt.",
                                                      "Seite 3 wird gedruckt."}));
    EXPECT_FALSE(w.statusShownAfter());
}

TEST_F(ReportWindowTest, PdfGoesIntoTheExportDirectoryAndAFailureIsShown) {
    LinesReport w(30, prompter_, &ini_, options());
    const auto path = w.savePdf();
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, dir_.file("export") + "/Zeilen.pdf");
    EXPECT_EQ(testing::pdfPageCount(*path), 2);
    EXPECT_TRUE(prompter_.messages().empty());
    EXPECT_EQ(w.statusSeen, (std::vector<std::string>{"Seite 1 wird gedruckt.", "Seite 2 wird gedruckt."}));
    EXPECT_FALSE(w.statusShownAfter());

    LinesReport empty(0, prompter_, &ini_, options());
    EXPECT_FALSE(empty.savePdf());  // no page drawn: nothing claimed as saved
    EXPECT_EQ(prompter_.messages().size(), 1u);
}

TEST_F(ReportWindowTest, GeometryIsSavedOnCloseAndRestoredByTheNextWindow) {
    QPoint placed;
    {
        LinesReport w(10, prompter_, &ini_, options());
        w.show();
        w.setGeometry(40, 60, 820, 540);
        QApplication::processEvents();
        testing::saveScreenshot(&w, "report_window");
        placed = w.pos();  // the frame's corner, which is what is kept
        w.close();  // the close box: saved once, through done()
    }
    EXPECT_EQ(ini_.readInteger("Formen", "Fo_Lines_w", 0), 820);
    EXPECT_EQ(ini_.readInteger("Formen", "Fo_Lines_h", 0), 540);
    LinesReport again(10, prompter_, &ini_, options());
    EXPECT_EQ(again.width(), 820);
    EXPECT_EQ(again.height(), 540);
    EXPECT_EQ(again.pos(), placed);
}

}  // namespace
}  // namespace orv::ui
