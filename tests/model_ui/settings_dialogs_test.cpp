// The plant settings, role-index and internal-variables dialogs offscreen
// against a real orventix-server with the demo plants.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <filesystem>
#include <memory>

#include "core/clock.h"
#include "core/dates.h"
#include "core/files.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/prompter.h"
#include "support/temp_dir.h"
#include "journal/login.h"
#include "journal/rights.h"
#include "model/fetch.h"
#include "model/intvars.h"
#include "model/plant_model.h"
#include "model/ui/fo_ind.h"
#include "model/ui/fo_ini2.h"
#include "model/ui/fo_intvar.h"
#include "net/link.h"
#include "platform/qt_link.h"
#include "support/cli_run.h"
#include "support/gui_helpers.h"
#include "support/demo_window_fixture.h"
#include "support/test_server.h"

namespace orv::ui {
namespace {

using orv::testing::onNextModal;
using orv::testing::saveScreenshot;

// Each test starts connected to the demo server for 31.5.2012, with the rights table sent, the
// server's admin logged in, plant 1 open and the prompter's record empty.
class SettingsDialogsTest : public testing::DemoWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(connectDemo(encodeDate(2012, 5, 31)));
        // A negative result from Rechte_senden fails SetUp; the same rights_ table is then handed
        // to the login session.
        ASSERT_GE(Rechte_senden(*link_, link_->session(),
            link_->settings().programDir, rights_, prompter_, messageLog()), 0);
        login_ = std::make_unique<LoginSession>(*link_, link_->session(), rights_, prompter_, messageLog(), clock());
        login_->dialogShown();
        ASSERT_TRUE(login_->submit({server_->options().adminName, server_->options().adminPassword, ""}));
        ASSERT_NO_FATAL_FAILURE(openPlant1());
        // Drops the prompts recorded while logging in and opening the plant, so each test's
        // message checks see only its own.
        prompter_.asked.clear();
    }

    // `orventix-cli einstellungen` as a second client sees the plant's settings.
    std::string cliSettings() {
        // The CLI runs in its own subdirectory, created first. Its stderr is appended to stdout so
        // that a search finds text from either stream.
        std::filesystem::create_directories(dir_.file("cli"));
        const auto run = testing::runCliOn(*server_, dir_.file("cli"), {"einstellungen"});
        return run.out + run.err;
    }
    // Returns the value from a line of the form "[Section] key = value" followed by a tab. When
    // the key is absent it returns the whole output, so a failing comparison prints it.
    std::string cliSetting(const std::string& key) {
        const std::string out = cliSettings();
        const auto at = out.find("] " + key + " = ");
        if (at == std::string::npos) return out;
        // Skips "] ", the key and " = ", hence key.size() + 5; for "[Frachten] FraZul3 = 0"
        // followed by a tab this yields "0". With no tab after it, find gives npos and substr
        // takes the rest.
        const auto from = at + key.size() + 5;
        return out.substr(from, out.find('\t', from) - from);
    }

    // The rights callback handed to the dialogs. It appends each entry asked to rightsAsked, in
    // order, before asking the login session, so a test can check which right an action needed.
    std::function<bool(int)> granted() {
        return [this](int entry) {
            rightsAsked.push_back(entry);
            return login_->checkRight(entry);
        };
    }

    RightsTable rights_;
    std::unique_ptr<LoginSession> login_;
    std::vector<int> rightsAsked;
};


