#include "platform/qt_canvas.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainterPath>
#include <QPen>
#include <QPaintEngine>
#include <QPolygonF>
#include <QTransform>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace orv::platform {

QtPainterCanvas::QtPainterCanvas(QPainter& painter, SizeF page, QRectF target) : painter_(&painter), page_(page) {
    ox_ = target.left();
    oy_ = target.top();
    sx_ = page.width > 0 ? target.width() / page.width : 1;
    sy_ = page.height > 0 ? target.height() / page.height : 1;
    applyPen();
}

SizeF QtPainterCanvas::paintedPage(const QPagedPaintDevice& device) {
    const QRectF mm = device.pageLayout().paintRect(QPageLayout::Millimeter);
    return {mm.width() * 10.0, mm.height() * 10.0};
}

QtPainterCanvas::QtPainterCanvas(QPagedPaintDevice& device) : device_(&device) {
    page_ = paintedPage(device);
    // The painter's origin is the printable area's top-left corner.
    sx_ = device.logicalDpiX() / 254.0;
    sy_ = device.logicalDpiY() / 254.0;
}

QtPainterCanvas::~QtPainterCanvas() { finish(); }

bool QtPainterCanvas::finish() {
    if (ownPainter_ && ownPainter_->isActive()) {
        while (clipDepth_ > 0) popClip();
        if (!ownPainter_->end()) failed_ = true;
    }
    return !failed_;
}

QRectF QtPainterCanvas::fitPage(SizeF page, const QRectF& area) {
    if (page.width <= 0 || page.height <= 0 || area.width() <= 0 || area.height() <= 0) return area;
    const double pageRatio = page.width / page.height;
    if (area.width() / area.height() > pageRatio) {
        const double w = area.height() * pageRatio;
        return {area.left() + (area.width() - w) / 2, area.top(), w, area.height()};
    }
    const double h = area.width() / pageRatio;
    return {area.left(), area.top() + (area.height() - h) / 2, area.width(), h};
}

QFont QtPainterCanvas::qfont(const FontSpec& f) {
    QFont font(QString::fromStdString(f.face.empty() ? baseFace_ : f.face));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(f.weight, 100, 900)));
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setKerning(false);
    // Keep glyph positions device-independent, so the screen page matches the paper.
    font.setHintingPreference(QFont::PreferNoHinting);
    const auto key = std::make_tuple(font.family(), f.weight, f.italic);
    auto it = cellScale_.find(key);
    QPaintDevice* dev = painter_ ? painter_->device() : device_;
    if (it == cellScale_.end()) {
        QFont probe = font;
        probe.setPointSizeF(100.0);
        const double cell = dev ? QFontMetricsF(probe, dev).height() : QFontMetricsF(probe).height();
        const double dpi = dev ? dev->logicalDpiY() : 96.0;
        // points per device pixel of cell height
        const double scale = cell > 0 ? 100.0 / cell : 72.0 / dpi;
        it = cellScale_.emplace(key, scale).first;
    }
    const double px = f.height * sy_;
    font.setPointSizeF(std::max(0.1, px * it->second));
    return font;
}

bool QtPainterCanvas::text(double x, double y, std::string_view utf8, const FontSpec& f, Align align,
                           Colour colour) {
    if (!ready() || !(f.height > 0)) return false;
    const QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    const QFont font = qfont(f);
    painter_->setFont(font);
    const QFontMetricsF fm(font, painter_->device());
    const double w = fm.horizontalAdvance(s);
    double dx = 0;
    if (align == Align::BottomRight) dx = -w;
    else if (align == Align::BottomCentre) dx = -w / 2;
    painter_->setPen(toQColor(colour));
    const QPointF p = map(x, y);
    if (f.escapement != 0) {
        painter_->save();
        painter_->translate(p);
        painter_->rotate(-f.escapement / 10.0);
        painter_->drawText(QPointF(dx, -fm.descent()), s);
        painter_->restore();
    } else {
        painter_->drawText(QPointF(p.x() + dx, p.y() - fm.descent()), s);
    }
    applyPen();
    return true;
}

double QtPainterCanvas::textWidth(std::string_view utf8, const FontSpec& f) {
    if (!(f.height > 0) || sx_ <= 0) return 0;
    const QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    const QFont font = qfont(f);
    QPaintDevice* dev = painter_ ? painter_->device() : device_;
    const double w = dev ? QFontMetricsF(font, dev).horizontalAdvance(s) : QFontMetricsF(font).horizontalAdvance(s);
    return w / sx_;
}

void QtPainterCanvas::setPen(const Pen& pen) {
    pen_ = pen;
    applyPen();
}

void QtPainterCanvas::applyPen() {
    if (!ready()) return;
    QPen p(toQColor(pen_.colour));
    p.setWidthF(pen_.width > 0 ? pen_.width * sx_ : 0.0);
    p.setCosmetic(pen_.width <= 0);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    p.setStyle(pen_.style == PenStyle::Dash ? Qt::DashLine : pen_.style == PenStyle::Dot ? Qt::DotLine
                                                                                           : Qt::SolidLine);
    painter_->setPen(p);
    painter_->setBrush(Qt::NoBrush);
}

