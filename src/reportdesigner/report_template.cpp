/*
 * Reads report templates from JSON text or files into a ReportTemplate, writes them back as JSON,
 * and collects the variable, field and table names a template refers to. parseTemplate rejects
 * oversized or too deeply nested text before handing it to nlohmann::json, then parseRoot walks
 * the root down through fonts, bands, elements, tables and columns. The reader helpers throw
 * Refused with a German reason prefixed by a dotted path such as "tabellen[2].spalten[0].breite",
 * and parseTemplate turns that into TemplateRead::reason. writeTemplate maps the same structures
 * back to the same keys, leaving out some default values.
 */
#include "reportdesigner/report_template.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/files.h"

namespace orv::rd {

using nlohmann::json;

namespace {

// parseRoot refuses any other format text or version number, and writeTemplate stamps both into
// every file it writes.
constexpr const char* kFormat = "orventix-vorlage";
constexpr int kVersion = 1;

// A refusal with its German reason.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The nesting depth of the JSON text, counted before parsing so that a
// deeply nested file never reaches the parser.
int nestingDepth(std::string_view text) {
    // depth counts the open brackets seen outside strings, and deepest keeps the highest level
    // reached. For {"a":[1,{"b":"[["}]} depth climbs to 3; the brackets inside the string are not
    // counted, so the result is 3.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            // A backslash marks the next character as escaped, so the quote in \" does not end the
            // string.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '{' || c == '[') deepest = std::max(deepest, ++depth);
        else if (c == '}' || c == ']') --depth;
    }
    return deepest;
}

// Builds the path used in messages: ctx "tabellen[0]" with key "x" gives "tabellen[0].x"; at the
// root the context is empty and the key stands alone.
std::string where(const std::string& ctx, const char* key) { return ctx.empty() ? key : ctx + "." + key; }

// A missing key returns the fallback unchecked. A present value must be a finite JSON number.
// coordinate limits its magnitude to kMaxCoordinate, and nonNegative refuses anything below zero.
double number(const json& o, const char* key, double fallback, const std::string& ctx, bool coordinate = true,
              bool nonNegative = false) {
    auto it = o.find(key);
    if (it == o.end()) return fallback;
    if (!it->is_number()) throw Refused(where(ctx, key) + " ist keine Zahl");
    const double v = it->get<double>();
    if (!std::isfinite(v)) throw Refused(where(ctx, key) + " ist keine Zahl");
    if (coordinate && std::fabs(v) > kMaxCoordinate)
        throw Refused(where(ctx, key) + " liegt außerhalb von ±10000");
    if (nonNegative && v < 0) throw Refused(where(ctx, key) + " ist negativ");
    return v;
}

// As with number, a value of the wrong JSON type is refused rather than converted.
std::string text(const json& o, const char* key, const std::string& fallback, const std::string& ctx) {
    auto it = o.find(key);
    if (it == o.end()) return fallback;
    if (!it->is_string()) throw Refused(where(ctx, key) + " ist kein Text");
    return it->get<std::string>();
}

bool flag(const json& o, const char* key, bool fallback, const std::string& ctx) {
    auto it = o.find(key);
    if (it == o.end()) return fallback;
    if (!it->is_boolean()) throw Refused(where(ctx, key) + " ist nicht true/false");
    return it->get<bool>();
}

// Returns its argument so that the check can be written inline; callers use it only for the throw.
const json& object(const json& o, const std::string& ctx) {
    if (!o.is_object()) throw Refused(ctx + " ist kein Objekt");
    return o;
}

// Accepts exactly "#" followed by six hex digits in either case. "#1a2B3c" accumulates v =
// 0x1A2B3C, which splits into r 0x1A, g 0x2B, b 0x3C.
std::optional<Colour> parseColour(const std::string& s) {
    if (s.size() != 7 || s[0] != '#') return std::nullopt;
    unsigned v = 0;
    for (std::size_t i = 1; i < 7; ++i) {
        const char c = s[i];
        unsigned d;
        if (c >= '0' && c <= '9') d = unsigned(c - '0');
        else if (c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
        else return std::nullopt;
        v = v * 16 + d;
    }
    return Colour{std::uint8_t(v >> 16), std::uint8_t((v >> 8) & 0xFF), std::uint8_t(v & 0xFF)};
}

// Always writes upper-case digits, so "#1a2b3c" read in is saved as "#1A2B3C". The buffer holds
// seven characters plus the terminator.
std::string colourText(Colour c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
    return buf;
}

// A missing key and an explicit null both give "no colour"; any other non-colour value is refused.
std::optional<Colour> colour(const json& o, const char* key, const std::string& ctx) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw Refused(where(ctx, key) + " ist keine Farbe (#RRGGBB)");
    auto c = parseColour(it->get<std::string>());
    if (!c) throw Refused(where(ctx, key) + " ist keine Farbe (#RRGGBB)");
    return c;
}

// An absent key means "links"; any text other than the three names is refused.
HAlign alignment(const json& o, const std::string& ctx) {
    const std::string a = text(o, "ausrichtung", "links", ctx);
    if (a == "links") return HAlign::Left;
    if (a == "rechts") return HAlign::Right;
    if (a == "mitte") return HAlign::Centre;
    throw Refused(where(ctx, "ausrichtung") + " muss links, rechts oder mitte sein");
}

const char* alignText(HAlign a) {
    switch (a) {
        case HAlign::Right: return "rechts";
        case HAlign::Centre: return "mitte";
        default: return "links";
    }
}

Condition condition(const json& o, const std::string& ctx) {
    return {text(o, "wenn", "", ctx), text(o, "wenn_nicht", "", ctx)};
}

// typ defaults to "text". A line keeps its end point as offsets in width and height, so these may
// be negative: x 100 and x2 40 give width -60. A missing x2 or y2 gives an offset of 0. Only text
// and rectangle sizes are checked against negative values; a text defaults to 1000 by 50, a
// rectangle to 0 by 0.
Element parseElement(const json& o, const std::string& ctx) {
    object(o, ctx);
    Element e;
    const std::string typ = text(o, "typ", "text", ctx);
    if (typ == "text") e.kind = Element::Text;
    else if (typ == "linie") e.kind = Element::Line;
    else if (typ == "rechteck") e.kind = Element::Rect;
    else throw Refused(where(ctx, "typ") + " \"" + typ + "\" ist unbekannt");
    e.x = number(o, "x", 0, ctx);
    e.y = number(o, "y", 0, ctx);
    if (e.kind == Element::Line) {
        e.width = number(o, "x2", e.x, ctx) - e.x;
        e.height = number(o, "y2", e.y, ctx) - e.y;
    } else {
        e.width = number(o, "breite", e.kind == Element::Text ? 1000 : 0, ctx, true, true);
        e.height = number(o, "hoehe", e.kind == Element::Text ? 50 : 0, ctx, true, true);
    }
    // Text, font, alignment and wrapping are read for every kind, but elementJson writes them back
    // only for text elements, and staerke only for the other kinds.
    e.text = text(o, "text", "", ctx);
    e.font = text(o, "schrift", "normal", ctx);
    e.align = alignment(o, ctx);
    e.colour = colour(o, "farbe", ctx).value_or(kBlack);
    e.wrap = flag(o, "umbruch", false, ctx);
    e.penWidth = number(o, "staerke", 0, ctx, true, true);
    e.fill = colour(o, "fuellung", ctx);
    e.condition = condition(o, ctx);
    return e;
}

// The element count is checked before any element is parsed. ctx is the band's key, so messages
// read like "seitenkopf.elemente[3].x".
Band parseBand(const json& o, const std::string& ctx) {
    object(o, ctx);
    Band b;
    b.height = number(o, "hoehe", 0, ctx, true, true);
    if (auto it = o.find("elemente"); it != o.end()) {
        if (!it->is_array()) throw Refused(ctx + ".elemente ist keine Liste");
        if (it->size() > kMaxBandElements) throw Refused(ctx + " hat mehr als 200 Elemente");
        for (std::size_t i = 0; i < it->size(); ++i)
            b.elements.push_back(parseElement((*it)[i], ctx + ".elemente[" + std::to_string(i) + "]"));
    }
    return b;
}

Column parseColumn(const json& o, const std::string& ctx) {
    object(o, ctx);
    Column c;
    c.title = text(o, "titel", "", ctx);
    c.field = text(o, "feld", "", ctx);
    c.width = number(o, "breite", 200, ctx, true, true);
    c.align = alignment(o, ctx);
    c.wrap = flag(o, "umbruch", false, ctx);
    c.font = text(o, "schrift", "", ctx);
    c.condition = condition(o, ctx);
    return c;
}

// A leading ":" is stripped, so ":TT_Frachten" and "TT_Frachten" name the same table; a name of
// ":" alone ends up empty and is refused.
Table parseTable(const json& o, const std::string& ctx) {
    object(o, ctx);
    Table t;
    t.name = text(o, "name", "", ctx);
    if (!t.name.empty() && t.name[0] == ':') t.name.erase(0, 1);
    if (t.name.empty()) throw Refused(ctx + " hat keinen Namen");
    t.caption = text(o, "ueberschrift", "", ctx);
    t.captionFont = text(o, "ueberschrift_schrift", "fett", ctx);
    t.x = number(o, "x", 0, ctx);
    t.gap = number(o, "abstand", 30, ctx, true, true);
    // Read without the coordinate limit and then required to be a whole number from 1 to 6, so 2.5
    // or 0 is refused.
    const double flow = number(o, "fluss_spalten", 1, ctx, false);
    if (flow < 1 || flow > 6 || flow != std::floor(flow)) throw Refused(ctx + ".fluss_spalten muss 1 bis 6 sein");
    t.flowColumns = static_cast<int>(flow);
    t.headFont = text(o, "kopf_schrift", "fett", ctx);
    t.rowFont = text(o, "zeilen_schrift", "normal", ctx);
    t.headHeight = number(o, "kopfhoehe", 55, ctx, true, true);
    t.rowHeight = number(o, "zeilenhoehe", 45, ctx, true, true);
    if (t.rowHeight < 1) throw Refused(ctx + ".zeilenhoehe ist zu klein");
    t.grid = flag(o, "rahmen", true, ctx);
    // colour is called only when the key is present. An absent key leaves the struct's own
    // headFill, while an explicit null clears it.
    if (auto it = o.find("kopf_fuellung"); it != o.end()) t.headFill = colour(o, "kopf_fuellung", ctx);
    t.condition = condition(o, ctx);
    // spalten must be present and must be a list; an empty list is accepted.
    auto it = o.find("spalten");
    if (it == o.end() || !it->is_array()) throw Refused(ctx + ".spalten fehlt");
    if (it->size() > kMaxTableColumns) throw Refused(ctx + " hat mehr als 50 Spalten");
    for (std::size_t i = 0; i < it->size(); ++i)
        t.columns.push_back(parseColumn((*it)[i], ctx + ".spalten[" + std::to_string(i) + "]"));
    return t;
}

// Format and version are checked before anything else is read. The version must be a JSON integer
// equal to kVersion, so 1.0 is refused; the message shows the value as JSON text.
ReportTemplate parseRoot(const json& root) {
    object(root, "Vorlage");
    if (text(root, "format", "", "") != kFormat) throw Refused("kein Format \"orventix-vorlage\"");
    auto v = root.find("version");
    if (v == root.end() || !v->is_number_integer() || v->get<long long>() != kVersion)
        throw Refused("Version " + (v == root.end() ? std::string("fehlt") : v->dump()) + " wird nicht unterstützt");
    ReportTemplate t;
    // Without a seite object the template keeps the struct's default orientation.
    if (auto s = root.find("seite"); s != root.end()) {
        object(*s, "seite");
        const std::string o = text(*s, "ausrichtung", "hoch", "seite");
        if (o == "hoch") t.orientation = Orientation::Portrait;
        else if (o == "quer") t.orientation = Orientation::Landscape;
        else throw Refused("seite.ausrichtung muss hoch oder quer sein");
    }
    if (auto f = root.find("schriften"); f != root.end()) {
        object(*f, "schriften");
        if (f->size() > kMaxFonts) throw Refused("mehr als 50 Schriften");
        for (auto it = f->begin(); it != f->end(); ++it) {
            const std::string ctx = "schriften." + it.key();
            object(it.value(), ctx);
            TemplateFont font;
            font.face = text(it.value(), "name", "Arial", ctx);
            font.height = number(it.value(), "hoehe", 40, ctx, true, true);
            // This range check runs after number has already refused negative heights and values
            // beyond the coordinate limit.
            if (font.height < 5 || font.height > 500) throw Refused(ctx + ".hoehe muss 5 bis 500 sein");
            font.bold = flag(it.value(), "fett", false, ctx);
            font.italic = flag(it.value(), "kursiv", false, ctx);
            t.fonts[it.key()] = font;
        }
    }
    if (auto b = root.find("baender"); b != root.end()) {
        object(*b, "baender");
        // Each key must match the bandKey text of one band kind. Bands that are not listed keep
        // their defaults.
        for (auto it = b->begin(); it != b->end(); ++it) {
            int kind = -1;
            for (int k = 0; k < kBandCount; ++k)
                if (it.key() == bandKey(BandKind(k))) kind = k;
            if (kind < 0) throw Refused("Band \"" + it.key() + "\" ist unbekannt");
            t.bands[std::size_t(kind)] = parseBand(it.value(), it.key());
        }
    }
    if (auto ts = root.find("tabellen"); ts != root.end()) {
        if (!ts->is_array()) throw Refused("tabellen ist keine Liste");
        if (ts->size() > kMaxTables) throw Refused("mehr als 50 Tabellen");
        std::set<std::string> names;
        for (std::size_t i = 0; i < ts->size(); ++i) {
            Table tab = parseTable((*ts)[i], "tabellen[" + std::to_string(i) + "]");
            // Duplicate names are detected after the ":" has been stripped, so ":A" and "A"
            // together are refused. This keeps the first-match lookup in ReportTemplate::table
            // unambiguous.
            if (!names.insert(tab.name).second) throw Refused("Tabelle " + tab.name + " ist doppelt");
            t.tables.push_back(std::move(tab));
        }
    }
    return t;
}

// Writes only the non-empty parts, so an object without conditions gets neither key. The object is
// filled in place.
json conditionJson(json& o, const Condition& c) {
    if (!c.when.empty()) o["wenn"] = c.when;
    if (!c.unless.empty()) o["wenn_nicht"] = c.unless;
    return o;
}

// Mirrors parseElement: a line's offsets become absolute x2/y2 again. The colour is written only
// when it is not black, which is also the reader's default, so reading the file back gives the
// same colour.
json elementJson(const Element& e) {
    json o;
    o["typ"] = e.kind == Element::Text ? "text" : e.kind == Element::Line ? "linie" : "rechteck";
    o["x"] = e.x;
    o["y"] = e.y;
    if (e.kind == Element::Line) {
        o["x2"] = e.x + e.width;
        o["y2"] = e.y + e.height;
    } else {
        o["breite"] = e.width;
        o["hoehe"] = e.height;
    }
    if (e.kind == Element::Text) {
        o["text"] = e.text;
        o["schrift"] = e.font;
        o["ausrichtung"] = alignText(e.align);
        if (e.wrap) o["umbruch"] = true;
    } else {
        o["staerke"] = e.penWidth;
    }
    if (e.colour != kBlack) o["farbe"] = colourText(e.colour);
    if (e.fill) o["fuellung"] = colourText(*e.fill);
    conditionJson(o, e.condition);
    return o;
}

}  // namespace

