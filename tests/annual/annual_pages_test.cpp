// The drawn annual report on the recording canvas.
#include <gtest/gtest.h>

#include "annual/annual_pages.h"
#include "core/recording_canvas.h"

namespace orv {
namespace {

// Monthly values are m·10.5 plus 1000 per column number after the first. For example, column 2 in
// February is 2·10.5 + 1000 = 1021.0, the value looked up as "    1021,0". The difference is
// 1234.5 − 1000 = 234.5.
AnnualColumn column(int nr, int index, const std::string& kind, const std::string& title) {
    AnnualColumn c;
    c.nr = nr;
    c.row.index = index;
    c.row.statistic = kind;
    c.row.titles = {title, "", "Zulauf"};
    c.row.unit = "m³";
    for (int m = 1; m <= 12; ++m) c.months.push_back(AnnualCell{m * 10.5 + (nr - 1) * 1000, 1, ""});
    c.year = AnnualCell{1234.5, 1, ""};
    c.previous = AnnualCell{1000.0, 1, ""};
    c.difference = AnnualCell{234.5, 1, ""};
    return c;
}

// Columns are numbered 1..entries, with index equal to the number and statistic "Mit". The
// optional effluent block has seven parameters with mean 5 + i and permit 20, except CSB at 999.
AnnualReportData report(int entries, bool effluent = true) {
    AnnualReportData d;
    d.year = 2012;
    d.head.plantName = "Musterstadt";
    d.head.district = "Musterland";
    d.head.abgabenummer = "123";
    d.head.einwohner = "19999";
    d.head.names = {"Fritz Muster", "Max Muster", "Dr. B.Muster"};
    d.head.positions = {"Betriebsleiter", "Gewässerschutzbeauftragter", "Dienstvorgesetzter"};
    for (int i = 1; i <= entries; ++i) d.columns.push_back(column(i, i, "Mit", "Spalte" + std::to_string(i)));
    if (effluent) {
        EffluentBlock b;
        const char* names[] = {"BSB", "CSB", "NH4-N", "NO3-N", "NO2-N", "N-ges", "P-ges"};
        for (int i = 0; i < 7; ++i) {
            b.columns[static_cast<std::size_t>(i)].name = names[i];
            b.columns[static_cast<std::size_t>(i)].mean = 5.0 + i;
            b.columns[static_cast<std::size_t>(i)].permit = i == 1 ? std::optional(999.0) : std::optional(20.0);
            b.columns[static_cast<std::size_t>(i)].permitExceed = 1;
        }
        d.effluent = b;
    }
    return d;
}

TEST(AnnualPages, PrinterPageLayout) {
    AnnualReportData d = report(20);
    d.columns[0].row.index = 183;
    d.columns[0].row.statistic = "Sum";
    d.columns[0].months[0].mark = "*";
    d.columns[0].months[1].mark = "¹";
    d.columns[0].year.mark = "²";
    // Clearing the March value is what yields the "      n.v." cell checked below.
    d.columns[0].months[2].value.reset();
    RecordingCanvas c;
    AnnualLayout layout;
    ASSERT_EQ(printAnnualReport(c, d, layout), 2);

    const CanvasOp* title = c.findText("J a h r e s b e r i c h t   für  2012");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->x, 1000);
    // y runs negative down the page, which is why page-1 texts are checked against −1990 further
    // down.
    EXPECT_EQ(title->y, -200);
    EXPECT_EQ(title->font, annualFont(35, 4));
    EXPECT_EQ(title->font.height, 36);
    EXPECT_EQ(title->font.weight, kWeightBold);
    EXPECT_TRUE(title->font.underline);
    ASSERT_NE(c.findText("Musterstadt / Musterland"), nullptr);
    ASSERT_NE(c.findText("Seite 1 von 2"), nullptr);

