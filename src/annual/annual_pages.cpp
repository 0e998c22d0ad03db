/*
 * Lays out the annual report on paper, on screen and as a text table. It reads the [Jahresbericht]
 * layout settings, builds the report head from the plant model and SERVER.INI, and splits the
 * annual columns into pages of a fixed column count. PageWriter converts row numbers and column
 * slots into canvas coordinates: printer positions are used as given, while screen positions are
 * divided by the style's scale and use fonts ten numbers higher. printAnnualReport first limits
 * the column count to the printable width, then draws every page. Page 1 carries the signature
 * lines and footnotes, and page 2 the effluent block.
 */
#include "annual/annual_pages.h"

#include <algorithm>
#include <cmath>

#include "core/dates.h"
#include "core/files.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/numtext.h"
#include "core/text.h"
#include "model/plant_model.h"
#include "monthly/report_source.h"

namespace orv {

namespace {

constexpr const char* kSection = "Jahresbericht";

// Font numbers of the report (printer; the screen uses number + 10).
constexpr int kTitleFont = 35;
constexpr int kPlantFont = 17;
constexpr int kLabelFont = 4;
constexpr int kValueFont = 1;
constexpr int kNoteFont = 6;

// Counts every byte that is not a UTF-8 continuation byte, so "ü" counts once and padded columns
// stay aligned.
std::size_t utf8Length(const std::string& s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Right-aligns the text in width characters; a longer text is returned unchanged.
std::string padLeft(std::string s, std::size_t width) {
    const std::size_t n = utf8Length(s);
    if (n < width) s.insert(0, width - n, ' ');
    return s;
}

// Trimmed, centred in a field of `width` characters; an empty text shows "-".
std::string centred(const std::string& text, std::size_t width) {
    std::string t = trim(text);
    if (t.empty()) t = "-";
    const std::size_t n = utf8Length(t);
    if (n >= width) return t;
    // Odd leftover space goes to the right. "kg" in 9 gets 3 spaces before it and 4 after.
    const std::size_t left = (width - n) / 2;
    return std::string(left, ' ') + t + std::string(width - n - left, ' ');
}

std::string number(double v, int decimals) { return padLeft(formatFigure(v, decimals), 10); }

// These slots show no statistic code in the "Statistik" row.
bool isSlot183to186Blank(int index) { return index == 183 || index == 185 || index == 186; }

class PageWriter {
public:
    PageWriter(Canvas& c, const AnnualPageStyle& s) : c_(c), s_(s) {
        // Rows run downward into negative y. y(r) is top minus r times the pitch, so with font
        // size 4 the pitch is 32 and row 3 on paper lies at -296.
        top_ = s.printing ? -200 : -100;
        pitch_ = 8.0 * s.fontSize;
    }
    double y(int r) const { return top_ - r * pitch_; }
    double x(double printerX, double screenX) const { return s_.printing ? printerX : screenX / s_.scale; }
    // Right edge of column slot k: slot 1 is at 540 on paper, just right of the label edge at 350.
    double columnX(int k) const { return x(350 + k * 190.0, 350 + k * 270.0); }
    double labelX() const { return x(350, 350); }
    double leftX() const { return x(120, 120); }
    double pitchX() const { return s_.printing ? 190.0 : 270.0 / s_.scale; }
    // The screen font is one size step larger in the same style. Printer 4 becomes 14, which keeps
    // bold but raises the height from size×6 to size×7.
    FontSpec font(int printerNumber) const {
        return annualFont(s_.printing ? printerNumber : printerNumber + 10, s_.fontSize);
    }
    void left(double px, int r, const std::string& text, int fontNumber) {
        c_.text(px, y(r), text, font(fontNumber), Align::BottomLeft);
    }
    void right(double px, int r, const std::string& text, int fontNumber) {
        c_.text(px, y(r), text, font(fontNumber), Align::BottomRight);
    }
    void label(int r, const std::string& text) { right(labelX(), r, text, kLabelFont); }
    void cell(int k, int r, const AnnualCell& cell) {
        const std::string text = cell.value ? number(*cell.value, cell.decimals) : "      n.v.";
        right(columnX(k), r, text, kValueFont);
        // The mark starts where the right-aligned number ends, so it sits just after the figure.
        if (!cell.mark.empty()) left(columnX(k), r, " " + cell.mark, kValueFont);
    }

private:
    Canvas& c_;
    AnnualPageStyle s_;
    double top_ = -200;
    double pitch_ = 32;
};

// movingMinimum chooses which method the "²" note names.
std::array<std::string, 4> footnotes(bool movingMinimum) {
    return {" *  = Wert wurde wegen NICHT vorhandener TW-Zuläufe geschätzt und so aus dem Monatsbericht übernommen",
            " ¹  = MONATS-Schmutzwasserzulauf (wird nicht zur Berechnung des JSW herangezogen)",
            movingMinimum ? " ²  = Jahresschmutzwasser nach der Methode des gleitenden Minimums"
                          : " ²  = Jahresschmutzwasser (berechnet aus dem Jahres-TW-Zulauf)",
            " ³  = berechnet aus Jahressumme TW-Zulauf/TW-Tage"};
}

void drawEffluent(PageWriter& w, const EffluentBlock& b, int& r) {
    // The block title ends a third of a column right of the label edge.
    w.right(w.labelX() + w.pitchX() / 3, r, "Wichtige Ablaufwerte :", kLabelFont);
    for (std::size_t i = 0; i < b.columns.size(); ++i)
        w.right(w.columnX(static_cast<int>(i) + 1), r, centred(b.columns[i].name, 9), kLabelFont);
    r += 2;
    for (const EffluentRow& row : effluentRows(b)) {
        w.label(r, row.label);
        for (std::size_t i = 0; i < row.cells.size(); ++i)
            if (!row.cells[i].empty()) w.right(w.columnX(static_cast<int>(i) + 1), r, row.cells[i], kValueFont);
        ++r;
    }
}

}  // namespace

AnnualLayout readAnnualLayout(IniFile& ini) {
    AnnualLayout l;
    const AnnualLayout defaults;
    // Values below 1 fall back to the default.
    const auto positive = [](int v, int fallback) { return v >= 1 ? v : fallback; };
    // Any exception while reading discards every value read so far and returns the full defaults.
    try {
        l.druckspalten = positive(ini.readInteger(kSection, "Druckspalten", defaults.druckspalten), defaults.druckspalten);
        l.bildspalten = positive(ini.readInteger(kSection, "Bildspalten", defaults.bildspalten), defaults.bildspalten);
        l.druckgroesse = positive(ini.readInteger(kSection, "Druckgroesse", defaults.druckgroesse), defaults.druckgroesse);
        l.schriftgroesse =
            positive(ini.readInteger(kSection, "Schriftgroesse", defaults.schriftgroesse), defaults.schriftgroesse);
        // Read as text with a decimal comma. A non-positive value is logged; one that does not
        // parse falls back to 1.0 without a message.
        const std::string scale = ini.readString(kSection, "Skalierung", "1,0");
        const auto v = parseNumber(scale);
        if (v && !(*v > 0)) messageLog().info("Skalierung " + scale + " ungültig, 1,0 wird verwendet.");
        l.skalierung = v && *v > 0 ? *v : 1.0;
    } catch (...) {
        return defaults;
    }
    return l;
}

// Drops columns until the last right edge fits. With a width of 2000 and 9 columns, 350+1710
// exceeds it, so 8 columns are used (1870). There is never fewer than 1.
int limitAnnualPrintColumns(int druckspalten, double printableWidth) {
    int n = druckspalten < 1 ? 1 : druckspalten;
    const int wanted = n;
    while (n > 1 && 350 + 190.0 * n > printableWidth) --n;
    if (n != wanted) messageLog().info("Druckspalten auf " + std::to_string(n) + " begrenzt.");
    return n;
}

std::string AnnualHead::plantLine() const {
    std::string s = plantName;
    // "----" counts as no district.
    if (!district.empty() && district != "----") s += " / " + district;
    if (!subPlant.empty()) s += " -- Teilanlage : " + std::string(pumpingStation ? "Pumpwerk - " : "") + subPlant;
    return s;
}

AnnualHead annualHead(PlantModel& model) {
    const ReportHead r = reportHead(model);
    AnnualHead h;
    h.plantName = r.plantName;
    h.district = r.district;
    h.subPlant = r.subPlant;
    h.abgabenummer = r.abgabenummer;
    h.einwohner = r.einwohner;
    h.pumpingStation = model.settings().pumpstation;
    // SERVER.INI is read again on every call. Names default to empty and positions to the standard
    // titles.
    const IniFile server = IniFile::fromText(readWholeFile(model.env().path("SERVER.INI")).bytes);
    const std::array<const char*, 3> titles{"Betriebsleiter", "Gewässerschutzbeauftragter", "Dienstvorgesetzter"};
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1);
        h.names[static_cast<std::size_t>(i)] = server.readString("Personen", "Name" + n, "");
        h.positions[static_cast<std::size_t>(i)] =
            server.readString("Personen", "Unterzeichner" + n, titles[static_cast<std::size_t>(i)]);
    }
    const std::string mayor = trim(server.readString("Personen", "Buergermeister", "Dr. B.Muster"));
    // The built-in default counts as no mayor, so the third signature falls back to the third
    // person.
    h.mayor = mayor == "Dr. B.Muster" ? std::string() : mayor;
    return h;
}

