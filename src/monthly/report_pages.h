#pragma once
// The drawn monthly report: its settings, the column list, the overview page
// (Monats_Uebersicht) and the day-value pages (Details_2), drawn on any
// Canvas, and the whole printed report as one paged document.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/canvas.h"
#include "model/selections.h"
#include "monthly/month_eval.h"
#include "monthly/overview_lines.h"

namespace orv {

class Catalogue;
class IniFile;

// ORVENTIX.INI, section "Monatsbericht".
struct MonthReportSettings {
    int Druckspalten = 13;
    int Bildspalten = 10;
    int Schriftgroesse = 7;
    int Schriftgroesse2 = 8;
    int Druckgroesse = 4;
    double Skalierung = 1.0;  // ScreenScale
    // overview layout, screen (T_) and printer (D_)
    int T_Abstand_2 = 240, T_LinkerRand_1 = 650, T_LinkerRand_2 = 1400;
    int D_LinkerRand_KA = 200, D_Abstand_2 = 180, D_LinkerRand_1 = 650, D_LinkerRand_2 = 1500;
};

// Reads the settings; the overview layout keys are written back with their
// value, so they appear in the file. A Skalierung that is no number or not
// above 0 reads as 1,0 (the latter logged: positions are divided by it).
MonthReportSettings readMonthReportSettings(IniFile& programIni);

// A screen font size: size / ScreenScale rounded, at least 1.
int screenFontSize(int size, double scale);

// The print columns that fit the printable width: the last column edge
// 600 + 180 (n - 1) must stay inside; fewer are logged "Druckspalten auf n begrenzt.".
int limitPrintColumns(int druckspalten, double printableWidth);

// One parameter column of the day pages.
struct ReportColumn {
    int group = 0;
    int index = 0;
    std::array<std::string, 3> titles;
    std::string unit;
    int decimals = 0;
    double warnLow = 0, warnHigh = 0;
    std::uint8_t flags = 0;  // report evaluation flags: bits 0..5 statistics rows, bit 5 plausibility marking
    bool alias = false;
};

// The parameters selected in flags, group by group in the group list's order;
// the groups of Monatsbericht/unsichtbare_Gruppe1..3 are skipped ("Unsichtbare
// Gruppe " + number logged). At most 253 entries.
std::vector<ReportColumn> buildReportColumns(const Catalogue& catalogue, const IniFile& limits,
                                             const ReportFlags& flags);

inline int pageCount(int columns, int perPage) {
    return perPage > 0 && columns > 0 ? (columns + perPage - 1) / perPage : 0;
}

// The head of printed pages.
struct ReportHead {
    std::string plantName;    // SERVER.INI Anlage/Klaerwerk
    std::string district;     // SERVER.INI Anlage/Landkreis; "----" = none
    std::string subPlant;     // plant setting Teilanlage; empty = none
    std::string abgabenummer;
    std::string einwohner;
    // plant name + " / Landkreis " + district + " -- Teilanlage : " + sub-plant, as set
    std::string plantLine() const;
};

// How a page is drawn: on the printer (true) or the screen.
struct PageStyle {
    bool printing = true;
    int fontSize = 4;         // the canvas font size (Druckgroesse, or the screen size)
    double scale = 1.0;       // ScreenScale (screen positions are divided by it)
    bool whiteBackground = false;  // "Grafikhintergrund weiß" (screen only)
};

struct OverviewDraw {
    const MonthEvalOutput* out = nullptr;
    const MonthEvalInput* in = nullptr;
    std::vector<ExtraParam> extras;
    const MonthReportSettings* settings = nullptr;
    ReportHead head;
    PageStyle style;
};

// The overview page; labels right-aligned at the label column, values 50 to the right.
void Monats_Uebersicht(Canvas& canvas, const OverviewDraw& d);

struct DayPageDraw {
    int month = 0, year = 0;
    const DayTable* days = nullptr;
    const StatTable* stats = nullptr;
    const IniFile* limits = nullptr;  // text aliases
    const std::vector<ReportColumn>* columns = nullptr;
    int first = 0;   // 0-based index of the page's first column
    int count = 0;   // columns on the page
    bool singleValues = true;
    bool statistics = false;
    ReportHead head;
    int pageNo = 1, pages = 1;  // printed page number and count
    PageStyle style;
};

void Details_2(Canvas& canvas, const DayPageDraw& d);

// The whole report as "Alle" prints it: the overview (not for a pumping
// station) and the day pages with single values and statistics, Druckspalten
// columns each, one canvas page each. progress (optional) hears
// "Übersicht wird gedruckt." / "Seite n wird gedruckt." before each page.
struct WholeReport {
    const OverviewDraw* overview = nullptr;  // nullptr: no overview page
    DayPageDraw dayPages;                    // first/count/pageNo/pages are set per page
    int druckspalten = 13;
    std::function<void(const std::string&)> progress;
};
// Returns the number of pages drawn.
int printWholeReport(Canvas& canvas, const WholeReport& report);

// The confirmation before "Alle" prints: the overview (when there is one) and the day pages.
std::string printAllQuestion(int printPages, int druckspalten, bool withOverview);

// Day-page value text rules, shared with tests.
std::string dayValueText(double value, int decimals, const std::string& aliasText);

// The cell texts of the day pages, which the detail export writes as well.
// The statistics rows "Minimum" .. "Überschreit" (the page adds a full stop to the last).
extern const std::array<const char*, 6> kDetailStatRows;
// "So" .. "Sa" of a day of the month.
std::string weekdayText(int day, int month, int year);
// A title or unit centred in 8 characters.
std::string headCellText(const std::string& text);
// A day value: "  ----  " when missing, the text alias when the column has one.
std::string dayCellText(const ReportColumn& col, double value, const IniFile* limits);
// Statistics row 0..5 of a column: " ------ " when switched off or without a value.
std::string statCellText(const ReportColumn& col, const ParamStat& stat, int row);

}  // namespace orv
