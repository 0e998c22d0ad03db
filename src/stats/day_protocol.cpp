/*
 * Builds the day protocol, which shows one day's values for each selected parameter, and the blank
 * day form from the same entry list and sheet layout. Settings come from the ini sections
 * "Tagesprotokoll" and "Tagesvordruck", with each key checked against a lower bound;
 * protocolScreenStyle, protocolPrintStyle and formStyle turn them into a SheetStyle. layoutSheet
 * places group headings and entries into the columns and lines of one sheet, and drawProtocolSheet
 * draws that placement. printDayProtocol first runs the layout once per sheet to find each page's
 * start and the page count, and printDayForms repeats it without values for consecutive days.
 */
#include "stats/day_protocol.h"

#include <algorithm>
#include <cmath>

#include "core/dates.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/numtext.h"
#include "model/catalogue.h"

namespace orv {

namespace {

constexpr const char* kNoValue = "    ----  ";

// Strips only spaces, not tabs; an empty or all-space string gives an empty result.
std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// At most n characters (UTF-8 aware).
std::string cutChars(const std::string& s, std::size_t n) {
    // Counts characters by skipping UTF-8 continuation bytes (10xxxxxx) and stops at the lead byte
    // of character n+1, so a multibyte character is never split. Example: "Grün" with n = 3 stops
    // at byte 4 and keeps "Grü".
    std::size_t chars = 0, i = 0;
    for (; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (chars == n) break;
            ++chars;
        }
    }
    return s.substr(0, i);
}

// The widest value the value field is made for: ten significant digits.
constexpr const char* kFieldSample = "00000000,0";

int checkedInt(const IniFile& ini, const char* section, const char* key, int def, int lo) {
    // Returns def silently when the read throws, and with a log line when the value is below lo; a
    // value equal to lo is accepted.
    int v = def;
    try {
        v = ini.readInteger(section, key, def);
    } catch (...) {
        return def;
    }
    if (v < lo) {
        messageLog().info(std::string(section) + " : " + key + " = " + std::to_string(v) + " ungültig, " +
                          std::to_string(def) + " wird verwendet.");
        return def;
    }
    return v;
}

// One placed line of a sheet: a group heading or an entry.
struct Placed {
    // Index into the entry list; a heading line carries the index of the first entry of its group
    // on this sheet.
    std::size_t entry = 0;
    bool groupLine = false;
    int column = 0;
    int line = 0;  // 0-based line of the column, header lines included
};

// Lays out a sheet from `first`; *next receives the entry after the last placed.
// A group heading is written when the group changes, and at the top of a sheet
// so that a continued group keeps its name; it never ends a column alone.
std::vector<Placed> layoutSheet(const std::vector<ProtocolEntry>& entries, std::size_t first, const SheetStyle& s,
                                std::size_t* next) {
    std::vector<Placed> out;
    std::size_t i = first;
    const int lines = std::max(s.lines, s.headerLines + 2);
    // A column count below 1 is treated as 1; the loop also stops when entries run out, leaving
    // the remaining columns empty.
    for (int col = 0; col < std::max(s.columns, 1) && i < entries.size(); ++col) {
        int line = s.headerLines;
        while (line < lines && i < entries.size()) {
            // The test i == first forces a heading at the top of every sheet, even in the middle
            // of a group; a new column in the same group gets no heading.
            const bool heading = i == first || entries[i].group != entries[i - 1].group;
            if (heading) {
                if (line + 1 >= lines) break;  // heading and entry go to the next column together
                out.push_back({i, true, col, line++});
            }
            out.push_back({i, false, col, line++});
            ++i;
        }
    }
    // After the last sheet *next equals entries.size().
    if (next) *next = i;
    return out;
}

}  // namespace

DayProtocolLayout readDayProtocolLayout(const IniFile& ini) {
    DayProtocolLayout l;
    const char* s = "Tagesprotokoll";
    // Line counts must be at least 4, and column counts and font sizes at least 1; lower or
    // unreadable values keep the struct's defaults.
    l.druckzeilen = checkedInt(ini, s, "Druckzeilen", l.druckzeilen, 4);
    l.bildzeilen = checkedInt(ini, s, "Bildzeilen", l.bildzeilen, 4);
    l.bildspalten = checkedInt(ini, s, "Bildspalten", l.bildspalten, 1);
    l.druckspalten = checkedInt(ini, s, "Druckspalten", l.druckspalten, 1);
    l.schriftgroesse = checkedInt(ini, s, "Schriftgroesse", l.schriftgroesse, 1);
    l.druckgroesse = checkedInt(ini, s, "Druckgroesse", l.druckgroesse, 1);
    // The default text uses a decimal comma. Unparsable text leaves skalierung unchanged and sets
    // scaleMessage for the caller to show, while a parsed value of zero or less is only logged.
    const std::string scale = ini.readString(s, "Skalierung", "1,0");
    const auto v = parseNumber(scale);
    if (!v) {
        l.scaleMessage = "Skalierung falsch !";
    } else if (!(*v > 0)) {
        messageLog().info("Tagesprotokoll : Skalierung " + scale + " ungültig, 1,0 wird verwendet.");
    } else {
        l.skalierung = *v;
    }
    return l;
}

