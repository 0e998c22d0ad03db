// The remarks editor offscreen, on a real orventix-server with the demo plants.
#include "journal/ui/fo_bemerkungen.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>

#include "journal/journal_fixture.h"
#include "journal/remarks.h"
#include "journal/ui/journal_page.h"
#include "shell/menu_context.h"
#include "support/gui_helpers.h"

namespace orv {
namespace {

using testing::JournalRig;

// As in the quick-entry suite, one demo server and one QApplication serve all tests, but here the
// server starts at once. Each test gets a fresh rig and a JournalPage with the remarks action, on
// 14 March 2012, so month remarks are those of March 2012.
class RemarksEditorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "orventix";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QApplication(argc, argv);
        testing::TestServerOptions o;
        o.demo = true;
        server_ = new testing::TestServer(o);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        messageLog().reset();
        rig_ = std::make_unique<JournalRig>(*server_);
        ASSERT_TRUE(rig_->open());
        page_ = std::make_unique<JournalPage>(rig_->view, rig_->model);
        registerRemarks(*page_, rig_->view, rig_->model, messageLog());
        rig_->view.goToStartDay(encodeDate(2012, 3, 14), 0);
        rig_->prompter.asked.clear();
    }

    static testing::TestServer* server_;
    std::unique_ptr<JournalRig> rig_;
    std::unique_ptr<JournalPage> page_;
};

testing::TestServer* RemarksEditorTest::server_ = nullptr;

TEST_F(RemarksEditorTest, NoRemarksInReadModeOpensNoEditor) {
    // A watch owned by this case: an editor that opened would be closed and noted.
    bool opened = false;
    // The 5 ms timer can fire only while remarks() processes events. Any modal widget it finds is
    // closed, so the test neither hangs nor misses an editor that opened.
    QTimer watch;
    watch.callOnTimeout([&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            opened = true;
            w->close();
        }
    });
    watch.start(5);
    page_->remarks();
    watch.stop();
    EXPECT_FALSE(opened);
    // In read mode with no stored remarks, only this notice is expected.
    EXPECT_TRUE(rig_->shown("Keine Bemerkungen gefunden ! Zur Eingabe \r\nwechseln Sie bitte in den \"Ändern\"-Modus."));
}

TEST_F(RemarksEditorTest, ChangeModeStartsWithTheHeadingAndSavesToTheServer) {
    rig_->loginAnswers("ADMIN", "GEHEIM12");
    // Aendern1Click switches the journal to change mode, which relies on the login just answered.
    ASSERT_TRUE(rig_->view.Aendern1Click());
    rig_->prompter.asked.clear();
    testing::onNextModal([&](QWidget* w) {
        auto* e = dynamic_cast<TFo_Bemerkungen*>(w);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->windowTitle(), "Bemerkungen für März 2012");
        EXPECT_FALSE(e->readOnly());
        const RtfDocument start = e->document();
        ASSERT_GE(start.paragraphs.size(), 1u);
        // A new month starts with a centred blue heading that names the month.
        EXPECT_EQ(start.paragraphs[0].text(), "Bemerkungen für März 2012");
        EXPECT_EQ(start.paragraphs[0].align, RtfAlign::Center);
        EXPECT_EQ(start.paragraphs[0].runs[0].format.colour, 0x0000FFu);

        // Type a bullet list, then paste HTML with a picture: only the text arrives.
        QTextCursor c = e->editor()->textCursor();
        c.movePosition(QTextCursor::End);
        e->editor()->setTextCursor(c);
        QTest::keyClicks(e->editor(), "Pumpe 2 getauscht");
        // toggleBullets makes the typed line a bullet paragraph, which the stored file is later
        // checked for.
        e->toggleBullets();
        auto* pasted = new QMimeData;  // the clipboard owns it
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        pasted->setHtml("<p>Siehe <img src=\"data:image/png;base64,iVBORw0KGgo=\"> Foto</p>");
        pasted->setImageData(picture);
        QApplication::clipboard()->setMimeData(pasted);
        // A new paragraph is inserted before the paste, so the pasted text does not join the
        // bullet line.
        e->editor()->textCursor().insertBlock();
        e->editor()->paste();
        EXPECT_EQ(e->changedLabel()->text(), "Geändert");
        testing::saveScreenshot(e, "remarks_editor");
        const RtfDocument doc = e->document();
        // Qt marks an inline image with U+FFFC, whose UTF-8 form starts with byte 0xEF. The image
        // leaves only the two spaces between "Siehe" and "Foto".
        EXPECT_EQ(doc.plainText().find('\xEF'), std::string::npos);  // no object character
        EXPECT_NE(doc.plainText().find("Siehe  Foto"), std::string::npos) << doc.plainText();
        EXPECT_TRUE(e->save());
        // A successful save clears the modified flag.
        EXPECT_FALSE(e->modified());
        e->close();
    });
    page_->remarks();
    // After the editor closes, the server must have March 2012 remarks for "@_ANL1"; the prompter
    // messages are printed if not.
    ASSERT_EQ(fetchRemarks(rig_->model.env(), "@_ANL1", 3, 2012), RemarksFetch::Found)
        << ::testing::PrintToString(rig_->prompter.messages());
    const RtfDocument stored =
        readRtf(readWholeFile(rig_->model.env().path(remarksFileName(3, 2012, "@_ANL1"))).bytes);
    EXPECT_EQ(stored.paragraphs[0].text(), "Bemerkungen für März 2012");
    bool bullet = false;
    // Any paragraph may carry the bullet, since the paste adds paragraphs after it.
    for (const RtfParagraph& p : stored.paragraphs) bullet |= p.bullet && p.text() == "Pumpe 2 getauscht";
    EXPECT_TRUE(bullet) << stored.plainText();
}

