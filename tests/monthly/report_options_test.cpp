/*
 * Tests the monthly report options: the extra parameter list saved to a .bdv file, and the run
 * dialog's month list, estimate parsing and settings write-back.
 */
#include <gtest/gtest.h>

#include "core/ini.h"
#include "support/temp_dir.h"
#include "monthly/report_options.h"

namespace orv::testing {
namespace {

TEST(ExtraParamList, TypesAreRequiredAndReplaced) {
    TempDir dir;
    const std::string path = dir.file("Monat_Opt_1.bdv");
    ExtraParamList list;
    list.load(path);  // missing: empty, saved
    EXPECT_TRUE(list.saved());
    list.add(12, "Temperatur");
    EXPECT_FALSE(list.saved());
    // Saving is refused while any entry lacks a type, and the refusal writes nothing.
    EXPECT_EQ(list.save(path), "Einer der Parameter hat keinen Typ (min/max/mit/sum/anz) !");
    EXPECT_FALSE(dir.exists("Monat_Opt_1.bdv"));
    // setType rewrites the ;type suffix of the entry text in place, so a second call replaces the
    // 4 rather than appending.
    list.setType(0, 4);
    EXPECT_EQ(list.entries()[0], "12=Temperatur;4");
    list.setType(0, 1);
    EXPECT_EQ(list.entries()[0], "12=Temperatur;1");
    EXPECT_EQ(list.type(0), 1);
    EXPECT_EQ(list.save(path), std::nullopt);
    EXPECT_TRUE(list.saved());
    // Each entry is written on its own line with a CRLF ending.
    EXPECT_EQ(dir.read("Monat_Opt_1.bdv"), "12=Temperatur;1\r\n");

    ExtraParamList again;
    again.load(path);
    ASSERT_EQ(again.entries().size(), 1u);
    EXPECT_EQ(again.type(0), 1);
    // Emptied: an empty file, which the upload then carries to the server.
    again.remove(0);
    EXPECT_EQ(again.save(path), std::nullopt);
    EXPECT_TRUE(dir.exists("Monat_Opt_1.bdv"));
    EXPECT_EQ(dir.read("Monat_Opt_1.bdv"), "");
}

TEST(RunDialog, MonthsOfTheLastDataYearAndEstimates) {
    // With last data year 2012 and last month 5, the list stops at May; an earlier year gets all
    // twelve months.
    EXPECT_EQ(runDialogMonths(2012, 2012, 5),
              (std::vector<std::string>{"Januar", "Februar", "März", "April", "Mai"}));
    EXPECT_EQ(runDialogMonths(2011, 2012, 5).size(), 12u);

    const RunEstimateCheck ok = checkRunEstimates("16", "25.5", "3000,5");
    EXPECT_FALSE(ok.error);
    EXPECT_DOUBLE_EQ(ok.values.minDryInflow, 25.5);  // a point counts as decimal comma
    EXPECT_DOUBLE_EQ(ok.values.dailyDryInflow, 3000.5);
    // A point and a comma together are rejected, and the message quotes the input between > and <.
    const RunEstimateCheck bad = checkRunEstimates("16", "25", "3.000,5");
    EXPECT_EQ(bad.error, "Fehlerhafte geschätzte Werte ! Dezimaltrenner ? > 3.000,5 <");

    IniFile limits;
    writeRunDialogSettings(limits, "17", "25.5", "3100", false);
    EXPECT_EQ(limits.readString("Monatsbericht", "Geschätzte_Werte_1_2", ""), "25.5");  // as typed
    EXPECT_EQ(limits.readString("Monatsbericht", "Nachtzufluss", ""), "17");
    EXPECT_FALSE(limits.readBool("Monatsbericht", "Fremdwasserberechnung_1", true));
}

}  // namespace
}  // namespace orv::testing
