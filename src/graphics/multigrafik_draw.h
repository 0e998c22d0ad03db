#pragma once
// The multi-graph: one band per series (1..7) stacked down the page, each with
// its frame, title, scale with round ticks, legend figures and the curve
// coloured by the weather of each day; or the cumulative frequency view (the
// ogive of each series through SumHauf, 0..100 %). Screen, printout, PDF and
// images share this routine.
#include <optional>
#include <string>
#include <vector>

#include "core/canvas.h"
#include "graphics/graph_scale.h"
#include "graphics/graph_series.h"
#include "stats/sum_hauf.h"
#include "stats/sum_hauf_report.h"

namespace orv {

struct MultiSeries {
    int index = 0;
    std::string name, unit;
    std::vector<double> values;  // one per day, kMissing when absent
    BandSettings settings;
    GraphLimits limits;
};

struct MultiView {
    std::string plantName;
    std::string periodTitle;  // "Mai 2012", "2012", "01.01.2010 - 31.12.2019"
    double from = 0;          // first day (date Double)
    std::vector<int> weather; // per day
    std::vector<MultiSeries> series;
    bool cumulative = false;  // " Summenhäufigkeit "
    int classes = 16;         // "SummenIntervalle"
    double upperPercent = 90; // "SummenGrenze"
    std::optional<double> userLower, userStep;  // "Skala ändern"
    bool showLimits = false;
    bool whiteBackground = true;
    double bandGap = 50;      // "y-Skala Abstand [mm]": room between the bands (units)
    int firstDay = 0, lastDay = 0;  // zoom (1-based, inclusive); 0 = all
    int days() const { return series.empty() ? 0 : static_cast<int>(series.front().values.size()); }
};

struct MultiBand {
    RectF frame;  // the plot frame of the band
};

struct MultiLayout {
    double left = 0, right = 0;
    int days = 0, firstDay = 1, lastDay = 1;
    std::vector<MultiBand> bands;
    double dayX(int day) const;   // 1-based
    int dayAt(double x) const;    // 0 when outside
    int bandAt(double y) const;   // -1 when outside
};
MultiLayout multiLayout(const Canvas& canvas, const MultiView& view);

struct MultiSeriesResult {
    SeriesStats stats;
    BandScale scale;
    SumHaufResult classes;        // cumulative view only
    Percentile p50, pUpper;
};

struct MultiResult {
    std::vector<MultiSeriesResult> series;
    std::vector<std::string> log;
    std::vector<std::string> boxes;
};

MultiResult drawMultigrafik(Canvas& canvas, const MultiView& view);

// The figures of every series without drawing (JSON, the class table window).
MultiResult computeMultigrafik(const MultiView& view);

// The cumulative frequency table of the view's series (the window "Summenhäufigkeit"
// beside the cumulative view): the same classes and percentiles as the drawn view.
SumHaufReport sumHaufReportOf(const MultiView& view);

}  // namespace orv