TEST_F(RemarksEditorTest, AFailedSaveKeepsTheEditorOpenAndChanged) {
    TFo_Bemerkungen e(rig_->model, messageLog());
    e.openMonth(4, 2012, newMonthRemarks(4, 2012), true);
    e.show();
    QTest::keyClicks(e.editor(), "Text");
    // Nobody logged in: the server refuses "WB".
    EXPECT_FALSE(e.save());
    // The error is shown and the text stays modified, so nothing typed is lost.
    EXPECT_TRUE(rig_->shown(kRemarksSaveError));
    EXPECT_TRUE(e.modified());
    // With changes left, closing asks, and Cancel keeps the window open.
    rig_->prompter.choiceAnswers.push_back(Answer::Cancel);
    e.close();
    EXPECT_TRUE(e.isVisible());
    // Read-only remarks: saving is refused, closing asks nothing.
    TFo_Bemerkungen r(rig_->model, messageLog());
    // With false as the last argument, the editor opens read-only.
    r.openMonth(4, 2012, newMonthRemarks(4, 2012), false);
    EXPECT_TRUE(r.readOnly());
    EXPECT_FALSE(r.save());
    EXPECT_TRUE(rig_->shown("Ändern nicht erlaubt !"));
}

// The annual overview from the menu: work in it counts as activity for the
// journal's inactivity counter, as in the month editor.
TEST_F(RemarksEditorTest, TheAnnualOverviewFromTheMenuKeepsTheJournalActive) {
    // A bare window and menu bar give the menu registration a place for its actions.
    QWidget window;
    QMenuBar bar(&window);
    int activity = 0;
    MenuContext m;
    m.window = &window;
    m.model = &rig_->model;
    m.prompter = &rig_->prompter;
    // Menus are found or created by their path, used as the object name, so registration and the
    // lookup below reach the same QMenu.
    m.menu = [&](const QString& path) {
        QMenu* menu = bar.findChild<QMenu*>(path);
        if (!menu) {
            menu = bar.addMenu(path);
            menu->setObjectName(path);
        }
        return menu;
    };
    m.journalDate = [] { return encodeDate(2012, 3, 14); };
    m.activity = [&] { ++activity; };
    ui::registerRemarksMenus(m);
    QAction* overview = nullptr;
    for (QAction* a : m.menu("Berichte/Jahresbericht")->actions())
        if (a->text() == "Übersicht der Bemerkungen") overview = a;
    ASSERT_NE(overview, nullptr);
    bool opened = false;
    testing::onNextModal([&](QWidget* w) {
        auto* e = dynamic_cast<TFo_Bemerkungen*>(w);
        ASSERT_NE(e, nullptr);
        opened = true;
        EXPECT_EQ(e->mode(), RemarksMode::Annual);
        // One key press and one click in the editor; both are expected to count as activity, hence
        // at least 2.
        QTest::keyClick(e->editor(), Qt::Key_End);
        QTest::mouseClick(e->editor()->viewport(), Qt::LeftButton);
        e->close();
    });
    overview->trigger();
    EXPECT_TRUE(opened);
    EXPECT_GE(activity, 2);
}