// These texts are the keys that parseRoot matches and writeTemplate writes. Any other kind gives
// an empty text.
const char* bandKey(BandKind kind) {
    switch (kind) {
        case kReportHead: return "berichtskopf";
        case kPageHead: return "seitenkopf";
        case kPageFoot: return "seitenfuss";
        case kReportFoot: return "berichtsfuss";
        default: return "";
    }
}

// Adds up every column, regardless of any column conditions.
double Table::width() const {
    double w = 0;
    for (const Column& c : columns) w += c.width;
    return w;
}

// Accepts the name with or without ":", like parseTable, and returns the first table with that
// name, or nullptr.
const Table* ReportTemplate::table(std::string_view name) const {
    if (!name.empty() && name[0] == ':') name.remove_prefix(1);
    for (const Table& t : tables)
        if (t.name == name) return &t;
    return nullptr;
}

// Falls back from the named font to "normal", then to the first font in the map's key order, then
// to a default TemplateFont. With fonts "fett" and "klein" only, a request for "gross" gives
// "fett".
TemplateFont ReportTemplate::font(const std::string& name) const {
    if (auto it = fonts.find(name); it != fonts.end()) return it->second;
    if (auto it = fonts.find("normal"); it != fonts.end()) return it->second;
    return fonts.empty() ? TemplateFont{} : fonts.begin()->second;
}

