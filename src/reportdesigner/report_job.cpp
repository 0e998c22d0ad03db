/*
 * Lays out a report template's bands and tables page by page on a RecordingCanvas and keeps the
 * finished pages for replay. The caller defines variables and fields, opens pages with print,
 * prints one data row per printFields or printRow call, and calls end once. Text goes through
 * {name} expansion and is then cut or wrapped to the measured cell width. end replaces the
 * page-count mark in all texts and moves the draft into final_. Every printed row is also recorded
 * for each enabled table, and dataJson writes those rows together with the variables as JSON.
 */
#include "reportdesigner/report_job.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/log.h"
#include "core/prompter.h"

namespace orv::rd {

namespace {

// Stands for the page count until the last page is known.
constexpr char kPageCountMark = '\x01';
// Tolerance for every width and height comparison, so rounding in measured text does not push
// content onto a new line or page.
constexpr double kEps = 0.01;
constexpr double kCellPad = 10;   // 1 mm inside a cell
constexpr double kMinBody = 150;  // what page head and foot always leave for rows

// Page sizes used when no measuring canvas supplies one; the template's orientation chooses
// between them.
const SizeF kPortrait{1990, 2840};
const SizeF kLandscape{2840, 1990};

// Prefix of the error message a failed define writes; any type not listed is reported as text.
const char* definePrefix(ValueType t) {
    switch (t) {
        case ValueType::Number: return "DefineRealFields ";
        case ValueType::Integer: return "DefineIntegerVars ";
        case ValueType::Boolean: return "DefineBoolVars ";
        default: return "DefineTextFields ";
    }
}

// A name must be 1 to 64 bytes long; UTF-8 characters such as "ä" count as two bytes. Braces are
// rejected because expand uses them to delimit placeholders.
bool validName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '{' || c == '}') return false;
    return true;
}

// Removes the page-count mark from caller values. Only expand inserts it, for {Seiten}, so a value
// cannot take on the page count by accident.
std::string cleanValue(std::string v) {
    v.erase(std::remove(v.begin(), v.end(), kPageCountMark), v.end());
    return v;
}

// Byte offsets of the UTF-8 character starts of s, and s.size().
std::vector<std::size_t> charStarts(const std::string& s) {
    std::vector<std::size_t> out;
    // Skips UTF-8 continuation bytes (10xxxxxx). For example, "Mä" is the bytes 4D C3 A4, which
    // gives {0, 1, 3}.
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) out.push_back(i);
    out.push_back(s.size());
    return out;
}

// Text is anchored at its bottom edge, because every caller passes the bottom y of the line.
Align canvasAlign(HAlign a) {
    switch (a) {
        case HAlign::Right: return Align::BottomRight;
        case HAlign::Centre: return Align::BottomCentre;
        default: return Align::BottomLeft;
    }
}

// Returns the anchor x for the alignment: the left edge, the middle, or the right edge of a box
// that starts at x.
double alignedX(HAlign a, double x, double width) {
    switch (a) {
        case HAlign::Right: return x + width;
        case HAlign::Centre: return x + width / 2;
        default: return x;
    }
}

}  // namespace

// Only J and T, in either case, are true; "N", "F", an empty string and any other text are false.
bool booleanValue(std::string_view t) { return t == "J" || t == "T" || t == "j" || t == "t"; }

ReportJob::ReportJob(const std::string& templatePath, std::string title, ReportJobOptions options)
    : templateName_(templatePath), title_(std::move(title)), options_(options) {
    // When the template fails to load, tpl_ stays empty, and fail logs and shows the reason.
    TemplateRead r = readTemplateFile(templatePath);
    if (r.tpl) tpl_ = std::move(r.tpl);
    else fail(r.reason);
}

ReportJob::ReportJob(ReportTemplate tpl, std::string templateName, std::string title, ReportJobOptions options)
    : tpl_(std::move(tpl)), templateName_(std::move(templateName)), title_(std::move(title)), options_(options) {}

