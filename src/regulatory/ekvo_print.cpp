#include "regulatory/ekvo_print.h"

#include <algorithm>
#include <vector>

#include "core/text.h"
#include "export/grid_export.h"

namespace orv {

namespace {

constexpr double kPad = 15;         // between columns, 1,5 mm
constexpr double kMaxFont = 30;     // 3 mm character cell
constexpr double kMinFont = 18;
constexpr double kFooter = 80;      // room for the page number

FontSpec cellFont(double height, bool bold = false) {
    FontSpec f;
    f.face = "Arial";
    f.height = height;
    f.weight = bold ? kWeightBold : kWeightNormal;
    return f;
}

bool isNumberCell(const std::string& text) {
    const GridCell c = classifyGridCell(text);
    return c.kind == GridCell::Kind::Integer || c.kind == GridCell::Kind::Number;
}

// The last column of `row` that holds text.
int lastFilled(const std::vector<std::string>& row) {
    for (int c = static_cast<int>(row.size()) - 1; c >= 0; --c)
        if (!row[static_cast<std::size_t>(c)].empty()) return c;
    return -1;
}

// A section heading: only column 0 holds text and it starts with its number.
bool isHeading(const std::vector<std::string>& row) {
    return lastFilled(row) == 0 && !row[0].empty() && row[0][0] >= '0' && row[0][0] <= '9';
}

// Column widths at font height h: a text counts for its column when the cell
// after it holds text too (otherwise it may run on into the empty cells);
// numbers always count, they stand right-aligned in their own column.
std::vector<double> columnWidths(Canvas& canvas, const TextTable& grid, std::size_t columns, double h) {
    std::vector<double> w(columns, 0);
    for (const auto& row : grid) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::string& t = row[c];
            if (t.empty()) continue;
            const bool blocked = c + 1 < row.size() && !row[c + 1].empty();
            if (!blocked && !isNumberCell(t)) continue;
            w[c] = std::max(w[c], canvas.textWidth(t, cellFont(h)) + kPad);
        }
    }
    for (double& x : w) x = std::max(x, h * 2);
    return w;
}

}  // namespace

int drawEkvoReport(Canvas& canvas, const EkvoReport& report) {
    const TextTable& grid = report.grid;
    const SizeF page = canvas.pageSize();
    std::size_t columns = 0;
    for (const auto& row : grid) columns = std::max(columns, row.size());

    // The largest font at which every column fits the page width.
    double h = kMaxFont;
    std::vector<double> widths;
    for (;; h -= 1) {
        widths = columnWidths(canvas, grid, columns, h);
        double total = 0;
        for (double x : widths) total += x;
        if (total <= page.width || h <= kMinFont) break;
    }
    // Room left over widens the figure columns (at most by half), so the table uses the page.
    double total = 0;
    for (double x : widths) total += x;
    if (total < page.width && columns > 1) {
        const double extra = std::min((page.width - total) / static_cast<double>(columns - 1), h * 4);
        for (std::size_t c = 1; c < columns; ++c) widths[c] += extra;
    }
    std::vector<double> left(columns + 1, 0);
    for (std::size_t c = 0; c < columns; ++c) left[c + 1] = left[c] + widths[c];
    // Rows of column headings: their texts stand right-aligned over the figures.
    const int headingRows[] = {report.S1 + 1, report.S2 + 1, report.S5 + 3, report.S52 + 3,
                               report.S7 + 1, report.S7 + 2, report.S8 + 1};
    auto headingRow = [&](int r) { return std::find(std::begin(headingRows), std::end(headingRows), r) != std::end(headingRows); };

    const double lineHeight = h * 1.45;
    const int perPage = std::max(1, static_cast<int>((page.height - kFooter) / lineHeight));
    const int rows = static_cast<int>(grid.size());
    const int pages = std::max(1, (rows + perPage - 1) / perPage);

    for (int p = 0; p < pages; ++p) {
        canvas.beginPage();
        double y = -lineHeight;
        for (int r = p * perPage; r < std::min(rows, (p + 1) * perPage); ++r, y -= lineHeight) {
            const auto& row = grid[static_cast<std::size_t>(r)];
            const int last = lastFilled(row);
            const bool bold = r == 0 || isHeading(row);
            for (int c = 0; c <= last; ++c) {
                const std::string& t = row[static_cast<std::size_t>(c)];
                if (t.empty()) continue;
                const auto col = static_cast<std::size_t>(c);
                if (isNumberCell(t) || (c >= 2 && headingRow(r))) {
                    canvas.text(left[col + 1] - kPad, y, trim(t), cellFont(h, bold), Align::BottomRight);
                } else if (c == last) {
                    canvas.text(left[col], y, t, cellFont(h, bold));
                } else {
                    // Up to the next cell with text.
                    std::size_t next = col + 1;
                    while (next < row.size() && row[next].empty()) ++next;
                    canvas.pushClip({left[col], y + lineHeight, left[next] - kPad / 3, y - lineHeight / 2});
                    canvas.text(left[col], y, t, cellFont(h, bold));
                    canvas.popClip();
                }
            }
            // A thin rule under the column headings of the analysis blocks.
            if (r == report.S5 + 3 || r == report.S52 + 3) {
                canvas.setPen(kBlack);
                canvas.line(0, y - h * 0.3, left[columns], y - h * 0.3);
            }
        }
        canvas.text(page.width / 2, -page.height + kFooter / 3,
                    "Seite " + std::to_string(p + 1) + " von " + std::to_string(pages), cellFont(kMinFont),
                    Align::BottomCentre);
        canvas.endPage();
    }
    return pages;
}

}  // namespace orv
