/*
 * Shows one page in a widget: each paint fits the page into the widget less an 8-pixel margin,
 * fills it white when asked, edges it grey and hands a painter canvas to the stored draw routine.
 */
#include "platform/widgets/canvas_page_view.h"

#include <QPainter>

#include "platform/qt_canvas.h"

namespace orv::platform {

CanvasPageView::CanvasPageView(SizeF page, std::function<void(Canvas&)> draw, QWidget* parent)
    : QWidget(parent), page_(page), draw_(std::move(draw)) {
    setMinimumSize(400, 280);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CanvasPageView::setWhiteBackground(bool on) {
    white_ = on;
    update();
}

QRectF CanvasPageView::pageRect() const {
    return QtPainterCanvas::fitPage(page_, QRectF(rect()).adjusted(8, 8, -8, -8));
}

void CanvasPageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF target = pageRect();
    // Without the fill, the widget's own background shows through the page.
    if (white_) p.fillRect(target, Qt::white);
    p.setPen(QColor(160, 160, 160));
    p.drawRect(target);
    QtPainterCanvas canvas(p, page_, target);
    draw_(canvas);
}

}  // namespace orv::platform
