// The statistics and protocol windows offscreen against a real orventix-server
// with the demo plant: menu flow, paging, the questions, printing into PDF.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QAction>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QPushButton>
#include <QImage>
#include <QPainter>
#include <QTableWidget>
#include <QTimer>

#include <filesystem>

#include "core/config.h"
#include "core/dates.h"
#include "shell/menu_context.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/recording_canvas.h"
#include "platform/qt_canvas.h"
#include "support/temp_dir.h"
#include "model/plant_model.h"
#include "net/link.h"
#include "platform/qt_link.h"
#include "platform/widgets/canvas_page_view.h"
#include "reportdesigner/ui/report_preview.h"
#include "stats/ui/stats_menu.h"
#include "stats/ui/tfo_summenhauf.h"
#include "stats/ui/tfo_taprt.h"
#include "support/cli_run.h"
#include "support/gui_helpers.h"
#include "support/demo_window_fixture.h"
#include "support/test_server.h"

namespace orv::ui {
namespace {

// The texts of a screen page that touch another, measured with the fonts and
// at the scale its page view paints with.
std::vector<std::string> touchingOnScreen(const platform::CanvasPageView* view,
                                          const std::function<void(Canvas&)>& draw) {
    // The image only gives the painter a device the size of the view; nothing is read back from
    // it. The Qt canvas on that painter uses the view's page and page rectangle, so its text
    // widths are the ones the view paints with.
    QImage image(view->size(), QImage::Format_ARGB32);
    QPainter painter(&image);
    platform::QtPainterCanvas screen(painter, view->page(), view->pageRect());
    RecordingCanvas page(view->page());
    // The recording canvas keeps what `draw` puts on the page. Its measure hook is routed to the
    // screen canvas, so the text boxes it records have on-screen widths rather than the recorder's
    // own.
    page.measure = [&](std::string_view s, const FontSpec& f) { return screen.textWidth(s, f); };
    draw(page);
    std::vector<std::string> out;
    // Each touching pair becomes one message naming both texts in quotes, so a failure shows which
    // two figures collide.
    for (const auto& [a, b] : page.touchingTexts(0, 5)) out.push_back("\"" + a->text + "\" / \"" + b->text + "\"");
    return out;
}

// Each test starts on the demo plant: connected with 3 July 2012 as the date, plant 1 open and its
// data range refreshed before any window is opened.
class StatsWindowTest : public testing::DemoWindowTest {
protected:
    void SetUp() override {
        // If connecting fails, the assertion stops SetUp here, so `openPlant1` never runs without
        // a connection.
        ASSERT_NO_FATAL_FAILURE(connectDemo(encodeDate(2012, 7, 3)));
        ASSERT_NO_FATAL_FAILURE(openPlant1());
        model_->refreshDataRange();
    }

    // The fixture's model, prompter and program ini are shared by every context, and the journal
    // date matches the date SetUp connected with. Tests then fill in the hooks they need, such as
    // choosePeriod, onStat or onProtocol.
    StatsMenuContext context(ReportFlags flags) {
        StatsMenuContext c;
        c.model = model_.get();
        c.prompter = &prompter_;
        c.programIni = ini_.get();
        // The flags are captured by value, so every call of reportFlags returns the same selection
        // for the whole test.
        c.reportFlags = [flags] { return flags; };
        c.journalDate = [] { return encodeDate(2012, 7, 3); };
        c.options.exportDir = dir_.file("export");
        return c;
    }

    // Every flag is set except index 0. The tests treat this as "everything selected"; the
    // blank-forms test instead sets only 2..40 and gets the question.
    static ReportFlags all() {
        ReportFlags f{};
        f.fill(1);
        f[0] = 0;
        return f;
    }

    // Matches a substring of every recorded prompt, so a caller can check part of a longer
    // message. Returns true if any prompt contained it.
    bool asked(const std::string& text) const {
        for (const auto& p : prompter_.asked)
            if (p.text.find(text) != std::string::npos) return true;
        return false;
    }

