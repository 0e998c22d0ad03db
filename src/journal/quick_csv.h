#pragma once
// The quick entry month as semicolon text, the layout of `orventix-server
// export`: "Datum;<index>;<index>..." then one "d.m.yyyy;value;..." line per day.
// Reading it only finds the cells; the quick entry decides what they change.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// A refused file: German, names the line or column.
struct QuickCsvError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the file can be read against: the grid's parameter indices in row order
// and the days of the month it shows.
struct QuickCsvGrid {
    std::vector<int> rows;
    int month = 0, year = 0;
    int firstDay = 1, lastDay = 0;
};

// One non-empty field, in file order.
struct QuickCsvCell {
    int row = 0;    // position in QuickCsvGrid::rows
    int index = 0;  // its parameter index
    int day = 0;
    std::string text;  // trimmed
};

// Throws QuickCsvError when the heading is not "Datum" and grid indices, a line
// is no day of the grid or has more fields than columns. An empty text has no
// cells.
std::vector<QuickCsvCell> parseQuickCsv(std::string_view text, const QuickCsvGrid& grid);

}  // namespace orv