ReportJob::~ReportJob() = default;

// Falls back to the global message log when the options carry none.
MessageLog& ReportJob::log() const { return options_.log ? *options_.log : messageLog(); }

void ReportJob::fail(const std::string& reason) {
    // Both messages are logged, and each is also shown as an error when a prompter is set.
    for (const std::string& m : {templateFaultMessage(templateName_, reason), std::string("Job kann nicht erzeugt werden !")}) {
        log().info(m);
        if (options_.prompter) options_.prompter->message(m, MessageKind::Error);
    }
}

// Portrait when no template is loaded.
Orientation ReportJob::orientation() const { return tpl_ ? tpl_->orientation : Orientation::Portrait; }

void ReportJob::unknown(const std::string& name) {
    // The set makes each unknown name appear in the log only once per job.
    if (unknown_.insert(name).second) log().info("Vorlage " + templateName_ + " : unbekannter Name " + name);
}

// Checks the name first, then the type. A name that already exists keeps its type and its place in
// order, and only its text changes. For example, defining X as Text and later as Number fails with
// kTypeConflict, and X keeps its old text.
bool ReportJob::define(Store& store, const std::string& name, const std::string& value, ValueType type) {
    int code = 0;
    auto it = store.values.find(name);
    if (!validName(name)) code = kBadName;
    else if (it != store.values.end() && it->second.type != type) code = kTypeConflict;
    if (code != 0) {
        const std::string m = definePrefix(type) + name + ": Fehler " + std::to_string(code);
        log().info(m);
        if (options_.prompter) options_.prompter->message(m, MessageKind::Error);
        return false;
    }
    if (it == store.values.end()) {
        store.order.push_back(name);
        store.values.emplace(name, Value{cleanValue(value), type});
    } else {
        it->second.text = cleanValue(value);
    }
    return true;
}

bool ReportJob::defineVariable(const std::string& name, const std::string& value, ValueType type) {
    return define(variables_, name, value, type);
}

// Also marks the field as set for the current row, so recordRow includes it. recordRow clears the
// mark after each row.
bool ReportJob::defineField(const std::string& name, const std::string& value, ValueType type) {
    if (!define(fields_, name, value, type)) return false;
    rowFields_.insert(name);
    return true;
}

// Copies text and replaces each {name}. Seite becomes the current page number, Seiten becomes the
// page-count mark, and a variable becomes its value, while an unknown name is dropped and logged.
// A "{" with no closing brace copies the rest unchanged. "{}" or a nested "{" keeps that brace as
// literal text. For example, "Seite {Seite} von {Seiten}" on page 2 gives "Seite 2 von " followed
// by the mark.
std::string ReportJob::expand(std::string_view text, bool variablesOnly) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '{') {
            out += text[i++];
            continue;
        }
        const std::size_t j = text.find('}', i + 1);
        if (j == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        const std::string name(text.substr(i + 1, j - i - 1));
        if (name.empty() || name.find('{') != std::string::npos) {
            out += text[i++];
            continue;
        }
        if (name == "Seite") {
            out += std::to_string(pageNo_);
        } else if (name == "Seiten") {
            out += kPageCountMark;
        } else if (variablesOnly) {
            // In a variable's value only Seite and Seiten are replaced. A reference to another
            // variable stays literal, so values never expand recursively.
            out.append(text.substr(i, j - i + 1));  // a value's own braces stay as they are
        } else if (auto it = variables_.values.find(name); it != variables_.values.end()) {
            out += expand(it->second.text, true);
        } else {
            unknown(name);
        }
        i = j + 1;
    }
    return out;
}

