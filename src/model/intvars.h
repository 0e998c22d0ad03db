#pragma once
// The definitions of the internal variables (names, units, decimals of the
// variable numbers 1..100): the edit grid's validation, the definition file and
// the month value file.
#include <string>
#include <vector>

#include "core/tablefile.h"
#include "model/intvar_record.h"
#include "model/model_env.h"

namespace orv {

// Grid columns of a definition row.
enum IntVarColumn { kIntVarName = 0, kIntVarUnit = 1, kIntVarIndex = 2, kIntVarDecimals = 3, kIntVarColumns = 4 };
inline constexpr int kIntVarRows = 100;

struct IntVarGridResult {
    bool ok = false;
    std::string message;          // "Die Indexnummern sind fehlerhaft (1..100 erlaubt) !"
    std::vector<int> invalidRows;  // 1-based rows whose index was refused
};

// Validates every row first; only when all rows are valid it writes the grid's
// cells back (index, decimals) and the records into `table`. Rows 1..100 of
// `grid` (row 0 is the heading). Two rows with the same index both write into
// that record; the later row wins.
IntVarGridResult storeIntVarGrid(TextTable& grid, bool initialise, IntVarTable& table);

// Unchecking "Bearbeiten": validate and store, save the definition file and send
// it with "WX" for the plant-independent identifier. Shows the message on failure.
bool saveIntVarDefinitions(const ModelEnv& env, TextTable& grid, bool initialise, IntVarTable& table);

// Loads the definition file into a grid of 101 rows x 4 columns and the table.
bool loadIntVarDefinitions(const ModelEnv& env, TextTable& grid, IntVarTable& table);

// Creates the value file of a month (always 4600 bytes).
bool writeIntVarValues(const ModelEnv& env, const std::string& plant, int month, int year,
                       const IntVarTable& table);

}  // namespace orv
