#pragma once
// The drawn period statistics: the settings of section "Statistik", the rows
// of a run with their cell texts (shared by the page, the spreadsheet and the
// CSV table), and Statistik_anzeigen, one routine for screen, printer and PDF.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/canvas.h"
#include "core/tablefile.h"
#include "stats/period_stats.h"

namespace orv {

class Catalogue;
class IniFile;

// Program configuration sections "Statistik" and "Multigrafik". Values that
// would break the layout (no rows, no font, a class count below 1, a
// percentage outside 1..100) take the defaults with a log line.
struct StatLayout {
    int druckzeilen = 50;
    int bildzeilen = 20;
    int schriftgroesse = 8;
    int druckgroesse = 4;
    int summenIntervalle = 16;
    int summenGrenze = 90;
};
StatLayout readStatLayout(const IniFile& programIni);

// The statistics use 30 classes for median and upper percentile.
inline constexpr int kStatClasses = 30;
// What the statistics page asks Statistik_berechnen for, so the percentiles
// come with the figures.
inline PercentileRequest statPercentiles(int upperPercent) { return {kStatClasses, static_cast<double>(upperPercent)}; }

struct StatRow {
    int index = 0;
    std::string group;   // trimmed group name
    std::string name;    // trimmed parameter name
    std::string unit;
    int decimals = 0;
    bool summable = false;
};

// Everything a page needs, so drawing never reads the catalogue or a file.
struct StatReport {
    PeriodStatistics stats;
    std::vector<StatRow> rows;   // the statistics list in report order
    bool weatherSelected = false;
    int upperPercent = 90;
    std::string plantName, district, subPlant;  // head of printed pages

    // "Musterstadt / Musterland -- Teilanlage : Nord" as far as given.
    std::string plantLine() const;
    // "Statistik für den Zeitraum vom 1.1.2012 bis 31.12.2012"
    std::string title() const;
};

// Runs the list on computed statistics; their percentiles are counted here
// unless they came with them as statPercentiles(upperPercent).
StatReport makeStatReport(const Catalogue& catalogue, PeriodStatistics stats, const ParameterSelection& selected,
                          int upperPercent);

// The seven column headings: "Anz.", "Mit.", "Min.", "Max.", "Sum.", "P50", "P" + percent.
std::array<std::string, 7> statHeadings(int upperPercent);
// The seven cells of a row as the page shows them (untrimmed: "    ----  "
// without values, a blank sum for a parameter that is not summable).
std::array<std::string, 7> statCells(const StatReport& report, std::size_t row);

// The table of the spreadsheet and CSV copies: the headings, then one row per
// list entry with the page's cells (trimmed).
TextTable statTable(const StatReport& report);

struct StatPageStyle {
    bool printing = true;
    int fontSize = 4;  // "Druckgroesse" on paper, "Schriftgroesse" on screen
};

// Draws `count` list entries from `first` (0-based) onto the canvas (no
// beginPage/endPage). pages = 0 labels the page "Seite " + page, otherwise
// "Seite n von m". Returns 0, or -1 with the message in *message.
int Statistik_anzeigen(Canvas& canvas, const StatReport& report, std::size_t first, int count, int page, int pages,
                       const StatPageStyle& style, std::string* message = nullptr);

// The first entry (0-based) of screen page p (1-based); a page reaching past
// the list end shows the list's last `rows` entries.
std::size_t statScreenStart(int page, int rows, std::size_t entries);
// Pages of `entries` at `rows` per page (at least 1).
int statPages(std::size_t entries, int rows);

// The whole printout: every page with "Druckzeilen" entries, "Seite n von m".
// Returns the pages drawn.
int printStatistik(Canvas& canvas, const StatReport& report, const StatLayout& layout,
                   const std::function<void(const std::string&)>& progress = {});

}  // namespace orv
