// Details_2: a day-value page of the monthly report, and the whole printed report.
#include <cmath>

#include "core/dates.h"
#include "core/fittext.h"
#include "core/log.h"
#include "core/text.h"
#include "core/text_output.h"
#include "model/value_text.h"
#include "monthly/month_steps.h"
#include "monthly/report_pages.h"

namespace orv {

namespace {

// Shown in any statistics cell whose row is switched off or whose statistic is empty.
constexpr const char* kNoStat = " ------ ";
// Indexed 0 = Sunday, matching the weekday arithmetic below.
constexpr const char* kWeekdays[] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};

std::string ltrim(const std::string& s) {
    const auto p = s.find_first_not_of(' ');
    return p == std::string::npos ? std::string() : s.substr(p);
}

// A statistic with the parameter's decimals, leading blanks removed.
std::string statText(double v, int decimals) {
    const std::string t = ltrim(formatFigure(v, decimals));
    return t.empty() ? "-" : t;
}

// Counts are fitted into the same 8-character cell as day values.
std::string countText(int v) { return fitText(std::to_string(v), 8, 8); }

}  // namespace

const std::array<const char*, 6> kDetailStatRows = {"Minimum", "Maximum", "Anzahl", "Summe", "Mittelwert",
                                                    "Überschreit"};

std::string weekdayText(int day, int month, int year) {
    // weekdaySunday1 gives 1 for Sunday. For a month starting on Wednesday (4), day 10 gives
    // (4-1+9)%7 = 5, which is "Fr".
    const int wd = (weekdaySunday1(year, month, 1) - 1 + day - 1) % 7;  // 0 = Sunday
    return kWeekdays[wd];
}

std::string headCellText(const std::string& text) { return fitText(text, 8, 4); }

std::string dayCellText(const ReportColumn& col, double value, const IniFile* limits) {
    if (value == kMissing) return "  ----  ";
    // An alias text is looked up only when the column asks for it and a limits file is given;
    // otherwise the figure is formatted.
    const std::string alias = col.alias && limits ? aliasText(*limits, col.index, value) : "";
    return dayValueText(value, col.decimals, alias);
}

std::string statCellText(const ReportColumn& col, const ParamStat& s, int row) {
    // Bit row of col.flags switches statistics row row on. For example, flags 0b010011 shows
    // Minimum, Maximum and Mittelwert.
    const bool on = (col.flags >> row) & 1;
    switch (row) {
        // 99999 and -99999 are ParamStat's start values, so a position that never received a value
        // shows dashes.
        case 0: return on && s.Min != 99999.0 ? statText(s.Min, col.decimals) : kNoStat;
        case 1: return on && s.Max != -99999.0 ? statText(s.Max, col.decimals) : kNoStat;
        case 2: return on && s.Count >= 1 ? countText(s.Count) : kNoStat;
        // A zero or negative sum or mean is shown as dashes, not as a figure.
        case 3: return on && s.Sum > 0 ? statText(s.Sum, col.decimals) : kNoStat;
        case 4: return on && s.Mean > 0 ? statText(s.Mean, col.decimals) : kNoStat;
        default: return on && s.Exceed >= 1 ? countText(s.Exceed) : kNoStat;
    }
}

std::string dayValueText(double value, int decimals, const std::string& aliasText) {
    if (value == kMissing) return "  ----  ";
    const std::string t = aliasText.empty() ? formatFigure(value, decimals) : aliasText;
    // With an odd number of decimals and a value not below -9.9, the text is only trimmed; all
    // other texts are fitted into 8 characters.
    if (decimals % 2 == 1 && !(value < -9.9)) {
        const std::string r = trim(t);
        return r.empty() ? "-" : r;
    }
    return fitText(t, 8, 4);
}

