#pragma once
// Delimited table files: a table of text cells as a Windows-1252 text file, one
// line per row, cells joined by a separator, no separator after the last cell.
#include <optional>
#include <string>
#include <vector>

namespace orv {

class Prompter;

// rows[r][c]; row 0 is the heading row.
using TextTable = std::vector<std::vector<std::string>>;

struct TableFileOptions {
    char separator = '\t';
    std::size_t firstRow = 1;      // the heading row is not stored by default
    std::size_t firstColumn = 0;
    bool skipEmptyRows = false;    // save: rows without text; load: blank lines
    bool grow = false;             // load: add rows (and columns) until every line fits
    std::size_t columns = 0;       // load: columns to fill; 0 = the width of the row (or of row 0)
    std::optional<unsigned> mode = std::nullopt;  // save: the file's permission bits (unset: see writeFileAtomic)
};

// Failures show "Kann Daten nicht in >" + path + "< speichern !" through `prompter`
// (when given) and return false.
bool saveTable(const TextTable& table, const std::string& path, const TableFileOptions& opt = {},
               Prompter* prompter = nullptr);

// Each line fills one row from firstColumn on: split at the separator, the remainder
// of the line going into the last column; each row is cleared before filling.
// A missing file loads nothing and is no failure. Failures show
// "Kann Daten nicht aus >" + path + "< lesen !" and return false.
bool loadTable(TextTable& table, const std::string& path, const TableFileOptions& opt = {},
               Prompter* prompter = nullptr);

}  // namespace orv
