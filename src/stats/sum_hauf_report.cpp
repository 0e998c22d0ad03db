/*
 * Builds the cumulative frequency report and its text rows. makeSumHaufReport runs SumHauf once
 * per series, so results[i] always belongs to series[i], and the row functions turn one result
 * into strings. sumHaufSpreadsheet stacks one block per series into a fixed grid of 300 rows by 7
 * columns: summary heading, summary row, class heading, then the class rows.
 */
#include "stats/sum_hauf_report.h"

#include "core/numtext.h"

namespace orv {

SumHaufReport makeSumHaufReport(std::vector<SumHaufSeries> series, int classes, int upperPercent, std::string period) {
    SumHaufReport r;
    r.series = std::move(series);
    r.classes = classes;
    r.upperPercent = upperPercent;
    r.period = std::move(period);
    // Results are appended in series order; sumHaufSummaryRow and sumHaufSpreadsheet look them up
    // by the same index i.
    for (const auto& s : r.series) r.results.push_back(SumHauf(s.values, classes));
    return r;
}

std::vector<std::string> sumHaufSummaryHeading(int upperPercent) {
    return {"", "Min.", "Max.", "Mit.", "Anz.", "50 % - Wert", std::to_string(upperPercent) + " % - Wert"};
}

std::vector<std::string> sumHaufSummaryRow(const SumHaufReport& report, std::size_t i) {
    const SumHaufResult& r = report.results.at(i);
    auto num = [](double v) { return formatFixed(v, 6, 2); };
    std::vector<std::string> row{report.series.at(i).name};
    // Six placeholder cells follow the name, one per heading column after the first, so an empty
    // series still fills a full row.
    if (r.n == 0) {
        row.insert(row.end(), {"----", "----", "----", "0", "----", "----"});
        return row;
    }
    // percentile gives nullopt when upperPercent lies outside 0..100, and that cell then shows
    // "----".
    const auto p50 = r.percentile(50).value, pUp = r.percentile(report.upperPercent).value;
    row.push_back(num(r.minimum));
    row.push_back(num(r.maximum));
    row.push_back(num(r.mean()));
    row.push_back(std::to_string(r.n));
    row.push_back(p50 ? num(*p50) : "----");
    row.push_back(pUp ? num(*pUp) : "----");
    return row;
}

std::vector<std::string> sumHaufClassHeading() { return {"Stufe #", "Grenzwert", "Anzahl", "Summe", " % "}; }

TextTable sumHaufClassRows(const SumHaufResult& result) {
    TextTable t;
    for (std::size_t k = 0; k < result.classes.size(); ++k) {
        const SumHaufClass& c = result.classes[k];
        t.push_back({std::to_string(k + 1), formatFixed(c.upperBound, 15, 1), std::to_string(c.count),
                     formatFixed(c.cumulative, 15, 1), formatFixed(c.percent, 15, 1)});
    }
    return t;
}

TextTable sumHaufSpreadsheet(const SumHaufReport& report) {
    TextTable t(300, std::vector<std::string>(7));
    std::size_t row = 0;
    for (std::size_t i = 0; i < report.series.size(); ++i) {
        // The block size comes from report.classes, not from the result. With 16 classes a block
        // is 19 rows, so 15 blocks fit (285 rows); the 16th would need 304 and is dropped.
        const std::size_t block = static_cast<std::size_t>(report.classes) + 3;
        if (row + block > t.size()) break;  // the sheet holds 300 rows
        t[row] = sumHaufSummaryHeading(report.upperPercent);
        t[row + 1] = sumHaufSummaryRow(report, i);
        const auto heading = sumHaufClassHeading();
        // The class heading starts in column 1, above the class rows, which are also shifted by
        // one column.
        for (std::size_t c = 0; c < heading.size(); ++c) t[row + 2][c + 1] = heading[c];
        const TextTable classes = sumHaufClassRows(report.results[i]);
        // k + 3 < block keeps the class rows inside this block even if a result has more classes
        // than report.classes.
        for (std::size_t k = 0; k < classes.size() && k + 3 < block; ++k)
            for (std::size_t c = 0; c < classes[k].size(); ++c) t[row + 3 + k][c + 1] = classes[k][c];
        row += block;
    }
    return t;
}

}  // namespace orv
