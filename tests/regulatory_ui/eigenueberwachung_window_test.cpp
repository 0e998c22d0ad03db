// The online self-monitoring window on the demo plant: a new table from the
// template, the binding shown and changed by clicks, a stored March inserted,
// a refused year change, the upload file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>

#include <filesystem>
#include <fstream>

#include "core/dates.h"
#include "core/files.h"
#include "core/text.h"
#include "regulatory/ui/tfo_eigenueberwachung.h"
#include "support/cli_run.h"
#include "support/demo_window_fixture.h"
#include "support/gui_helpers.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

class EigenWindow : public DemoWindowTest {
protected:
    // Years without stored monthly reports: the tests store what they read.
    static void SetUpTestSuite() { startDemoServer(false); }
    void SetUp() override {
        connectDemo(encodeDate(2011, 6, 1));
        openPlant1();
        std::string templ = "Januar\tFebruar\tMärz\tApril\tMai\tJuni\tJuli\tAugust\tSeptember\tOktober\tNovember\t"
                            "Dezember\tEinheit\tNr\tBindung\tBezeichnung\r\n";
        for (int r = 1; r <= 6; ++r)
            templ += "\t\t\t\t\t\t\t\t\t\t\t\tEH\t" + std::to_string(r) + "\t" + (r == 6 ? "" : "X") + "\tPosten " +
                     std::to_string(r) + "\r\n";
        seed("0", "EigUebOnline_neu.TXT", utf8ToCp1252(templ));
        seed("1", "EIGENUEB_BINDUNG.BDV", "Posten 1\t1\t1\t1\tV1\r\nPosten 2\t2\t2\t2\tV2\r\n");
    }
    void seed(const std::string& plant, const std::string& name, const std::string& bytes) {
        const fs::path p = fs::path(dir_.path()) / "seed" / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        std::string out;
        ASSERT_EQ(server_->admin("datei", {plant, p.string()}, &out), 0) << out;
    }
    int listRowOf(QTableWidget* list, int number) {
        for (int r = 0; r < list->rowCount(); ++r)
            if (list->item(r, 2)->text().toInt() == number) return r;
        return -1;
    }
};