TEST_F(SettingsDialogsTest, Ini2RefusesBadInputAndKeepsTheFile) {
    const std::string before = readWholeFile(dir_.file("LIMITS.INI")).bytes;
    int absent = 2;
    while (model_->catalogue().exists(absent)) ++absent;
    struct Case {
        const char* what;
        std::function<void(TFo_ini2&)> edit;
        const char* message;
    } cases[] = {
        {"population 0", [](TFo_ini2& d) { d.einwohnerEdit()->setText("0"); }, "Einwohnerzahl fehlerhaft !"},
        {"population abc", [](TFo_ini2& d) { d.einwohnerEdit()->setText("abc"); }, "Einwohnerzahl fehlerhaft !"},
        {"design capacity 0", [](TFo_ini2& d) { d.ausbauEdit()->setText("0"); }, "Ausbaugrösse fehlerhaft !"},
        {"September to May",
         [](TFo_ini2& d) {
             // With the month option, a start after the end is refused. Per the case label, the
             // zero-based indices 8 and 4 are September and May.
             d.monthOption()->setChecked(true);
             d.uebStartBox()->setCurrentIndex(8);
             d.uebEndeBox()->setCurrentIndex(4);
         },
         "Falscher Zeitraum für Ablaufwerte !"},
        {"temperature index without entry",
         [absent](TFo_ini2& d) {
             d.tempOption()->setChecked(true);
             d.tempIndexSpin()->setValue(absent);
         },
         "Fehlerhafter Index für <Temperatur Zulauf Biologie> !"},
        {"night inflow no number", [](TFo_ini2& d) { d.nachtzuflussEdit()->setText("x"); },
         "Fehlerhafter Wert für Nachtzufluß o. Zulauf-Temperatur  !"},
    };
    for (const auto& c : cases) {
        // A fresh prompter and dialog for each case keep messages from piling up, and load()
        // starts every case from the file's values.
        ScriptedPrompter p;
        TFo_ini2 dlg(*model_, *ini_, p);
        dlg.load();
        dlg.show();
        c.edit(dlg);
        // Choosing the temperature option with an absent index shows the missing marker and
        // disables the month option's fields before saving.
        if (std::string(c.what) == "temperature index without entry") {
            EXPECT_EQ(dlg.tempNameLabel()->text(), QStringLiteral("NICHT VORHANDEN !"));
            EXPECT_FALSE(dlg.uebStartBox()->isEnabled()) << "the month option's fields are disabled";
        }
        dlg.speichernButton()->click();
        EXPECT_TRUE(dlg.isVisible()) << c.what;
        EXPECT_EQ(p.messages(), std::vector<std::string>{c.message}) << c.what;
        if (std::string(c.what) == "temperature index without entry") {
            EXPECT_TRUE(dlg.monthOption()->isChecked()) << "the month option is selected again";
        }
        dlg.hide();
    }
    EXPECT_EQ(readWholeFile(dir_.file("LIMITS.INI")).bytes, before);
}

TEST_F(SettingsDialogsTest, Ini2SumAndSaveReachTheServerAndTheEvaluations) {
    TFo_ini2 dlg(*model_, *ini_, prompter_);
    dlg.load();
    dlg.show();
    EXPECT_EQ(dlg.tempNameLabel()->text().toStdString(), model_->catalogue().name(dlg.tempIndexSpin()->value()));
    const char* const qs[6] = {"100000", "10", "0", "0", "500", "2000"};
    for (int i = 0; i < 6; ++i) dlg.schmutzwasserEdit(i)->setText(qs[i]);
    dlg.summeBerechnen();
    EXPECT_EQ(dlg.qsLabel()->text(), QStringLiteral("Qs = 92500"));
    // Only the second figure changes, from 10 to 150, and Qs rises by 10000, from 92500 to 102500.
    dlg.schmutzwasserEdit(1)->setText("150");
    dlg.summeBerechnen();
    EXPECT_EQ(dlg.qsLabel()->text(), QStringLiteral("Qs = 102500"));
    for (int page = 0; page < dlg.pages()->count(); ++page) {
        dlg.pages()->setCurrentIndex(page);
        saveScreenshot(&dlg, "tfo_ini2_" + std::to_string(page + 1));
    }

    dlg.einwohnerEdit()->setText("12345");
    dlg.erklaertEdit(0)->setText("12.5");
    dlg.bescheidEdit(4)->setText("1.5");
    dlg.autoDayBox()->setChecked(false);
    dlg.hochrechnenBox()->setChecked(false);
    // On success speichernUndEnde returns true and hides the dialog; otherwise the streamed
    // messages show why it failed.
    ASSERT_TRUE(dlg.speichernUndEnde()) << ::testing::PrintToString(prompter_.messages());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(model_->limits().readString("Jahresbericht", "Erklärte_Grenzwerte_1", ""), "12,5");
    EXPECT_EQ(model_->limits().readString("Jahresbericht", "Schmutzwassermenge", ""), "102500");
    // The default of true makes this check fail if the key is missing, so it proves that false was
    // written.
    EXPECT_FALSE(IniFile(dir_.file("ORVENTIX.INI")).readBool("Monatsbericht", "Fremdwasserberechnung_1", true));
    // The evaluations see the new figures at once, not those of the last load.
    EXPECT_EQ(model_->settings().einwohner, 12345);
    EXPECT_DOUBLE_EQ(model_->settings().limitP, 1.5);
    EXPECT_EQ(model_->settings().schmutzwassermenge, 102500);
    EXPECT_FALSE(model_->roles().gesamtzulaufHochrechnen);
    // And the server has them.
    EXPECT_EQ(cliSetting("Einwohner"), "12345");
    EXPECT_EQ(cliSetting("Erklärte_Grenzwerte_1"), "12,5");
}

