// Help, news and report chooser windows (offscreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <filesystem>
#include <fstream>

#include "app/help_windows.h"
#include "core/files.h"
#include "core/help_index.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/prompter.h"
#include "support/temp_dir.h"
#include "core/text.h"
#include "platform/widgets/german_ui.h"
#include "support/gui_helpers.h"

namespace orv {
namespace {

using orv::testing::saveScreenshot;

// Converts the UTF-8 test text to Windows-1252 and writes it in binary mode, creating missing
// parent folders first. Fixtures such as hilfe/b.htm can then sit in subfolders, and umlauts reach
// disk as single bytes, the way the help readers expect them.
void writeFile(const std::string& path, const std::string& utf8) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << utf8ToCp1252(utf8);
}

// Each test gets a fresh temporary folder that serves as the program directory, and a scripted
// prompter that records messages instead of showing dialogs. SetUp makes sure a widgets
// application exists before any window is built.
class HelpWindowsTest : public ::testing::Test {
protected:
    void SetUp() override { platform::ensureWidgetsApplication(); }
    testing::TempDir dir_;
    ScriptedPrompter prompter_;
};

// Worked cases: with number=3 and no entry2, only Eins and Drei remain. With no index key, the
// selection is 0. index=7 with two topics becomes the last row, 1. A negative number gives no
// topics and no selection. A negative index selects the first topic.
TEST_F(HelpWindowsTest, HelpIndexRules) {
    writeFile(dir_.file("a.txt"), "Erster Text mit Umlauten: äöü");
    writeFile(dir_.file("b.htm"), "<h1>Zweites Thema</h1>");
    struct Case {
        const char* what;
        std::string ini;
        std::vector<std::string> titles;
        std::optional<std::size_t> selected;
    } cases[] = {
        {"number 3, the second topic lacks its file",
         "[files]\nnumber=3\nentry1=a.txt\nentry3=b.htm\n[list]\nentry1=Eins\nentry2=Zwei\nentry3=Drei\n",
         {"Eins", "Drei"}, 0},
        {"index 7 with two topics is clamped",
         "[files]\nnumber=2\nindex=7\nentry1=a.txt\nentry2=b.htm\n[list]\nentry1=Eins\nentry2=Zwei\n",
         {"Eins", "Zwei"}, 1},
        {"negative number is 0", "[files]\nnumber=-4\nentry1=a.txt\n[list]\nentry1=Eins\n", {}, std::nullopt},
        {"negative index is the first", "[files]\nnumber=1\nindex=-2\nentry1=a.txt\n[list]\nentry1=Eins\n", {"Eins"}, 0},
    };
    // The same hilfe.ini is overwritten for each case, so each reading sees only that case's keys.
    for (const auto& c : cases) {
        writeFile(dir_.file("hilfe.ini"), c.ini);
        const HelpIndex h = readHelpIndex(IniFile(dir_.file("hilfe.ini")), dir_.path());
        std::vector<std::string> titles;
        for (const auto& t : h.topics) titles.push_back(t.title);
        EXPECT_EQ(titles, c.titles) << c.what;
        EXPECT_EQ(h.selected, c.selected) << c.what;
    }
    // 25 topics: only 1..20 are read.
    std::string many = "[files]\nnumber=25\n";
    std::string list = "[list]\n";
    for (int n = 1; n <= 25; ++n) {
        many += "entry" + std::to_string(n) + "=a.txt\n";
        list += "entry" + std::to_string(n) + "=T" + std::to_string(n) + "\n";
    }
    writeFile(dir_.file("hilfe.ini"), many + list);
    const HelpIndex h = readHelpIndex(IniFile(dir_.file("hilfe.ini")), dir_.path());
    // Only entries 1 to 20 are read, so the last title is T20. The relative entry a.txt is joined
    // to the directory passed to readHelpIndex.
    ASSERT_EQ(h.topics.size(), 20u);
    EXPECT_EQ(h.topics.back().title, "T20");
    EXPECT_EQ(h.topics.back().path, dir_.file("a.txt")) << "relative to the program directory";
}

// Four topic types: plain text, HTML in a subfolder, a missing file and RTF. index=1 makes the
// HTML page the row shown after load.
TEST_F(HelpWindowsTest, HelpWindowShowsTextHtmlAndSaysWhenAFileIsMissing) {
    writeFile(dir_.file("a.txt"), "Erster Text mit Umlauten: äöü");
    writeFile(dir_.file("hilfe/b.htm"), "<html><body><h1>Zweites Thema</h1><p>Grüße</p></body></html>");
    // RTF as a word processor writes it: the codes are read, not shown.
    writeFile(dir_.file("hilfe/c.rtf"), "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 "
                                        "{\\b Sicherung}\\par Gr\\'fc\\'dfe aus der Kl\\'e4ranlage}");
    writeFile(dir_.file("hilfe.ini"),
              "[files]\nnumber=4\nindex=1\nentry1=a.txt\nentry2=hilfe/b.htm\nentry3=fehlt.txt\nentry4=hilfe/c.rtf\n"
              "[list]\nentry1=Text\nentry2=Seite\nentry3=Fehlt\nentry4=Rtf\n");
    // load() reads hilfe.ini from the given directory. The prompter collects the missing-file
    // message.
    ui::TFo_Hilfe w(dir_.path(), prompter_);
    w.load();
    w.show();
    EXPECT_EQ(w.topicList()->count(), 4);
    EXPECT_EQ(w.topicList()->currentRow(), 1);
    EXPECT_TRUE(w.text()->toPlainText().contains(QStringLiteral("Grüße")));
    EXPECT_FALSE(w.text()->toPlainText().contains(QStringLiteral("<h1>"))) << "shown as HTML";
    // Changing the current row is enough to display a topic; no extra call is needed.
    w.topicList()->setCurrentRow(0);
    EXPECT_EQ(w.text()->toPlainText(), QStringLiteral("Erster Text mit Umlauten: äöü"));
    w.topicList()->setCurrentRow(2);
    // A missing file leaves the text empty and produces exactly one message. The text and HTML
    // rows shown before it produced none.
    EXPECT_TRUE(w.text()->toPlainText().isEmpty());
    EXPECT_EQ(prompter_.messages(), std::vector<std::string>{"Keine Hilfe zu diesem Thema vorhanden !"});
    w.topicList()->setCurrentRow(3);
    // The RTF codes are interpreted: \par becomes a line break, and \'fc, \'df and \'e4 are
    // decoded as Windows-1252 bytes into ü, ß and ä.
    EXPECT_EQ(w.text()->toPlainText(), QStringLiteral("Sicherung\nGrüße aus der Kläranlage"));
    // The {\b Sicherung} group must reach the document as a bold fragment at the start of the
    // first block.
    const QTextBlock first = w.text()->document()->firstBlock();
    EXPECT_EQ(first.begin().fragment().charFormat().fontWeight(), QFont::Bold);
}

// installHelpFiles returns the names of the files it wrote. A second call into the same folder
// returns nothing, because existing files are left alone.
TEST_F(HelpWindowsTest, ShippedFilesNewsAndChooser) {
    const auto written = installHelpFiles(dir_.path());
    EXPECT_NE(std::find(written.begin(), written.end(), "news-client.csv"), written.end());
    const std::string news = readWholeFile(dir_.file("news-client.csv")).bytes;
    EXPECT_NE(news.find("\r\n"), std::string::npos);
    // The news file must keep CRLF line ends and the single byte 0xFC for ü.
    EXPECT_NE(news.find("\xfc"), std::string::npos) << "Windows-1252 umlauts";
    EXPECT_TRUE(installHelpFiles(dir_.path()).empty()) << "never over an existing file";

    // With the shipped files, the help window must find at least four topics, show a non-empty
    // selected topic, and prompt no missing-file message.
    ui::TFo_Hilfe help(dir_.path(), prompter_);
    help.load();
    help.resize(720, 480);
    help.show();
    EXPECT_GE(help.topicList()->count(), 4);
    EXPECT_FALSE(help.text()->toPlainText().isEmpty());
    EXPECT_TRUE(prompter_.messages().empty()) << "every shipped topic has its file";
    saveScreenshot(&help, "tfo_hilfe");

    // TFo_Neues reads the installed news file into its grid: the first cell holds "7.0.1", and
    // column 2 is 512 pixels wide.
    ui::TFo_Neues neues(dir_.path());
    neues.load();
    neues.show();
    ASSERT_GE(neues.grid()->rowCount(), 3);
    EXPECT_EQ(neues.grid()->item(0, 0)->text(), QStringLiteral("7.0.1"));
    EXPECT_EQ(neues.grid()->columnWidth(2), 512);
    saveScreenshot(&neues, "tfo_neues");
    // A directory without the news file leaves the grid with zero rows.
    ui::TFo_Neues none(dir_.file("fehlt"));
    none.load();
    EXPECT_EQ(none.grid()->rowCount(), 0);

    // Only report 2 is enabled, and its callback records 2 in started. Every other row of the
    // chooser list is disabled.
    ui::ReportChoices choices;
    int started = -1;
    choices.enable(2, [&] { started = 2; });
    ui::TFo_Berichtsauswahl chooser(choices);
    chooser.waitMs = 50;
    chooser.show();
    EXPECT_FALSE(chooser.list()->item(0)->flags() & Qt::ItemIsEnabled) << "not built: disabled";
    EXPECT_TRUE(chooser.list()->item(2)->flags() & Qt::ItemIsEnabled);
    saveScreenshot(&chooser, "tfo_berichtsauswahl");
    // Choosing a disabled row records nothing. Choosing row 2 writes the report name into the
    // status line, stores the choice and hides the window.
    chooser.choose(0);
    EXPECT_FALSE(chooser.chosen().has_value());
    chooser.choose(2);
    EXPECT_EQ(chooser.statusLine()->text(), QStringLiteral(" Befehl >  Monatsbericht  < wird ausgeführt"));
    EXPECT_EQ(chooser.chosen(), 2);
    EXPECT_FALSE(chooser.isVisible());
    // start(2) returns true for the enabled entry and runs its callback.
    EXPECT_TRUE(choices.start(2));
    EXPECT_EQ(started, 2);
}

}  // namespace
}  // namespace orv