    // Rows 32 apart; column k right-aligned at 350 + k·190.
    const CanvasOp* jan = c.findText("Januar :");
    const CanvasOp* feb = c.findText("Februar :");
    ASSERT_TRUE(jan && feb);
    EXPECT_EQ(jan->y - feb->y, 32);
    EXPECT_EQ(jan->align, Align::BottomRight);
    EXPECT_EQ(jan->x, 350);
    const CanvasOp* v = c.findText("    1021,0");  // February of column 2
    ASSERT_NE(v, nullptr);
    // Column 2 ends at 350 + 2·190 = 730, in the same row as "Februar :".
    EXPECT_EQ(v->x, 350 + 2 * 190);
    EXPECT_EQ(v->y, feb->y);
    EXPECT_EQ(v->align, Align::BottomRight);
    // Marks right after the value, left-aligned at the column.
    const CanvasOp* star = c.findText(" *");
    ASSERT_NE(star, nullptr);
    // 540 = 350 + 190, the right edge of column 1 where its January value ends, so the mark starts
    // right there.
    EXPECT_EQ(star->x, 540);
    EXPECT_EQ(star->y, jan->y);
    EXPECT_EQ(star->align, Align::BottomLeft);
    ASSERT_NE(c.findText(" ¹"), nullptr);
    ASSERT_NE(c.findText(" ²"), nullptr);
    ASSERT_NE(c.findText("      n.v."), nullptr);
    // Headings centred in ten characters, an empty line "-"; no kind for slot 183.
    EXPECT_NE(c.findText("    -     "), nullptr);
    EXPECT_NE(c.findText("  Zulauf  "), nullptr);
    EXPECT_EQ(c.findText("   Sum    "), nullptr);
    EXPECT_NE(c.findText("   Mit    "), nullptr);

    EXPECT_NE(c.findText("Die Unterzeichner bestätigen die Kenntnisnahme der maschinell erstellten Protokolle bis "
                         "Seite 2."),
              nullptr);
    EXPECT_NE(c.findText("Musterstadt, den ___________, Dr. B.Muster  - Dienstvorgesetzter : ______________________"),
              nullptr);
    EXPECT_NE(c.findText("Fortsetzung Seite 2 >>>"), nullptr);
    EXPECT_NE(c.findText(" ²  = Jahresschmutzwasser (berechnet aus dem Jahres-TW-Zulauf)"), nullptr);
    // Every text of page 1 lies on the printable area.
    for (const CanvasOp* t : c.texts(0)) EXPECT_GE(t->y, -1990) << t->text;