// The checks run cheapest first. Parsing with exceptions switched off yields a discarded value for
// invalid JSON instead of throwing.
TemplateRead parseTemplate(std::string_view text) {
    TemplateRead r;
    if (text.size() > kMaxTemplateBytes) {
        r.reason = "größer als 1 MB";
        return r;
    }
    if (nestingDepth(text) > kMaxTemplateDepth) {
        r.reason = "tiefer als 16 Ebenen verschachtelt";
        return r;
    }
    json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) {
        r.reason = "kein gültiges JSON";
        return r;
    }
    try {
        r.tpl = parseRoot(root);
    } catch (const Refused& e) {
        r.reason = e.what();
    } catch (const std::exception& e) {  // a value of an unexpected kind
        r.reason = std::string("unerwarteter Inhalt (") + e.what() + ")";
    }
    return r;
}

// The file's size is checked before it is read, so an oversized file is never loaded. A directory
// also fails is_regular_file and is reported as not found.
TemplateRead readTemplateFile(const std::string& path) {
    TemplateRead r;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        r.reason = "Datei nicht gefunden";
        return r;
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        r.reason = "Datei nicht lesbar";
        return r;
    }
    if (size > kMaxTemplateBytes) {
        r.reason = "größer als 1 MB";
        return r;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // A read failure other than reaching the end of the file counts as unreadable. parseTemplate
    // checks the size again on the text that was actually read.
    if (!in && !in.eof()) {
        r.reason = "Datei nicht lesbar";
        return r;
    }
    return parseTemplate(ss.str());
}

