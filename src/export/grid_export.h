#pragma once
// A table grid as a spreadsheet (".XLS" or ".xlsx") or as semicolon CSV: the one
// writer every report uses for its spreadsheet copy and its --csv output.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/tablefile.h"

namespace orv {

class Prompter;

// How a grid cell goes into a spreadsheet.
struct GridCell {
    enum class Kind { Empty, Integer, Number, Text };
    Kind kind = Kind::Empty;
    std::int64_t integer = 0;  // Kind::Integer
    double number = 0;         // Kind::Number
};

// The cell rule: "" is empty; text that is a number in German notation (decimal
// comma only, blanks around allowed) becomes an integer cell holding its integer
// part when it has no comma and fits the integer cell, otherwise a number cell;
// anything else is text. "15" and " 365" are integers, "15,5" a number, "12.5"
// and "10000 (Mit.)" text.
GridCell classifyGridCell(std::string_view text);

// A German number as typed into a grid cell by the program itself (no point as
// decimal separator, unlike the tolerant parse of user input).
std::optional<double> parseGermanNumber(std::string_view text);

// Every cell of `table` (row 0 first) into a new spreadsheet file: ".xlsx" when
// the path ends so (any case), otherwise the ".XLS" stream. With a prompter the
// outcome is shown: "Datei  > " + path + " < wurde geschrieben." or
// "Fehler beim Schreiben der MS-Excel Datei !".
bool writeGridSpreadsheet(const TextTable& table, const std::string& path, Prompter* prompter = nullptr);

// One line per row, cells joined by ";", Windows-1252, CR LF; a cell holding
// ";", '"' or a line break is quoted (csvField).
bool writeGridCsv(const TextTable& table, const std::string& path);
// The CSV form of one field (UTF-8 in, UTF-8 out): quoted with inner quotes
// doubled when it holds ";", '"', CR or LF; otherwise unchanged.
std::string csvField(std::string_view utf8);

// True for a path ending in ".xlsx" (any case).
bool isXlsxPath(std::string_view path);

}  // namespace orv