    // Page 2: columns 8..20, the effluent block, no signature, no continuation.
    EXPECT_NE(c.findText("Seite 2 von 2", 1), nullptr);
    EXPECT_NE(c.findText(" Spalte8  ", 1), nullptr);
    // Column 8 opens page 2 and column 7 stays on page 1, matching annualPageRange(20, 13, 2) =
    // 8..20 in PageRanges.
    EXPECT_EQ(c.findText(" Spalte7  ", 1), nullptr);
    EXPECT_NE(c.findText("Bescheids-Grenzwerte", 1), nullptr);
    // The third argument is used wherever only part of a line is given.
    EXPECT_EQ(c.findText("Die Unterzeichner", 1, true), nullptr);
    EXPECT_EQ(c.findText("Fortsetzung", 1, true), nullptr);
    EXPECT_EQ(c.findText("Bescheids-Grenzwerte", 0), nullptr);
}

TEST(AnnualPages, MayorAndMovingMinimumOnPageOne) {
    AnnualReportData d = report(3);
    // A mayor replaces the "Dienstvorgesetzter" signer in the signature line; movingMinimum
    // switches the ² footnote text.
    d.head.mayor = "Erika Mustermann";
    d.movingMinimum = true;
    RecordingCanvas c;
    ASSERT_EQ(printAnnualReport(c, d, AnnualLayout{}), 2);
    EXPECT_NE(c.findText("Musterstadt, den ___________, Erika Mustermann  - Bürgermeister : ______________________"),
              nullptr);
    EXPECT_NE(c.findText(" ²  = Jahresschmutzwasser nach der Methode des gleitenden Minimums"), nullptr);
    EXPECT_NE(c.findText("bis Seite 2.", 0, true), nullptr);
}

TEST(AnnualPages, OnePageTableGetsAnEffluentPage) {
    // Five entries fit one page: the permit comparison gets a page 2 of its own.
    RecordingCanvas c;
    ASSERT_EQ(printAnnualReport(c, report(5), AnnualLayout{}), 2);
    EXPECT_NE(c.findText("Seite 1 von 2"), nullptr);
    EXPECT_NE(c.findText("Fortsetzung Seite 2 >>>"), nullptr);
    EXPECT_NE(c.findText("J a h r e s b e r i c h t   für  2012", 1), nullptr);
    EXPECT_NE(c.findText("Wichtige Ablaufwerte :", 1), nullptr);
    EXPECT_EQ(c.findText("Januar :", 1), nullptr);
    // A permit limit of 999 is no limit: CSB stays blank.
    int permits = 0;
    // Cells of one row share that row's y, so an exact y comparison picks out the permit row.
    const double row = c.findText("Bescheids-Grenzwerte", 1)->y;
    for (const CanvasOp* t : c.texts(1))
        if (t->y == row && t->text == "     20,00") ++permits;
    EXPECT_EQ(permits, 4);  // BSB, NH4-N, N-ges, P-ges

    // A pumping station prints one page without block.
    AnnualReportData pump = report(5, false);
    pump.head.pumpingStation = true;
    pump.head.subPlant = "Nord";
    RecordingCanvas p;
    ASSERT_EQ(printAnnualReport(p, pump, AnnualLayout{}), 1);
    EXPECT_NE(p.findText("Seite 1"), nullptr);
    EXPECT_NE(p.findText("Musterstadt / Musterland -- Teilanlage : Pumpwerk - Nord"), nullptr);
    EXPECT_EQ(p.findText("Wichtige Ablaufwerte :"), nullptr);
    EXPECT_NE(p.findText("bis Seite 1.", 0, true), nullptr);
}

TEST(AnnualPages, PageRanges) {
    // Each case gives entries, columns per page, page, and the expected first and last entry. The
    // last page is filled back from the final entry: 20 entries at 8 per page give page 3 as
    // 13..20 rather than 17..20, and at 13 per page page 2 as 8..20.
    struct Case {
        int entries, cols, page, first, last;
    } cases[] = {
        {20, 8, 1, 1, 8}, {20, 8, 3, 13, 20}, {20, 13, 2, 8, 20}, {5, 8, 1, 1, 5}, {200, 8, 25, 193, 200},
        {20, 0, 2, 2, 2},
    };
    for (const Case& k : cases) {
        const AnnualPageRange r = annualPageRange(k.entries, k.cols, k.page);
        EXPECT_EQ(r.first, k.first) << k.entries << "/" << k.cols << "/" << k.page;
        EXPECT_EQ(r.last, k.last) << k.entries << "/" << k.cols << "/" << k.page;
    }
    // With an effluent block, even 5 entries need 2 pages, while without one they need 1. Zero
    // columns count as one per page, so 20 entries give 20 pages.
    EXPECT_EQ(annualPrintPages(20, 13, true), 2);
    EXPECT_EQ(annualPrintPages(5, 13, true), 2);
    EXPECT_EQ(annualPrintPages(5, 13, false), 1);
    EXPECT_EQ(annualPrintPages(200, 8, true), 25);
    EXPECT_EQ(annualPrintPages(20, 0, false), 20);
    // 15 print columns pass the page edge of 2840: 13 fit.
    EXPECT_EQ(limitAnnualPrintColumns(15, 2840), 13);
    // No columns still yields one.
    EXPECT_EQ(limitAnnualPrintColumns(0, 2840), 1);
}

TEST(AnnualPages, ScreenPageUsesScreenFontsAndPositions) {
    const AnnualReportData d = report(20);
    RecordingCanvas c;
    c.beginPage();
    // The page drawn starts at Spalte13, matching annualPageRange(20, 8, 3) = 13..20.
    drawAnnualPage(c, d, 3, 3, 8, AnnualPageStyle{false, 8, 2.0});
    c.endPage();
    EXPECT_EQ(c.findText("J a h r e s b e r i c h t", 0, true), nullptr);  // printer only
    const CanvasOp* head = c.findText("Bezeichnung :");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->y, -100);
    EXPECT_EQ(head->x, 175);
    EXPECT_EQ(head->font, annualFont(14, 8));
    const CanvasOp* first = c.findText(" Spalte13 ");
    ASSERT_NE(first, nullptr);
    // The first heading is centred at 310, midway between 270 and 350.
    EXPECT_EQ(first->x, (350 + 270) / 2.0);
    EXPECT_EQ(c.findText(" Spalte12 "), nullptr);
    // Screen rows are 64 apart, against 32 on the printer page in PrinterPageLayout.
    EXPECT_EQ(c.findText("Januar :")->y - c.findText("Februar :")->y, 64);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST(AnnualTable, CellsAtTheirPlaces) {
    AnnualReportData d = report(5);
    d.columns[0].row.index = 183;
    d.columns[0].months[0].mark = "¹";
    d.columns[0].year.mark = "²";
    d.columns[1].months[1].value.reset();
    TextTable t = annualTable(d);
    // 50 rows of 12 cells: months in rows 5..16, then rows for kind, year, previous year (2011 for
    // 2012) and difference.
    ASSERT_EQ(t.size(), 50u);
    ASSERT_EQ(t[0].size(), 12u);
    EXPECT_EQ(t[0][0], "Jahresbericht für 2012");
    EXPECT_EQ(t[1][1], "Musterstadt / Musterland");
    EXPECT_EQ(t[1][0], "");
    EXPECT_EQ(t[2][0], "Abgabe-Nr. 123");
    EXPECT_EQ(t[3][0], "Angeschlossene Einwohner ca. 19999");
    EXPECT_EQ(t[1][2], "Bezeichnung :");
    EXPECT_EQ(t[1][3], " Spalte1  ");
    EXPECT_EQ(t[3][3], "  Zulauf  ");
    EXPECT_EQ(t[4][2], "Einheiten :");
    EXPECT_EQ(t[5][2], "Januar");
    EXPECT_EQ(t[16][2], "Dezember");
    // A mark follows the formatted value after one space.
    EXPECT_EQ(t[5][3], "      10,5 ¹");
    EXPECT_EQ(t[6][4], "      n.v.");
    EXPECT_EQ(t[17][2], "Statistik :");
    EXPECT_EQ(t[17][3], " ");  // slot 183 shows no kind
    EXPECT_EQ(t[17][4], "   Mit    ");
    EXPECT_EQ(t[18][2], "");
    EXPECT_EQ(t[18][3], "    1234,5 ²");
    EXPECT_EQ(t[19][2], "Werte 2011 :");
    EXPECT_EQ(t[20][2], "Differenz :");
    EXPECT_EQ(t[23][0], " ²  = Jahresschmutzwasser (berechnet aus dem Jahres-TW-Zulauf)");
    EXPECT_EQ(t[25][1], "Wichtige Ablaufwerte :");
    EXPECT_EQ(t[25][2], "   BSB   ");
    EXPECT_EQ(t[26][1], "Mittelwerte <mg/l>");
    EXPECT_EQ(t[26][2], "      5,00");
    // CSB's permit of 999 leaves its cell blank.
    EXPECT_EQ(t[27][3], "");  // CSB permit 999: no limit
    EXPECT_EQ(t[33][1], "Wirkgrad    < % >");

    // Moving minimum, a pumping station's sub-plant, no population, no block.
    d.movingMinimum = true;
    d.head.subPlant = "Nord";
    d.head.pumpingStation = true;
    d.head.einwohner = "0";
    d.effluent.reset();
    t = annualTable(d);
    EXPECT_EQ(t[1][0], "Musterstadt / Musterland -- Teilanlage : Pumpwerk - Nord");
    EXPECT_EQ(t[1][1], "");
    EXPECT_EQ(t[3][0], "");
    EXPECT_EQ(t[23][0], " ²  = Jahresschmutzwasser nach der Methode des gleitenden Minimums");
    // Without an effluent block, row 25 stays empty.
    EXPECT_EQ(t[25][1], "");
    // One entry still leaves room for the block.
    EXPECT_EQ(annualTable(report(1))[25][8], "  P-ges  ");
}

}  // namespace
}  // namespace orv
