#pragma once
// The report templates of the report generator: a JSON file that operators
// adapt to their authority's forms. Lengths are 0.1 mm; inside a band y runs
// downwards from the band's top edge.
//
//   { "format": "orventix-vorlage", "version": 1,
//     "seite": {"ausrichtung": "hoch"|"quer"},
//     "schriften": {"normal": {"name": "Arial", "hoehe": 40, "fett": false, "kursiv": false}, ...},
//     "baender": {"berichtskopf"|"seitenkopf"|"seitenfuss"|"berichtsfuss":
//                 {"hoehe": 200, "elemente": [ELEMENT, ...]}},
//     "tabellen": [{"name": "TT_Frachten", "ueberschrift": "Frachten", "x": 0, "abstand": 40, "fluss_spalten": 1,
//                   "kopf_schrift": "fett", "zeilen_schrift": "normal", "kopfhoehe": 60,
//                   "zeilenhoehe": 45, "rahmen": true, "kopf_fuellung": "#E6E6E6",
//                   "wenn": "", "wenn_nicht": "",
//                   "spalten": [{"titel": "Name", "feld": "Fracht_Name", "breite": 300,
//                                "ausrichtung": "links", "umbruch": false}, ...]}] }
//
//   ELEMENT: {"typ": "text", "x", "y", "breite", "hoehe", "text", "schrift",
//             "ausrichtung", "farbe", "umbruch", "wenn", "wenn_nicht"}
//          | {"typ": "linie", "x", "y", "x2", "y2", "staerke", "farbe", "wenn", ...}
//          | {"typ": "rechteck", "x", "y", "breite", "hoehe", "staerke", "farbe", "fuellung", ...}
//
// Texts may hold {Name} (a variable), {Seite} and {Seiten}.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/canvas.h"

namespace orv::rd {

// Limits a template must keep; a file outside them is refused with its reason.
inline constexpr std::size_t kMaxTemplateBytes = 1024 * 1024;
inline constexpr int kMaxTemplateDepth = 16;
inline constexpr double kMaxCoordinate = 10000;
inline constexpr std::size_t kMaxBandElements = 200;
inline constexpr std::size_t kMaxTableColumns = 50;
inline constexpr std::size_t kMaxTables = 50;
inline constexpr std::size_t kMaxFonts = 50;

enum class HAlign { Left, Right, Centre };

struct TemplateFont {
    std::string face = "Arial";
    double height = 40;  // character cell, 0.1 mm
    bool bold = false;
    bool italic = false;
    friend bool operator==(const TemplateFont&, const TemplateFont&) = default;
};

// A shown-when condition: the element shows while `when` is true and `unless` false.
struct Condition {
    std::string when;    // "wenn": a boolean variable
    std::string unless;  // "wenn_nicht"
    friend bool operator==(const Condition&, const Condition&) = default;
};

struct Element {
    enum Kind { Text, Line, Rect };
    Kind kind = Text;
    double x = 0, y = 0, width = 0, height = 0;  // text box / rectangle; line: end is x + width, y + height
    std::string text;
    std::string font = "normal";
    HAlign align = HAlign::Left;
    Colour colour = kBlack;
    bool wrap = false;
    double penWidth = 0;
    std::optional<Colour> fill;
    Condition condition;
    friend bool operator==(const Element&, const Element&) = default;
};

struct Band {
    double height = 0;
    std::vector<Element> elements;
    friend bool operator==(const Band&, const Band&) = default;
};

enum BandKind { kReportHead, kPageHead, kPageFoot, kReportFoot, kBandCount };
// "berichtskopf", "seitenkopf", "seitenfuss", "berichtsfuss"
const char* bandKey(BandKind kind);

struct Column {
    std::string title;  // heading, may hold {Name}
    std::string field;  // the field shown in the cells
    double width = 200;
    HAlign align = HAlign::Left;
    bool wrap = false;
    std::string font;   // empty: the table's row font
    Condition condition;
    friend bool operator==(const Column&, const Column&) = default;
};

struct Table {
    std::string name;        // without the leading ':'
    std::string caption;     // "ueberschrift": a line above the heading, may hold {Name}
    std::string captionFont = "fett";
    double x = 0;
    double gap = 30;         // space above the table
    int flowColumns = 1;     // the table flows through this many columns of the page
    std::string headFont = "fett";
    std::string rowFont = "normal";
    double headHeight = 55;
    double rowHeight = 45;   // one text line of a cell
    bool grid = true;
    std::optional<Colour> headFill = Colour{230, 230, 230};
    Condition condition;
    std::vector<Column> columns;
    double width() const;
    friend bool operator==(const Table&, const Table&) = default;
};

struct ReportTemplate {
    Orientation orientation = Orientation::Portrait;
    std::map<std::string, TemplateFont> fonts;
    std::array<Band, kBandCount> bands;
    std::vector<Table> tables;

    const Table* table(std::string_view name) const;
    // The font of a name; the first font (or a default) for unknown names.
    TemplateFont font(const std::string& name) const;
    friend bool operator==(const ReportTemplate&, const ReportTemplate&) = default;
};

// A template read from text, or the reason it was refused.
struct TemplateRead {
    std::optional<ReportTemplate> tpl;
    std::string reason;
};
TemplateRead parseTemplate(std::string_view json);
// Reads the file; the reason covers a missing or unreadable file too.
TemplateRead readTemplateFile(const std::string& path);
// "Vorlage " + name + " ist fehlerhaft : " + reason
std::string templateFaultMessage(const std::string& path, const std::string& reason);

std::string writeTemplate(const ReportTemplate& tpl);
// Writes the file whole; false when it cannot be written.
bool writeTemplateFile(const ReportTemplate& tpl, const std::string& path);

// Every name a template uses: {Name} in texts, conditions, fields, tables.
struct TemplateNames {
    std::vector<std::string> variables;  // {Name} and conditions (fields of columns excluded)
    std::vector<std::string> fields;
    std::vector<std::string> tables;
};
TemplateNames templateNames(const ReportTemplate& tpl);
// The {Name} references in a text ("Seite" and "Seiten" excluded).
std::vector<std::string> textReferences(std::string_view text);

}  // namespace orv::rd
