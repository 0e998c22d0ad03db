/*
 * Every drawing call builds a CanvasOp and passes it to add. add stamps the op with the current
 * pen and effective clip and appends it to the last page. beginPage and endPage open pages and
 * empty the clip stack, so clips never carry over to the next page. The queries read the recorded
 * pages. replay sends one page to another canvas, and replaceInTexts edits recorded texts in
 * place.
 */
#include "core/recording_canvas.h"

#include <algorithm>


namespace orv {

namespace {
// Characters, not bytes: umlauts are two bytes in UTF-8.
std::size_t charCount(std::string_view utf8) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx): "Öl" is 3 bytes but 2
    // characters.
    std::size_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// In these boxes top lies above bottom (textBox puts top at y + height). Disjoint rectangles
// collapse to zero width or height instead of turning inside out.
RectF intersect(const RectF& a, const RectF& b) {
    RectF r{std::max(a.left, b.left), std::min(a.top, b.top), std::min(a.right, b.right),
            std::max(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom > r.top) r.bottom = r.top;
    return r;
}
}  // namespace

CanvasOp& RecordingCanvas::add(CanvasOp op) {
    // Calls made before any beginPage create page 0 on their own.
    if (pages_.empty()) pages_.emplace_back();
    op.pen = pen_;
    // `clip` is the intersection of all pushed clips, not just the last requested rectangle.
    if (!clips_.empty()) op.clip = clips_.back();
    pages_.back().push_back(std::move(op));
    return pages_.back().back();
}

bool RecordingCanvas::text(double x, double y, std::string_view utf8, const FontSpec& font, Align align,
                           Colour colour) {
    // A failing text records nothing.
    if (failText && *failText == utf8) return false;
    CanvasOp op;
    op.kind = CanvasOp::Text;
    op.x = x;
    op.y = y;
    op.text = std::string(utf8);
    op.font = font;
    if (op.font.face.empty()) op.font.face = baseFace_;
    op.align = align;
    op.colour = colour;
    add(std::move(op));
    return true;
}

double RecordingCanvas::textWidth(std::string_view utf8, const FontSpec& font) { return width(utf8, font); }

double RecordingCanvas::width(std::string_view utf8, const FontSpec& font) const {
    if (measure) return measure(utf8, font);
    // Without `measure`, "Öl" at height 40 is 2 × 40 / 2 = 40 wide.
    return static_cast<double>(charCount(utf8)) * font.height / 2.0;
}

RectF RecordingCanvas::textBox(const CanvasOp& op) const {
    const double w = width(op.text, op.font);
    double left = op.x;
    // BottomRight shifts left by the whole width and BottomCentre by half of it. With x = 100 and
    // width 40, the box starts at 60 or 80; any other alignment starts at x.
    if (op.align == Align::BottomRight) left -= w;
    else if (op.align == Align::BottomCentre) left -= w / 2;
    return {left, op.y + op.font.height, left + w, op.y};
}

std::vector<std::pair<const CanvasOp*, const CanvasOp*>> RecordingCanvas::touchingTexts(std::size_t page,
                                                                                        double gap) const {
    std::vector<std::pair<const CanvasOp*, RectF>> boxes;
    // Rotated and empty texts are skipped because the box assumes horizontal text.
    for (const CanvasOp* op : texts(page))
        if (op->font.escapement == 0 && !op->text.empty()) boxes.emplace_back(op, textBox(*op));
    std::vector<std::pair<const CanvasOp*, const CanvasOp*>> touching;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const RectF& a = boxes[i].second;
            const RectF& b = boxes[j].second;
            // Both tests are strict, so boxes that merely share a horizontal edge are not in the
            // same band. With a.right = 100, b.left = 103 and gap 5, 105 > 103, so the pair counts
            // as touching.
            const bool sameBand = a.bottom < b.top && b.bottom < a.top;
            const bool apart = a.right + gap <= b.left || b.right + gap <= a.left;
            if (sameBand && !apart) touching.emplace_back(boxes[i].first, boxes[j].first);
        }
    return touching;
}

void RecordingCanvas::line(double x1, double y1, double x2, double y2) {
    CanvasOp op;
    op.kind = CanvasOp::Line;
    op.x = x1;
    op.y = y1;
    op.x2 = x2;
    op.y2 = y2;
    add(std::move(op));
}

void RecordingCanvas::polyline(const std::vector<PointF>& points) {
    CanvasOp op;
    op.kind = CanvasOp::Polyline;
    op.points = points;
    add(std::move(op));
}

