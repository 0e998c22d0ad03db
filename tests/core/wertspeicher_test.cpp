/*
 * Tests WertSpeicher, rows of doubles. create sets the row count or returns -1 for a count below
 * 1. setRowLength gives one row its own length and refills it. get and set reach single cells,
 * answering -1, false or -999.0 outside the rows; release drops every row.
 */
#include <gtest/gtest.h>

#include "core/wertspeicher.h"

namespace orv {
namespace {

TEST(WertSpeicher, RowsOfTheirOwnLengthFilledWithMissing) {
    WertSpeicher w;
    EXPECT_EQ(w.create(0), -1);
    EXPECT_EQ(w.create(-3), -1);
    EXPECT_EQ(w.create(3), 3);

    struct Case {
        int row, length, result;
    };
    const Case cases[] = {{0, 4, 4}, {2, 0, 0}, {3, 1, -1}, {-1, 1, -1}, {1, -1, -1}};
    for (const auto& c : cases) EXPECT_EQ(w.setRowLength(c.row, c.length), c.result) << c.row;

    EXPECT_EQ(w.get(0, 3), -999.0);
    EXPECT_TRUE(w.set(0, 3, 7.5));
    EXPECT_EQ(w.get(0, 3), 7.5);
    EXPECT_FALSE(w.set(0, 4, 1));       // beyond the row
    EXPECT_FALSE(w.set(1, 0, 1));       // empty row
    EXPECT_EQ(w.get(5, 0), -999.0);
    EXPECT_EQ(w.setRowLength(0, 2), 2);  // a new length refills the row
    EXPECT_EQ(w.get(0, 1), -999.0);

    w.release();
    EXPECT_EQ(w.rowCount(), 0);
    EXPECT_EQ(w.setRowLength(0, 1), -1);
}

}  // namespace
}  // namespace orv