// The when variable must exist and be true. The unless variable hides the element only if it
// exists and is true. A missing name is logged, counts as false for when, and is ignored for
// unless.
bool ReportJob::shown(const Condition& c) {
    auto value = [&](const std::string& name) -> std::optional<bool> {
        auto it = variables_.values.find(name);
        if (it == variables_.values.end()) {
            unknown(name);
            return std::nullopt;
        }
        return booleanValue(it->second.text);
    };
    if (!c.when.empty()) {
        auto v = value(c.when);
        if (!v || !*v) return false;
    }
    if (!c.unless.empty()) {
        auto v = value(c.unless);
        if (v && *v) return false;
    }
    return true;
}

// Turns a template font into a canvas font; requires a loaded tpl_.
FontSpec ReportJob::fontSpec(const std::string& name) const {
    const TemplateFont tf = tpl_->font(name);
    FontSpec f;
    f.face = tf.face;
    f.height = tf.height;
    f.weight = tf.bold ? kWeightBold : kWeightNormal;
    f.italic = tf.italic;
    return f;
}

// Measures on the measuring canvas from the options when one is set, otherwise on draft_. Each
// page-count mark is measured as "99", which reserves the width of two digits.
double ReportJob::measure(std::string_view text, const FontSpec& f) {
    Canvas& c = options_.measure ? *options_.measure : static_cast<Canvas&>(draft_);
    if (text.find(kPageCountMark) == std::string_view::npos) return c.textWidth(text, f);
    std::string s(text);
    for (std::size_t p; (p = s.find(kPageCountMark)) != std::string::npos;) s.replace(p, 1, "99");
    return c.textWidth(s, f);
}

// Flattens line breaks, then binary-searches the character starts for the longest prefix that
// fits. lo always fits and hi never does. For a 10-character string, starts has 11 entries, so the
// search begins with lo = 0 and hi = 10. The result is empty when not even one character fits.
std::string ReportJob::cut(const std::string& text, double width, const FontSpec& f) {
    std::string s = text;
    std::replace(s.begin(), s.end(), '\n', ' ');
    std::replace(s.begin(), s.end(), '\r', ' ');
    if (measure(s, f) <= width + kEps) return s;
    const std::vector<std::size_t> starts = charStarts(s);
    std::size_t lo = 0, hi = starts.size() - 1;  // characters that fit: lo; hi does not fit
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        if (measure(std::string_view(s).substr(0, starts[mid]), f) <= width + kEps) lo = mid;
        else hi = mid;
    }
    return s.substr(0, starts[lo]);
}

// Splits on '\n' into paragraphs and fills each line word by word. Because the loop runs while pos
// <= size, a trailing newline adds an empty last line, and blank paragraphs stay as empty lines.
// Empty text yields one empty line.
std::vector<std::string> ReportJob::wrap(const std::string& text, double width, const FontSpec& f) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        std::string para = text.substr(pos, nl - pos);
        if (!para.empty() && para.back() == '\r') para.pop_back();
        std::string line;
        std::size_t w = 0;
        auto flush = [&] {
            lines.push_back(line);
            line.clear();
        };
        while (w <= para.size()) {
            std::size_t sp = para.find(' ', w);
            if (sp == std::string::npos) sp = para.size();
            std::string word = para.substr(w, sp - w);
            const std::string candidate = line.empty() ? word : line + " " + word;
            if (measure(candidate, f) <= width + kEps) {
                line = candidate;
            } else {
                if (!line.empty()) flush();
                // A word wider than the cell is broken inside.
                while (measure(word, f) > width + kEps) {
                    std::string head = cut(word, width, f);
                    // When even the first character is too wide, cut returns an empty string;
                    // taking one character anyway keeps the loop moving.
                    if (head.empty()) head = word.substr(0, charStarts(word)[1]);
                    lines.push_back(head);
                    word.erase(0, head.size());
                }
                line = word;
            }
            w = sp + 1;
        }
        flush();
        pos = nl + 1;
    }
    if (lines.empty()) lines.emplace_back();
    return lines;
}

