/*
 * Draws the AQS printout on a Canvas, for the new entry list and for the old six-column table.
 * AqsPage opens a page on the first text, turns the form's top-down y into canvas positions, and
 * closes the page on finish or on destruction. Both routines write the heading through head, lay
 * out value columns 200 apart, and then pass their remark items to remarkColumns, the only place
 * that checks the page height. Each returns the number of pages it began.
 */
#include "regulatory/aqs_print.h"

#include <algorithm>

#include "core/dates.h"
#include "core/text.h"

namespace orv {

namespace {

constexpr double kStep = 40;  // line step h
constexpr double kBig = 50;
constexpr double kNormal = 40;

FontSpec font(double height, bool bold = false, bool italic = false, bool underline = false) {
    FontSpec f;
    f.face = "Arial";
    f.height = height;
    f.weight = bold ? kWeightBold : kWeightNormal;
    f.italic = italic;
    f.underline = underline;
    return f;
}

// Top-down page writer: texts placed by the top of their cell, pages opened on demand.
class AqsPage {
public:
    explicit AqsPage(Canvas& c) : c_(c) {}
    // Closes a page that is still open. Because finish clears open_, the draw routines' explicit
    // finish followed by this call never ends a page twice.
    ~AqsPage() { finish(); }

    void open() {
        if (open_) return;
        // Each beginPage is counted, so next() adds a page even if nothing is drawn on it
        // afterwards.
        c_.beginPage();
        open_ = true;
        ++pages_;
    }
    void finish() {
        if (open_) c_.endPage();
        open_ = false;
    }
    void next() {
        finish();
        open();
    }
    void text(double x, double y, const std::string& s, const FontSpec& f, Align a = Align::BottomLeft) {
        open();
        // The canvas takes the bottom of the cell, below the origin: y = 150 in a 50-high font
        // goes to -200.
        c_.text(x, -(y + f.height), s, f, a);
    }
    // Room for `lines` more lines below y on this page.
    bool fits(double y, int lines) const { return y + lines * kStep <= c_.pageSize().height; }
    int pages() const { return pages_; }

private:
    Canvas& c_;
    bool open_ = false;
    int pages_ = 0;
};

// Title and plant line; returns the y below them.
double head(AqsPage& p, int year, const std::string& plantLine) {
    // The title sits at y = 150 and the plant line two steps lower at 230. That 230 is returned,
    // and callers add their own gap before the table.
    double y = 150;
    p.text(600, y, "AQS-Werte für " + std::to_string(year), font(kBig, true, false, true));
    y += 2 * kStep;
    p.text(100, y, plantLine, font(kNormal, true));
    return y;
}

struct RemarkItem {
    std::string title;
    std::vector<std::string> lines;
};

// Two columns at x = 100 and 1000, filled alternately; both continue below the
// longer one after each pair. A pair that would run off the page starts a new one.
void remarkColumns(AqsPage& p, double y, const std::vector<RemarkItem>& items) {
    double yl = y, yr = y;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const bool left = i % 2 == 0;
        const RemarkItem& it = items[i];
        // The need is the title line plus the remark lines, or plus one line for "Keine
        // Bemerkung": three remark lines need four steps, 160.
        const int need = 1 + static_cast<int>(std::max<std::size_t>(it.lines.size(), 1));
        double& cy = left ? yl : yr;
        // Only the column about to be used is checked. A new page resets both columns to 150, so a
        // right-hand item that moves on starts at the top right, with the left side empty.
        if (!p.fits(cy, need)) {
            p.next();
            yl = yr = 150;
        }
        const double x = left ? 100 : 1000;
        p.text(x, cy, it.title, font(kNormal, true));
        cy += kStep;
        if (it.lines.empty()) {
            p.text(x, cy, "Keine Bemerkung", font(kNormal, false, true));
            cy += kStep;
        }
        for (const auto& l : it.lines) {
            p.text(x, cy, l, font(kNormal, false, true));
            cy += kStep;
        }
        // After each right-hand item both columns move two steps below the lower one, so each pair
        // starts level.
        if (!left) yl = yr = std::max(yl, yr) + 2 * kStep;
    }
}

// "nicht nachweisbar" is wider than an entry column (200 = 2 cm): printed short
// and explained below the table.
constexpr const char* kNotDetectableShort = "n.n.";
// Only the exact text "nicht nachweisbar" is shortened; other qualifiers, the empty one included,
// pass unchanged. `used` only ever turns true, which enables the footnote.
std::string printedQualifier(const std::string& q, bool& used) {
    if (q != "nicht nachweisbar") return q;
    used = true;
    return kNotDetectableShort;
}

}  // namespace

std::string aqsPlantLine(const std::string& plant, const std::string& subPlant, const std::string& district) {
    std::string s = plant;
    if (!subPlant.empty() && subPlant != "----") s += " -- Teilanlage " + subPlant;
    if (!district.empty() && district != "----") s += " / Landkreis " + district;
    return s;
}

