#pragma once
// A canvas that records every call, page by page, so layouts are tested as
// data: which text at which position in which font. Text width is
// characters × height / 2, so tests need no fonts, unless `measure` hands
// the widths of a real device's fonts.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/canvas.h"

namespace orv {

struct CanvasOp {
    enum Kind { Text, Line, Polyline, Rect, FillRect, FillPolygon, PushClip, PopClip };
    Kind kind = Text;
    double x = 0, y = 0;          // text reference point; line start
    double x2 = 0, y2 = 0;        // line end
    std::string text;
    FontSpec font;
    Align align = Align::BottomLeft;
    Colour colour = kBlack;       // text or fill colour
    Pen pen;                      // the pen in effect (lines, outlines)
    RectF rect;                   // rectangles and clips
    std::vector<PointF> points;   // polyline, polygon
    std::optional<RectF> clip;    // the clip in effect when the call was made
};

class RecordingCanvas : public Canvas {
public:
    // Default: the landscape printable area of an A4 page, 284 × 199 mm.
    explicit RecordingCanvas(SizeF page = {2840, 1990}) : page_(page) {}

    SizeF pageSize() const override { return page_; }
    bool text(double x, double y, std::string_view utf8, const FontSpec& font, Align align,
              Colour colour) override;
    double textWidth(std::string_view utf8, const FontSpec& font) override;
    void setPen(const Pen& pen) override { pen_ = pen; }
    using Canvas::setPen;
    void line(double x1, double y1, double x2, double y2) override;
    void polyline(const std::vector<PointF>& points) override;
    void rect(const RectF& r) override;
    void fillRect(const RectF& r, Colour colour) override;
    void fillPolygon(const std::vector<PointF>& points, Colour colour) override;
    void pushClip(const RectF& r) override;
    void popClip() override;
    bool beginPage() override;
    bool endPage() override;

    // Makes text() fail for texts equal to this one (error paths of the text helpers).
    std::optional<std::string> failText;
    // Text widths of a real canvas (its fonts at its scale) instead of the
    // character count.
    std::function<double(std::string_view, const FontSpec&)> measure;

    // Pages recorded so far; calls made outside beginPage/endPage go to the
    // current page (a screen canvas never begins one).
    std::size_t pageCount() const { return pages_.size(); }
    const std::vector<CanvasOp>& ops(std::size_t page = 0) const;
    std::vector<const CanvasOp*> texts(std::size_t page = 0) const;
    // The text ops of a page as plain strings, in drawing order.
    std::vector<std::string> textStrings(std::size_t page = 0) const;
    // The first text op equal to text (or, with contains, holding it); nullptr when none.
    const CanvasOp* findText(const std::string& text, std::size_t page = 0, bool contains = false) const;
    // The box a recorded text covers: from its reference point's alignment
    // over its width, from the bottom of its character cell up its height.
    RectF textBox(const CanvasOp& op) const;
    // Pairs of texts of a page whose boxes overlap or come closer than `gap`
    // side by side (rotated texts are left out).
    std::vector<std::pair<const CanvasOp*, const CanvasOp*>> touchingTexts(std::size_t page = 0,
                                                                            double gap = 0) const;
    // Whether begin/end were balanced.
    bool pageOpen() const { return open_; }

    // Replaces `from` by `to` in every recorded text (placeholders filled in
    // once the whole document is known, e.g. the page count).
    void replaceInTexts(std::string_view from, std::string_view to);

    // Draws the recorded page onto another canvas.
    void replay(Canvas& target, std::size_t page = 0) const;

    void clear();

private:
    CanvasOp& add(CanvasOp op);
    double width(std::string_view utf8, const FontSpec& font) const;
    SizeF page_;
    Pen pen_;
    std::vector<RectF> clips_;
    std::vector<std::vector<CanvasOp>> pages_;
    bool open_ = false;
};

}  // namespace orv