void ReportJob::drawText(const std::string& text, double x, double top, double width, double height, HAlign align,
                         const FontSpec& f, Colour colour, bool wrapLines) {
    const std::vector<std::string> lines = wrapLines ? wrap(text, width, f) : std::vector{cut(text, width, f)};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double bottom = top + f.height * double(i + 1);
        if (i > 0 && height > 0 && bottom > top + height + kEps) break;
        if (lines[i].empty()) continue;
        draft_.text(alignedX(align, x, width), -bottom, lines[i], f, canvasAlign(align), colour);
    }
}

// Element positions are relative to the band's top. A filled Rect with penWidth 0 is only filled,
// not outlined.
void ReportJob::drawElement(const Element& e, double top) {
    if (!shown(e.condition)) return;
    const double y = top + e.y;
    switch (e.kind) {
        case Element::Text:
            drawText(expand(e.text), e.x, y, e.width, e.height, e.align, fontSpec(e.font), e.colour, e.wrap);
            break;
        case Element::Line:
            draft_.setPen(e.colour, e.penWidth);
            draft_.line(e.x, -y, e.x + e.width, -(y + e.height));
            break;
        case Element::Rect: {
            const RectF r{e.x, -y, e.x + e.width, -(y + e.height)};
            if (e.fill) draft_.fillRect(r, *e.fill);
            if (!e.fill || e.penWidth > 0) {
                draft_.setPen(e.colour, e.penWidth);
                draft_.rect(r);
            }
            break;
        }
    }
}

void ReportJob::drawBand(const Band& band, double top, double bottom) {
    // Clips only when the band runs past bottom, for example a page head that startPage shortened.
    const bool clip = top + band.height > bottom + kEps;
    if (clip) draft_.pushClip({0, -top, page_.width, -bottom});
    for (const Element& e : band.elements) drawElement(e, top);
    if (clip) draft_.popClip();
}

void ReportJob::startPage() {
    // The first page fixes the page size and starts both canvases fresh.
    if (pageNo_ == 0) {
        page_ = options_.measure ? options_.measure->pageSize()
                                 : (tpl_->orientation == Orientation::Landscape ? kLandscape : kPortrait);
        draft_ = RecordingCanvas(page_);
        final_ = RecordingCanvas(page_);
    }
    ++pageNo_;
    draft_.beginPage();
    pageOpen_ = true;
    pageFull_ = false;
    pageHasRows_ = false;
    lastTable_ = nullptr;
    const Band& head = tpl_->bands[kPageHead];
    const Band& foot = tpl_->bands[kPageFoot];
    const Band& reportHead = tpl_->bands[kReportHead];
    double footHeight = foot.height;
    // The report head adds to the page head only on page 1.
    double headsHeight = head.height + (pageNo_ == 1 ? reportHead.height : 0);
    // Caps the foot at a third of the page height, and the heads so that at least kMinBody is
    // left. On a 2840-high page with a 1000 foot, the foot becomes 946.67, and the heads may take
    // at most 2840 − 946.67 − 150 = 1743.33.
    if (footHeight > page_.height / 3) footHeight = page_.height / 3;
    const double maxHeads = page_.height - footHeight - kMinBody;
    if ((headsHeight > maxHeads || footHeight < foot.height) && !cutLogged_) {
        log().info("Vorlage " + templateName_ + " : Kopf oder Fuß höher als die Seite, gekürzt gedruckt");
        cutLogged_ = true;
    }
    bodyBottom_ = page_.height - footHeight;
    freshStart_ = std::min(head.height, maxHeads);
    cursor_ = std::min(headsHeight, maxHeads);
    drawBand(head, 0, freshStart_);
    if (pageNo_ == 1) drawBand(reportHead, head.height, cursor_);
    drawBand(foot, bodyBottom_, page_.height);
}

void ReportJob::closeSection() {
    closeGrid();
    // A table flowing through columns continues below its tallest column, not below the column it
    // printed last.
    if (lastTable_ && lastTable_->flowColumns > 1) cursor_ = std::max(cursor_, flowBottom_);
}