void Details_2(Canvas& c, const DayPageDraw& d) {
    guarded("Details_2", [&] {
        const PageStyle& st = d.style;
        // A zero or negative scale is treated as 1 so the screen divisions below stay finite.
        const double scale = st.scale > 0 ? st.scale : 1.0;
        double weekdayX = 100, dateX = 240, statX = 280, firstEdge = 600, step = 180, headX = 120, top = -200;
        // On screen the column step widens to 230 before everything is divided by the scale, e.g.
        // 230 at scale 2 becomes 115.
        if (!st.printing) {
            step = 230;
            weekdayX = std::round(weekdayX / scale);
            dateX = std::round(dateX / scale);
            statX = std::round(statX / scale);
            firstEdge = std::round(firstEdge / scale);
            step = std::round(step / scale);
            headX = std::round(headX / scale);
            top = -100;
            if (st.whiteBackground) c.fillRect(RectF::page(c.pageSize()), kWhite);
        }
        // The line height grows with the font size, e.g. font 11 gives 80 units per line.
        const double lh = st.fontSize * 80 / 11;
        int n = 0;
        auto y = [&](int line) { return top - line * lh; };
        auto text = [&](double x, const std::string& t, bool right, int flags = 0) {
            DC_Textausgabe(c, x, y(n), t, lh, right, kBlack, flags);
        };

        if (st.printing) {
            DC_Textausgabe(c, 1000, y(n), "Monatsbericht für " + Monatsname(d.month) + " " + std::to_string(d.year),
                           lh * 5 / 4, false, kBlack, 0);
            n += 2;
            text(headX, d.head.plantLine(), false);
            text(2800, d.pages >= 2 ? "Seite " + std::to_string(d.pageNo) + " von " + std::to_string(d.pages)
                                    : "Seite " + std::to_string(d.pageNo),
                 true);
            n += 2;
        }

        const std::vector<ReportColumn>& cols = *d.columns;
        const int first = std::max(0, d.first);
        // The last page may hold fewer columns than count; the end is clamped to the column list.
        const int last = std::min<int>(static_cast<int>(cols.size()), first + d.count);
        // Columns are placed relative to the page's first column, so every page starts at
        // firstEdge.
        auto edge = [&](int i) { return firstEdge + (i - first) * step; };
        const int head = n;
        for (int i = first; i < last; ++i) {
            const ReportColumn& col = cols[static_cast<std::size_t>(i)];
            // Four head rows per column: three titles, then the unit.
            for (int k = 0; k < 4; ++k) {
                n = head + k;
                text(edge(i), headCellText(k < 3 ? col.titles[static_cast<std::size_t>(k)] : col.unit), true);
            }
        }
        n = head + 4;

        if (d.singleValues) {
            // One blank line separates the column heads from the first day.
            n = head + 5;
            const int days = Tage_im_Monat(d.month, d.year);
            const int wd1 = weekdaySunday1(d.year, d.month, 1);
            for (int day = 1; day <= days; ++day, ++n) {
                const int wd = (wd1 - 1 + day - 1) % 7;  // 0 = Sunday
                // Mondays other than the 1st are bold, marking the start of each week after the
                // first.
                const int dayFlags = wd == 1 && day != 1 ? kBold : 0;
                text(weekdayX, weekdayText(day, d.month, d.year) + ",", true, dayFlags);
                text(dateX, std::to_string(day) + "." + std::to_string(d.month), true, dayFlags);
                const DayRecord& rec = d.days->days[static_cast<std::size_t>(day)];
                const bool dry = d.days->dryDay[static_cast<std::size_t>(day)];
                for (int i = first; i < last; ++i) {
                    const ReportColumn& col = cols[static_cast<std::size_t>(i)];
                    const double v = rec[col.index];
                    // Values of dry days are bold; missing values and other days are thin.
                    int flags = v == kMissing || !dry ? kThin : kBold;
                    // Bit 0x20 of the column flags underlines values outside the warning range.
                    if (v != kMissing && (col.flags & 0x20) && (v > col.warnHigh || v < col.warnLow)) flags |= kUnderline;
                    text(edge(i), dayCellText(col, v, d.limits), true, flags);
                }
            }
        }

        if (d.statistics) {
            // A blank line separates the day rows from the statistics block.
            ++n;
            for (int row = 0; row < 6; ++row, ++n) {
                // The page's row names end with a full stop where the export's do not.
                text(statX, row == 5 ? std::string(kDetailStatRows[5]) + "." : kDetailStatRows[std::size_t(row)], true);
                for (int i = first; i < last; ++i) {
                    const ReportColumn& col = cols[static_cast<std::size_t>(i)];
                    const std::string cell = statCellText(col, (*d.stats)[col.index], row);
                    text(edge(i), cell, true);
                }
            }
        }
    });
}

int printWholeReport(Canvas& c, const WholeReport& r) {
    int drawn = 0;
    // The printable column count depends on the page width, so the page count is computed per
    // canvas.
    const int perPage = limitPrintColumns(r.druckspalten, c.pageSize().width);
    const int cols = r.dayPages.columns ? static_cast<int>(r.dayPages.columns->size()) : 0;
    const int pages = pageCount(cols, perPage);
    if (r.overview) {
        if (r.progress) r.progress("Übersicht wird gedruckt.");
        // If a page cannot be started, the number of pages already drawn is returned and nothing
        // further is printed.
        if (!c.beginPage()) return drawn;
        Monats_Uebersicht(c, *r.overview);
        c.endPage();
        ++drawn;
    }
    for (int p = 1; p <= pages; ++p) {
        if (r.progress) r.progress("Seite " + std::to_string(p) + " wird gedruckt.");
        DayPageDraw d = r.dayPages;
        // Page p shows columns (p-1)*perPage onward, e.g. page 3 with 5 per page starts at column
        // 10.
        d.first = (p - 1) * perPage;
        d.count = perPage;
        d.pageNo = p;
        d.pages = pages;
        d.singleValues = true;
        d.statistics = true;
        if (!c.beginPage()) return drawn;
        Details_2(c, d);
        c.endPage();
        ++drawn;
    }
    return drawn;
}

}  // namespace orv