DayFormLayout readDayFormLayout(const IniFile& ini) {
    DayFormLayout l;
    const char* s = "Tagesvordruck";
    l.druckspalten = checkedInt(ini, s, "Druckspalten", l.druckspalten, 1);
    l.druckgroesse = checkedInt(ini, s, "Druckgroesse", l.druckgroesse, 1);
    // Unlike the protocol section, an unparsable scale here is ignored without a message; only a
    // parsed value of zero or less is logged.
    const std::string scale = ini.readString(s, "Skalierung", "1");
    const auto v = parseNumber(scale);
    if (v && *v > 0)
        l.skalierung = *v;
    else if (v)
        messageLog().info("Tagesvordruck : Skalierung " + scale + " ungültig, 1 wird verwendet.");
    return l;
}

void writeDayFormLayout(IniFile& ini, const DayFormLayout& l) {
    // The three writes happen while the Batch object is alive; the values are written as given,
    // without the bounds readDayFormLayout applies.
    IniFile::Batch batch(ini);
    ini.writeInteger("Tagesvordruck", "Druckspalten", l.druckspalten);
    ini.writeInteger("Tagesvordruck", "Druckgroesse", l.druckgroesse);
    ini.writeString("Tagesvordruck", "Skalierung", formatShortest(l.skalierung));
}

std::vector<ProtocolEntry> protocolList(const Catalogue& catalogue, const ParameterSelection& selected) {
    std::vector<ProtocolEntry> out;
    // listed keeps a parameter that belongs to several groups from appearing twice: it stays under
    // the first group, in the catalogue's group order, that contains it.
    ParameterSelection listed{};
    for (const auto& g : catalogue.groupList()) {
        for (int p : catalogue.members(g.number)) {
            // Both checks run before p is used as an index into selected and listed.
            if (!isJournalIndex(p) || !catalogue.exists(p)) continue;
            const auto i = static_cast<std::size_t>(p);
            if (!selected[i] || listed[i]) continue;
            listed[i] = true;
            // The group name, the name and the unit are stripped of surrounding spaces, and
            // decimals are clamped to 0..10.
            out.push_back({p, trimmed(catalogue.groupName(g.number)), trimmed(catalogue.name(p)),
                           trimmed(catalogue.unit(p)), std::clamp(catalogue.index(p).decimals, 0, 10)});
        }
    }
    return out;
}

int protocolGroups(const std::vector<ProtocolEntry>& entries) {
    // Counts group changes in list order, the rule layoutSheet uses for headings, but without the
    // headings repeated at the top of later sheets.
    int n = 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (i == 0 || entries[i].group != entries[i - 1].group) ++n;
    return n;
}

std::string ProtocolHead::plantLine() const {
    std::string line = plantName;
    // Example: plant "A", district "B" and sub-plant "C" give "A / B -- Teilanlage : C"; empty
    // parts are left out together with their separators.
    if (!district.empty()) line += " / " + district;
    if (!subPlant.empty()) line += " -- Teilanlage : " + subPlant;
    return line;
}

std::string protocolValueText(double value, int decimals) {
    // Missing, infinite or NaN values show the dashes; others are ten wide with at least one
    // decimal, so decimals 0 and 1 print the same.
    if (isMissing(value) || !std::isfinite(value)) return kNoValue;
    return formatFixed(value, 10, decimals > 1 ? decimals : 1);
}

std::string protocolTitle(double date) {
    const CivilDate d = decodeDate(date);
    return "Tagesprotokoll für den  " + std::to_string(d.day) + ". " + Monatsname(d.month) + " " +
           std::to_string(d.year);
}

std::string longDate(double date) {
    const CivilDate d = decodeDate(date);
    return weekdayName(dayOfWeekMonday1(date)) + ", " + std::to_string(d.day) + ". " + Monatsname(d.month) + " " +
           std::to_string(d.year);
}

std::string formTitle(double date) { return "Tagesformular für " + longDate(date); }

