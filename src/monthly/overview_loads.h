#pragma once
// The load table of the overview page as data: per line the load row of the
// left column and the concentration row of the right column with its five
// cells ("Max.", "Mittel", "Anz.", "SB", "NB"), already switched, worded and
// fitted, so that the drawing routine only places the texts.
#include <array>
#include <string>
#include <vector>

#include "monthly/overview_lines.h"

namespace orv {

// Style flags of the text output: 2 underlined, 8 bold.
inline constexpr int kTextUnderline = 2;
inline constexpr int kTextBold = 8;

struct StyledText {
    std::string text;
    int style = 0;
    friend bool operator==(const StyledText&, const StyledText&) = default;
};

// Where a right-column label stands: x = table column + steps × table step + units,
// right-aligned or left-aligned at that x.
struct TableAnchor {
    double steps = 0;
    int units = 0;
    bool rightAligned = true;
    friend bool operator==(const TableAnchor&, const TableAnchor&) = default;
};

inline constexpr int kLoadTableCells = 5;

struct LoadTableLine {
    int line = 0;           // 0..20, counted from the first line of the table
    StyledText leftLabel;   // right-aligned at the label column; empty: no load row
    std::string leftValue;  // left-aligned 50 units right of the label column
    StyledText rightLabel;  // empty: no concentration row
    TableAnchor rightAt;
    // Cell j (1..5) right-aligned at table column + j × table step; empty: nothing drawn.
    std::array<StyledText, kLoadTableCells> cells;
};

// The lines of the load table that carry anything, in line order.
std::vector<LoadTableLine> loadTableLines(const OverviewInput& ov);

}  // namespace orv