// The last page is pulled back to show a full set of columns. With 10 entries and 4 columns, page
// 3 shows 7..10, overlapping page 2. With fewer entries than columns, it shows 1..entries.
AnnualPageRange annualPageRange(int entries, int cols, int page) {
    if (cols < 1) cols = 1;
    if (page < 1) page = 1;
    AnnualPageRange r;
    r.first = (page - 1) * cols + 1;
    r.last = r.first + cols - 1;
    if (r.last > entries) {
        r.last = entries;
        r.first = entries < cols ? 1 : entries - cols + 1;
    }
    return r;
}

int annualTablePages(int entries, int cols) {
    if (cols < 1) cols = 1;
    // Rounds up; no entries still gives one page.
    return entries <= 0 ? 1 : (entries + cols - 1) / cols;
}

int annualPrintPages(int entries, int cols, bool withEffluent) {
    const int n = annualTablePages(entries, cols);
    // The effluent block always goes on page 2. A single table page therefore needs a second page
    // just for the block.
    return n == 1 && withEffluent ? 2 : n;
}

FontSpec annualFont(int number, int size) {
    // The tens group selects the height multiplier and the last digit the style. For 35: m = 4 and
    // k = 5, giving bold underlined text at size×9. For 17: m = 2 and k = 7, giving bold italic.
    const int m = std::clamp((number - 1) / 10 + 1, 1, 10);
    const int k = (number - 1) % 10 + 1;
    FontSpec f;
    f.face = "Arial";
    f.height = static_cast<double>(size) * (m + 5);
    f.weight = k == 2 || k == 3 ? kWeightThin : (k == 4 || k == 5 || k == 7) ? kWeightBold : kWeightNormal;
    f.italic = k == 6 || k == 7 || k == 8;
    f.underline = k == 3 || k == 5 || k == 8;
    return f;
}