SheetStyle protocolScreenStyle(const DayProtocolLayout& l) {
    SheetStyle s;
    s.printing = false;
    s.scale = l.skalierung > 0 ? l.skalierung : 1.0;
    // On screen the configured size is divided by the scale and rounded, with a minimum of 1; e.g.
    // schriftgroesse 14 at scale 2 gives 7.
    s.fontSize = std::max(1, static_cast<int>(std::lround(l.schriftgroesse / s.scale)));
    s.lines = l.bildzeilen;
    s.columns = l.bildspalten;
    // Fewer than three screen columns get 1.5 times the usual 950 width, which is 1425.
    s.columnWidth = l.bildspalten < 3 ? 1.5 * 950 : 950;
    return s;
}

namespace {

// Columns whose unit would run off the paper are dropped (logged).
int fitColumns(int wanted, double columnWidth, double scale, double pageWidth, const char* what) {
    int n = std::max(wanted, 1);
    while (n > 1 && ((n - 1) * columnWidth + 880) / scale > pageWidth) --n;
    if (n != wanted) messageLog().info(std::string(what) + " : Druckspalten auf " + std::to_string(n) + " begrenzt.");
    return n;
}

}  // namespace

SheetStyle protocolPrintStyle(const DayProtocolLayout& l, double pageWidth) {
    SheetStyle s;
    s.printing = true;
    s.scale = l.skalierung > 0 ? l.skalierung : 1.0;
    s.fontSize = l.druckgroesse;
    s.lines = l.druckzeilen;
    // Fitting is measured with 950-wide columns; the style's columnWidth is left as SheetStyle
    // sets it.
    s.columns = fitColumns(l.druckspalten, 950, s.scale, pageWidth, "Tagesprotokoll");
    return s;
}

SheetStyle formStyle(const DayFormLayout& l, double pageWidth, double pageHeight) {
    SheetStyle s;
    s.printing = true;
    s.form = true;
    // The form always has four header lines and thirty lines; only its font size, scale and
    // columns come from the ini.
    s.headerLines = 4;
    s.lines = 30;
    s.scale = l.skalierung > 0 ? l.skalierung : 1.0;
    s.fontSize = std::max(l.druckgroesse, 1);
    // Thirty lines and the top margin must fit the paper.
    while (s.fontSize > 1 && 40 + 30 * s.lineHeight() > pageHeight) --s.fontSize;
    if (s.fontSize != l.druckgroesse)
        messageLog().info("Tagesvordruck : Druckgroesse auf " + std::to_string(s.fontSize) + " begrenzt.");
    s.columns = fitColumns(l.druckspalten, 950, s.scale, pageWidth, "Tagesvordruck");
    return s;
}

int protocolPages(int entries, int groups, const SheetStyle& s) {
    // Example: 26 lines per page, 40 entries in 5 groups: (40 + 5 + 25) / 26 = 2 pages.
    const int perPage = (s.lines - s.headerLines) * std::max(s.columns, 1);
    if (perPage <= 0) return 2;
    return std::max(1, (entries + groups + perPage - 1) / perPage);
}

