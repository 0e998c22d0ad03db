#pragma once
// SumHauf: cumulative frequency classes and percentiles of grouped data.
//
// K classes of equal width between the minimum and the maximum of the values
// (the missing value -999 and non-finite values are left out). Class k ends at
// b[k] = minimum + (k + 1) * width; a value belongs to the first class whose
// bound it does not exceed, values above b[K-2] to the last class. A percentile
// is read off the ogive through (minimum, 0 %), (b[0], c[0]), ... (b[K-1], 100 %)
// by linear interpolation. The printed class tables show exactly these classes,
// so every percentile of the system must come from here.
#include <optional>
#include <span>
#include <vector>

namespace orv {

struct SumHaufClass {
    double upperBound = 0;  // b[k]
    int count = 0;          // values in this class
    int cumulative = 0;     // values in classes 0..k
    double percent = 0;     // cumulative / n * 100
};

struct Percentile {
    std::optional<double> value;  // nullopt: no values, or g outside 0..100
    // The percentile lies inside the first class (c[0] > g): callers with few
    // classes may advise raising their number.
    bool firstClass = false;
};

struct SumHaufResult {
    int classCount = 0;  // K as asked for; 0 when K was below 1
    int n = 0;           // values counted
    double minimum = 0;  // of the counted values (0 when n == 0)
    double maximum = 0;
    double sum = 0;
    double width = 0;    // (maximum - minimum) / K
    std::vector<SumHaufClass> classes;  // K entries, empty when n == 0

    double mean() const { return n > 0 ? sum / n : 0.0; }
    // The value below which g percent of the values lie (g in 0..100).
    Percentile percentile(double g) const;
};

// Classes of `values` (K = classCount). A K below 1 gives no classes.
SumHaufResult SumHauf(std::span<const double> values, int classCount);

// Count, extremes and sum of the counted values, when the caller has them
// already (the period statistics): the classes then take a single pass.
struct SumHaufExtremes {
    int n = 0;
    double minimum = 0, maximum = 0, sum = 0;
};
SumHaufResult SumHauf(std::span<const double> values, int classCount, const SumHaufExtremes& known);

// Index of the class a value goes into: the first k with value <= b[k], the
// last class for anything above b[K-2]. Values below the minimum give 0.
int sumHaufClassOf(const SumHaufResult& r, double value);

}  // namespace orv