void RecordingCanvas::rect(const RectF& r) {
    CanvasOp op;
    op.kind = CanvasOp::Rect;
    op.rect = r;
    add(std::move(op));
}

void RecordingCanvas::fillRect(const RectF& r, Colour colour) {
    CanvasOp op;
    op.kind = CanvasOp::FillRect;
    op.rect = r;
    op.colour = colour;
    add(std::move(op));
}

void RecordingCanvas::fillPolygon(const std::vector<PointF>& points, Colour colour) {
    CanvasOp op;
    op.kind = CanvasOp::FillPolygon;
    op.points = points;
    op.colour = colour;
    add(std::move(op));
}

void RecordingCanvas::pushClip(const RectF& r) {
    // The op keeps the requested rectangle, and its own clip is still the outer one because it is
    // added before the push.
    const RectF eff = clips_.empty() ? r : intersect(clips_.back(), r);
    CanvasOp op;
    op.kind = CanvasOp::PushClip;
    op.rect = r;
    add(std::move(op));
    clips_.push_back(eff);
}

void RecordingCanvas::popClip() {
    // An unmatched popClip still records a PopClip op.
    if (!clips_.empty()) clips_.pop_back();
    CanvasOp op;
    op.kind = CanvasOp::PopClip;
    add(std::move(op));
}

bool RecordingCanvas::beginPage() {
    // The first page may already hold calls made before it began (none in practice).
    if (!(pages_.size() == 1 && pages_[0].empty() && !open_)) pages_.emplace_back();
    open_ = true;
    clips_.clear();
    return true;
}

bool RecordingCanvas::endPage() {
    // Returns false for an endPage without a matching beginPage.
    const bool wasOpen = open_;
    open_ = false;
    clips_.clear();
    return wasOpen;
}

const std::vector<CanvasOp>& RecordingCanvas::ops(std::size_t page) const {
    // A page past the end reads as an empty list.
    static const std::vector<CanvasOp> none;
    return page < pages_.size() ? pages_[page] : none;
}

std::vector<const CanvasOp*> RecordingCanvas::texts(std::size_t page) const {
    std::vector<const CanvasOp*> r;
    for (const auto& op : ops(page))
        if (op.kind == CanvasOp::Text) r.push_back(&op);
    return r;
}

std::vector<std::string> RecordingCanvas::textStrings(std::size_t page) const {
    std::vector<std::string> r;
    for (const auto* op : texts(page)) r.push_back(op->text);
    return r;
}

const CanvasOp* RecordingCanvas::findText(const std::string& text, std::size_t page, bool contains) const {
    for (const auto& op : ops(page)) {
        if (op.kind != CanvasOp::Text) continue;
        if (contains ? op.text.find(text) != std::string::npos : op.text == text) return &op;
    }
    return nullptr;
}

void RecordingCanvas::replay(Canvas& target, std::size_t page) const {
    Pen current{};
    bool penSet = false;
    for (const auto& op : ops(page)) {
        // setPen is issued for the first op and then only when the pen changes.
        if (!penSet || !(op.pen == current)) {
            target.setPen(op.pen);
            current = op.pen;
            penSet = true;
        }
        switch (op.kind) {
            case CanvasOp::Text: target.text(op.x, op.y, op.text, op.font, op.align, op.colour); break;
            case CanvasOp::Line: target.line(op.x, op.y, op.x2, op.y2); break;
            case CanvasOp::Polyline: target.polyline(op.points); break;
            case CanvasOp::Rect: target.rect(op.rect); break;
            case CanvasOp::FillRect: target.fillRect(op.rect, op.colour); break;
            case CanvasOp::FillPolygon: target.fillPolygon(op.points, op.colour); break;
            case CanvasOp::PushClip: target.pushClip(op.rect); break;
            case CanvasOp::PopClip: target.popClip(); break;
        }
    }
}

void RecordingCanvas::replaceInTexts(std::string_view from, std::string_view to) {
    if (from.empty()) return;
    for (auto& page : pages_)
        for (auto& op : page) {
            if (op.kind != CanvasOp::Text) continue;
            // Resuming after the inserted text keeps the inserted text from being searched again,
            // so replacing "#" by "##" ends.
            for (std::size_t p = 0; (p = op.text.find(from, p)) != std::string::npos; p += to.size())
                op.text.replace(p, from.size(), to);
        }
}

void RecordingCanvas::clear() {
    // `measure`, `failText` and the current pen are kept.
    pages_.clear();
    clips_.clear();
    open_ = false;
}

}  // namespace orv