TEST_F(SettingsDialogsTest, IndexDialogsLockCheckAndStore) {
    // A role pointing at a parameter the plant lacks shows in the missing list.
    int absent = 2;
    while (model_->catalogue().exists(absent)) ++absent;
    // Slot 1 of the kMesZul role now names a parameter the plant lacks, and prepare() must list it
    // as missing.
    ASSERT_TRUE(model_->roles().set(limits::kMesZul, 1, absent));
    TFo_Ind1 dlg(*model_, prompter_, granted());
    dlg.prepare();
    dlg.show();
    ASSERT_EQ(dlg.missingList()->count(), 1);
    EXPECT_EQ(dlg.missingList()->item(0)->text().toStdString(), "Mess. Zulauf BSB : " + std::to_string(absent));
    EXPECT_TRUE(dlg.fields()[0]->isReadOnly()) << "locked until Ändern";
    saveScreenshot(&dlg, "tfo_ind1");

    struct Case {
        const char* text;
        const char* message;
    } refused[] = {
        {"185", "Indizes 181..189 sind reserviert !"},
        {"abc", "Ungültiger Index bei Mess. Zulauf CSB !"},
        {"12,5", "Ungültiger Index bei Mess. Zulauf CSB !"},
    };
    // Ändern asks for right entry 5 exactly once and unlocks the fields.
    dlg.aendernButton()->click();
    EXPECT_EQ(rightsAsked, std::vector<int>{5});
    EXPECT_FALSE(dlg.fields()[0]->isReadOnly());
    // fields()[1] is the field named Mess. Zulauf CSB. 185 lies in the reserved range 181..189,
    // and text or a decimal is not an index; each refusal keeps the dialog open with exactly one
    // message.
    for (const auto& c : refused) {
        prompter_.asked.clear();
        dlg.fields()[1]->setText(c.text);
        dlg.speichernButton()->click();
        EXPECT_TRUE(dlg.isVisible()) << c.text;
        EXPECT_EQ(prompter_.messages(), std::vector<std::string>{c.message}) << c.text;
    }
    // Slot 2 still holds 37, the demo plant's value, after all three refusals.
    EXPECT_EQ(model_->roles().get(limits::kMesZul, 2), 37) << "nothing stored";

    // An emptied field stays "not configured"; "Einträge auf >0< setzen" zeroes the missing one.
    dlg.fields()[1]->setText("");
    dlg.zeroBox()->setChecked(true);
    dlg.speichernButton()->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(dlg.confirmed());
    EXPECT_EQ(model_->roles().get(limits::kMesZul, 1), 0);
    EXPECT_EQ(model_->roles().get(limits::kMesZul, 2), -1);

    // The close question: No closes without storing.
    ASSERT_TRUE(model_->roles().set(limits::kZulauf, 3, absent));
    TFo_Ind2 two(*model_, prompter_, granted());
    two.prepare();
    two.show();
    ASSERT_EQ(two.missingList()->count(), 1);
    EXPECT_EQ(two.missingList()->item(0)->text().toStdString(), "Zulaufmenge Gesamt : " + std::to_string(absent));
    saveScreenshot(&two, "tfo_ind2");
    two.aendernButton()->click();
    two.fields()[0]->setText("139");
    prompter_.asked.clear();
    // One scripted No answers the close question and is consumed by the prompter.
    prompter_.yesNoAnswers = {false};
    two.close();
    EXPECT_FALSE(two.isVisible());
    EXPECT_FALSE(two.confirmed());
    ASSERT_EQ(prompter_.asked.size(), 1u);
    EXPECT_EQ(prompter_.asked[0].text, "Änderungen speichern ?");
    // kFraZul slot 1 keeps 138 rather than the 139 typed into fields()[0], so No discarded the
    // edit.
    EXPECT_EQ(model_->roles().get(limits::kFraZul, 1), 138);
}

