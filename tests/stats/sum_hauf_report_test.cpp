// The cumulative frequency report's tables and its spreadsheet blocks.
#include <gtest/gtest.h>

#include "model/dayrecord.h"
#include "stats/sum_hauf_report.h"

namespace orv {
namespace {

SumHaufSeries series(const std::string& name, int n) {
    SumHaufSeries s{name, "mg/l", {}};
    for (int i = 1; i <= n; ++i) s.values.push_back(i);
    s.values.push_back(kMissing);
    return s;
}

TEST(SumHaufReport, SpreadsheetBlocksOfTwoSeries) {
    const SumHaufReport r = makeSumHaufReport({series("CSB Ablauf", 20), series("Leer", 0)}, 16, 95, "2012");
    const TextTable t = sumHaufSpreadsheet(r);
    ASSERT_EQ(t.size(), 300u);
    for (const auto& row : t) ASSERT_EQ(row.size(), 7u);
    // Block 1: rows 0..18; block 2: rows 19..37; nothing after.
    EXPECT_EQ(t[0][6], "95 % - Wert");  // follows SummenGrenze
    EXPECT_EQ(t[1][0], "CSB Ablauf");
    EXPECT_EQ(t[1][4], "20");
    EXPECT_EQ(t[1][5], "10,50");  // 1..20 at K = 16: class 8 ends at 10,5 with 50 %
    EXPECT_EQ(t[2][1], "Stufe #");
    EXPECT_EQ(t[3][1], "1");       // class rows shifted one column right
    EXPECT_EQ(t[18][1], "16");
    EXPECT_EQ(t[18][5], "100,0");
    EXPECT_EQ(t[3][0], "");
    EXPECT_EQ(t[19][6], "95 % - Wert");
    EXPECT_EQ(t[20][0], "Leer");
    EXPECT_EQ(t[20][5], "----");  // no values, no percentile
    EXPECT_EQ(t[38][0], "");
    EXPECT_EQ(t[299][6], "");
}

TEST(SumHaufReport, SummaryAndClassRows) {
    const SumHaufReport r = makeSumHaufReport({series("A", 100)}, 30, 90, "Mai 2012");
    const auto row = sumHaufSummaryRow(r, 0);
    ASSERT_EQ(row.size(), 7u);
    EXPECT_EQ(row[1], "1,00");
    EXPECT_EQ(row[2], "100,00");
    EXPECT_EQ(row[3], "50,50");
    EXPECT_EQ(row[5], "50,50");
    EXPECT_EQ(row[6], "90,10");
    const TextTable classes = sumHaufClassRows(r.results[0]);
    ASSERT_EQ(classes.size(), 30u);
    EXPECT_EQ(classes[0], (std::vector<std::string>{"1", "4,3", "4", "4,0", "4,0"}));
}

}  // namespace
}  // namespace orv