void ReportJob::finishPage() {
    closeSection();
    draft_.endPage();
    pageOpen_ = false;
    lastTable_ = nullptr;
}

// Opens the first page, or breaks the page after printFields reported it full; otherwise it does
// nothing.
void ReportJob::print() {
    if (!ok() || ended_) return;
    if (!pageOpen_) {
        startPage();
    } else if (pageFull_) {
        finishPage();
        startPage();
    }
}

void ReportJob::newPage() {
    if (!ok() || ended_) return;
    if (!pageOpen_) {
        startPage();
        return;
    }
    // A page without rows is not broken, so repeated calls make no blank pages.
    if (!pageHasRows_) return;
    finishPage();
    startPage();
}

// Strips a leading ':' and stores the state even for unknown tables. It returns false only when a
// template is loaded and has no such table.
bool ReportJob::enableObject(std::string_view name, bool on) {
    std::string n(name);
    if (!n.empty() && n[0] == ':') n.erase(0, 1);
    enabled_[n] = on;
    if (!ok() || tpl_->table(n)) return true;
    log().info("Vorlage " + templateName_ + " : keine Tabelle " + n);
    return false;
}

std::vector<const Table*> ReportJob::activeTables() {
    std::vector<const Table*> out;
    for (const Table& t : tpl_->tables) {
        auto it = enabled_.find(t.name);
        // A table never passed to enableObject counts as enabled. Template order is kept.
        if ((it == enabled_.end() || it->second) && shown(t.condition)) out.push_back(&t);
    }
    return out;
}

double ReportJob::flowStride(const Table& t) const {
    // Column pitch of a flowing table, at least the table's width. For example, page width 1990, x
    // 100, 3 columns and width 500 give max(500, 630) = 630.
    return t.flowColumns > 1 ? std::max(t.width(), (page_.width - t.x) / t.flowColumns) : 0;
}

// Keeps the columns whose condition holds, in the same order as cols. An undefined field prints
// empty and is logged once. Each entry holds a single Cell.
std::vector<std::vector<ReportJob::Cell>> ReportJob::rowCells(const Table& t, std::vector<const Column*>& cols) {
    cols.clear();
    for (const Column& c : t.columns)
        if (shown(c.condition)) cols.push_back(&c);
    std::vector<std::vector<Cell>> cells;
    for (const Column* c : cols) {
        std::string value;
        if (!c->field.empty()) {
            if (auto it = fields_.values.find(c->field); it != fields_.values.end()) value = it->second.text;
            else unknown(c->field);
        }
        const FontSpec f = fontSpec(c->font.empty() ? t.rowFont : c->font);
        const double w = std::max(0.0, c->width - 2 * kCellPad);
        Cell cell;
        cell.lines = c->wrap ? wrap(value, w, f) : std::vector{cut(value, w, f)};
        cells.push_back({cell});
    }
    return cells;
}

// The tallest cell decides the row height: a cell wrapped to 3 lines with rowHeight 40 gives 120.
double ReportJob::rowHeight(const Table& t, const std::vector<std::vector<Cell>>& cells) const {
    std::size_t lines = 1;
    for (const auto& c : cells) lines = std::max(lines, c.front().lines.size());
    return t.rowHeight * double(lines);
}

double ReportJob::headHeight(const Table& t) const {
    // A caption adds 1.5 × its font height above the head.
    return t.headHeight + (t.caption.empty() ? 0 : fontSpec(t.captionFont).height * 1.5);
}