std::vector<EffluentRow> effluentRows(const EffluentBlock& b) {
    std::vector<EffluentRow> rows;
    const auto row = [&](const std::string& label, const std::function<std::string(const EffluentColumn&, int)>& f) {
        EffluentRow r{label, {}};
        for (std::size_t i = 0; i < b.columns.size(); ++i) r.cells[i] = f(b.columns[i], static_cast<int>(i));
        rows.push_back(r);
    };
    // Despite the name, this covers both NO3-N and NO2-N, which show no limits or levels.
    const auto nitrite = [](int i) { return i == 3 || i == 4; };  // NO3-N, NO2-N
    // A missing mean is printed as 0.
    row("Mittelwerte <mg/l>", [](const EffluentColumn& e, int) { return number(e.mean.value_or(0.0), 2); });
    // Adds two rows per limit kind, the limit and its exceedances; the member pointer selects the
    // label.
    const auto limit = [&](std::optional<double> EffluentColumn::*v, std::optional<int> EffluentColumn::*n) {
        row(v == &EffluentColumn::permit ? "Bescheids-Grenzwerte" : "Erklärte Grenzwerte",
            [&](const EffluentColumn& e, int i) {
                if (nitrite(i) || !(e.*v) || *(e.*v) == 999) return std::string();
                return number(*(e.*v), e.decimals);
            });
        row("Überschreitungen", [&](const EffluentColumn& e, int i) {
            if (nitrite(i) || !(e.*n)) return std::string();
            return number(*(e.*n), 0);
        });
    };
    limit(&EffluentColumn::permit, &EffluentColumn::permitExceed);
    limit(&EffluentColumn::declared, &EffluentColumn::declaredExceed);
    row("NB/SB-Stufe", [&](const EffluentColumn& e, int i) {
        return nitrite(i) || !e.level ? std::string() : number(*e.level, 0);
    });
    // Only the BSB column gets the SB total and only the N-ges column the NB total.
    row("Gesamt NB/SB", [&](const EffluentColumn&, int i) {
        if (i == 0) return number(b.levels.sb[3], 0);
        if (i == 5) return number(b.levels.nb[2], 0);
        return std::string();
    });
    row("Wirkgrad    < % >", [&](const EffluentColumn& e, int i) {
        // Columns without an efficiency role stay blank; a missing efficiency shows "-".
        if (i != 0 && i != 1 && i != 5 && i != 6) return std::string();
        return e.efficiency ? number(*e.efficiency, e.decimals) : padLeft("-", 10);
    });
    return rows;
}

