// The EKVO Hessen windows on the demo plant of a real server: the settings
// dialog (rights, loaded configuration, reserved indices refused with the
// server's file unchanged, missing indices set to 0, the question on closing)
// and the report window (the year's grid, the percentile heading of the
// setting, table files, printout).
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTableWidget>

#include <filesystem>

#include "core/clock.h"
#include "core/dates.h"
#include "core/files.h"
#include "graphics/graph_settings.h"
#include "journal/login.h"
#include "journal/rights.h"
#include "regulatory/aqs_store.h"
#include "regulatory/ui/ekvo_menu.h"
#include "regulatory/ui/tfo_ekvo1.h"
#include "regulatory/ui/tfo_ekvo1ber.h"
#include "support/cli_run.h"
#include "support/demo_window_fixture.h"
#include "support/gui_helpers.h"

namespace orv::ui {
namespace {

namespace fs = std::filesystem;
using orv::testing::saveScreenshot;

// Fixture for the EKVO tests: connects to the demo server as of 31.05.2012, sends the rights
// table, logs in as the server's admin and opens plant 1. The prompter's asked list is cleared
// last, so each test sees only its own prompts.
class EkvoWindows : public testing::DemoWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(connectDemo(encodeDate(2012, 5, 31)));
        // The same rights_ table is passed to Rechte_senden and to the LoginSession. A negative
        // result stops the test before any login is tried.
        ASSERT_GE(Rechte_senden(*link_, link_->session(),
            link_->settings().programDir, rights_, prompter_, messageLog()), 0);
        login_ = std::make_unique<LoginSession>(*link_, link_->session(), rights_, prompter_, messageLog(), clock());
        login_->dialogShown();
        ASSERT_TRUE(login_->submit({server_->options().adminName, server_->options().adminPassword, ""}));
        ASSERT_NO_FATAL_FAILURE(openPlant1());
        prompter_.asked.clear();
    }

    EkvoMenuContext context() {
        EkvoMenuContext c;
        c.model = model_.get();
        c.prompter = &prompter_;
        c.programIni = ini_.get();
        c.exportDir = dir_.file("ORVENTIX_EXPORT");
        // Each right the menu checks is recorded in rightsAsked, so a test can assert which
        // entries were asked. With granted false, && short-circuits, so the login's check is never
        // called and every right is refused.
        c.checkRight = [this](int entry) {
            rightsAsked.push_back(entry);
            return granted && login_->checkRight(entry);
        };
        c.journalDate = [] { return encodeDate(2012, 5, 31); };
        return c;
    }

    // The server's configuration as a second client reads it.
    EkvoConfig onServer() {
        // Reads the configuration back through a separate fetch rather than from the dialog, so
        // the assertions see what the server stored. A fetch that is not Loaded fails the test
        // with its message but still returns the config.
        const EkvoFetched f = fetchEkvoConfig(model_->env(), model_->plant());
        EXPECT_EQ(f.state, AqsLoadState::Loaded) << f.message;
        return f.config;
    }

    RightsTable rights_;
    std::unique_ptr<LoginSession> login_;
    std::vector<int> rightsAsked;
    bool granted = true;
};

TEST_F(EkvoWindows, SettingsDialogRefusesReservedIndicesAndClearsMissingOnes) {
    // Finds the smallest index from 2 upward that the catalogue lacks. That index later stands for
    // an index the journal does not have.
    int absent = 2;
    while (model_->catalogue().exists(absent)) ++absent;

    // Without the right nothing opens.
    granted = false;
    EkvoMenuContext c = context();
    int opened = 0;
    c.onSettings = [&](TFo_EKVO1&) { ++opened; return false; };
    // Refused before the dialog is built: -1, onSettings never runs, and entry 5 is the only right
    // asked.
    EXPECT_EQ(EKVO_Hessen_einstellen(c), -1);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(rightsAsked, std::vector<int>{5});
    granted = true;

    auto drive = [&](TFo_EKVO1& d) {
        ++opened;
        d.show();
        // The demo configuration: inlet BSB5 as 24-h sample of parameter 34.
        EXPECT_EQ(d.edit(1, EkvoField::Index2)->text(), "34");
        EXPECT_EQ(d.edit(1, EkvoField::Name)->text(), "BSB5");
        EXPECT_EQ(d.edit(49, EkvoField::Index2), nullptr);  // operation rows have one index
        EXPECT_EQ(d.missingList()->count(), 0);
        for (int t = 0; t < d.tabs()->count(); ++t) {
            d.tabs()->setCurrentIndex(t);
            saveScreenshot(&d, "ekvo_einstellungen_" + std::to_string(t + 1));
        }
        d.tabs()->setCurrentIndex(0);

        // 185 in any row is refused; the dialog stays, the server's file stays.
        d.edit(71, EkvoField::Index1)->setText("185");
        // 185 lies inside 181..189, so the save fails with that message and the server's row 71
        // keeps its earlier "0".
        EXPECT_FALSE(d.save());
        EXPECT_EQ(prompter_.messages().back(), "Indizes 181..189 sind reserviert !");
        EXPECT_EQ(onServer().row(71).index1, "0");

        // An index the journal does not have: saved, then listed.
        d.edit(71, EkvoField::Index1)->setText(QString::number(absent));
        // Row 2 gets a valid index in the same save, so the save succeeds while row 71's absent
        // index lands in the missing list.
        d.edit(2, EkvoField::Index1)->setText("39");
        ASSERT_TRUE(d.save()) << prompter_.messages().back();
        EXPECT_EQ(onServer().row(2).index1, "39");
        ASSERT_EQ(d.missingList()->count(), 1);
        EXPECT_EQ(d.missingList()->item(0)->text().toStdString(),
                  "Abfäl. / Behandl. , Index : " + std::to_string(absent));
        saveScreenshot(&d, "ekvo_einstellungen_fehlend");
        // "Einträge auf >0< setzen": the missing index becomes 0 on saving.
        d.zeroBox()->setChecked(true);
        ASSERT_TRUE(d.save());
        EXPECT_EQ(d.edit(71, EkvoField::Index1)->text(), "0");
        EXPECT_EQ(onServer().row(71).index1, "0");
        EXPECT_EQ(onServer().row(1).index2, "34");

        // Closing after a change asks; "Nein" leaves the server's file alone.
        d.edit(3, EkvoField::Index1)->setText("40");
        // setText does not emit textEdited, so the signal is emitted here as typing would. The
        // question on reject follows from that edit.
        d.edit(3, EkvoField::Index1)->textEdited("40");
        // The queued false answers "Nein", so the server's row 3 stays "0" and the dialog still
        // closes.
        prompter_.yesNoAnswers.push_back(false);
        d.reject();
        EXPECT_EQ(prompter_.asked.back().text, "Änderungen speichern ?");
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(onServer().row(3).index1, "0");
    };
    c.onSettings = [&](TFo_EKVO1& d) {
        drive(d);
        return false;
    };
    EXPECT_EQ(EKVO_Hessen_einstellen(c), 0);
    EXPECT_EQ(opened, 1);
}

