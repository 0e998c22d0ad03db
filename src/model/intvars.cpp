/*
 * Validates and applies the edit grid of internal variable definitions, loads and saves the
 * tab-separated definition file, and writes a month's value file. Grid row 0 is a heading, and
 * rows 1..100 hold name, unit, index and decimals. The index cell, not the row number, picks the
 * table record a row fills. Saving validates the whole grid first, then writes the file, reads it
 * back and sends those bytes with "WX". Loading skips rows with a bad index instead of refusing.
 */
#include "model/intvars.h"

#include <algorithm>
#include <charconv>

#include "core/files.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/text.h"
#include "net/server_access.h"
#include "model/textcut.h"

namespace orv {

namespace {
// Parses the whole trimmed cell as an int: " 7 " gives 7, while "", "12a", "+5" or an out-of-range
// number give nullopt.
std::optional<int> cellInt(const std::string& cell) {
    const std::string t = trim(cell);
    int v = 0;
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc{} || p != t.data() + t.size()) return std::nullopt;
    return v;
}

// Pads the grid to 101 rows of 4 cells so that grid[100] and cells[kIntVarDecimals] stay in
// bounds; larger grids are never shrunk.
void ensureShape(TextTable& grid) {
    if (grid.size() < static_cast<std::size_t>(kIntVarRows + 1)) grid.resize(kIntVarRows + 1);
    for (auto& row : grid)
        if (row.size() < static_cast<std::size_t>(kIntVarColumns)) row.resize(kIntVarColumns);
}

constexpr const char* kBadIndex = "Die Indexnummern sind fehlerhaft (1..100 erlaubt) !";
}  // namespace

IntVarGridResult storeIntVarGrid(TextTable& grid, bool initialise, IntVarTable& table) {
    ensureShape(grid);
    IntVarGridResult result;
    // Results of the checking pass, kept so that the writing pass does not parse the cells again.
    struct Row { int index; int decimals; bool initialised; };
    std::vector<Row> rows;
    for (int r = 1; r <= kIntVarRows; ++r) {
        const auto& cells = grid[static_cast<std::size_t>(r)];
        int index = cellInt(cells[kIntVarIndex]).value_or(0);
        bool initialised = false;
        // With initialise, an empty, unparsable or "0" index takes the row number (row 7 becomes
        // variable 7), and the row's decimals reset to 1.
        if (initialise && index == 0) {
            index = r;
            initialised = true;
        }
        const int decimals = initialised ? 1 : cellInt(cells[kIntVarDecimals]).value_or(1);
        // Every row is checked before anything is written, so one index outside 1..100 (such as 0
        // or 101) leaves both table and grid unchanged.
        if (index < 1 || index > kIntVarCount) result.invalidRows.push_back(r);
        rows.push_back({index, decimals, initialised});
    }
    if (!result.invalidRows.empty()) {
        result.message = kBadIndex;
        return result;
    }
    for (int r = 1; r <= kIntVarRows; ++r) {
        auto& cells = grid[static_cast<std::size_t>(r)];
        const Row& row = rows[static_cast<std::size_t>(r - 1)];
        // Decimals are a byte in the record; keep what the record can hold.
        const int decimals = std::clamp(row.decimals, 0, 255);
        IntVarRecord& rec = table[static_cast<std::size_t>(row.index - 1)];
        rec.name = utf8Left(cells[kIntVarName], kIntVarNameChars);
        rec.unit = utf8Left(cells[kIntVarUnit], kIntVarUnitChars);
        rec.decimals = static_cast<std::uint8_t>(decimals);
        // Normalised values are written back into the grid: " 05" becomes "5", and decimals of 300
        // become "255".
        cells[kIntVarIndex] = std::to_string(row.index);
        cells[kIntVarDecimals] = std::to_string(decimals);
    }
    result.ok = true;
    return result;
}

bool saveIntVarDefinitions(const ModelEnv& env, TextTable& grid, bool initialise, IntVarTable& table) {
    const IntVarGridResult r = storeIntVarGrid(grid, initialise, table);
    if (!r.ok) {
        env.prompter->message(r.message, MessageKind::Error);
        return false;
    }
    const std::string path = env.path(env.interneVariable);
    TableFileOptions opt;
    opt.separator = '\t';
    opt.firstRow = 1;
    if (!saveTable(grid, path, opt, env.prompter)) return false;
    // The saved file is read back so the payload matches the stored bytes exactly.
    const FileContents f = readWholeFile(path);
    ServerRequest req;
    req.command = "WX";
    req.plant = "@_ANL0";
    req.date = env.journalDate();
    req.name = env.interneVariable;
    req.payload.assign(f.bytes.begin(), f.bytes.end());
    // A failed send is reported in both the log and a message box; the local file stays saved, but
    // false is returned.
    if (env.server->send(req).error) {
        messageLog().timestamped("Fehler ! " + env.interneVariable + " wurde nicht gesichert.");
        env.prompter->message("Fehler ! " + env.interneVariable + " wurde nicht gesichert.", MessageKind::Error);
        return false;
    }
    return true;
}

bool loadIntVarDefinitions(const ModelEnv& env, TextTable& grid, IntVarTable& table) {
    ensureShape(grid);
    TableFileOptions opt;
    opt.separator = '\t';
    opt.firstRow = 1;
    opt.columns = kIntVarColumns;
    if (!loadTable(grid, env.path(env.interneVariable), opt, env.prompter)) return false;
    // Runs again because the loaded file may have fewer rows or columns than the grid needs.
    ensureShape(grid);
    // Loading never refuses: rows with an invalid index are simply not in the table.
    for (int r = 1; r <= kIntVarRows; ++r) {
        const auto& cells = grid[static_cast<std::size_t>(r)];
        const int index = cellInt(cells[kIntVarIndex]).value_or(0);
        if (index < 1 || index > kIntVarCount) continue;
        IntVarRecord& rec = table[static_cast<std::size_t>(index - 1)];
        rec.name = utf8Left(cells[kIntVarName], kIntVarNameChars);
        rec.unit = utf8Left(cells[kIntVarUnit], kIntVarUnitChars);
        // A missing or unparsable decimals cell defaults to 1; the value is clamped to fit the
        // record's byte.
        rec.decimals = static_cast<std::uint8_t>(std::clamp(cellInt(cells[kIntVarDecimals]).value_or(1), 0, 255));
    }
    return true;
}

bool writeIntVarValues(const ModelEnv& env, const std::string& plant, int month, int year,
                       const IntVarTable& table) {
    // The table is always encoded as 4600 bytes and written atomically under the name built from
    // plant, month and year.
    const auto bytes = encodeIntVarFile(table);
    return writeFileAtomic(env.path(intVarFileName(plant, month, year)),
                           std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace orv