// Only the file name appears in the message, not its directory.
std::string templateFaultMessage(const std::string& path, const std::string& reason) {
    return "Vorlage " + std::filesystem::path(path).filename().string() + " ist fehlerhaft : " + reason;
}

// All four bands and the tables list are always written, even when they are empty. The output is
// indented with tabs and ends with a newline.
std::string writeTemplate(const ReportTemplate& t) {
    json root = json::object();
    root["format"] = kFormat;
    root["version"] = kVersion;
    root["seite"] = {{"ausrichtung", t.orientation == Orientation::Landscape ? "quer" : "hoch"}};
    json fonts = json::object();
    for (const auto& [name, f] : t.fonts)
        fonts[name] = {{"name", f.face}, {"hoehe", f.height}, {"fett", f.bold}, {"kursiv", f.italic}};
    root["schriften"] = fonts;
    json bands = json::object();
    for (int k = 0; k < kBandCount; ++k) {
        const Band& b = t.bands[std::size_t(k)];
        json els = json::array();
        for (const Element& e : b.elements) els.push_back(elementJson(e));
        bands[bandKey(BandKind(k))] = {{"hoehe", b.height}, {"elemente", els}};
    }
    root["baender"] = bands;
    json tables = json::array();
    for (const Table& tab : t.tables) {
        json o;
        o["name"] = tab.name;
        if (!tab.caption.empty()) o["ueberschrift"] = tab.caption;
        // Caption and caption font are left out when they hold the values parseTable would assume.
        if (tab.captionFont != "fett") o["ueberschrift_schrift"] = tab.captionFont;
        o["x"] = tab.x;
        o["abstand"] = tab.gap;
        o["fluss_spalten"] = tab.flowColumns;
        o["kopf_schrift"] = tab.headFont;
        o["zeilen_schrift"] = tab.rowFont;
        o["kopfhoehe"] = tab.headHeight;
        o["zeilenhoehe"] = tab.rowHeight;
        o["rahmen"] = tab.grid;
        // An explicit null is written when there is no head fill, so reading the file back clears
        // headFill rather than keeping the struct's default.
        o["kopf_fuellung"] = tab.headFill ? json(colourText(*tab.headFill)) : json(nullptr);
        conditionJson(o, tab.condition);
        json cols = json::array();
        for (const Column& c : tab.columns) {
            json co;
            co["titel"] = c.title;
            co["feld"] = c.field;
            co["breite"] = c.width;
            co["ausrichtung"] = alignText(c.align);
            if (c.wrap) co["umbruch"] = true;
            if (!c.font.empty()) co["schrift"] = c.font;
            conditionJson(co, c.condition);
            cols.push_back(co);
        }
        o["spalten"] = cols;
        tables.push_back(o);
    }
    root["tabellen"] = tables;
    return root.dump(1, '\t') + "\n";
}

