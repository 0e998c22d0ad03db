/*
 * Draws the program icon with QPainter on a 64-unit grid scaled to the requested size, and gathers
 * five sizes into one QIcon.
 */
#include "app/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orv {

QImage appIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // The motif is drawn in 64 units; size 16, for example, scales everything by 0.25.
        p.scale(size / 64.0, size / 64.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1f, 0x4e, 0x8c));
        p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
        QPainterPath drop;
        drop.moveTo(32, 10);
        drop.cubicTo(32, 10, 16, 30, 16, 40);
        drop.arcTo(QRectF(16, 24, 32, 32), 180, 180);
        drop.cubicTo(48, 30, 32, 10, 32, 10);
        p.setBrush(QColor(0x7f, 0xc4, 0xff));
        p.drawPath(drop);
        QPainterPath wave;
        wave.moveTo(20, 44);
        wave.quadTo(26, 38, 32, 44);
        wave.quadTo(38, 50, 44, 44);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(wave);
    }
    return image;
}

QIcon appIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128}) icon.addPixmap(QPixmap::fromImage(appIconImage(size)));
    return icon;
}

}  // namespace orv
