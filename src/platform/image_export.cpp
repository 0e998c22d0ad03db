/*
 * Renders one page through a DrawPage callback onto a QtPainterCanvas and writes it as a PNG or an
 * SVG file. Page sizes are in 0.1 mm, 254 per inch. Both writers paint a white background, set
 * Arial at baseSize as the base font, and return std::nullopt on success or a German error text.
 */
#include "platform/image_export.h"

#include <cmath>

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include "platform/qt_canvas.h"

namespace orv::platform {

std::optional<std::string> writePngPage(const std::string& path, SizeF page, int dpi, const DrawPage& draw,
                                        int baseSize) {
    const std::string failed = "Bilddatei " + path + " konnte nicht geschrieben werden !";
    if (dpi < 30 || dpi > 1200) return "Auflösung " + std::to_string(dpi) + " dpi nicht erlaubt (30..1200) !";
    // For example, a width of 2100 at 300 dpi gives 2100 / 254 * 300 = 2480.3, which rounds to
    // 2480 pixels.
    const int w = static_cast<int>(std::lround(page.width / 254.0 * dpi));
    const int h = static_cast<int>(std::lround(page.height / 254.0 * dpi));
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull()) return failed;
    // The resolution is stored in dots per metre: 300 dpi becomes 300 / 0.0254 = 11811.
    image.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
    image.fill(Qt::white);
    {
        // The painter lives in its own scope, so it has finished with the image before save is
        // called.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QtPainterCanvas canvas(painter, page, QRectF(0, 0, w, h));
        canvas.setBaseFont("Arial", baseSize);
        draw(canvas);
    }
    if (!image.save(QString::fromStdString(path), "PNG")) return failed;
    return std::nullopt;
}

std::optional<std::string> writeSvgPage(const std::string& path, SizeF page, const std::string& title,
                                        const DrawPage& draw, int baseSize) {
    QSvgGenerator svg;
    svg.setFileName(QString::fromStdString(path));
    svg.setTitle(QString::fromStdString(title));
    svg.setDescription(QStringLiteral("ORVENTIX"));
    // One SVG pixel per 0.1 mm.
    svg.setResolution(254);
    // The size and view box are both in 0.1 mm units, so the canvas maps the page one to one.
    const QSize size(static_cast<int>(std::lround(page.width)), static_cast<int>(std::lround(page.height)));
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    {
        QPainter painter;
        if (!painter.begin(&svg)) return "Bilddatei " + path + " konnte nicht geschrieben werden !";
        painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        QtPainterCanvas canvas(painter, page, QRectF(0, 0, size.width(), size.height()));
        canvas.setBaseFont("Arial", baseSize);
        draw(canvas);
        painter.end();
    }
    // Success is judged afterwards by the file existing with a non-zero size.
    const QFileInfo fi(QString::fromStdString(path));
    if (!fi.exists() || fi.size() == 0) return "Bilddatei " + path + " konnte nicht geschrieben werden !";
    return std::nullopt;
}

}  // namespace orv::platform
