/*
 * Parses the quick entry month from semicolon text into cells. The first line fixes which
 * parameter each column holds, and each later line names a day and gives values in those columns.
 * Any check against the grid throws QuickCsvError at the first bad line, so a text yields either
 * all its cells or none; nothing here changes the month.
 */
#include "journal/quick_csv.h"

#include <map>

#include "core/dates.h"
#include "core/numtext.h"
#include "core/text.h"

namespace orv {
namespace {

// Splits at every ';' with no quoting and always yields at least one field, so an empty line gives
// one empty field.
std::vector<std::string> splitFields(std::string_view line) {
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == ';') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

}  // namespace

std::vector<QuickCsvCell> parseQuickCsv(std::string_view text, const QuickCsvGrid& grid) {
    std::map<int, int> rowOf;
    for (std::size_t i = 0; i < grid.rows.size(); ++i) rowOf[grid.rows[i]] = static_cast<int>(i);
    std::vector<int> columns;  // parameter index per column after the date
    std::vector<QuickCsvCell> cells;
    int lineNo = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Moves past the newline, or to the end when the last line has none, so a trailing newline
        // adds no extra line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto f = splitFields(line);
        if (lineNo == 1) {
            if (trim(f[0]) != "Datum") throw QuickCsvError("Zeile 1 muss mit \"Datum\" beginnen.");
            for (std::size_t i = 1; i < f.size(); ++i) {
                const auto index = parseNumber(f[i]);
                // Range first: a huge number does not convert to int.
                const int idx = index && *index > 0 && *index < 1e6 ? static_cast<int>(*index) : -1;
                // The comparison refuses fractions: "3.5" becomes 3, which differs, so it throws
                // like an unknown index.
                if (!index || *index != idx || !rowOf.count(idx))
                    throw QuickCsvError("Spalte \"" + f[i] + "\" ist kein Parameter der Schnelleingabe.");
                columns.push_back(idx);
            }
            continue;
        }
        // Blank lines after the heading are skipped. The heading is checked before this, so an
        // empty first line throws.
        if (trim(line).empty()) continue;
        const auto date = parseDate(trim(f[0]));
        const CivilDate d = date ? decodeDate(*date) : CivilDate{};
        if (!date || d.month != grid.month || d.year != grid.year || d.day < grid.firstDay || d.day > grid.lastDay)
            throw QuickCsvError("Zeile " + std::to_string(lineNo) + " : \"" + f[0] +
                                "\" ist kein Tag der Schnelleingabe.");
        // Fewer fields than columns are accepted; the missing fields simply produce no cell.
        if (f.size() > columns.size() + 1)
            throw QuickCsvError("Zeile " + std::to_string(lineNo) + " hat mehr Felder als Spalten.");
        for (std::size_t i = 1; i < f.size(); ++i) {
            std::string cell = trim(f[i]);
            if (cell.empty()) continue;  // an empty field keeps the value
            const int idx = columns[i - 1];
            // Day lines that repeat a date are not merged: each one adds its own cells in file
            // order.
            cells.push_back({rowOf[idx], idx, d.day, std::move(cell)});
        }
    }
    return cells;
}

}  // namespace orv