int drawAqsNew(Canvas& canvas, int year, const std::string& plantLine, const std::vector<AqsEntry>& entries,
               const std::vector<AqsParameter>& parameters) {
    AqsPage p(canvas);
    double y = 0;
    bool notDetectable = false;
    const std::size_t count = std::min<std::size_t>(entries.size(), kAqsMaxEntries);
    // One page per seven entry columns (at least one page).
    for (std::size_t first = 0; first == 0 || first < count; first += kAqsEntriesPerPage) {
        // Later pages are opened here, before their heading. With nine entries, first takes 0 and
        // then 7: seven columns on the first page, then entries 7 and 8.
        if (first > 0) p.next();
        y = head(p, year, plantLine) + 2 * kStep;
        p.text(100, y, "Datum -->", font(kNormal));
        const double top = y;
        const std::size_t last = std::min(count, first + kAqsEntriesPerPage);
        // Parameter names and LM/EM labels once per page, even without entries.
        double ry = top + 2 * kStep;
        for (const auto& par : parameters) {
            p.text(100, ry, par.name, font(kNormal, true));
            p.text(330, ry, "LM", font(kNormal, true));
            ry += kStep;
            p.text(330, ry, "EM", font(kNormal));
            ry += kStep;
        }
        for (std::size_t e = first; e < last; ++e) {
            // Dates start at x = 500 + 200·(e - first), and values end right-aligned 100 further
            // on: the seventh column spans 1700 to 1800.
            const double x = 500 + 200.0 * static_cast<double>(e - first);
            const double right = 600 + 200.0 * static_cast<double>(e - first);
            const AqsEntry& en = entries[e];
            p.text(x, top, formatDate(en.date), font(kNormal, true));
            double vy = top + 2 * kStep;
            for (std::size_t k = 0; k < parameters.size(); ++k) {
                // Rows are matched to parameters by position. Missing rows leave blank cells while
                // vy still advances, which keeps the lines below level.
                const AqsRow* r = k < en.rows.size() ? &en.rows[k] : nullptr;
                if (r) p.text(right, vy, printedQualifier(r->lmQualifier, notDetectable) + r->lmValue, font(kNormal),
                              Align::BottomRight);
                vy += kStep;
                if (r) p.text(right, vy, printedQualifier(r->emQualifier, notDetectable) + r->emValue, font(kNormal),
                              Align::BottomRight);
                vy += kStep;
            }
        }
        y = ry;
    }
    y += kStep;
    p.text(100, y, "(EM=Eigenmessung, LM=Labormessung nach DIN)", font(kNormal));
    if (notDetectable) {
        y += kStep;
        p.text(100, y, "(" + std::string(kNotDetectableShort) + " = nicht nachweisbar)", font(kNormal));
    }
    y += 2 * kStep;
    p.text(600, y, "Bemerkungen", font(kBig, true, false, true));
    y += 2 * kStep;
    std::vector<RemarkItem> items;
    // One remark item per printed entry, titled with its date.
    for (std::size_t e = 0; e < count; ++e) items.push_back({formatDate(entries[e].date), entries[e].remarkLines()});
    remarkColumns(p, y, items);
    // The page is finished before counting, so the last page is included.
    p.finish();
    return p.pages();
}

std::vector<AqsOldRemarks> aqsOldRemarkItems(const AqsOldTable& table,
                                             const std::array<std::vector<std::string>, kAqsOldColumns>& lines) {
    std::vector<AqsOldRemarks> items;
    for (std::size_t k = 0; k < static_cast<std::size_t>(kAqsOldColumns); ++k) {
        const std::string& date = table.dates[k];
        if (!lines[k].empty()) items.push_back({trim(date).empty() ? "Datum ?" : date, lines[k]});
        else if (!trim(date).empty()) items.push_back({date, {}});
    }
    return items;
}

int drawAqsOld(Canvas& canvas, int year, const std::string& plantLine, const AqsOldTable& table,
               const std::vector<std::string>& names, const std::vector<AqsOldRemarks>& remarks) {
    AqsPage p(canvas);
    double y = head(p, year, plantLine) + 3 * kStep;
    p.text(100, y, "Datum -->", font(kNormal));
    for (int k = 1; k <= kAqsOldColumns; ++k)
        p.text(300 + 200.0 * (k - 1), y, table.dates[static_cast<std::size_t>(k - 1)], font(kNormal, true));
    y += 2 * kStep;
    const double top = y;
    // The table is drawn column by column, with y reset to top each time. Names and EM/LM labels
    // are written only with the first column.
    for (int k = 1; k <= kAqsOldColumns; ++k) {
        y = top;
        for (int j = 1; j <= 2 * table.parameters; ++j) {
            // Odd rows are EM and even rows LM; parameter i owns rows 2i-1 and 2i.
            const bool em = j % 2 == 1;
            if (em && k == 1) {
                const std::size_t i = static_cast<std::size_t>((j - 1) / 2);
                p.text(100, y, i < names.size() ? names[i] : aqsDefaultParameterName(static_cast<int>(i) + 1),
                       font(kNormal, true));
            }
            if (k == 1) p.text(230, y, em ? "EM" : "LM", font(kNormal, false, em));
            p.text(400 + 200.0 * (k - 1), y, table.cell(j, k), font(kNormal), Align::BottomRight);
            y += kStep;
            // The extra step after each LM row separates the parameters: n = 6 takes 18 steps,
            // which puts the footnote at top + 720.
            if (!em) y += kStep;
        }
    }
    p.text(100, y, "(EM=Eigenmessung, LM=Labormessung nach DIN)", font(kNormal));
    y += 2 * kStep;
    p.text(100, y, "Bemerkungen :", font(kNormal, true));
    y += 2 * kStep;
    std::vector<RemarkItem> items;
    for (const auto& r : remarks)
        if (!r.title.empty()) items.push_back({r.title, r.lines});
    remarkColumns(p, y, items);
    p.finish();
    return p.pages();
}

}  // namespace orv