TEST_F(SettingsDialogsTest, IndexMenuUploadsAConfirmedChange) {
    // The handler is registered before indexMenu opens the dialog. It unlocks the fields, sets the
    // third field to 0 and saves.
    onNextModal([](QWidget* w) {
        auto* d = static_cast<TFo_Ind*>(w);
        d->aendern();
        d->fields()[2]->setText("0");  // Zulauf Gesamt is not measured here
        d->speichernUndZurueck();
    });
    // Kind 2: loads (12), then Zulauf Min., Max., Gesamt.
    indexMenu(2, *model_, prompter_, granted());
    // fields()[2] of kind 2 maps to kFraZul slot 3, and the server's settings listing shows the
    // new value too.
    EXPECT_EQ(model_->roles().get(limits::kFraZul, 3), 0);
    const std::string out = cliSettings();
    EXPECT_NE(out.find("[Frachten] FraZul3 = 0\t(Datei)"), std::string::npos) << out;
}

TEST_F(SettingsDialogsTest, UnconfiguredRolesOpenBothDialogsWithSuggestions) {
    // Erases every role section and uploads the result, so loading names and groups finds no
    // configured roles.
    for (const char* s : {"Messungen", "Frachten", "Zulaufmengen", "Abbauleistung", "Auslastung", "Stromverbrauch"})
        model_->limits().eraseSection(s);
    ASSERT_TRUE(model_->saveLimitsToServer());
    std::vector<std::pair<int, std::string>> shown;
    // Each index dialog that is requested records its kind and the suggestion in its first field,
    // then closes without saving.
    model_->hooks().indexDialog = [&](int kind) {
        onNextModal([&shown, kind](QWidget* w) {
            auto* d = static_cast<TFo_Ind*>(w);
            shown.emplace_back(kind, d->fields()[0]->text().toStdString());
            d->close();
        });
        return runIndexDialog(kind, *model_, prompter_, granted());
    };
    ASSERT_EQ(model_->Init_Names_und_Groups(), 0);
    const auto m = prompter_.messages();
    EXPECT_NE(std::find(m.begin(), m.end(),
                        "Sie haben Ihre Konfiguration geändert [511].\r\nBitte überprüfen Sie Ihre Parameter-Indizes !"),
              m.end());
    // Kind 1 opens first with 34 suggested, then kind 2 with 138.
    EXPECT_EQ(shown, (std::vector<std::pair<int, std::string>>{{1, "34"}, {2, "138"}}));
}