// Returns whatever writeFileAtomic reports for the serialized text.
bool writeTemplateFile(const ReportTemplate& tpl, const std::string& path) {
    return writeFileAtomic(path, writeTemplate(tpl));
}

// Collects each "{Name}", in order and with duplicates kept. "a{b}c{d}" gives b and d. An empty
// "{}" is skipped, and an unclosed "{" ends the scan.
std::vector<std::string> textReferences(std::string_view text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while ((pos = text.find('{', pos)) != std::string_view::npos) {
        const std::size_t end = text.find('}', pos + 1);
        if (end == std::string_view::npos) break;
        std::string name(text.substr(pos + 1, end - pos - 1));
        // For "{{Name}" the first candidate is "{Name", which contains a brace. The scan therefore
        // restarts one character later and finds "Name".
        if (name.find('{') != std::string::npos) {  // "{{Name}": the inner one counts
            pos = pos + 1;
            continue;
        }
        if (!name.empty() && name != "Seite" && name != "Seiten") out.push_back(name);
        pos = end + 1;
    }
    return out;
}

// Names used in conditions, element texts, captions and column titles all count as variables; only
// column feld values count as fields. The sets remove duplicates, so every returned list is sorted
// and unique.
TemplateNames templateNames(const ReportTemplate& tpl) {
    std::set<std::string> vars, fields, tables;
    auto cond = [&](const Condition& c) {
        if (!c.when.empty()) vars.insert(c.when);
        if (!c.unless.empty()) vars.insert(c.unless);
    };
    for (const Band& b : tpl.bands)
        for (const Element& e : b.elements) {
            for (auto& n : textReferences(e.text)) vars.insert(n);
            cond(e.condition);
        }
    for (const Table& t : tpl.tables) {
        tables.insert(t.name);
        for (auto& n : textReferences(t.caption)) vars.insert(n);
        cond(t.condition);
        for (const Column& c : t.columns) {
            for (auto& n : textReferences(c.title)) vars.insert(n);
            if (!c.field.empty()) fields.insert(c.field);
            cond(c.condition);
        }
    }
    return {{vars.begin(), vars.end()}, {fields.begin(), fields.end()}, {tables.begin(), tables.end()}};
}

}  // namespace orv::rd