void ReportJob::drawHead(const Table& t, const std::vector<const Column*>& cols, double x, double top) {
    if (!t.caption.empty()) {
        const FontSpec cf = fontSpec(t.captionFont);
        drawText(expand(t.caption), x, top, page_.width - x, cf.height, HAlign::Left, cf, kBlack, false);
        top += cf.height * 1.5;
    }
    double w = 0;
    for (const Column* c : cols) w += c->width;
    const RectF box{x, -top, x + w, -(top + t.headHeight)};
    if (t.headFill) draft_.fillRect(box, *t.headFill);
    const FontSpec f = fontSpec(t.headFont);
    // Places the baseline so the text sits vertically centred: a head 60 high with a font 30 high
    // puts the bottom at top + 45.
    const double bottom = top + (t.headHeight + f.height) / 2;
    double cx = x;
    for (const Column* c : cols) {
        const double inner = std::max(0.0, c->width - 2 * kCellPad);
        const std::string s = cut(expand(c->title), inner, f);
        if (!s.empty()) draft_.text(alignedX(c->align, cx + kCellPad, inner), -bottom, s, f, canvasAlign(c->align), kBlack);
        cx += c->width;
    }
    draft_.setPen(kBlack, 3);
    // With a grid, the head gets a box and lines between its columns; without one, only a line
    // under the head.
    if (t.grid) {
        draft_.rect(box);
        cx = x;
        for (std::size_t i = 0; i + 1 < cols.size(); ++i) {
            cx += cols[i]->width;
            draft_.line(cx, box.top, cx, box.bottom);
        }
    } else {
        draft_.line(box.left, box.bottom, box.right, box.bottom);
    }
}

void ReportJob::drawRow(const Table& t, const std::vector<const Column*>& cols,
                        const std::vector<std::vector<Cell>>& cells, double x, double top, double height) {
    double cx = x;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const Column* c = cols[i];
        const FontSpec f = fontSpec(c->font.empty() ? t.rowFont : c->font);
        const double inner = std::max(0.0, c->width - 2 * kCellPad);
        const auto& lines = cells[i].front().lines;
        for (std::size_t l = 0; l < lines.size(); ++l) {
            if (lines[l].empty()) continue;
            const double bottom = top + t.rowHeight * double(l) + (t.rowHeight + f.height) / 2;
            draft_.text(alignedX(c->align, cx + kCellPad, inner), -bottom, lines[l], f, canvasAlign(c->align), kBlack);
        }
        cx += c->width;
    }
    if (t.grid) {
        // The row's bottom line; the column lines run through the whole section (closeGrid).
        draft_.setPen(kBlack, 0);
        draft_.line(x, -(top + height), cx, -(top + height));
        // Records where the section's vertical column lines must end.
        grid_.bottom = top + height;
    }
}

void ReportJob::openGrid(const Table& t, const std::vector<const Column*>& cols, double x, double top) {
    closeGrid();
    if (!t.grid) return;
    // n columns give n + 1 boundary positions, starting at x.
    grid_.xs.assign(1, x);
    for (const Column* c : cols) grid_.xs.push_back(grid_.xs.back() + c->width);
    grid_.top = grid_.bottom = top;
    grid_.open = true;
}

void ReportJob::closeGrid() {
    if (!grid_.open) return;
    grid_.open = false;
    // Clamps the column lines to the body. A section with no rows below its head draws no lines.
    const double bottom = std::min(grid_.bottom, bodyBottom_);
    if (bottom <= grid_.top + kEps) return;
    draft_.setPen(kBlack, 0);
    for (double x : grid_.xs) draft_.line(x, -grid_.top, x, -bottom);
}

