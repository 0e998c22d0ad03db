// The quick-entry CSV: which cells a file sets, and the refusals that leave the
// month untouched.
#include "journal/quick_csv.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

// Checks parseQuickCsv against a fixed grid of the row indices 1, 5 and 20 for March 2024. The
// header line must start with Datum and name indices from the grid, and each date must lie in that
// month. Each non-empty field becomes a cell with its row position, index, day and trimmed text.
// Bad input throws QuickCsvError with a message naming the line or column.
const QuickCsvGrid kGrid{{1, 5, 20}, 3, 2024, 1, 31};

TEST(QuickCsv, NonEmptyFieldsBecomeCellsOfTheirRowAndDay) {
    // Column 20 is row 2 and column 1 is row 0. The empty field and the blank line give nothing,
    // so the result is three cells: 7,5 and the trimmed x for index 20, and 12 for index 1 on day
    // 2.
    const auto cells = parseQuickCsv("Datum;20;1\r\n1.3.2024;7,5;\r\n\r\n2.3.2024; x ;12\n", kGrid);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].row, 2);
    EXPECT_EQ(cells[0].index, 20);
    EXPECT_EQ(cells[0].day, 1);
    EXPECT_EQ(cells[0].text, "7,5");
    EXPECT_EQ(cells[1].text, "x");
    EXPECT_EQ(cells[2].row, 0);
    EXPECT_EQ(cells[2].day, 2);
    EXPECT_TRUE(parseQuickCsv("", kGrid).empty());
}

TEST(QuickCsv, RefusalsNameTheLineOrColumn) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"Tag;1\r\n", "Zeile 1 muss mit \"Datum\" beginnen."},
        {"Datum;2\r\n", "Spalte \"2\" ist kein Parameter der Schnelleingabe."},
        {"Datum;1,5\r\n", "Spalte \"1,5\" ist kein Parameter der Schnelleingabe."},
        // Far outside int: refused, not converted.
        {"Datum;1e300\r\n", "Spalte \"1e300\" ist kein Parameter der Schnelleingabe."},
        {"Datum;1\r\n1.4.2024;3\r\n", "Zeile 2 : \"1.4.2024\" ist kein Tag der Schnelleingabe."},
        {"Datum;1\r\nMontag;3\r\n", "Zeile 2 : \"Montag\" ist kein Tag der Schnelleingabe."},
        {"Datum;1\r\n1.3.2024;3;4\r\n", "Zeile 2 hat mehr Felder als Spalten."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parseQuickCsv(c.text, kGrid);
            ADD_FAILURE() << "accepted";
        } catch (const QuickCsvError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace orv