// Thin wide lines on a raster image (curves of the graphs: two or three pixels)
// go through Qt's stroker, which builds and fills an outline with round caps
// per segment and costs about ten times the one-pixel line. On screen images
// such a line is drawn as parallel one-pixel strokes across its width: the
// same band of pixels at a tenth of the cost. Printers and PDF keep the true
// stroke, as do short segments (dots drawn as a line with round caps).
QtPainterCanvas::ThinStroke QtPainterCanvas::thinStroke() const {
    constexpr double kThinPixels = 3.5;
    if (pen_.style != PenStyle::Solid || !(pen_.width > 0) || !painter_->paintEngine() ||
        painter_->paintEngine()->type() != QPaintEngine::Raster)
        return {};
    // Device pixels per painter unit: a high-density screen (device pixel
    // ratio) or a scaled painter draws a cosmetic line thinner than a unit.
    const QTransform t = painter_->deviceTransform();
    if (t.type() > QTransform::TxScale || !(t.m11() > 0) || !qFuzzyCompare(t.m11(), t.m22())) return {};
    const double w = pen_.width * sx_ * t.m11();
    if (w > kThinPixels) return {};
    return {w, 1.0 / t.m11()};
}

void QtPainterCanvas::drawThin(const QLineF* lines, qsizetype count, const ThinStroke& stroke) {
    QPen thin(toQColor(pen_.colour));
    thin.setWidth(0);
    thin.setCosmetic(true);
    const QPen saved = painter_->pen();
    painter_->setPen(thin);
    const double width = pen_.width * sx_;
    QVarLengthArray<QLineF, 64> batch;
    for (qsizetype i = 0; i < count; ++i) {
        const QLineF& l = lines[i];
        const double len = l.length();
        if (len < width) {  // a dot: its round cap is all there is to see
            painter_->setPen(saved);
            painter_->drawLine(l);
            painter_->setPen(thin);
            continue;
        }
        // The copies step one device pixel along the minor axis, where a
        // one-pixel antialiased line spreads exactly one pixel of coverage, so
        // the band has no gaps; as many as the true stroke is thick along that
        // axis (its width over the cosine of the slope).
        const double major = std::max(std::abs(l.dx()), std::abs(l.dy()));
        const int strokes = std::max(1, static_cast<int>(std::lround(stroke.device * len / major)));
        const QPointF step = std::abs(l.dx()) >= std::abs(l.dy()) ? QPointF(0, stroke.pixel) : QPointF(stroke.pixel, 0);
        for (int k = 0; k < strokes; ++k) batch.append(l.translated(step * (k - (strokes - 1) / 2.0)));
        if (batch.size() >= 60) {
            painter_->drawLines(batch.constData(), static_cast<int>(batch.size()));
            batch.clear();
        }
    }
    if (!batch.isEmpty()) painter_->drawLines(batch.constData(), static_cast<int>(batch.size()));
    painter_->setPen(saved);
}

void QtPainterCanvas::line(double x1, double y1, double x2, double y2) {
    if (!ready()) return;
    const QLineF l(map(x1, y1), map(x2, y2));
    if (const ThinStroke thin = thinStroke(); thin.device > 0)
        drawThin(&l, 1, thin);
    else
        painter_->drawLine(l);
}

void QtPainterCanvas::polyline(const std::vector<PointF>& points) {
    if (!ready() || points.empty()) return;
    QPolygonF poly;
    poly.reserve(static_cast<qsizetype>(points.size()));
    for (const auto& pt : points) poly << map(pt.x, pt.y);
    // A wide antialiased polyline is stroked as one path whose cost grows much
    // faster than its length (ten years of days took a second); its segments as
    // lines with round caps look the same and cost in proportion.
    constexpr qsizetype kPiece = 16;
    const ThinStroke thin = thinStroke();
    if (pen_.style != PenStyle::Solid || (poly.size() <= kPiece && thin.device == 0)) {
        painter_->drawPolyline(poly);
        return;
    }
    QVector<QLineF> lines;
    lines.reserve(poly.size() - 1);
    for (qsizetype i = 0; i + 1 < poly.size(); ++i) lines.append(QLineF(poly[i], poly[i + 1]));
    if (thin.device > 0)
        drawThin(lines.constData(), lines.size(), thin);
    else
        painter_->drawLines(lines);
}

void QtPainterCanvas::rect(const RectF& r) {
    if (!ready()) return;
    painter_->drawRect(map(r));
}

void QtPainterCanvas::fillRect(const RectF& r, Colour colour) {
    if (!ready()) return;
    painter_->fillRect(map(r), toQColor(colour));
}

void QtPainterCanvas::fillPolygon(const std::vector<PointF>& points, Colour colour) {
    if (!ready() || points.size() < 3) return;
    QPolygonF poly;
    for (const auto& pt : points) poly << map(pt.x, pt.y);
    painter_->save();
    painter_->setPen(Qt::NoPen);
    painter_->setBrush(toQColor(colour));
    painter_->drawPolygon(poly);
    painter_->restore();
}

void QtPainterCanvas::pushClip(const RectF& r) {
    if (!ready()) return;
    painter_->save();
    painter_->setClipRect(map(r), painter_->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    ++clipDepth_;
}

void QtPainterCanvas::popClip() {
    if (!ready() || clipDepth_ == 0) return;
    painter_->restore();
    --clipDepth_;
    applyPen();
}

bool QtPainterCanvas::beginPage() {
    if (!device_) return ready();
    if (!ownPainter_) {
        ownPainter_ = std::make_unique<QPainter>();
        if (!ownPainter_->begin(device_)) {
            failed_ = true;
            return false;
        }
        painter_ = ownPainter_.get();
        painter_->setRenderHint(QPainter::Antialiasing);
        painter_->setRenderHint(QPainter::TextAntialiasing);
    } else {
        if (!ready()) return false;
        while (clipDepth_ > 0) popClip();
        if (!device_->newPage()) {
            failed_ = true;
            return false;
        }
    }
    ++pages_;
    applyPen();
    return true;
}

bool QtPainterCanvas::endPage() {
    if (!ready()) return false;
    while (clipDepth_ > 0) popClip();
    return true;
}

}  // namespace orv::platform