// Rows of tables enabled by name but missing from the template get only the fields set for this
// row, because t is null there. data_ keeps the tables in the order they were first seen.
void ReportJob::recordRow() {
    // A table's row lists the fields its columns show and those the caller set
    // for this row, not every field an earlier table left behind.
    auto rowOf = [&](const Table* t) {
        std::vector<std::pair<std::string, std::string>> row;
        for (const std::string& name : fields_.order) {
            bool bound = false;
            if (t)
                for (const Column& c : t->columns) bound = bound || c.field == name;
            if (bound || rowFields_.count(name)) row.emplace_back(name, fields_.values.at(name).text);
        }
        return row;
    };
    bool any = false;
    auto add = [&](const std::string& table) {
        const std::vector<std::pair<std::string, std::string>> row = rowOf(tpl_->table(table));
        any = true;
        auto it = std::find_if(data_.begin(), data_.end(), [&](const auto& d) { return d.first == table; });
        if (it == data_.end()) it = data_.insert(data_.end(), {table, {}});
        it->second.push_back(row);
    };
    for (const Table& t : tpl_->tables) {
        auto it = enabled_.find(t.name);
        if (it == enabled_.end() || it->second) add(t.name);
    }
    for (const auto& [name, on] : enabled_)
        if (on && !tpl_->table(name)) add(name);
    if (!any) log().info("Vorlage " + templateName_ + " : keine Tabelle eingeschaltet, die Zeile fehlt im Bericht");
    rowFields_.clear();
}

// Prints one row into every active table at the cursor, or returns PageFull without drawing.
// need() adds a table's gap and head height where its head is due, the gap only below the fresh
// start, plus each row height.
PrintResult ReportJob::printFields() {
    if (!ok() || ended_) return PrintResult::Printed;
    if (!pageOpen_) startPage();
    if (pageFull_) return PrintResult::PageFull;

    struct Part {
        const Table* t;
        std::vector<const Column*> cols;
        std::vector<std::vector<Cell>> cells;
        double height;
        bool head;
    };
    std::vector<Part> parts;
    for (const Table* t : activeTables()) {
        Part p{t, {}, {}, 0, lastTable_ != t};
        p.cells = rowCells(*t, p.cols);
        p.height = rowHeight(*t, p.cells);
        parts.push_back(std::move(p));
    }
    auto need = [&](double at) {
        double n = 0;
        for (const Part& p : parts) {
            if (p.head) n += (at + n > freshStart_ + kEps ? p.t->gap : 0) + headHeight(*p.t);
            n += p.height;
        }
        return n;
    };
    // Room kept below the row for the rows it must not be parted from.
    const double keep = pageHasRows_ && !parts.empty() ? keepRows_ * parts.back().height : 0;
    // A single part that continues a table flowing through columns moves to the next column before
    // the page counts as full.
    bool fits = cursor_ + need(cursor_) + keep <= bodyBottom_ + kEps;
    // A table flowing through columns continues at the top of its next column.
    if (!fits && parts.size() == 1 && !parts[0].head && parts[0].t->flowColumns > 1 &&
        flowColumn_ + 1 < parts[0].t->flowColumns) {
        ++flowColumn_;
        cursor_ = flowTop_;
        closeGrid();
        const double x = parts[0].t->x + flowColumn_ * flowStride(*parts[0].t);
        drawHead(*parts[0].t, parts[0].cols, x, cursor_);
        cursor_ += headHeight(*parts[0].t);
        openGrid(*parts[0].t, parts[0].cols, x, cursor_);
        fits = cursor_ + parts[0].height + keep <= bodyBottom_ + kEps;
    }
    bool clip = false;
    if (!fits) {
        // The row is hopeless when even an empty page cannot hold it: with freshStart 200,
        // bodyBottom 2700 and need 2600, 2600 > 2500. A page that already has rows, or that has
        // content above the cursor while the row could fit an empty page, is reported full
        // instead.
        const bool hopeless = need(freshStart_) > bodyBottom_ - freshStart_ + kEps;
        if (pageHasRows_ || (!hopeless && cursor_ > freshStart_ + kEps)) {
            pageFull_ = true;
            return PrintResult::PageFull;
        }
        // Taller than an empty page: print what fits and go on.
        log().info("Vorlage " + templateName_ + " : Zeile höher als die Seite, gekürzt gedruckt (Seite " +
                   std::to_string(pageNo_) + ")");
        clip = true;
        draft_.pushClip({0, -freshStart_, page_.width, -bodyBottom_});
    }
    for (Part& p : parts) {
        const Table& t = *p.t;
        if (p.head) {
            closeSection();
            if (cursor_ > freshStart_ + kEps) cursor_ += t.gap;
            flowColumn_ = 0;
            flowTop_ = cursor_;
            drawHead(t, p.cols, t.x, cursor_);
            cursor_ += headHeight(t);
            openGrid(t, p.cols, t.x, cursor_);
            flowBottom_ = cursor_;
        }
        const double x = t.x + (t.flowColumns > 1 ? flowColumn_ * flowStride(t) : 0);
        drawRow(t, p.cols, p.cells, x, cursor_, p.height);
        cursor_ += p.height;
        flowBottom_ = std::max(flowBottom_, cursor_);
        lastTable_ = &t;
    }
    if (clip) {
        draft_.popClip();
        // Setting the cursor to the body bottom makes the next row break the page.
        cursor_ = bodyBottom_;
    }
    pageHasRows_ = true;
    keepRows_ = 0;
    recordRow();
    return PrintResult::Printed;
}