TextTable annualTable(const AnnualReportData& d) {
    const std::size_t entries = d.columns.size();
    // Seven columns beyond the report's, at least room for the effluent block.
    TextTable t(50, std::vector<std::string>(std::max<std::size_t>(entries + 7, 9)));
    const auto cellText = [](const AnnualCell& c) { return annualCellText(c) + (c.mark.empty() ? "" : " " + c.mark); };
    t[0][0] = "Jahresbericht für " + std::to_string(d.year);
    // With a sub-plant the longer line starts in column 0, otherwise it sits in column 1.
    if (!d.head.subPlant.empty())
        t[1][0] = d.head.plantLine();
    else
        t[1][1] = d.head.plantLine();
    t[2][0] = "Abgabe-Nr. " + d.head.abgabenummer;
    if (const auto pop = parseNumber(d.head.einwohner); pop && *pop > 0)
        t[3][0] = "Angeschlossene Einwohner ca. " + trim(d.head.einwohner);
    t[1][2] = "Bezeichnung :";
    t[4][2] = "Einheiten :";
    t[17][2] = "Statistik :";
    t[19][2] = "Werte " + std::to_string(d.year - 1) + " :";
    t[20][2] = "Differenz :";
    const std::size_t months = entries ? d.columns.front().months.size() : 0;
    // Month rows 5..16; at most 12 are filled.
    for (std::size_t m = 0; m < months && m < 12; ++m) t[5 + m][2] = Monatsname(static_cast<int>(m) + 1);
    for (std::size_t k = 0; k < entries; ++k) {
        const AnnualColumn& c = d.columns[k];
        const std::size_t col = 3 + k;
        for (std::size_t line = 0; line < 3; ++line) t[1 + line][col] = centred(c.row.titles[line], 10);
        t[4][col] = centred(c.row.unit, 10);
        for (std::size_t m = 0; m < months && m < c.months.size() && m < 12; ++m) t[5 + m][col] = cellText(c.months[m]);
        t[17][col] = isSlot183to186Blank(c.row.index) ? " " : centred(c.row.statistic, 10);
        t[18][col] = cellText(c.year);
        t[19][col] = cellText(c.previous);
        t[20][col] = cellText(c.difference);
    }
    const auto notes = footnotes(d.movingMinimum);
    for (std::size_t i = 0; i < notes.size(); ++i) t[21 + i][0] = notes[i];
    // The effluent rows start at row 26, below the four footnotes in rows 21..24.
    if (d.effluent && !d.head.pumpingStation) {
        t[25][1] = "Wichtige Ablaufwerte :";
        for (std::size_t e = 0; e < 7; ++e) t[25][2 + e] = centred(d.effluent->columns[e].name, 9);
        const std::vector<EffluentRow> rows = effluentRows(*d.effluent);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            t[26 + i][1] = rows[i].label;
            for (std::size_t e = 0; e < 7; ++e) t[26 + i][2 + e] = rows[i].cells[e];
        }
    }
    return t;
}