SheetResult drawProtocolSheet(Canvas& canvas, const std::vector<ProtocolEntry>& entries, const DayRecord& values,
                              double date, const ProtocolHead& head, std::size_t first, const SheetStyle& s,
                              int page, int pages) {
    SheetResult r;
    r.next = first;
    // Both error cases return status -1 with a message, and r.next stays at first.
    if (entries.empty()) {
        r.status = -1;
        r.message = "Sie haben keine Parameter ausgewählt !";
        return r;
    }
    if (first >= entries.size()) {
        r.status = -1;
        r.message = "Tagesprotokoll : Keine weiteren Werte vorhanden !";
        return r;
    }
    const double lh = s.lineHeight();
    const double k = s.scale > 0 ? s.scale : 1.0;
    const std::string& face = canvas.baseFace();
    // The value field runs from the end of the name (550) to 750, less a gap
    // on each side; the body font is no larger than a ten-digit value in it
    // allows, or the screen's larger font runs the value into the name.
    const double nameEnd = 550 / k, valueEnd = 750 / k, gap = 20 / k;
    const double valueRoom = valueEnd - nameEnd - gap;
    // The form uses a fixed 10 height units per font point; the protocol starts at three quarters
    // of a line height and hands it to fitFont with the ten-digit sample and the value room.
    const FontSpec body = s.form ? FontSpec{face, 10.0 * s.fontSize}
                                 : fitFont(canvas, {face, 0.75 * lh}, kFieldSample, valueRoom);
    const double fh = body.height;
    const FontSpec bold{face, fh, kWeightBold};
    const FontSpec title{face, fh * 5 / 4, kWeightBold};
    const FontSpec headFont{face, fh * (s.form ? 1.0 : 4.0 / 3), kWeightNormal, true};
    auto y = [&](int line) { return -40 - (line + 1) * lh; };

    canvas.text(900 / k, y(0), s.form ? formTitle(date) : protocolTitle(date), title);
    if (s.printing) {
        const std::string plant =
            s.form && head.subPlant.empty() ? "Klärwerk  " + head.plantLine() : head.plantLine();
        canvas.text(120 / k, y(1), plant, headFont);
        // pages == 1 prints no label, above 1 prints "Seite n von m", and 0 or less prints "Seite
        // n" alone; printDayProtocol passes 0 for a single page, which therefore shows "Seite 1".
        if (pages != 1) {
            const std::string label = pages > 1 ? "Seite " + std::to_string(page) + " von " + std::to_string(pages)
                                                : "Seite " + std::to_string(page);
            canvas.text(canvas.pageSize().width - 40, y(0), label, body, Align::BottomRight);
        }
    }

    // The placement is computed again from first, and r.next tells the caller where the next sheet
    // starts.
    const std::vector<Placed> placed = layoutSheet(entries, first, s, &r.next);
    canvas.setPen(kBlack);
    for (const Placed& p : placed) {
        const ProtocolEntry& e = entries[p.entry];
        // Each column is shifted by columnWidth, and every horizontal position is divided by the
        // scale, so a larger scale draws the sheet narrower.
        const double x0 = p.column * s.columnWidth / k;
        const double yy = y(p.line);
        if (p.groupLine) {
            canvas.text(x0 + 120 / k, yy, e.group, bold);
            continue;
        }
        // Name, value and unit keep to their room: one that would be wider is drawn
        // smaller rather than cut further or run into its neighbour.
        fittedText(canvas, x0 + nameEnd, yy, cutChars(e.name, 30), body, (550 - 140) / k, Align::BottomRight);
        if (s.form) {
            // The field to write the value in.
            canvas.rect({x0 + 570 / k, yy + fh * 0.95, x0 + 760 / k, yy - fh * 0.15});
        } else {
            // Indices outside 1..kMaxJournalIndex read as missing and print the dashes.
            const double v = e.index >= 1 && e.index <= kMaxJournalIndex ? values[e.index] : kMissing;
            fittedText(canvas, x0 + valueEnd, yy, protocolValueText(v, e.decimals), body, valueRoom, Align::BottomRight);
        }
        // The unit is cut to 7 characters, starting at 780 with 160 units of room.
        fittedText(canvas, x0 + 780 / k, yy, cutChars(e.unit, 7), body, 160 / k);
    }
    return r;
}

int printDayProtocol(Canvas& canvas, const std::vector<ProtocolEntry>& entries, const DayRecord& values,
                     double date, const ProtocolHead& head, const SheetStyle& style,
                     const std::function<void(const std::string&)>& progress) {
    if (entries.empty()) return 0;
    // The number of pages from the layout itself, so "von m" is always right.
    std::vector<std::size_t> starts;
    // Each sheet's first entry is collected by running layoutSheet without drawing; the loop also
    // ends if a layout places nothing.
    for (std::size_t at = 0; at < entries.size();) {
        starts.push_back(at);
        std::size_t next = at;
        layoutSheet(entries, at, style, &next);
        if (next <= at) break;
        at = next;
    }
    const int pages = static_cast<int>(starts.size());
    for (int n = 1; n <= pages; ++n) {
        if (progress) progress("Seite " + std::to_string(n) + " wird gedruckt.");
        canvas.beginPage();
        drawProtocolSheet(canvas, entries, values, date, head, starts[static_cast<std::size_t>(n - 1)], style, n,
                          pages > 1 ? pages : 0);
        canvas.endPage();
    }
    return pages;
}

int printDayForms(Canvas& canvas, const std::vector<ProtocolEntry>& entries, double start, int count,
                  const ProtocolHead& head, const SheetStyle& style,
                  const std::function<void(const std::string&)>& progress) {
    int drawn = 0;
    // Every day gets the same empty record, and each day prints the whole entry list, possibly
    // over several pages; drawn sums those pages.
    const DayRecord none;
    // An empty entry list prints nothing and returns 0.
    for (int f = 0; f < count && !entries.empty(); ++f) {
        // Each form is dateOnly(start) plus f whole days.
        const double day = dateOnly(start) + f;
        if (progress) progress("Tagesformular für " + formatDate(day) + " wird gedruckt.");
        drawn += printDayProtocol(canvas, entries, none, day, head, style);
    }
    return drawn;
}

}  // namespace orv