// "Neu" and "Öffnen …" in the toolbar: unsaved month remarks are asked about
// first, and what follows never goes to the month's file on the server.
TEST_F(RemarksEditorTest, NewAndOpenAskAboutChangesAndLeaveTheMonthAlone) {
    TFo_Bemerkungen e(rig_->model, messageLog());
    e.openMonth(4, 2012, newMonthRemarks(4, 2012), true);
    e.show();
    // Finds an action among the editor's children by its text. The typed null pointer gives both
    // returns the type QAction*, as the lambda's return type deduction requires.
    const auto action = [&](const char* text) {
        for (QAction* a : e.findChildren<QAction*>())
            if (a->text() == QString::fromUtf8(text)) return a;
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_NE(action("Neu"), nullptr);
    ASSERT_NE(action("Öffnen …"), nullptr);
    QTest::keyClicks(e.editor(), "Pumpe 3 defekt");

    rig_->prompter.choiceAnswers = {Answer::Cancel};  // "Änderungen speichern ?"
    // Cancel on the save question stops "Neu" and leaves the month text in place.
    action("Neu")->trigger();
    EXPECT_EQ(e.mode(), RemarksMode::Month);
    EXPECT_NE(e.document().plainText().find("Pumpe 3 defekt"), std::string::npos);

    rig_->prompter.choiceAnswers = {Answer::No};
    // Answering No discards the changes, and the editor shows an empty, unmodified file document.
    // The zero "WB" count shows nothing went to the server.
    action("Neu")->trigger();
    EXPECT_EQ(e.mode(), RemarksMode::File);
    EXPECT_EQ(e.windowTitle(), " Bemerkungen - Neues Dokument");
    EXPECT_TRUE(e.editor()->toPlainText().isEmpty()) << e.editor()->toPlainText().toStdString();
    EXPECT_FALSE(e.modified());
    EXPECT_FALSE(e.readOnly());
    EXPECT_EQ(rig_->counting.count("WB"), 0);

    // Opening a plain text file: shown, and saved back as plain text.
    const testing::TempDir dir;
    dir.write("NOTIZ.TXT", "Zeile 1\r\nZeile 2\r\n");
    // Typing makes the new document modified, so opening asks again, and No discards it.
    QTest::keyClicks(e.editor(), "Entwurf");
    rig_->prompter.choiceAnswers = {Answer::No};
    rig_->prompter.fileAnswers = {dir.file("NOTIZ.TXT")};
    action("Öffnen …")->trigger();
    EXPECT_EQ(e.windowTitle().toStdString(), " Bemerkungen - " + dir.file("NOTIZ.TXT"));
    EXPECT_NE(e.document().plainText().find("Zeile 2"), std::string::npos) << e.document().plainText();
    QTextCursor c = e.editor()->textCursor();
    c.movePosition(QTextCursor::End);
    e.editor()->setTextCursor(c);
    QTest::keyClicks(e.editor(), "Zeile 3");
    // The file is saved where it was opened and stays plain text, without an RTF header.
    EXPECT_TRUE(e.save());
    const std::string saved = dir.read("NOTIZ.TXT");
    EXPECT_EQ(saved.find("\\rtf"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Zeile 3"), std::string::npos) << saved;
    // A cancelled choice keeps the document.
    rig_->prompter.fileAnswers = {std::nullopt};
    // The server still sees no "WB" request after the cancelled choice.
    action("Öffnen …")->trigger();
    EXPECT_EQ(e.windowTitle().toStdString(), " Bemerkungen - " + dir.file("NOTIZ.TXT"));
    EXPECT_EQ(rig_->counting.count("WB"), 0);
    e.close();
}

}  // namespace
}  // namespace orv
