#pragma once
// The drawing seam of every report the system draws itself (monthly and annual
// pages, statistics, daily protocol, graphs, the report generator). One drawing
// routine serves screen, printer, PDF and image; RecordingCanvas makes layouts
// testable without fonts.
//
// Coordinates are logical units of 0.1 mm, x to the right, y upwards, origin at
// the top-left corner of the printable area: positions on the page have y <= 0.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

struct Colour {
    std::uint8_t r = 0, g = 0, b = 0;

    // Stored Windows colour integers are 0x00BBGGRR.
    static constexpr Colour fromWin(std::uint32_t bgr) {
        return {static_cast<std::uint8_t>(bgr & 0xFF), static_cast<std::uint8_t>((bgr >> 8) & 0xFF),
                static_cast<std::uint8_t>((bgr >> 16) & 0xFF)};
    }
    constexpr std::uint32_t toWin() const {
        return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16);
    }
    friend constexpr bool operator==(Colour, Colour) = default;
};

inline constexpr Colour kBlack{0, 0, 0};
inline constexpr Colour kWhite{255, 255, 255};
inline constexpr Colour kRed{255, 0, 0};

enum FontWeight : int { kWeightThin = 100, kWeightNormal = 400, kWeightBold = 700 };

struct FontSpec {
    std::string face;       // empty = the canvas's base face
    double height = 0;      // character cell (ascent + descent), units
    int weight = kWeightNormal;
    bool italic = false;
    bool underline = false;
    int escapement = 0;     // text direction, 0.1 degrees counter-clockwise
    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

// The reference point of a text is on the bottom edge of its character cell.
enum class Align { BottomLeft, BottomRight, BottomCentre };

enum class PenStyle { Solid, Dash, Dot };

struct Pen {
    Colour colour = kBlack;
    double width = 0;  // units; 0 = the thinnest line the device draws
    PenStyle style = PenStyle::Solid;
    friend bool operator==(const Pen&, const Pen&) = default;
};

struct PointF {
    double x = 0, y = 0;
    friend bool operator==(const PointF&, const PointF&) = default;
};

struct SizeF {
    double width = 0, height = 0;
    friend bool operator==(const SizeF&, const SizeF&) = default;
};

// A rectangle given by its edges; with y up, top >= bottom.
struct RectF {
    double left = 0, top = 0, right = 0, bottom = 0;
    double width() const { return right - left; }
    double height() const { return top - bottom; }
    // The page rectangle of a page size: (0, 0) to (w, -h).
    static RectF page(SizeF s) { return {0, 0, s.width, -s.height}; }
    friend bool operator==(const RectF&, const RectF&) = default;
};

enum class Orientation { Portrait, Landscape };

class Canvas {
public:
    virtual ~Canvas() = default;

    // The printable area in units.
    virtual SizeF pageSize() const = 0;
    Orientation orientation() const {
        const SizeF s = pageSize();
        return s.width > s.height ? Orientation::Landscape : Orientation::Portrait;
    }

    // Draws text with its reference point at (x, y); false when it could not be drawn.
    virtual bool text(double x, double y, std::string_view utf8, const FontSpec& font,
                      Align align = Align::BottomLeft, Colour colour = kBlack) = 0;
    // Advance width of the text in units.
    virtual double textWidth(std::string_view utf8, const FontSpec& font) = 0;

    // Round caps: a line from (x, y) to (x + 1, y) is a dot.
    virtual void setPen(const Pen& pen) = 0;
    void setPen(Colour c, double width = 0, PenStyle style = PenStyle::Solid) { setPen(Pen{c, width, style}); }
    virtual void line(double x1, double y1, double x2, double y2) = 0;
    virtual void polyline(const std::vector<PointF>& points) = 0;
    // Outline with the current pen.
    virtual void rect(const RectF& r) = 0;
    virtual void fillRect(const RectF& r, Colour colour) = 0;
    // Filled polygon without outline (graph areas, markers).
    virtual void fillPolygon(const std::vector<PointF>& points, Colour colour) = 0;

    // Clip regions nest: each push intersects with the clip in effect.
    virtual void pushClip(const RectF& r) = 0;
    virtual void popClip() = 0;

    // A page of a paged canvas (printer, PDF); a screen canvas has one page.
    virtual bool beginPage() = 0;
    virtual bool endPage() = 0;

    // The base font layouts compute with (the report font and its size).
    const std::string& baseFace() const { return baseFace_; }
    int baseSize() const { return baseSize_; }
    void setBaseFont(std::string face, int size) {
        baseFace_ = std::move(face);
        baseSize_ = size;
    }

protected:
    std::string baseFace_ = "Arial";
    int baseSize_ = 8;
};

// Layouts place their texts at fixed x positions; these keep a text inside the
// room it has there, whatever font size the screen or the printer asks for.

// The font, made smaller where `sample` would be wider than `width`.
FontSpec fitFont(Canvas& canvas, FontSpec font, std::string_view sample, double width);
// Draws the text whole within `width`: in `font`, or smaller where it would be wider.
bool fittedText(Canvas& canvas, double x, double y, std::string_view text, const FontSpec& font, double width,
                Align align = Align::BottomLeft);

}  // namespace orv
