#pragma once
// The annual graph ("Jahresgrafik"): the daily values of one to seven
// parameters over a month or a whole year as points on a landscape page,
// coloured by the weather of their day (one curve) or by curve (several), with
// the statistics header, scales, optional limit lines and a legend. The same
// routine draws the window, the printout, PDF and images.
#include <string>
#include <string_view>
#include <vector>

#include "core/canvas.h"
#include "graphics/graph_scale.h"
#include "graphics/graph_series.h"

namespace orv {

// The window's screen scale: [Jahresgrafik] "Skalierung" (decimal comma), in
// effect only on a scaled screen (`screenScale` of the small-screen fit is not
// 1,0); a text that is no number, or a scale not above 0, gives 1,0.
double jgrafScreenScale(std::string_view setting, double screenScale);
// The screen canvas's font size: 6 / scale rounded, at least 1.
int jgrafScreenFontSize(double scale);

struct JGrafCurve {
    int index = 0;
    std::string name, unit;
    std::vector<double> values;  // one per day of the period, kMissing when absent
    GraphLimits limits;
};

struct JGrafView {
    std::string plantName;
    int year = 0;
    int month = 0;               // 1..12, 0 = "Alle" (the whole year)
    std::vector<int> weather;    // per day 0..7
    std::vector<JGrafCurve> curves;  // 1..7
    bool paper = true;           // printer, PDF, image: the paper layout
    bool whiteBackground = true;
    bool scaleOn = true;         // "Skala ein"
    bool lineGraph = true;       // "Liniengrafik"
    int pointWidth = 10;         // "Punktstärke" 2..50
    bool pumpStation = false;    // no weather colours
    bool weatherKeyScale = false;  // the weather key itself: scale 1..7, 7 steps
    bool showLimits = false;     // "Grenzwerte"
    // Zoom: the days shown (1-based, inclusive); 0 = the whole period.
    int firstDay = 0, lastDay = 0;
};

// Where things lie on the page for a view (logical units).
struct JGrafLayout {
    double L = 200, T = -200, B = -1700, P = 2840;
    int days = 0;               // D of the period
    bool yearView = false;
    int firstDay = 1, lastDay = 1;  // shown
    bool zoomed = false;
    double C = 0;               // column step
    double rightEnd = 0;
    double h = 43;              // line height
    double dayX(int day) const;
    // The day under x (1-based), 0 when outside the shown days.
    int dayAt(double x) const;
};
JGrafLayout jgrafLayout(const Canvas& canvas, const JGrafView& view);

struct JGrafCurveResult {
    AnnualScale scale;
    SeriesStats stats;
    bool drawn = false;
};

struct JGrafResult {
    std::vector<JGrafCurveResult> curves;
    std::vector<std::string> legend;  // the seven legend entries (context menu)
    std::vector<std::string> log;     // message-log lines
    std::vector<std::string> boxes;   // message boxes
};

// Draws the view on the canvas (the caller begins and ends the page).
JGrafResult WertGrafik(Canvas& canvas, const JGrafView& view);

// "Mai 2012" or "2012".
std::string jgrafPeriodTitle(int month, int year);

}  // namespace orv
