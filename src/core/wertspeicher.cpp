/*
 * Keeps a table of Double rows as a vector of vectors, each row sized on its own; create sets the
 * row count, setRowLength sizes and resets one row, and get and set answer access outside the
 * table with the missing value or false.
 */
#include "core/wertspeicher.h"

#include <new>

namespace orv {

int WertSpeicher::create(int rows) {
    // Cleared first, so a rejected or failed request leaves no old rows.
    rows_.clear();
    if (rows <= 0) return -1;
    try {
        rows_.resize(static_cast<std::size_t>(rows));
    } catch (const std::bad_alloc&) {
        rows_.clear();
        return -1;
    }
    return rows;
}

int WertSpeicher::setRowLength(int row, int length) {
    if (row < 0 || row >= rowCount() || length < 0) return -1;
    try {
        rows_[static_cast<std::size_t>(row)].assign(static_cast<std::size_t>(length), kMissing);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return length;
}

void WertSpeicher::release() {
    rows_.clear();
    rows_.shrink_to_fit();
}

int WertSpeicher::rowLength(int row) const {
    if (row < 0 || row >= rowCount()) return -1;
    return static_cast<int>(rows_[static_cast<std::size_t>(row)].size());
}

double WertSpeicher::get(int row, int cell) const {
    // An unknown row makes rowLength -1, so every cell index fails this test as well; set relies
    // on the same check.
    if (cell < 0 || cell >= rowLength(row)) return kMissing;
    return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(cell)];
}

bool WertSpeicher::set(int row, int cell, double value) {
    if (cell < 0 || cell >= rowLength(row)) return false;
    rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(cell)] = value;
    return true;
}

}  // namespace orv
