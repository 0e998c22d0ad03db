// QtPrompter: the boxes a person sees, in German, and the answers they give.
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/widgets/german_ui.h"
#include "platform/widgets/qt_prompter.h"
#include "support/gui_helpers.h"

namespace orv::platform {
namespace {

using orv::testing::onNextModal;
using orv::testing::saveScreenshot;

// Each test gets its own QtPrompter, and SetUp makes sure a widgets application exists before any
// box is shown.
class QtPrompterTest : public ::testing::Test {
protected:
    void SetUp() override { ensureWidgetsApplication(); }
    QtPrompter prompter;
};

// Only visible buttons count, so the list matches what a person sees. The '&' mnemonic markers are
// stripped so "&Ja" compares as "Ja", and the sort keeps the result independent of button layout
// order; for example, Yes/No/Cancel always reads {"Abbrechen", "Ja", "Nein"}.
QStringList buttonTexts(QWidget* w) {
    QStringList out;
    for (auto* b : w->findChildren<QAbstractButton*>())
        if (b->isVisible()) out << b->text().remove('&');
    out.sort();
    return out;
}

// Clicks the visible button whose text (without '&') is `text`.
bool clickButton(QWidget* w, const QString& text) {
    // Returns false when no visible button carries that text, so the caller's EXPECT_TRUE shows
    // that a label was missing or different.
    for (auto* b : w->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text().remove('&') == text) {
            b->click();
            return true;
        }
    return false;
}

TEST_F(QtPrompterTest, YesNoQuestionReadsJaNein) {
    // The same question is asked twice so that both buttons are checked to map to the right
    // boolean.
    for (bool yes : {true, false}) {
        QStringList seen;
        QString title, text;
        // Armed before askYesNo, because the box is inspected and answered from inside that call,
        // which returns only once the box has closed.
        onNextModal([&](QWidget* w) {
            seen = buttonTexts(w);
            title = w->windowTitle();
            text = qobject_cast<QMessageBox*>(w)->text();
            // Only the first pass saves a screenshot, so the file is not written twice.
            if (yes) saveScreenshot(w, "qtprompter_ja_nein");
            EXPECT_TRUE(clickButton(w, yes ? "Ja" : "Nein"));
        });
        bool answer = prompter.askYesNo("Änderungen speichern ?");
        EXPECT_EQ(answer, yes);
        EXPECT_EQ(seen, (QStringList{"Ja", "Nein"}));
        EXPECT_EQ(title, "Bestätigen");
        EXPECT_EQ(text, "Änderungen speichern ?");
    }
}

TEST_F(QtPrompterTest, YesNoCancelQuestion) {
    // Each case pairs the German label that is clicked with the Answer that must come back.
    struct Case { QString click; Answer expected; } cases[] = {
        {"Ja", Answer::Yes}, {"Nein", Answer::No}, {"Abbrechen", Answer::Cancel}};
    for (const auto& c : cases) {
        QStringList seen;
        onNextModal([&](QWidget* w) {
            seen = buttonTexts(w);
            if (c.expected == Answer::Cancel) saveScreenshot(w, "qtprompter_ja_nein_abbrechen");
            EXPECT_TRUE(clickButton(w, c.click));
        });
        EXPECT_EQ(prompter.askYesNoCancel("Änderungen speichern ?"), c.expected) << c.click.toStdString();
        // The sort puts "Abbrechen" first, whatever the box's own button order.
        EXPECT_EQ(seen, (QStringList{"Abbrechen", "Ja", "Nein"}));
    }
    // Closing the box with Escape is Cancel, never a silent Yes or No.
    onNextModal([](QWidget* w) { qobject_cast<QMessageBox*>(w)->reject(); });
    EXPECT_EQ(prompter.askYesNoCancel("Änderungen speichern ?"), Answer::Cancel);
}

TEST_F(QtPrompterTest, MessageShowsLinesAndCaption) {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    onNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        saveScreenshot(w, "qtprompter_meldung");
        EXPECT_TRUE(clickButton(w, "OK"));
    });
    // The text uses "\r\n" line breaks; the check below expects plain "\n" in the box, so the
    // prompter has to turn CRLF into LF.
    prompter.message("Die Datenprüfung ist nur auf dem Server möglich.\r\nBitte wenden Sie sich an den "
                     "System-Administrator.",
                     MessageKind::Error);
    // MessageKind::Error must show the caption "Fehler" with the Critical icon.
    EXPECT_EQ(title, "Fehler");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(text, "Die Datenprüfung ist nur auf dem Server möglich.\nBitte wenden Sie sich an den "
                    "System-Administrator.");
}

TEST_F(QtPrompterTest, InputBoxAnswersOrCancels) {
    QString label, shownValue;
    QStringList seen;
    onNextModal([&](QWidget* w) {
        auto* dlg = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(dlg, nullptr);
        label = dlg->labelText();
        shownValue = dlg->textValue();
        seen = buttonTexts(w);
        // The value is changed before accepting, so the test proves input returns what was typed
        // rather than the default "28160".
        dlg->setTextValue("28170");
        saveScreenshot(w, "qtprompter_eingabe");
        dlg->accept();
    });
    auto answer = prompter.input("Server-Port", "TCP-Portnummer (1000..28160) ?", "28160");
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, "28170");
    EXPECT_EQ(label, "TCP-Portnummer (1000..28160) ?");
    EXPECT_EQ(shownValue, "28160");
    // The input box's buttons read in German: OK and Abbrechen.
    EXPECT_EQ(seen, (QStringList{"Abbrechen", "OK"}));

    // Clicking Abbrechen makes input return an empty optional rather than the default value.
    onNextModal([](QWidget* w) { EXPECT_TRUE(clickButton(w, "Abbrechen")); });
    EXPECT_FALSE(prompter.input("Server-Port", "TCP-Portnummer (1000..28160) ?", "28160"));
}

TEST_F(QtPrompterTest, FileChoiceReturnsAbsolutePath) {
    // The process id in the directory name keeps concurrent test runs from sharing or deleting
    // each other's files.
    auto dir = std::filesystem::temp_directory_path() / ("orv_prompter_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // A real file is needed so the dialog can accept the preselected name when "Öffnen" is
    // clicked.
    std::ofstream(dir / "orventix-server") << "x";
    QString title;
    onNextModal([&](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dlg, nullptr);
        title = dlg->windowTitle();
        saveScreenshot(w, "qtprompter_datei");
        EXPECT_TRUE(clickButton(w, "Öffnen"));
    });
    auto chosen = prompter.chooseFile("Serverprogramm wählen", dir.string(), "orventix-server");
    EXPECT_EQ(title, "Serverprogramm wählen");
    ASSERT_TRUE(chosen);
    // The answer is the full path, the chosen directory joined with the file name.
    EXPECT_EQ(*chosen, (dir / "orventix-server").string());

    // Rejecting the dialog, as Escape would, yields no path.
    onNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_FALSE(prompter.chooseFile("Serverprogramm wählen", dir.string(), "orventix-server"));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orv::platform