TEST_F(SettingsDialogsTest, InternalVariablesRefuseStoreAndDiscard) {
    // As the first show of the main window does.
    ASSERT_EQ(fetchFile(model_->env(), "CX", "@_ANL0", "ORVENTIX_VARIABLE.BDV", "ORVENTIX_VARIABLE.BDV"),
              FetchResult::Ok);
    int saved = 0;
    TFo_IntVar dlg(*model_, prompter_, [this] { return login_->loggedIn(); });
    dlg.definitionsSaved = [&](const IntVarTable&) { ++saved; };
    dlg.load();
    dlg.show();
    QCheckBox* box = dlg.bearbeitenBox();
    // The operator's way: a click on "Bearbeiten" (the box has changed before
    // the dialog hears of it).
    auto click = [box] {
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        return box->isChecked();
    };
    EXPECT_FALSE(dlg.setBearbeiten(false));
    ASSERT_TRUE(click());
    EXPECT_EQ(dlg.grid()->editTriggers(), QAbstractItemView::AllEditTriggers);
    // Rows are one-based here; the grid's rows are zero-based.
    auto cell = [&](int row, int col) { return dlg.grid()->item(row - 1, col); };
    cell(1, kIntVarName)->setText("Trockenwettertage");
    cell(1, kIntVarIndex)->setText("1");
    cell(3, kIntVarIndex)->setText("150");
    saveScreenshot(&dlg, "tfo_intvar");
    const auto fileBefore = readWholeFile(dir_.file("ORVENTIX_VARIABLE.BDV"));
    EXPECT_TRUE(click()) << "refused: still editing";
    EXPECT_EQ(prompter_.messages(), std::vector<std::string>{"Die Indexnummern sind fehlerhaft (1..100 erlaubt) !"});
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(readWholeFile(dir_.file("ORVENTIX_VARIABLE.BDV")).bytes, fileBefore.bytes) << "nothing written";
    // The refused row's first cell is coloured differently from a valid row.
    EXPECT_NE(cell(3, 0)->background().color(), cell(1, 0)->background().color()) << "the refused row is marked";

    // "Initialisieren": an empty index becomes the row number with one decimal.
    cell(3, kIntVarIndex)->setText("");
    // With Initialisieren, row 3's empty index becomes 3 and its decimals become 1. Leaving edit
    // mode then saves once and locks the grid.
    dlg.initialisierenBox()->setChecked(true);
    EXPECT_FALSE(click());
    EXPECT_EQ(dlg.grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(cell(3, kIntVarIndex)->text(), QStringLiteral("3"));
    EXPECT_EQ(cell(3, kIntVarDecimals)->text(), QStringLiteral("1"));
    EXPECT_EQ(dlg.table()[0].name, "Trockenwettertage");
    // Sent to the server with "WX": a fresh fetch brings it back.
    removeFile(dir_.file("ORVENTIX_VARIABLE.BDV"));
    ASSERT_EQ(fetchFile(model_->env(), "CX", "@_ANL0", "ORVENTIX_VARIABLE.BDV", "ORVENTIX_VARIABLE.BDV"),
              FetchResult::Ok);
    EXPECT_NE(readWholeFile(dir_.file("ORVENTIX_VARIABLE.BDV")).bytes.find("Trockenwettertage"), std::string::npos);

    // Closing with unsaved edits asks; No discards them.
    ASSERT_TRUE(click());
    cell(2, kIntVarName)->setText("verworfen");
    prompter_.asked.clear();
    prompter_.yesNoAnswers = {false};
    dlg.close();
    EXPECT_EQ(prompter_.asked.at(0).text, "Änderungen speichern ?");
    // Reloading from the file shows that No kept the edit from being written, and no save was
    // reported.
    dlg.load();
    EXPECT_NE(cell(2, kIntVarName)->text(), QStringLiteral("verworfen"));
    EXPECT_EQ(saved, 1);
}

}  // namespace
}  // namespace orv::ui
