#pragma once
// The cumulative frequency report of up to seven series (the multigraph's
// series, or parameters of a period): per series the summary with median and
// upper percentile, the class table, and the spreadsheet copy of all blocks.
// Every figure comes from SumHauf.
#include <string>
#include <vector>

#include "core/tablefile.h"
#include "stats/sum_hauf.h"

namespace orv {

struct SumHaufSeries {
    std::string name;
    std::string unit;
    std::vector<double> values;  // one per day; the missing value is left out
};

struct SumHaufReport {
    std::vector<SumHaufSeries> series;
    std::vector<SumHaufResult> results;  // one per series
    int classes = 16;                    // "SummenIntervalle"
    int upperPercent = 90;               // "SummenGrenze"
    std::string period;                  // "Zeitraum"
};

SumHaufReport makeSumHaufReport(std::vector<SumHaufSeries> series, int classes, int upperPercent, std::string period);

// The summary heading: "", "Min.", "Max.", "Mit.", "Anz.", "50 % - Wert", g + " % - Wert".
std::vector<std::string> sumHaufSummaryHeading(int upperPercent);
// The summary row of series i: name, then the figures with 2 decimals (6
// significant digits); "----" where a series has no values.
std::vector<std::string> sumHaufSummaryRow(const SumHaufReport& report, std::size_t i);
// "Stufe #", "Grenzwert", "Anzahl", "Summe", " % ".
std::vector<std::string> sumHaufClassHeading();
// K rows: class number, bound (1 decimal), count, cumulative count (1
// decimal), cumulative percentage (1 decimal).
TextTable sumHaufClassRows(const SumHaufResult& result);

// The spreadsheet copy: 300 rows of 7 columns; per series a block of K + 3
// rows (summary heading, summary row, class heading, the K classes in columns 1..5).
TextTable sumHaufSpreadsheet(const SumHaufReport& report);

}  // namespace orv
