#pragma once
// Day values as semicolon CSV (Windows-1252, CR LF), without loss:
//   Datum;1;2;5          the parameter indices of the columns
//   1.3.2020;12,5;;7     "d.m.yyyy", values in their shortest exact form with
//                        the decimal comma, an empty field for a missing value
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "day_history.h"
#include "store.h"

namespace orv::server {

// A refused import; the text is German and names the line.
struct CsvError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Every day from..to (whole-day serials) as one line; the columns are the
// indices 1..250 that hold a value on any of those days.
std::string exportCsv(Store& store, std::string_view plant, std::int64_t from, std::int64_t to);

struct ImportSummary {
    int daysWritten = 0;
    std::vector<std::string> skipped;  // German notes on days left alone (locked)
    bool rangeChanged = false;
};

// Writes the values of the file into the plant's day records (columns not in the
// file stay as they are). All or nothing: any fault throws CsvError and nothing
// is stored. Days after `today` are refused; earlier days extend the journal.
// Every changed value is recorded in the history as coming from `origin`; the
// rows of `history` (the history file beside the CSV, already checked) go into
// the plant's chain first, followed by a row that marks where they end.
ImportSummary importCsv(Store& store, std::string_view plant, std::string_view cp1252, std::int64_t today,
                        const ChangeOrigin& origin = {"IMPORT", "", "import"},
                        std::span<const HistoryRow> history = {});

}  // namespace orv::server