TEST_F(EkvoWindows, ReportWindowBuildsTheYearAndWritesItsFiles) {
    // The 80 in this setting is what appears as the "80-Perc." heading in the report grid.
    writeSumSettings(*ini_, {16, 80});
    EkvoMenuContext c = context();
    bool shown = false;
    auto drive = [&](TFo_EKVO1ber& w) {
        shown = true;
        w.show();
        EXPECT_GT(w.configList()->count(), 40);
        EXPECT_EQ(w.configList()->item(0)->text(), "->BSB5 0 DIN 34 ");
        ASSERT_TRUE(w.buildReport());
        ASSERT_TRUE(w.report());
        const EkvoReport& r = *w.report();
        QTableWidget* g = w.grid();
        auto text = [g](int row, int col) {
            const QTableWidgetItem* item = g->item(row, col);
            return item ? item->text().toStdString() : std::string();
        };
        EXPECT_EQ(text(1, 0), "Berichtsjahr 2012");
        EXPECT_EQ(text(2, 0), "Abwasserbehandlungsanlage : Musterstadt");
        // Grid rows are addressed relative to the report's S5 field, so the checks hold wherever
        // that section starts.
        EXPECT_EQ(text(r.S5 + 3, 10), "80-Perc.");
        EXPECT_EQ(text(r.S5 + 4, 0), "BSB5");
        // The count is that of the period statistics of the same year (a second client).
        const auto cli = testing::runCliOn(*server_, dir_.file("cli"), {"--json", "statistik", "1.1.2012",
                                                                         "31.12.2012", "--parameter", "34"});
        // Column 7 must equal "anzahl" from the CLI's JSON statistics for the whole year 2012 and
        // parameter 34.
        EXPECT_EQ(text(r.S5 + 4, 7), testing::jsonField(cli.out, "anzahl"));
        g->scrollToItem(g->item(r.S5, 0), QAbstractItemView::PositionAtTop);
        saveScreenshot(&w, "ekvo_bericht");

        ASSERT_TRUE(w.saveTables());
        EXPECT_TRUE(fs::exists(dir_.file("ORVENTIX_EXPORT/EKVO_Musterstadt_2012.XLS")));
        EXPECT_TRUE(fs::exists(dir_.file("ORVENTIX_EXPORT/EKVO_Musterstadt_2012.TXT")));
        w.setPrintToFile(dir_.file("druck.pdf"));
        ASSERT_TRUE(w.print());
        EXPECT_GT(fs::file_size(dir_.file("druck.pdf")), 1000u);
        const auto pdf = w.savePdf();
        ASSERT_TRUE(pdf);
        EXPECT_EQ(*pdf, dir_.file("ORVENTIX_EXPORT/EKVO_Musterstadt_2012.pdf"));
    };
    c.onReport = [&](TFo_EKVO1ber& w) {
        drive(w);
        return false;
    };
    // The CLI run inside drive uses this directory, so it must exist before the report opens.
    std::filesystem::create_directories(dir_.file("cli"));
    EXPECT_EQ(EKVO_Hessen_Bericht(c), 0);
    EXPECT_TRUE(shown);
    // Building the report leaves STATDAT.ZZZ in the program directory.
    EXPECT_TRUE(fs::exists(dir_.file("STATDAT.ZZZ")));
}

TEST_F(EkvoWindows, ReportOfAYearWithoutDataOpensNothing) {
    EkvoMenuContext c = context();
    c.journalDate = [] { return encodeDate(2001, 6, 1); };
    bool shown = false;
    // The comma expression sets shown and then returns false, so any call of the callback would be
    // seen.
    c.onReport = [&](TFo_EKVO1ber&) { return shown = true, false; };
    EXPECT_EQ(EKVO_Hessen_Bericht(c), -1);
    EXPECT_FALSE(shown);
    // 2001 has no journal data: the menu returns -1 without calling onReport, and the last message
    // names the year.
    EXPECT_NE(prompter_.messages().back().find("Für 2001 liegen keine Tagebuchdaten vor"), std::string::npos);
}

}  // namespace
}  // namespace orv::ui