    // Answers "Drucker einstellen" with a PDF file (or cancels it when pdf is
    // empty), then prints the report preview that follows into that file.
    // Returns the pages the preview showed (-1: none came).
    static std::shared_ptr<int> printIntoPdf(const std::string& pdf) {
        // Shared so the count outlives this call: the modal handlers write into it after
        // printIntoPdf has returned, once the caller has triggered the print.
        auto pages = std::make_shared<int>(-1);
        testing::onNextModal([pdf, pages](QWidget* w) {
            auto* dlg = qobject_cast<QDialog*>(w);
            EXPECT_EQ(w->windowTitle(), "Drucker einstellen");
            if (pdf.empty()) {
                dlg->reject();
                return;
            }
            auto* printer = w->findChild<QComboBox*>("CB_Drucker");
            // The last entry of the printer box is taken as the PDF target. If the box or the file
            // field is missing, the dialog is accepted with whatever it already holds.
            if (printer) printer->setCurrentIndex(printer->count() - 1);  // "PDF-Datei"
            if (auto* file = w->findChild<QLineEdit*>("E_PdfDatei")) file->setText(QString::fromStdString(pdf));
            dlg->accept();
            // Registered only after the printer dialog is accepted, so this handler catches the
            // next modal, the preview. After a cancel it is never registered, and the count stays
            // -1.
            testing::onNextModal([pages](QWidget* p) {
                if (auto* preview = dynamic_cast<ReportPreview*>(p)) {
                    *pages = preview->pages();
                    testing::saveScreenshot(preview, "report_preview");
                    EXPECT_TRUE(preview->print());
                }
                // The modal is accepted whether or not it was a preview, so the call that opened
                // it can return.
                qobject_cast<QDialog*>(p)->accept();
            });
        });
        return pages;
    }

};

TEST_F(StatsWindowTest, StatisticsWindowPagesAndPrintsEverything) {
    StatsMenuContext c = context(all());
    c.choosePeriod = [] { return std::make_pair(encodeDate(2012, 1, 1), encodeDate(2012, 12, 31)); };
    const std::string pdf = dir_.file("alle.pdf");
    bool driven = false;
    // onStat runs when the window is created. The single-shot timer defers the driving until the
    // window's own event loop runs, so the window is showing when it is paged and printed.
    c.onStat = [&](TFo_Stat& w) {
        QTimer::singleShot(0, &w, [&] {
            driven = true;
            const int pages = w.screenPages();
            ASSERT_GT(pages, 3);  // more than 60 entries at 20 per screen page
            // The page box lists each screen page and then one "Alle" entry, so it holds pages + 1
            // items and "Alle" sits at index `pages`.
            EXPECT_EQ(w.pageBox()->count(), pages + 1);
            EXPECT_EQ(w.pageBox()->itemText(pages), "Alle");
            w.choosePage(QString::number(pages));  // the last page is reachable
            EXPECT_EQ(w.page(), pages);
            testing::saveScreenshot(&w, "tfo_stat_last_page");
            w.showPage(1);
            testing::saveScreenshot(&w, "tfo_stat_page1");
            // "Alle": the question names pages and rows; No prints nothing.
            prompter_.yesNoAnswers = {false, true};
            w.setPrintToFile(pdf);
            w.choosePage("Alle");
            EXPECT_FALSE(std::filesystem::exists(pdf));
            // The question must name the same page count for the rows at 50 per printed page. That
            // count is checked again in the PDF below.
            const int printed = statPages(w.report().rows.size(), 50);
            EXPECT_TRUE(asked("Die gesamte Statistik wird jetzt gedruckt.\r\n" + std::to_string(printed) +
                              " Seiten mit 50 Werten/Seite ?"));
            w.choosePage("Alle");
            EXPECT_TRUE(std::filesystem::exists(pdf));
            // After printing everything, the window is back on screen page 1.
            EXPECT_EQ(w.page(), 1);
            const std::string info = testing::shellOutput("pdfinfo '" + pdf + "'");
            // pdfinfo pads the "Pages:" field to a column, and the searched text includes that
            // padding.
            EXPECT_NE(info.find("Pages:           " + std::to_string(printed)), std::string::npos) << info;
            w.accept();
        });
    };
    // Statistik_starten returns 0 once the window is accepted. `driven` proves the deferred checks
    // actually ran, rather than the window closing some other way.
    EXPECT_EQ(Statistik_starten(c), 0);
    EXPECT_TRUE(driven);
    EXPECT_TRUE(std::filesystem::exists(dir_.file("STATDAT.ZZZ")));
}

// "Grafikhintergrund weiß" of the main menu: the screen page of the statistics
// and of the daily protocol on white paper, else on the window's background.
TEST_F(StatsWindowTest, ScreenPagesFollowTheWhiteBackgroundOption) {
    // Samples a pixel 4 by 4 inside the page rectangle's top-left corner of a grab of the view.
    // That pixel is the page's fill, not the view's frame.
    auto paper = [](platform::CanvasPageView* v) {
        const QPoint inside = v->pageRect().topLeft().toPoint() + QPoint(4, 4);
        return v->grab().toImage().pixelColor(inside);
    };
    // Both settings are run. With the option off, the page must not come out white, because it
    // takes the window's background.
    for (const bool white : {false, true}) {
        SCOPED_TRACE(white);
        StatsMenuContext c = context(all());
        c.whiteBackground = [white] { return white; };
        c.choosePeriod = [] { return std::make_pair(encodeDate(2012, 5, 1), encodeDate(2012, 5, 31)); };
        QColor stat, protocol;
        c.onStat = [&](TFo_Stat& w) {
            QTimer::singleShot(0, &w, [&] {
                stat = paper(w.pageView());
                testing::saveScreenshot(&w, white ? "tfo_stat_weiss" : "tfo_stat_fenster");
                w.accept();
            });
        };
        c.onProtocol = [&](TFo_TaPrt& w) {
            QTimer::singleShot(0, &w, [&] {
                protocol = paper(w.pageView());
                w.accept();
            });
        };
        EXPECT_EQ(Statistik_starten(c), 0);
        EXPECT_EQ(Tagesprotokoll_starten(c), 0);
        EXPECT_EQ(stat == QColor(Qt::white), white) << stat.name().toStdString();
        EXPECT_EQ(protocol == QColor(Qt::white), white) << protocol.name().toStdString();
    }
}

// The demo year's statistics and the day's protocol as the windows paint them,
// meter readings in the millions among the figures: no text touches another.
TEST_F(StatsWindowTest, ScreenPagesKeepTheirFiguresApart) {
    StatsMenuContext c = context(all());
    c.choosePeriod = [] { return std::make_pair(encodeDate(2012, 1, 1), encodeDate(2012, 12, 31)); };
    // These counters are checked after both windows have closed, so a window that shows nothing
    // fails the test.
    int statPagesSeen = 0, sheetsSeen = 0;
    c.onStat = [&](TFo_Stat& w) {
        QTimer::singleShot(0, &w, [&] {
            // Screen pages are numbered from 1 up to and including screenPages().
            for (int p = 1; p <= w.screenPages(); ++p) {
                SCOPED_TRACE("Seite " + std::to_string(p));
                w.showPage(p);
                // Every touching pair on the page is reported as its own failure, so one page can
                // show several collisions.
                for (const auto& t : touchingOnScreen(w.pageView(), [&](Canvas& cv) { w.drawScreenPage(cv); }))
                    ADD_FAILURE() << t;
                // A second recording without screen metrics only finds out whether this page holds
                // the "Energie" figures, so that page gets its own screenshot.
                RecordingCanvas rec;
                w.drawScreenPage(rec);
                if (rec.findText("Energie")) testing::saveScreenshot(&w, "tfo_stat_energie");
                ++statPagesSeen;
            }
            w.accept();
        });
    };
    c.onProtocol = [&](TFo_TaPrt& w) {
        QTimer::singleShot(0, &w, [&] {
            // Walks the sheets with nextSheet. It stops after 20 sheets, or when nextSheet leaves
            // the start unchanged, which marks the last sheet.
            for (std::size_t start = w.sheetStart(); sheetsSeen < 20; start = w.sheetStart()) {
                SCOPED_TRACE("Blatt " + std::to_string(sheetsSeen + 1));
                testing::saveScreenshot(&w, "tfo_taprt_blatt" + std::to_string(sheetsSeen + 1));
                for (const auto& t : touchingOnScreen(w.pageView(), [&](Canvas& cv) { w.drawScreenSheet(cv); }))
                    ADD_FAILURE() << t;
                ++sheetsSeen;
                w.nextSheet();
                if (w.sheetStart() == start) break;
            }
            w.accept();
        });
    };
    EXPECT_EQ(Statistik_starten(c), 0);
    // The protocol's worst case: every value as long as the demo's largest meter reading.
    for (int p = 1; p <= kMaxJournalIndex; ++p) model_->days().shown[p] = 19010670.0;
    EXPECT_EQ(Tagesprotokoll_starten(c), 0);
    EXPECT_GT(statPagesSeen, 3);
    EXPECT_GT(sheetsSeen, 1);
}

TEST_F(StatsWindowTest, DailyProtocolSheetsGoForwardAndBack) {
    StatsMenuContext c = context(all());
    bool driven = false;
    c.onProtocol = [&](TFo_TaPrt& w) {
        QTimer::singleShot(0, &w, [&] {
            driven = true;
            testing::saveScreenshot(&w, "tfo_taprt_sheet1");
            // sheetNext gives where the following sheet starts without moving there. It must be
            // above 0, or there would be no second sheet to page to.
            const std::size_t second = w.sheetNext();
            ASSERT_GT(second, 0u);
            w.nextSheet();
            EXPECT_EQ(w.sheetStart(), second);
            w.nextSheet();
            // Going forward twice and back once must land on the start of the second sheet.
            // previousSheet restores where that sheet began rather than stepping back by some
            // count.
            w.previousSheet();
            EXPECT_EQ(w.sheetStart(), second);  // back to where that sheet began
            w.previousSheet();
            EXPECT_EQ(w.sheetStart(), 0u);
            const std::string pdf = dir_.file("tag.pdf");
            w.setPrintToFile(pdf);
            EXPECT_TRUE(w.printAll());
            // `-f 1 -l 1` limits the text to page 1, and `-` sends it to stdout.
            const std::string text = testing::shellOutput("pdftotext -layout -f 1 -l 1 '" + pdf + "' -");
            // (pdftotext joins the two blanks of the title)
            EXPECT_NE(text.find("3. Juli 2012"), std::string::npos) << text.substr(0, 400);
            EXPECT_NE(text.find("Tagesprotokoll für den"), std::string::npos);
            w.accept();
        });
    };
    EXPECT_EQ(Tagesprotokoll_starten(c), 0);
    EXPECT_TRUE(driven);
}

TEST_F(StatsWindowTest, BlankFormsAskWhenNotEverythingIsSelected) {
    ReportFlags some{};
    // Flags 2..40 are set but not all of them, which triggers the "not all selected" question.
    for (int i = 2; i <= 40; ++i) some[static_cast<std::size_t>(i)] = 1;
    StatsMenuContext c = context(some);
    c.chooseStartDate = [] { return std::make_pair(encodeDate(2012, 1, 30), 5); };
    c.formPrintFile = dir_.file("formulare.pdf");
    // No to the question makes the call return non-zero and leaves no file.
    prompter_.yesNoAnswers = {false};
    EXPECT_NE(Tagesformulare_drucken(c), 0);
    EXPECT_TRUE(asked("Sie haben nicht alle Parameter ausgewählt. Trotzdem drucken ?"));
    EXPECT_FALSE(std::filesystem::exists(c.formPrintFile));
    prompter_.yesNoAnswers = {true};
    EXPECT_EQ(Tagesformulare_drucken(c), 0);
    ASSERT_TRUE(std::filesystem::exists(c.formPrintFile));
    const std::string text = testing::shellOutput("pdftotext -layout '" + c.formPrintFile + "' -");
    // Five days starting Monday 30 January: the first form and the fifth, Friday 3 February (30
    // January + 4 days), must both be in the PDF.
    EXPECT_NE(text.find("Tagesformular für Montag, 30. Januar 2012"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("Tagesformular für Freitag, 3. Februar 2012"), std::string::npos);
    // The PDF is copied only when ORV_SCREENSHOTS names a directory, so it can be looked at by
    // hand.
    if (const char* shots = std::getenv("ORV_SCREENSHOTS"))
        std::filesystem::copy_file(c.formPrintFile, std::filesystem::path(shots) / "formulare.pdf",
                                   std::filesystem::copy_options::overwrite_existing);

    // With every flag zero, the call refuses with a different message, without any yes/no
    // question.
    StatsMenuContext none = context(ReportFlags{});
    none.chooseStartDate = c.chooseStartDate;
    EXPECT_NE(Tagesformulare_drucken(none), 0);
    EXPECT_TRUE(asked("Sie haben keine Parameter ausgewählt !"));
}

// The cumulative frequency window on two series: summary, class table of the
// chosen series, and its spreadsheet copy.
TEST_F(StatsWindowTest, CumulativeFrequencyWindow) {
    SumHaufSeries a{"CSB Ablauf", "mg/l", {}};
    for (int i = 1; i <= 20; ++i) a.values.push_back(i);
    // A series of missing values only: it has a summary row but no valid values, and so no
    // classes.
    SumHaufSeries b{"Leer", "mg/l", {kMissing, kMissing}};
    // The report has 16 classes and 95 % as the upper percentile, which names the header checked
    // in column 6.
    TFo_Summenhauf w(makeSumHaufReport({a, b}, 16, 95, "2012"), prompter_, dir_.path(), {"Testdorf / Testkreis", false});
    EXPECT_EQ(w.windowTitle(), "Summenhäufigkeit");
    EXPECT_EQ(w.summaryTable()->rowCount(), 2);
    EXPECT_EQ(w.summaryTable()->horizontalHeaderItem(6)->text(), "95 % - Wert");
    // Column 5 holds the median of 1..20, 10.5, shown with a decimal comma.
    EXPECT_EQ(w.summaryTable()->item(0, 5)->text(), "10,50");
    EXPECT_EQ(w.classTable()->rowCount(), 16);
    // The last of the 16 classes reaches a cumulative 100 %.
    EXPECT_EQ(w.classTable()->item(15, 4)->text(), "100,0");
    w.seriesChooser()->setCurrentIndex(1);
    EXPECT_EQ(w.classTable()->rowCount(), 0);  // no values, no classes
    testing::saveScreenshot(&w, "tfo_summenhauf");
    const std::string xlsx = dir_.file("SUMMENHAEUFIGKEIT.xlsx");
    // The queued file answer stands in for the save dialog of the spreadsheet export.
    prompter_.fileAnswers = {xlsx};
    EXPECT_TRUE(w.exportSpreadsheet());
    EXPECT_TRUE(std::filesystem::exists(xlsx));
    // The second field of the options is false here, so the designer button is disabled. The
    // window at the end passes true and gets it enabled.
    EXPECT_FALSE(w.designerButton()->isEnabled());  // without LL_Designer

    // " Drucken": cancelling "Drucker einstellen" prints nothing; else the preview
    // of the template's report, printed into the file chosen there.
    const std::string pdf = dir_.file("summenhaeufigkeit.pdf");
    w.seriesChooser()->setCurrentIndex(0);
    auto none = printIntoPdf("");
    // The empty path rejects "Drucker einstellen", so print() fails and no preview ever appears to
    // set a count.
    EXPECT_FALSE(w.print());
    EXPECT_EQ(*none, -1);
    auto pages = printIntoPdf(pdf);
    EXPECT_TRUE(w.print());
    EXPECT_EQ(*pages, 1);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_TRUE(std::filesystem::exists(w.templatePath()));
    const std::string text = testing::shellOutput("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find("Testdorf / Testkreis"), std::string::npos) << text;
    EXPECT_NE(text.find("Summenhäufigkeit CSB Ablauf"), std::string::npos) << text;
    EXPECT_NE(text.find("16 Klassen, obere Grenze 95 %"), std::string::npos);
    EXPECT_NE(text.find("95 % - Wert"), std::string::npos);
    EXPECT_NE(text.find("10,50"), std::string::npos);  // the median, as in the window
    EXPECT_NE(text.find("Leer"), std::string::npos);

    TFo_Summenhauf designer(makeSumHaufReport({a}, 16, 90, "2012"), prompter_, dir_.path(), {"", true});
    EXPECT_TRUE(designer.designerButton()->isEnabled());
}

// "Tagesprotokoll aus 2-spaltiger Vorlage": with LL_Abfrage the template is
// chosen, the printer asked and the preview shown; without, the forms go
// straight to the printer. A cancelled template choice prints nothing.
TEST_F(StatsWindowTest, TemplateFormsThroughTheReportGenerator) {
    ProgramConfig config(dir_.path(), "");
    StatsMenuContext c = context(all());
    c.config = &config;
    c.chooseStartDate = [] { return std::make_pair(encodeDate(2012, 1, 30), 3); };

    const std::string tpl = dir_.file("Vordruck_2-spaltig.lst");
    // A nullopt answer cancels the template choice, and the call returns non-zero. The shipped
    // template has already been written by then.
    prompter_.fileAnswers = {std::nullopt};
    EXPECT_NE(Tagesformulare_aus_Vorlage(c), 0);
    EXPECT_TRUE(std::filesystem::exists(tpl));  // the shipped template, written before the choice

    const std::string viaPreview = dir_.file("vordruck_voransicht.pdf");
    prompter_.fileAnswers = {tpl};
    // This first run goes through the printer dialog and the preview, which printIntoPdf answers
    // into viaPreview.
    auto pages = printIntoPdf(viaPreview);
    EXPECT_EQ(Tagesformulare_aus_Vorlage(c), 0);
    // Three days from 30 January give at least three pages.
    EXPECT_GE(*pages, 3);
    ASSERT_TRUE(std::filesystem::exists(viaPreview));
    const std::string first = testing::shellOutput("pdftotext -layout -f 1 -l 1 '" + viaPreview + "' -");
    EXPECT_NE(first.find("Tagesformular für Montag, 30. Januar 2012"), std::string::npos) << first;
    EXPECT_NE(first.find("*******"), std::string::npos);

    // With LL_Abfrage off, the forms go straight into formPrintFile with no dialog.
    config.settings().llAbfrage = false;
    c.formPrintFile = dir_.file("vordruck_direkt.pdf");
    EXPECT_EQ(Tagesformulare_aus_Vorlage(c), 0);
    ASSERT_TRUE(std::filesystem::exists(c.formPrintFile));
    const std::string all = testing::shellOutput("pdftotext -layout '" + c.formPrintFile + "' -");
    // Wednesday 1 February is the third of the three days.
    EXPECT_NE(all.find("Tagesformular für Mittwoch, 1. Februar 2012"), std::string::npos);
    // Both paths must produce the same page count.
    EXPECT_EQ(testing::shellOutput("pdfinfo '" + c.formPrintFile + "' | grep Pages"),
              testing::shellOutput("pdfinfo '" + viaPreview + "' | grep Pages"));
}

// The menu "Vordrucke": the template forms always, their design only with
// LL_Designer; the design opens the designer of "Vordruck_2-spaltig.lst".
TEST_F(StatsWindowTest, FormMenuFollowsLlDesigner) {
    for (const bool designer : {false, true}) {
        SCOPED_TRACE(designer);
        ProgramConfig config(dir_.path(), "");
        config.settings().llDesigner = designer;
        QMainWindow window;
        MenuContext m;
        m.window = &window;
        m.model = model_.get();
        m.prompter = &prompter_;
        m.config = &config;
        m.journalDate = [] { return encodeDate(2012, 7, 3); };
        // Returns the existing top-level menu with that text, or adds it. That way
        // registerStatsMenus and the lookup below share one "Vordrucke" menu.
        m.menu = [&window](const QString& path) {
            for (QAction* a : window.menuBar()->actions())
                if (a->text() == path) return a->menu();
            return window.menuBar()->addMenu(path);
        };
        registerStatsMenus(m);
        QMenu* forms = m.menu(QStringLiteral("Vordrucke"));
        QAction* fromTemplate = nullptr;
        QAction* design = nullptr;
        for (QAction* a : forms->actions()) {
            if (a->text() == "Tagesprotokoll aus 2-spaltiger Vorlage") fromTemplate = a;
            if (a->text() == "Vorlage (2-spaltig) bearbeiten") design = a;
        }
        ASSERT_TRUE(fromTemplate && design);
        EXPECT_TRUE(fromTemplate->isEnabled());
        EXPECT_EQ(design->isEnabled(), designer);
        // With the designer off, only the disabled state is checked. Triggering the design action
        // is tested only when it is enabled.
        if (!designer) continue;
        QString title;
        // The handler records the title and closes the modal so that trigger() returns.
        testing::onNextModal([&title](QWidget* w) {
            title = w->windowTitle();
            w->close();
        });
        design->trigger();
        EXPECT_TRUE(title.startsWith("Vordruck einrichten - ")) << title.toStdString();
        EXPECT_TRUE(title.endsWith("Vordruck_2-spaltig.lst")) << title.toStdString();
    }
}

}  // namespace
}  // namespace orv::ui