TEST_F(EigenWindow, NewTableBindingInsertionAndUploadFile) {
    const std::string prog = dir_.file("monthly");
    fs::create_directories(prog);
    std::ofstream(prog + "/pw.txt") << server_->options().adminPassword << "\n";
    const auto stored = runCliOn(*server_, prog, {"monatsbericht", "3", "2011", "--speichern", "--benutzer",
                                                  server_->options().adminName, "--passwort-datei", prog + "/pw.txt"});
    ASSERT_EQ(stored.status, 0) << stored.err;

    // Opened in April 2011: the year has no table yet ("Datei öffnen" is offered and cancelled).
    ui::TFo_Eigenueberwachung w(*model_, prompter_, 2011, 4);
    EXPECT_EQ(w.windowTitle(), QStringLiteral(" Eigenüberwachung Online - Rheinland Pfalz"));
    EXPECT_EQ(w.monthBox()->currentText(), QStringLiteral("März"));
    EXPECT_EQ(w.yearBox()->value(), 2011);
    w.newTable();
    EXPECT_EQ(prompter_.messages().back(), "Neue Datei für 2011 erzeugt.");
    EXPECT_EQ(w.table()->item(3, 15)->text(), QStringLiteral("Posten 3"));
    w.show();

    // The binding of a row shows in the label and in the list.
    w.selectRow(2);
    EXPECT_EQ(w.bindingLabel()->text(), QStringLiteral("Zeile 2 : gebunden an 2  V2"));
    ASSERT_EQ(w.variables()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(w.variables()->selectionModel()->selectedRows()[0].row(), listRowOf(w.variables(), 2));
    w.selectRow(6);
    EXPECT_EQ(w.bindingLabel()->text(), QStringLiteral("Zeile 6 : nicht bindbar"));

    // A click on the list binds only with " Ändern erlauben".
    w.selectRow(3);
    const int ten = listRowOf(w.variables(), 10);
    ASSERT_GE(ten, 0);
    w.clickVariable(ten);
    EXPECT_EQ(w.data().bindings()[3].variable, 0);
    w.allowChanges()->setChecked(true);
    EXPECT_TRUE(w.variables()->isEnabled());
    w.clickVariable(ten);
    EXPECT_EQ(w.data().bindings()[3].variable, 10);
    EXPECT_EQ(w.bindingLabel()->text().left(25), QStringLiteral("Zeile 3 : gebunden an 10 "));

    // March from the stored report.
    w.insertValues();
    for (int row = 1; row <= 3; ++row) EXPECT_FALSE(w.table()->item(row, 2)->text().isEmpty()) << row;
    EXPECT_TRUE(w.table()->item(4, 2)->text().isEmpty());
    EXPECT_TRUE(w.data().changed());

    // "Manuelle Eingabe": the cells become editable and what is typed is the table's.
    EXPECT_EQ(w.table()->editTriggers(), QAbstractItemView::NoEditTriggers);
    w.manual()->setChecked(true);
    EXPECT_NE(w.table()->editTriggers(), QAbstractItemView::NoEditTriggers);
    w.table()->item(5, 0)->setText(QStringLiteral("42,5"));
    EXPECT_EQ(w.data().table()[5][0], "42,5");

    // Another year without a table, "Datei neu erzeugen ?" No: the selector returns.
    prompter_.yesNoAnswers = {false, false};  // "Änderungen speichern ?", "Datei neu erzeugen ?"
    w.yearBox()->setValue(2014);
    EXPECT_EQ(w.yearBox()->value(), 2011);
    EXPECT_EQ(w.data().year(), 2011);

    const std::string csv = dir_.file("EIGENUEBER_2011.CSV");
    w.chooseSaveFile = [&](const std::string& proposed) {
        EXPECT_EQ(proposed, dir_.file("EIGENUEBER_2011.CSV"));
        return csv;
    };
    ASSERT_TRUE(w.writeUploadFile(csv));
    EXPECT_EQ(readWholeFile(csv).bytes.substr(0, 7), "Januar;");
    const std::string xls = dir_.file("EIGENUEBER_BDV_2011.XLS");
    ASSERT_TRUE(w.writeSpreadsheet(xls));
    EXPECT_EQ(prompter_.messages().back(), "Datei  > " + xls + " < wurde geschrieben.");
    EXPECT_EQ(readWholeFile(xls).bytes.substr(0, 2), std::string("\x09\x08", 2));  // beginning-of-file record
    EXPECT_LE(w.width(), 1280);
    EXPECT_LE(w.height(), 800);
    saveScreenshot(&w, "eigenueberwachung");
}

}  // namespace
}  // namespace orv::testing

#include "regulatory/ui/online_menu.h"

namespace orv::testing {
namespace {

// "Bayern / DaBay" on a year without stored monthly reports: the messages one
// after the other, then nothing is started.
TEST_F(EigenWindow, DaBayEntryShowsWhereTheProvisionStopped) {
    ui::OnlineMenuContext ctx;
    ctx.model = model_.get();
    ctx.prompter = &prompter_;
    ctx.programIni = ini_.get();
    ctx.journalDate = [] { return encodeDate(2013, 5, 2); };
    prompter_.asked.clear();
    EXPECT_EQ(ui::DaBay_starten(ctx), -1);
    EXPECT_EQ(prompter_.messages(), (std::vector<std::string>{
                                        "DaBay-Jahresstatistik von 2013 ist noch nicht vorhanden !",
                                        "DaBay-Jahresstatistik von 2012 ist noch nicht vorhanden !",
                                        "DaBay-Monatsbericht von Monat 1 wurde nicht gefunden!"}));
    EXPECT_TRUE(fs::exists(fs::path(dir_.path()) / "DABAY_XNAM32_@_ANL1-Musterstadt.BDV"));
    EXPECT_EQ(fs::file_size(fs::path(dir_.path()) / "DABAY_DATA32_@_ANL1_2013.BDS"), 365u * 2024u);
}

}  // namespace
}  // namespace orv::testing
