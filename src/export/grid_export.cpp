/*
 * Writes a table of text cells to XLS, XLSX or semicolon CSV. Each cell is classified by
 * parseGermanNumber and classifyGridCell as empty, text, integer or number; writeGridSpreadsheet
 * picks the writer from the path's ending and reports the result, while writeGridCsv quotes fields
 * with csvField and writes the whole text in one call.
 */
#include "export/grid_export.h"

#include <charconv>
#include <cmath>

#include "core/files.h"
#include "core/prompter.h"
#include "core/text.h"
#include "export/xls_writer.h"
#include "export/xlsx_writer.h"

namespace orv {

// Accepts only a decimal comma: "-1,5e3" becomes "-1.5e3" and -1500, while "1.5" stops at the dot
// and is rejected; at least one digit before or after the comma is needed.
std::optional<double> parseGermanNumber(std::string_view text) {
    const std::string t = trim(text);
    if (t.empty()) return std::nullopt;
    // sign, digits, optional comma and digits, optional exponent
    std::size_t i = 0;
    if (t[i] == '+' || t[i] == '-') ++i;
    std::size_t digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    if (i < t.size() && t[i] == ',') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t exp = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++exp;
        if (exp == 0) return std::nullopt;
    }
    if (i != t.size()) return std::nullopt;
    std::string s = t;
    for (char& c : s)
        if (c == ',') c = '.';
    // from_chars takes no leading '+', so it is stepped over.
    const char* b = s.data() + (s[0] == '+' ? 1 : 0);
    double v = 0;
    const auto res = std::from_chars(b, s.data() + s.size(), v);
    // A result out of range, e.g. "1e999", is rejected as well.
    if (res.ec != std::errc() || !std::isfinite(v)) return std::nullopt;
    return v;
}

GridCell classifyGridCell(std::string_view text) {
    GridCell c;
    if (text.empty()) return c;
    const auto v = parseGermanNumber(text);
    if (!v) {
        c.kind = GridCell::Kind::Text;
        return c;
    }
    // Only text without a comma can become an integer, so "42" is Integer 42 while "42,0" stays a
    // Number; values beyond the XLS integer range also stay Numbers.
    if (text.find(',') == std::string_view::npos) {
        const double whole = std::trunc(*v);
        if (whole >= static_cast<double>(kXlsMinInteger) && whole <= static_cast<double>(kXlsMaxInteger)) {
            c.kind = GridCell::Kind::Integer;
            c.integer = static_cast<std::int64_t>(whole);
            return c;
        }
    }
    c.kind = GridCell::Kind::Number;
    c.number = *v;
    return c;
}

bool isXlsxPath(std::string_view path) {
    // Fewer than five characters cannot hold the ending; folding the case lets ".xlsx" match.
    if (path.size() < 5) return false;
    return foldCase(path.substr(path.size() - 5)) == ".XLSX";
}

namespace {

bool writeXls(const TextTable& table, const std::string& path) {
    XlsWriter w;
    if (!w.begin(path)) {
        // end() still runs after a failed begin().
        w.end();
        return false;
    }
    // Both loops stop at the first cell the writer fails on, and end() then decides the result.
    for (std::size_t r = 0; r < table.size() && w.ok(); ++r) {
        const int row = static_cast<int>(r);
        for (std::size_t col = 0; col < table[r].size() && w.ok(); ++col) {
            const int column = static_cast<int>(col);
            const std::string& text = table[r][col];
            const GridCell c = classifyGridCell(text);
            switch (c.kind) {
                case GridCell::Kind::Empty:
                // An empty cell is written as empty text here, whereas the XLSX path skips it.
                case GridCell::Kind::Text:
                    w.text(row, column, text);
                    break;
                case GridCell::Kind::Integer:
                    w.integer(row, column, c.integer);
                    break;
                case GridCell::Kind::Number:
                    w.number(row, column, c.number);
                    break;
            }
        }
    }
    return w.end();
}

bool writeXlsx(const TextTable& table, const std::string& path) {
    XlsxWriter w;
    if (!w.begin(path)) {
        w.end();
        return false;
    }
    for (std::size_t r = 0; r < table.size() && w.ok(); ++r) {
        for (std::size_t col = 0; col < table[r].size() && w.ok(); ++col) {
            const std::string& text = table[r][col];
            const GridCell c = classifyGridCell(text);
            const int row = static_cast<int>(r), column = static_cast<int>(col);
            if (c.kind == GridCell::Kind::Text) w.text(row, column, text);
            // XLSX gets the integer as a double.
            if (c.kind == GridCell::Kind::Integer) w.number(row, column, static_cast<double>(c.integer));
            if (c.kind == GridCell::Kind::Number) w.number(row, column, c.number);
        }
    }
    return w.end();
}

}  // namespace

bool writeGridSpreadsheet(const TextTable& table, const std::string& path, Prompter* prompter) {
    bool ok = false;
    try {
        ok = isXlsxPath(path) ? writeXlsx(table, path) : writeXls(table, path);
    } catch (...) {
        ok = false;
    }
    // Without a prompter the result is only returned.
    if (prompter) {
        if (ok)
            prompter->message("Datei  > " + path + " < wurde geschrieben.", MessageKind::Information);
        else
            prompter->message("Fehler beim Schreiben der MS-Excel Datei !", MessageKind::Error);
    }
    return ok;
}

std::string csvField(std::string_view utf8) {
    // Quoted only when a ';', '"', CR or LF is present; inner quotes are doubled, so a"b becomes
    // "a""b".
    if (utf8.find_first_of(";\"\r\n") == std::string_view::npos) return std::string(utf8);
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

bool writeGridCsv(const TextTable& table, const std::string& path) {
    std::string text;
    for (const auto& row : table) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c) text += ';';
            text += csvField(row[c]);
        }
        text += kCrLf;
    }
    // The whole table is converted to Windows-1252 at once and written in one writeFileAtomic
    // call.
    return writeFileAtomic(path, utf8ToCp1252(text));
}

}  // namespace orv