std::string annualCellText(const AnnualCell& cell) {
    return cell.value ? number(*cell.value, cell.decimals) : "      n.v.";
}

std::string drawAnnualPage(Canvas& canvas, const AnnualReportData& d, int page, int pages, int cols,
                           const AnnualPageStyle& style) {
    PageWriter w(canvas, style);
    const int entries = static_cast<int>(d.columns.size());
    const int tablePages = annualTablePages(entries, cols);
    int r = 0;
    if (style.printing) {
        w.left(w.x(1000, 1000), r, "J a h r e s b e r i c h t   für  " + std::to_string(d.year), kTitleFont);
        r += 2;
        w.left(w.leftX(), r, d.head.plantLine(), kPlantFont);
        const std::string pageText =
            pages <= 1 ? "Seite " + std::to_string(page) : "Seite " + std::to_string(page) + " von " + std::to_string(pages);
        // With "von" the longer page text starts further left.
        w.left(w.x(pages <= 1 ? 2620 : 2520, pages <= 1 ? 2620 : 2520), r, pageText, kLabelFont);
        r += 2;
        w.left(w.leftX(), r, "Abgabe-Nr. " + d.head.abgabenummer, kNoteFont);
        r += 2;
        if (const auto pop = parseNumber(d.head.einwohner); pop && *pop >= 1) {
            w.left(w.leftX(), r, "Angeschlossene Einwohner ca. " + trim(d.head.einwohner), kNoteFont);
            r += 2;
        }
    }
    // Pages past the table pages draw no table, only what page 1 or 2 adds.
    const bool tablePage = page <= tablePages;
    if (tablePage && entries > 0) {
        const AnnualPageRange range = annualPageRange(entries, cols, page);
        const auto each = [&](const std::function<void(int k, const AnnualColumn&)>& f) {
            // k is the 1-based slot on this page, not the entry number.
            for (int i = range.first; i <= range.last; ++i) f(i - range.first + 1, d.columns[static_cast<std::size_t>(i - 1)]);
        };
        w.label(r, "Bezeichnung :");
        for (int line = 0; line < 3; ++line) {
            each([&](int k, const AnnualColumn& c) {
                w.right(w.columnX(k), r, centred(c.row.titles[static_cast<std::size_t>(line)], 10), kLabelFont);
            });
            r += 1;
        }
        r += 1;
        w.label(r, "Einheiten :");
        each([&](int k, const AnnualColumn& c) { w.right(w.columnX(k), r, centred(c.row.unit, 10), kLabelFont); });
        r += 2;
        // The month count is taken from the first column; shorter columns skip the missing months.
        const std::size_t months = d.columns.front().months.size();
        for (std::size_t m = 0; m < months; ++m) {
            w.label(r, Monatsname(static_cast<int>(m) + 1) + " :");
            each([&](int k, const AnnualColumn& c) {
                if (m < c.months.size()) w.cell(k, r, c.months[m]);
            });
            r += 1;
        }
        w.label(r, "Statistik :");
        each([&](int k, const AnnualColumn& c) {
            if (!isSlot183to186Blank(c.row.index)) w.right(w.columnX(k), r, centred(c.row.statistic, 10), kLabelFont);
        });
        r += 2;
        w.label(r, std::to_string(d.year) + " :");
        each([&](int k, const AnnualColumn& c) { w.cell(k, r, c.year); });
        r += 2;
        w.label(r, "Werte " + std::to_string(d.year - 1) + " :");
        each([&](int k, const AnnualColumn& c) { w.cell(k, r, c.previous); });
        r += 2;
        w.label(r, "Differenz :");
        each([&](int k, const AnnualColumn& c) { w.cell(k, r, c.difference); });
        r += 2;
        r += style.printing ? 3 : 1;
    }
    // Signatures are printed only, never shown on screen. The page total they confirm includes the
    // effluent page.
    if (style.printing && page == 1) {
        w.left(w.leftX(), r,
               "Die Unterzeichner bestätigen die Kenntnisnahme der maschinell erstellten Protokolle bis Seite " +
                   std::to_string(pages) + ".",
               kNoteFont);
        r += 3;
        const auto sign = [&](const std::string& name, const std::string& position) {
            w.left(w.leftX(), r,
                   d.head.plantName + ", den ___________, " + name + "  - " + position + " : ______________________",
                   kNoteFont);
            r += 2;
        };
        sign(d.head.names[0], d.head.positions[0]);
        sign(d.head.names[1], d.head.positions[1]);
        // A configured mayor takes the third signature instead of the third person.
        if (!d.head.mayor.empty())
            sign(d.head.mayor, "Bürgermeister");
        else
            sign(d.head.names[2], d.head.positions[2]);
    }
    if (page == 1) {
        r += 4;
        const auto notes = footnotes(d.movingMinimum);
        for (const std::string& n : notes) {
            w.left(w.leftX(), r, n, kNoteFont);
            r += 1;
        }
    }
    std::string failure;
    // A drawing failure in the block is returned as text rather than propagated; the page itself
    // is still completed.
    if (page == 2 && d.effluent && !d.head.pumpingStation) {
        try {
            drawEffluent(w, *d.effluent, r);
        } catch (const std::exception&) {
            failure = "Fehler bei Ausgabe der Ablaufwerte";
        }
    }
    // Every page but the last ends with a pointer to the next one.
    if (page < pages) {
        r += 2;
        // With the population line the note would end 0.2 mm below the printable
        // area; it stays on the page's last line instead.
        const double y = std::max(w.y(r), -canvas.pageSize().height);
        const std::string note = "Fortsetzung Seite " + std::to_string(page + 1) + " >>>";
        if (style.printing)
            canvas.text(w.x(2320, 2320), y, note, w.font(kLabelFont), Align::BottomLeft);
        else  // the larger screen font would run past the page's right edge
            canvas.text(canvas.pageSize().width - 20, y, note, w.font(kLabelFont), Align::BottomRight);
    }
    return failure;
}

