#pragma once
// A spreadsheet file as a spreadsheet program sees it (tests/support/read_sheet.py).
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/cli_run.h"

namespace orv::testing {

struct SheetCell {
    std::string kind;   // "text", "number", "date"
    std::string text;   // text or date "d.m.yyyy"
    double number = 0;
    std::string format;  // number format of a date cell
};

struct Sheet {
    bool ok = false;
    std::string error;
    std::map<std::pair<int, int>, SheetCell> cells;
    std::vector<std::pair<int, int>> bold;
    std::string freeze;
    const SheetCell* at(int r, int c) const {
        auto it = cells.find({r, c});
        return it == cells.end() ? nullptr : &it->second;
    }
};

Sheet readSheet(const std::string& path, const std::string& scratchDir);

}  // namespace orv::testing
