/*
 * Saves a TextTable as lines of separator-joined cells and loads such lines back, leaving out the
 * rows before firstRow and the columns before firstColumn in both directions. Saving builds the
 * whole text in UTF-8, converts it to Windows-1252 and passes it to writeFileAtomic. Loading
 * converts the bytes with textFileToUtf8, splits them into lines and fills existing rows, growing
 * the table only when opt.grow allows it.
 */
#include "core/tablefile.h"

#include <algorithm>

#include "core/files.h"
#include "core/prompter.h"
#include "core/text.h"

namespace orv {
namespace {

bool rowIsEmpty(const std::vector<std::string>& row, std::size_t firstColumn) {
    for (std::size_t c = firstColumn; c < row.size(); ++c)
        if (!row[c].empty()) return false;
    return true;
}

void tell(Prompter* p, const std::string& text) {
    if (p) p->message(text, MessageKind::Error);
}

}  // namespace

bool saveTable(const TextTable& table, const std::string& path, const TableFileOptions& opt,
               Prompter* prompter) {
    std::string out;
    for (std::size_t r = opt.firstRow; r < table.size(); ++r) {
        const auto& row = table[r];
        if (opt.skipEmptyRows && rowIsEmpty(row, opt.firstColumn)) continue;
        for (std::size_t c = opt.firstColumn; c < row.size(); ++c) {
            if (c > opt.firstColumn) out += opt.separator;
            out += row[c];
        }
        // Every written row ends in CR LF, the last one included.
        out += kCrLf;
    }
    bool lossy = false;
    // Characters that Windows-1252 cannot hold are written as '?'.
    std::string bytes = utf8ToCp1252(out, &lossy);
    if (!writeFileAtomic(path, bytes, nullptr, {.mode = opt.mode, .durable = true})) {
        tell(prompter, "Kann Daten nicht in >" + path + "< speichern !");
        return false;
    }
    return true;
}

bool loadTable(TextTable& table, const std::string& path, const TableFileOptions& opt,
               Prompter* prompter) {
    FileContents f = readWholeFile(path);
    if (f.status == FileStatus::Missing) return true;
    if (f.status != FileStatus::Ok) {
        tell(prompter, "Kann Daten nicht aus >" + path + "< lesen !");
        return false;
    }
    const std::string text = textFileToUtf8(f.bytes);
    std::vector<std::string_view> lines;
    // The loop ends at the end of the text, so a final line end adds no empty line:
    // "a\tb\r\nc\r\n" gives the two lines "a\tb" and "c".
    for (std::size_t start = 0; start < text.size();) {
        auto nl = text.find('\n', start);
        std::string_view line(text.data() + start, (nl == std::string::npos ? text.size() : nl) - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    const std::size_t headingWidth = table.empty() ? 0 : table.front().size();
    std::size_t r = opt.firstRow;
    for (std::string_view line : lines) {
        if (opt.skipEmptyRows && line.find_first_not_of(std::string(" \t") + opt.separator) == std::string_view::npos)
            continue;
        if (r >= table.size()) {
            // Without grow, lines beyond the last row of the table are dropped.
            if (!opt.grow) break;
            table.resize(r + 1);
        }
        auto& row = table[r++];
        // The width to fill is opt.columns, else the row's own width, else, for an empty row, the
        // width of the heading row.
        std::size_t cols = opt.columns ? opt.columns : (row.empty() ? headingWidth : row.size());
        if (cols <= opt.firstColumn) {
            if (!opt.grow) continue;
            // With grow, a row that is still too narrow takes as many columns as the line has
            // cells: "a\tb\tc" at firstColumn 0 gives 3.
            cols = opt.firstColumn + 1 +
                   static_cast<std::size_t>(std::count(line.begin(), line.end(), opt.separator));
        }
        if (row.size() < cols) row.resize(cols);
        for (std::size_t c = opt.firstColumn; c < row.size(); ++c) row[c].clear();
        std::size_t c = opt.firstColumn;
        // The line is split at most cols - 1 times, so with cols 2 the line "a\tb\tc" fills "a"
        // and "b\tc". c stays below cols, and the resize above keeps cols within the row.
        while (c + 1 < cols) {
            auto sep = line.find(opt.separator);
            if (sep == std::string_view::npos) break;
            row[c++] = std::string(line.substr(0, sep));
            line.remove_prefix(sep + 1);
        }
        row[c] = std::string(line);  // the remainder goes into the last column
    }
    return true;
}

}  // namespace orv