// print() breaks the page after PageFull. At most 3 attempts are made.
void ReportJob::printRow() {
    // A fresh page always takes the row (cut when needed), so this ends.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (printFields() == PrintResult::Printed) return;
        print();
    }
}

void ReportJob::end() {
    if (!ok() || ended_) return;
    if (!pageOpen_) startPage();
    if (pageFull_) {
        finishPage();
        startPage();
    }
    closeSection();
    lastTable_ = nullptr;
    const Band& foot = tpl_->bands[kReportFoot];
    if (foot.height > 0 || !foot.elements.empty()) {
        // The report foot moves to a new page when it does not fit, unless the page body is still
        // empty.
        if (cursor_ + foot.height > bodyBottom_ + kEps && cursor_ > freshStart_ + kEps) {
            finishPage();
            startPage();
        }
        drawBand(foot, cursor_, bodyBottom_);
        cursor_ += foot.height;
    }
    finishPage();
    ended_ = true;
    // Replaces every page-count mark with the final count (5 pages give "5"), then moves the pages
    // into final_ and gives draft_ a fresh, empty canvas.
    draft_.replaceInTexts(std::string_view(&kPageCountMark, 1), std::to_string(pageNo_));
    final_ = std::move(draft_);
    draft_ = RecordingCanvas(page_);
}

// Stops and returns false as soon as the target refuses to begin or end a page.
bool ReportJob::replay(Canvas& target) const {
    for (std::size_t p = 0; p < final_.pageCount(); ++p) {
        if (!target.beginPage()) return false;
        final_.replay(target, p);
        if (!target.endPage()) return false;
    }
    return true;
}

// Rows recorded for the table, or 0 for a name that never got a row.
std::size_t ReportJob::rowCount(const std::string& table) const {
    for (const auto& d : data_)
        if (d.first == table) return d.second.size();
    return 0;
}

// ordered_json keeps the definition order of variables and the order of tables and fields. The
// replace handler substitutes invalid UTF-8 instead of throwing, and an indent of -1 writes
// compact output.
std::string ReportJob::dataJson() const {
    nlohmann::ordered_json o;
    o["vorlage"] = templateName_;
    o["seiten"] = pageCount();
    nlohmann::ordered_json vars = nlohmann::ordered_json::object();
    for (const std::string& n : variables_.order) vars[n] = variables_.values.at(n).text;
    o["variablen"] = vars;
    nlohmann::ordered_json tables = nlohmann::ordered_json::object();
    for (const auto& [name, rows] : data_) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& row : rows) {
            nlohmann::ordered_json r = nlohmann::ordered_json::object();
            for (const auto& [f, v] : row) r[f] = v;
            list.push_back(r);
        }
        tables[name] = list;
    }
    o["tabellen"] = tables;
    return o.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace orv::rd
