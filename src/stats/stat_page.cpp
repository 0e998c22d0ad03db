/*
 * Turns computed period statistics into a report and draws it. makeStatReport settles the
 * percentiles and copies group, name, unit, decimals and summability from the catalogue into rows,
 * so statCells, statTable and Statistik_anzeigen work from the report alone. statCells formats
 * each row's seven fields once: the page draws them right-aligned, and the table trims them.
 * statScreenStart and statPages split the rows into pages, and printStatistik draws every page
 * between beginPage and endPage.
 */
#include "stats/stat_page.h"

#include <algorithm>
#include <cmath>

#include "core/dates.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/numtext.h"
#include "model/catalogue.h"
#include "stats/stat_list.h"

namespace orv {

namespace {

// Strips spaces only, not tabs; an empty or all-space string gives an empty result.
std::string trimmed(std::string s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

// A string already as wide as width or wider is returned unchanged, never cut.
std::string padLeft(std::string s, std::size_t width) {
    if (s.size() < width) s.insert(0, width - s.size(), ' ');
    return s;
}

std::string dayText(double date) {
    const CivilDate d = decodeDate(date);
    return std::to_string(d.day) + "." + std::to_string(d.month) + "." + std::to_string(d.year);
}

constexpr const char* kNoValue = "    ----  ";
// The widest figure a ten-character field is made for.
constexpr const char* kFieldSample = "0000000,00";

}  // namespace

StatLayout readStatLayout(const IniFile& ini) {
    StatLayout l;
    const StatLayout defaults;
    // A value that cannot be read falls back to the default silently; a read value outside lo..hi
    // falls back with a log line naming section, key and value.
    auto checked = [&](const char* section, const char* key, int def, int lo, int hi) {
        int v = def;
        try {
            v = ini.readInteger(section, key, def);
        } catch (...) {
            return def;
        }
        if (v < lo || v > hi) {
            messageLog().info(std::string(section) + " : " + key + " = " + std::to_string(v) + " ungültig, " +
                              std::to_string(def) + " wird verwendet.");
            return def;
        }
        return v;
    };
    l.druckzeilen = checked("Statistik", "Druckzeilen", defaults.druckzeilen, 1, 500);
    l.bildzeilen = checked("Statistik", "Bildzeilen", defaults.bildzeilen, 1, 500);
    l.schriftgroesse = checked("Statistik", "Schriftgroesse", defaults.schriftgroesse, 1, 50);
    l.druckgroesse = checked("Statistik", "Druckgroesse", defaults.druckgroesse, 1, 50);
    l.summenIntervalle = checked("Multigrafik", "SummenIntervalle", defaults.summenIntervalle, 1, 1000);
    l.summenGrenze = checked("Multigrafik", "SummenGrenze", defaults.summenGrenze, 1, 100);
    return l;
}

std::string StatReport::plantLine() const {
    // Empty district or sub-plant parts are dropped together with their separators; the plant name
    // always starts the line, even when empty.
    std::string line = plantName;
    if (!district.empty()) line += " / " + district;
    if (!subPlant.empty()) line += " -- Teilanlage : " + subPlant;
    return line;
}

std::string StatReport::title() const {
    return "Statistik für den Zeitraum vom " + dayText(stats.from) + " bis " + dayText(stats.to);
}

StatReport makeStatReport(const Catalogue& catalogue, PeriodStatistics stats, const ParameterSelection& selected,
                          int upperPercent) {
    StatReport r;
    // Percentiles computed with another class count or percentage, or not at all, are counted
    // again here with kStatClasses; a match keeps those that came from Statistik_berechnen.
    if (stats.percentiles != statPercentiles(upperPercent))
        computePercentiles(stats, selected, kStatClasses, upperPercent);
    r.stats = std::move(stats);
    r.upperPercent = upperPercent;
    // Weather gets no row; its dry/wet day lines appear only when it is selected and exists in the
    // catalogue.
    r.weatherSelected = selected[1] && catalogue.exists(1);
    for (const auto& e : Statistik_Anzahl(catalogue, selected)) {
        StatRow row;
        row.index = e.index;
        row.group = trimmed(catalogue.groupName(e.group));
        row.name = trimmed(catalogue.name(e.index));
        row.unit = trimmed(catalogue.unit(e.index));
        // Decimals are held within 0..10, so formatFixed is never asked for a negative or huge
        // number of decimals.
        row.decimals = std::clamp(catalogue.index(e.index).decimals, 0, 10);
        row.summable = isSummable(catalogue, e.index);
        r.rows.push_back(std::move(row));
    }
    return r;
}

std::array<std::string, 7> statHeadings(int upperPercent) {
    return {"Anz.", "Mit.", "Min.", "Max.", "Sum.", "P50", "P" + std::to_string(upperPercent)};
}

std::array<std::string, 7> statCells(const StatReport& report, std::size_t row) {
    std::array<std::string, 7> c;
    const StatRow& r = report.rows.at(row);
    const PeriodParamStat& ps = report.stats.params[static_cast<std::size_t>(r.index)];
    // The count is always shown, also 0; with no values every other cell is the no-value text.
    c[0] = padLeft(std::to_string(ps.stat.Count), 10);
    if (ps.stat.Count <= 0) {
        for (std::size_t k = 1; k < c.size(); ++k) c[k] = kNoValue;
        return c;
    }
    // Each figure is formatted to ten characters with the given decimals and padded on the left to
    // at least ten.
    auto number = [](double v, int decimals) { return padLeft(formatFixed(v, 10, decimals), 10); };
    c[1] = number(ps.stat.Mean, r.decimals);
    c[2] = number(ps.stat.Min, r.decimals);
    c[3] = number(ps.stat.Max, r.decimals);
    c[4] = r.summable ? number(ps.stat.Sum, r.decimals) : std::string();
    // Percentiles always use 2 decimals, whatever the parameter's own.
    c[5] = ps.p50 ? number(*ps.p50, 2) : kNoValue;
    c[6] = ps.pUpper ? number(*ps.pUpper, 2) : kNoValue;
    return c;
}

TextTable statTable(const StatReport& report) {
    TextTable t;
    std::vector<std::string> head{"Gruppe", "Parameter", "Einheit"};
    for (const auto& h : statHeadings(report.upperPercent)) head.push_back(h);
    t.push_back(std::move(head));
    for (std::size_t i = 0; i < report.rows.size(); ++i) {
        const StatRow& r = report.rows[i];
        std::vector<std::string> line{r.group, r.name, r.unit};
        // Cells are trimmed, so the no-value text becomes its dashes alone and a non-summable sum
        // stays empty.
        for (const auto& c : statCells(report, i)) line.push_back(trimmed(c));
        t.push_back(std::move(line));
    }
    return t;
}

std::size_t statScreenStart(int page, int rows, std::size_t entries) {
    if (rows < 1) rows = 1;
    const auto r = static_cast<std::size_t>(rows);
    // Pages below 1 count as page 1. Example: page 3, 20 rows and 45 entries give start 40, but
    // the last full page starts at 25, so 25 is returned.
    const std::size_t start = static_cast<std::size_t>(std::max(page, 1) - 1) * r;
    // A page reaching past the list end shows the list's last `rows` entries.
    const std::size_t lastFull = entries > r ? entries - r : 0;
    return std::min(start, lastFull);
}

int statPages(std::size_t entries, int rows) {
    if (rows < 1) rows = 1;
    const auto r = static_cast<std::size_t>(rows);
    // Rounds up: 45 entries at 20 rows give 3 pages; no entries still give 1.
    return std::max<int>(1, static_cast<int>((entries + r - 1) / r));
}

int Statistik_anzeigen(Canvas& canvas, const StatReport& report, std::size_t first, int count, int page, int pages,
                       const StatPageStyle& style, std::string* message) {
    auto fail = [&](const std::string& text) {
        if (message) *message = text;
        return -1;
    };
    if (report.rows.empty()) return fail("Sie haben keine Parameter ausgewählt !");
    if (first >= report.rows.size()) return fail("Statistik : Fehler 1 !");
    try {
        // Font sizes below 1 count as 1; at printer size 4 the pitch is 32 units.
        const double lh = 8.0 * std::max(style.fontSize, 1);   // line pitch
        const double right = canvas.pageSize().width - 40;
        const double colStart = 800, colWidth = style.printing ? 150 : 200;
        constexpr double kGap = 10;  // between a field and its right neighbour
        // The body font fills 0.8 of the line pitch as long as a ten-digit
        // figure still fits its field: the screen asks for twice the printer's
        // font size but its columns are only a third wider.
        const std::string& face = canvas.baseFace();
        const FontSpec body = fitFont(canvas, {face, 0.8 * lh}, kFieldSample, colWidth - kGap);
        const double fh = body.height;
        const FontSpec bold{face, fh, kWeightBold};
        const FontSpec title{face, fh * 5 / 4, kWeightBold};
        const FontSpec head{face, fh * 4 / 3, kWeightNormal, true};
        // y starts 40 units from the top and becomes more negative with each line drawn.
        double y = -40;

        y -= lh * 5 / 4;
        canvas.text(120, y, report.title(), title);
        if (style.printing) {
            y -= lh * 4 / 3;
            canvas.text(120, y, report.plantLine(), head);
            const std::string label = pages > 0 ? "Seite " + std::to_string(page) + " von " + std::to_string(pages)
                                                : "Seite " + std::to_string(page);
            canvas.text(right, y, label, body, Align::BottomRight);
        }
        y -= lh / 2;
        // Weather counts appear only on the sheet that starts with the first row.
        if (first == 0 && report.weatherSelected) {
            y -= lh;
            canvas.text(120, y, "Wetter", bold);
            y -= lh;
            canvas.text(200, y, "Zahl der Tage mit Wetter 1..2 : " + std::to_string(report.stats.dryDays), body);
            y -= lh;
            canvas.text(200, y, "Zahl der Tage mit Wetter 3..7 : " + std::to_string(report.stats.wetDays), body);
            y -= lh / 2;
        }
        // Headings and cells right-aligned in their 10-character fields, so the
        // decimal commas of a column line up.
        y -= lh;
        const auto headings = statHeadings(report.upperPercent);
        // Field k ends kGap before the next field begins: when printing, field 0 ends at 800 + 150
        // − 10 = 940.
        auto cellX = [&](std::size_t k) { return colStart + (static_cast<double>(k) + 1) * colWidth - kGap; };
        for (std::size_t k = 0; k < headings.size(); ++k)
            fittedText(canvas, cellX(k), y, headings[k], bold, colWidth - kGap, Align::BottomRight);
        canvas.setPen(kBlack);
        // The rule runs under the headings to the end of the seventh field.
        canvas.line(120, y - lh / 5, colStart + 7 * colWidth, y - lh / 5);

        // A negative count draws no rows, and the range never passes the end of the list.
        const std::size_t last = std::min(report.rows.size(), first + static_cast<std::size_t>(std::max(count, 0)));
        const std::string* group = nullptr;
        for (std::size_t i = first; i < last; ++i) {
            const StatRow& r = report.rows[i];
            // group starts null, so each sheet opens with the group heading of its first row, even
            // when the previous sheet ended in the same group.
            if (!group || *group != r.group) {
                y -= lh;
                canvas.text(120, y, r.group, bold);
                group = &r.group;
            }
            y -= lh;
            // Name and unit end before their right neighbour; a longer one is drawn smaller, not cut.
            fittedText(canvas, 220, y, r.name, body, 750 - 220 - 20);
            fittedText(canvas, 750, y, r.unit, body, colStart - 750 + colWidth / 2 - kGap);
            const auto cells = statCells(report, i);
            for (std::size_t k = 0; k < cells.size(); ++k) {
                // Empty cells are the sums of non-summable parameters; nothing is drawn for them.
                if (cells[k].empty()) continue;
                // A figure longer than the field's ten characters (a sign, more
                // decimals) is drawn smaller rather than into its neighbour.
                const std::string cell = cells[k] == kNoValue ? cells[k] : trimmed(cells[k]);
                fittedText(canvas, cellX(k), y, cell, body, colWidth - kGap, Align::BottomRight);
            }
        }
    } catch (...) {
        // Any exception while drawing turns into -1 with this message; whatever was drawn before
        // stays on the canvas.
        return fail("Fehler in Statistik_anzeigen !");
    }
    return 0;
}

int printStatistik(Canvas& canvas, const StatReport& report, const StatLayout& layout,
                   const std::function<void(const std::string&)>& progress) {
    // With no rows nothing is drawn and 0 pages are reported.
    if (report.rows.empty()) return 0;
    const int rows = std::max(layout.druckzeilen, 1);
    const int pages = statPages(report.rows.size(), rows);
    const StatPageStyle style{true, layout.druckgroesse};
    for (int n = 1; n <= pages; ++n) {
        if (progress) progress("Seite " + std::to_string(n) + " wird gedruckt.");
        canvas.beginPage();
        std::string message;
        // Page n starts at row (n − 1) × rows: with 50 rows, page 2 starts at row 50.
        if (Statistik_anzeigen(canvas, report, static_cast<std::size_t>(n - 1) * static_cast<std::size_t>(rows), rows,
                               n, pages, style, &message) != 0)
            messageLog().info(message);
        canvas.endPage();
    }
    return pages;
}

}  // namespace orv
