#pragma once
// WertSpeicher: a table of rows of Doubles, each row with its own length.
// Rows and cells are counted from 0; new cells hold the missing value -999.0.
#include "core/missing.h"
#include <cstddef>
#include <vector>

namespace orv {

class WertSpeicher {
public:
    static constexpr double kMissing = orv::kMissing;

    // Replaces the table by `rows` empty rows; returns rows, or -1 for rows <= 0
    // (the table is then empty) or when memory fails.
    int create(int rows);
    // Resizes a row to `length` cells, all set to -999.0; returns length, or -1 when
    // the row does not exist or length is negative.
    int setRowLength(int row, int length);
    // Frees every row and the table.
    void release();

    int rowCount() const { return static_cast<int>(rows_.size()); }
    int rowLength(int row) const;  // -1 when the row does not exist
    // -999.0 outside the table.
    double get(int row, int cell) const;
    // false (and nothing changed) outside the table.
    bool set(int row, int cell, double value);

private:
    std::vector<std::vector<double>> rows_;
};

}  // namespace orv
