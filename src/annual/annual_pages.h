#pragma once
// The drawn annual report: one routine draws a page for the screen, the
// printer and PDF files from the figures in memory (annualColumns,
// effluentBlock); nothing is read back from files while drawing.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "annual/annual_cells.h"
#include "core/canvas.h"
#include "core/tablefile.h"

namespace orv {

class IniFile;
class PlantModel;

// Program configuration section "Jahresbericht"; values below 1 (or an
// unreadable scale) take the defaults, so no page count divides by zero.
struct AnnualLayout {
    int druckspalten = 13;
    int bildspalten = 8;
    int druckgroesse = 4;
    int schriftgroesse = 8;
    double skalierung = 1.0;
};
AnnualLayout readAnnualLayout(IniFile& programIni);

// Print columns that fit the printable width (column k ends at 350 + k·190);
// a larger setting is cut down with the log line "Druckspalten auf n begrenzt.".
int limitAnnualPrintColumns(int druckspalten, double printableWidth);

// The head of the printed pages and the signatories.
struct AnnualHead {
    std::string plantName;   // SERVER.INI Anlage/Klaerwerk
    std::string district;    // SERVER.INI Anlage/Landkreis, empty = none
    std::string subPlant;    // plant setting Teilanlage, empty = none
    bool pumpingStation = false;
    std::string abgabenummer;
    std::string einwohner;   // shown when it reads as a number >= 1
    std::array<std::string, 3> names;      // Personen/Name1..3
    std::array<std::string, 3> positions;  // Personen/Unterzeichner1..3
    std::string mayor;                     // Personen/Buergermeister, empty = none
    std::string plantLine() const;
};
AnnualHead annualHead(PlantModel& model);

struct AnnualReportData {
    int year = 0;
    AnnualHead head;
    bool movingMinimum = false;
    std::vector<AnnualColumn> columns;
    std::optional<EffluentBlock> effluent;  // none for a pumping station
};

// First and last column (1-based) of page n with cols columns per page; the
// last page is filled up with the columns before it.
struct AnnualPageRange {
    int first = 0, last = 0;
};
AnnualPageRange annualPageRange(int entries, int cols, int page);
// Pages of the column table.
int annualTablePages(int entries, int cols);
// Pages of the printout: the table pages, plus a page of its own for the
// effluent block when the table fits on one page (it belongs to page 2).
int annualPrintPages(int entries, int cols, bool withEffluent);

// The report window's font table: number 10·(m−1)+k, height S·(m+5), "Arial".
FontSpec annualFont(int number, int size);

struct AnnualPageStyle {
    bool printing = true;
    int fontSize = 4;       // "Druckgroesse" on paper, "Schriftgroesse" on screen
    double scale = 1.0;     // screen positions are divided by it
};

// Draws page n of P with cols columns per page (no beginPage/endPage).
// Returns the failure text of the effluent block, empty when all was drawn.
std::string drawAnnualPage(Canvas& canvas, const AnnualReportData& data, int page, int pages, int cols,
                           const AnnualPageStyle& style);

// P of the whole printout on a printable width (2840: A4 landscape, 284 mm, the
// width without a printer), as "Seite n von P" and the signature line name it.
int annualPrintoutPages(const AnnualReportData& data, const AnnualLayout& layout, double printableWidth = 2840);

// The whole printout: every page with the printer layout. Returns the pages drawn.
int printAnnualReport(Canvas& canvas, const AnnualReportData& data, const AnnualLayout& layout,
                      const std::function<void(const std::string&)>& progress = {});

// A cell as the report shows it: width 10, decimal comma, "      n.v." for no value.
std::string annualCellText(const AnnualCell& cell);

// The rows of the effluent block as the report shows them: label and the seven
// column texts (empty = blank).
struct EffluentRow {
    std::string label;
    std::array<std::string, 7> cells;
};
std::vector<EffluentRow> effluentRows(const EffluentBlock& block);

// The tabular annual report: 50 rows, columns + 7 columns, the texts of the
// printed report at their places (window, spreadsheet files and CSV alike).
TextTable annualTable(const AnnualReportData& data);

}  // namespace orv
