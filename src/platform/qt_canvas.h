#pragma once
// The canvas on a QPainter: one drawing routine for widgets, printers, PDF
// files and images. Logical units of 0.1 mm with y upwards are mapped onto a
// target rectangle of the device; fonts are chosen by face through fontconfig
// (Arial is Liberation Sans, Courier New Liberation Mono) and sized so that
// the character cell (ascent + descent) has the requested height.
#include <map>
#include <memory>
#include <tuple>

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>

#include "core/canvas.h"

class QPagedPaintDevice;

namespace orv::platform {

class QtPainterCanvas : public Canvas {
public:
    // Draws with an active painter; the page (units) fills target (device coordinates).
    QtPainterCanvas(QPainter& painter, SizeF page, QRectF target);
    // A paged device (QPdfWriter, QPrinter): the page is the device's printable
    // area; the first beginPage() starts painting, every later one a new sheet.
    explicit QtPainterCanvas(QPagedPaintDevice& device);
    ~QtPainterCanvas() override;

    // Ends painting on a paged device; false when the device could not be painted on.
    bool finish();
    int pagesBegun() const { return pages_; }

    // The page a paged device's canvas draws on: its printable area in 0.1 mm.
    static SizeF paintedPage(const QPagedPaintDevice& device);

    // The largest rectangle of the page's aspect ratio inside area, centred.
    static QRectF fitPage(SizeF page, const QRectF& area);

    SizeF pageSize() const override { return page_; }
    bool text(double x, double y, std::string_view utf8, const FontSpec& font, Align align,
              Colour colour) override;
    double textWidth(std::string_view utf8, const FontSpec& font) override;
    void setPen(const Pen& pen) override;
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

    // Device coordinates of a logical point.
    QPointF map(double x, double y) const { return {ox_ + x * sx_, oy_ - y * sy_}; }
    QRectF map(const RectF& r) const { return QRectF(map(r.left, r.top), map(r.right, r.bottom)).normalized(); }

private:
    QFont qfont(const FontSpec& f);
    void applyPen();
    // Parallel one-pixel strokes that paint the current pen's width on a
    // raster image: the width in device pixels (0: draw the true stroke) and
    // one device pixel in painter units.
    struct ThinStroke {
        double device = 0;
        double pixel = 1;
    };
    ThinStroke thinStroke() const;
    void drawThin(const QLineF* lines, qsizetype count, const ThinStroke& stroke);
    bool ready() const { return painter_ && painter_->isActive(); }

    QPainter* painter_ = nullptr;
    std::unique_ptr<QPainter> ownPainter_;
    QPagedPaintDevice* device_ = nullptr;
    SizeF page_;
    double ox_ = 0, oy_ = 0, sx_ = 1, sy_ = 1;
    Pen pen_;
    int clipDepth_ = 0;
    int pages_ = 0;
    bool failed_ = false;
    // Point size per unit of cell height, by face, weight and style.
    std::map<std::tuple<QString, int, bool>, double> cellScale_;
};

// Colour conversion at the seam.
inline QColor toQColor(Colour c) { return QColor(c.r, c.g, c.b); }

}  // namespace orv::platform
