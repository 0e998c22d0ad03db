// Monats_Uebersicht: the overview page of the monthly report. The texts come
// from overviewLines/loadTableLines; this routine only places them.
#include <cmath>

#include "core/dates.h"
#include "core/log.h"
#include "core/text_output.h"
#include "monthly/overview_loads.h"
#include "monthly/report_pages.h"

namespace orv {

void Monats_Uebersicht(Canvas& c, const OverviewDraw& d) {
    guarded("Monats_Uebersicht", [&] {
        // Without settings, the default MonthReportSettings supply the margins and spacing.
        const MonthReportSettings defaults;
        const MonthReportSettings& s = d.settings ? *d.settings : defaults;
        const PageStyle& st = d.style;
        const double scale = st.scale > 0 ? st.scale : 1.0;
        double labelX, secondX, tableX, headX, step, top;
        // Printing uses the D_ settings unscaled. The screen uses the T_ settings divided by the
        // scale and rounded, e.g. 300 at scale 2 becomes 150.
        if (st.printing) {
            labelX = s.D_LinkerRand_1;
            secondX = labelX + 750;
            tableX = s.D_LinkerRand_2;
            headX = s.D_LinkerRand_KA;
            step = s.D_Abstand_2;
            top = -200;
        } else {
            labelX = std::round(s.T_LinkerRand_1 / scale);
            secondX = labelX + std::round(1100 / scale);
            tableX = std::round(s.T_LinkerRand_2 / scale);
            headX = 0;
            step = std::round(s.T_Abstand_2 / scale);
            top = -100;
            if (st.whiteBackground) c.fillRect(RectF::page(c.pageSize()), kWhite);
        }
        const double h = 8.0 * st.fontSize;
        int n = 0;
        auto y = [&](int line) { return top - line * h; };
        auto label = [&](double x, const std::string& t, int flags = 0) {
            DC_Textausgabe(c, x, y(n), t, h, true, kBlack, flags);
        };
        auto value = [&](double x, const std::string& t, int flags = 0) {
            // Labels end right-aligned at x; values start 50 units to their right, left-aligned,
            // and empty values are skipped.
            if (!t.empty()) DC_Textausgabe(c, x + 50, y(n), t, h, false, kBlack, flags);
        };

        const MonthEvalInput& in = *d.in;
        DC_Textausgabe(c, 1000, y(n), "Monatsübersicht für " + Monatsname(in.month) + " " + std::to_string(in.year),
                       10.0 * st.fontSize, false, kBlack, kBold);
        n += 2;
        // The plant, delivery number and inhabitants lines appear only on the printed page.
        if (st.printing) {
            DC_Textausgabe(c, headX, y(n), d.head.plantLine(), h, false, kBlack, kItalic);
            ++n;
            DC_Textausgabe(c, headX, y(n), "Abgabe-Nr. " + d.head.abgabenummer, h, false, kBlack, kItalic);
            ++n;
            DC_Textausgabe(c, headX, y(n), "Angeschlossene Einwohner ca. " + d.head.einwohner, h, false, kBlack,
                           kItalic);
            n += 2;
        }

        OverviewInput ov{d.out, d.in, d.extras};
        bool first = true;
        for (const OverviewLine& l : overviewLines(ov)) {
            // A second-column entry moves back onto the previous entry's line. The first entry has
            // no previous line, so it stays in the first column.
            if (l.secondColumn && !first) {
                --n;  // on the line of the previous entry
                label(secondX, l.label);
                value(secondX, l.value);
            } else {
                label(labelX, l.label);
                value(labelX, l.value);
            }
            ++n;
            first = false;
        }
        n += 2;

        // The load table.
        const int base = n;
        // Each load table line carries its own line number, so lines are placed by base + l.line
        // whatever their order.
        for (const LoadTableLine& l : loadTableLines(ov)) {
            n = base + l.line;
            if (!l.leftLabel.text.empty()) {
                label(labelX, l.leftLabel.text, l.leftLabel.style);
                value(labelX, l.leftValue);
            }
            if (!l.rightLabel.text.empty()) {
                // For example, tableX 1000, 2 steps of 180 and 30 units give x = 1390.
                const double x = tableX + l.rightAt.steps * step + l.rightAt.units;
                DC_Textausgabe(c, x, y(n), l.rightLabel.text, h, l.rightAt.rightAligned, kBlack, l.rightLabel.style);
            }
            // Cell j ends right-aligned at tableX + j*step, so the first cell sits one step right
            // of tableX.
            for (int j = 1; j <= kLoadTableCells; ++j) {
                const StyledText& cell = l.cells[static_cast<std::size_t>(j - 1)];
                if (!cell.text.empty())
                    DC_Textausgabe(c, tableX + j * step, y(n), cell.text, h, true, kBlack, cell.style);
            }
        }
    });
}

}  // namespace orv