// Uses the same column limit as printAnnualReport, so the counted pages match the printed ones.
int annualPrintoutPages(const AnnualReportData& data, const AnnualLayout& layout, double printableWidth) {
    const int cols = limitAnnualPrintColumns(layout.druckspalten, printableWidth);
    const bool effluent = data.effluent && !data.head.pumpingStation;
    return annualPrintPages(static_cast<int>(data.columns.size()), cols, effluent);
}

int printAnnualReport(Canvas& canvas, const AnnualReportData& data, const AnnualLayout& layout,
                      const std::function<void(const std::string&)>& progress) {
    const int cols = limitAnnualPrintColumns(layout.druckspalten, canvas.pageSize().width);
    const int pages = annualPrintoutPages(data, layout, canvas.pageSize().width);
    const AnnualPageStyle style{true, layout.druckgroesse, 1.0};
    int drawn = 0;
    for (int n = 1; n <= pages; ++n) {
        if (progress) progress("Seite " + std::to_string(n) + " wird gedruckt.");
        // If the canvas refuses a page, printing stops, and the pages drawn so far are returned.
        if (!canvas.beginPage()) break;
        const std::string failure = drawAnnualPage(canvas, data, n, pages, cols, style);
        canvas.endPage();
        // A failed effluent block is logged, and the remaining pages are still printed.
        if (!failure.empty()) messageLog().info(failure);
        ++drawn;
    }
    return drawn;
}

}  // namespace orv
