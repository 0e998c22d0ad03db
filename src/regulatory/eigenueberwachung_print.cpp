/*
 * Draws the control print in three steps: it collects the rows in use, splits them into pages of
 * equal height, and for each page draws the title, the page number, the plant line, a grey heading
 * row, one line per row and, at the end, the vertical grid. Layout works in top-down distances
 * from the page top, which the local `text` helper and the lines negate because the canvas has y
 * pointing up. Cells that are too long are shortened by `fitted` with a trailing ellipsis.
 */
#include "regulatory/eigenueberwachung_print.h"

#include <algorithm>
#include <vector>

#include "core/text.h"

namespace orv {

namespace {

constexpr double kMargin = 100;
constexpr double kRow = 45;
constexpr double kFont = 28;
constexpr double kNumberWidth = 90;
constexpr double kTextWidth = 540;
constexpr double kVariableWidth = 380;

FontSpec font(double height, bool bold = false) {
    FontSpec f;
    f.face = "Arial";
    f.height = height;
    f.weight = bold ? kWeightBold : kWeightNormal;
    return f;
}

// The longest start of `text` (whole characters) that fits into `width`.
std::string fitted(Canvas& c, const std::string& text, double width, const FontSpec& f) {
    // A text that fits is returned unchanged. Otherwise code points are dropped from the end until
    // the shortened text plus "…" fits. If even "…" alone is too wide, the loop empties the text
    // and returns just "…".
    if (c.textWidth(text, f) <= width) return text;
    std::u32string cps = toCodePoints(text);
    while (!cps.empty() && c.textWidth(fromCodePoints(cps) + "…", f) > width) cps.pop_back();
    return fromCodePoints(cps) + "…";
}

}  // namespace

bool eigenRowInUse(const TextTable& table, const EigenBindings& bindings, int row) {
    // Rows outside 1..100, or beyond the table's actual size, count as not in use.
    if (row < 1 || row >= kEigenRows || static_cast<std::size_t>(row) >= table.size()) return false;
    // A bound variable makes the row count as in use even when all its cells are empty.
    if (bindings[static_cast<std::size_t>(row)].variable > 0) return true;
    for (const std::string& cell : table[static_cast<std::size_t>(row)])
        if (!cell.empty()) return true;
    return false;
}

int drawEigenControlPrint(Canvas& c, const TextTable& table, const EigenBindings& bindings, int year,
                          const std::string& plantLine) {
    std::vector<int> rows;
    for (int r = 1; r < kEigenRows; ++r)
        if (eigenRowInUse(table, bindings, r)) rows.push_back(r);
    const SizeF page = c.pageSize();
    const double tableTop = kMargin + 60 + 45 + 40;  // below title and plant line
    // Rows that fit between the table top and the bottom margin, less one for the heading row,
    // with at least 1. Example: a page height of 2100 gives (2100 − 245 − 100) / 45 = 39, so 38
    // rows per page.
    const int perPage = std::max(1, static_cast<int>((page.height - tableTop - kMargin) / kRow) - 1);
    // Ceiling division. With no rows in use there is still one page, showing the headings only.
    const int pages = std::max(1, static_cast<int>((rows.size() + static_cast<std::size_t>(perPage) - 1) /
                                                   static_cast<std::size_t>(perPage)));
    // The width left after the fixed columns is split evenly over the twelve months. Example: a
    // page width of 2970 gives (2970 − 200 − 90 − 540 − 380) / 12 ≈ 146.7 per month.
    const double monthWidth =
        (page.width - 2 * kMargin - kNumberWidth - kTextWidth - kVariableWidth) / 12.0;
    const FontSpec cell = font(kFont);
    const FontSpec bold = font(kFont, true);
    const FontSpec head = font(24, true);
    // Texts are placed by the top of their cell (y grows downwards here); the canvas has y up.
    auto text = [&](double x, double top, const std::string& s, const FontSpec& f, Align a = Align::BottomLeft) {
        // The baseline position is the cell top plus the font height, negated into canvas y. The
        // default alignment puts the text's bottom-left corner there.
        c.text(x, -(top + f.height), s, f, a);
    };
    auto grid = [&](double top, double bottom) {
        // Left edge, the end of the row-number column and the end of the description column,
        // followed by the 12 month boundaries and the end of the variable column: 16 vertical
        // lines in all.
        std::vector<double> xs = {kMargin, kMargin + kNumberWidth, kMargin + kNumberWidth + kTextWidth};
        for (int m = 1; m <= 12; ++m) xs.push_back(xs[2] + m * monthWidth);
        xs.push_back(xs.back() + kVariableWidth);
        for (double x : xs) c.line(x, -top, x, -bottom);
    };
    // Kept outside the page loop, so each page continues with the row after the last one printed.
    std::size_t next = 0;
    for (int p = 1; p <= pages; ++p) {
        c.beginPage();
        c.setPen(kBlack);
        text(kMargin, kMargin, "Eigenüberwachung Online - Rheinland Pfalz : Kontrollausdruck " + std::to_string(year),
             font(45, true));
        text(page.width - kMargin, kMargin, "Seite " + std::to_string(p) + " von " + std::to_string(pages), cell,
             Align::BottomRight);
        text(kMargin, kMargin + 60, plantLine, font(32));
        // Heading row: the table's own headings of the month columns.
        double y = tableTop;
        const double right = page.width - kMargin;
        c.fillRect({kMargin, -y, right, -(y + kRow)}, Colour{225, 225, 225});
        c.line(kMargin, -y, right, -y);
        double x = kMargin;
        text(x + 10, y + 8, "Zeile", bold);
        text(x += kNumberWidth, y + 8, "Bezeichnung", bold);
        x += kTextWidth;
        for (int m = 0; m < 12; ++m, x += monthWidth) {
            // Month headings come from row 0 of the table. An empty heading falls back to the
            // month number 1..12.
            const std::string& h = table[0][static_cast<std::size_t>(m)];
            text(x + monthWidth / 2, y + 10, fitted(c, h.empty() ? std::to_string(m + 1) : h, monthWidth - 10, head),
                 head, Align::BottomCentre);
        }
        text(x + 10, y + 8, "Interne Variable", bold);
        y += kRow;
        c.line(kMargin, -y, right, -y);
        for (int k = 0; k < perPage && next < rows.size(); ++k, ++next) {
            const int r = rows[next];
            const auto& row = table[static_cast<std::size_t>(r)];
            x = kMargin;
            text(x + kNumberWidth - 10, y + 8, std::to_string(r), cell, Align::BottomRight);
            // The leading blank keeps the description off the column's border line.
            text(x += kNumberWidth, y + 8, fitted(c, " " + row[kEigenTextColumn], kTextWidth - 10, cell), cell);
            x += kTextWidth;
            // Month values are right-aligned, 8 units inside each month cell's right border.
            for (int m = 0; m < 12; ++m, x += monthWidth)
                text(x + monthWidth - 8, y + 8, fitted(c, row[static_cast<std::size_t>(m)], monthWidth - 14, cell),
                     cell, Align::BottomRight);
            const EigenBinding& b = bindings[static_cast<std::size_t>(r)];
            // Unbound rows leave the variable column empty.
            if (b.variable > 0)
                text(x + 10, y + 8, fitted(c, std::to_string(b.variable) + "  " + b.name, kVariableWidth - 20, cell),
                     cell);
            y += kRow;
            c.line(kMargin, -y, right, -y);
        }
        // The vertical lines are drawn after the rows, so they run from the heading's top down to
        // the bottom line of the page's last row.
        grid(tableTop, y);
        c.endPage();
    }
    return pages;
}

}  // namespace orv
