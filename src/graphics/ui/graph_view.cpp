#include "graphics/ui/graph_view.h"

#include <QFileDialog>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include "core/files.h"
#include "core/prompter.h"
#include "platform/image_export.h"
#include "platform/qt_canvas.h"

namespace orv::ui {

GraphArea::GraphArea(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(400, 280);
}

QRectF GraphArea::target() const {
    return platform::QtPainterCanvas::fitPage(kGraphPage, QRectF(rect()).adjusted(4, 4, -4, -4));
}

std::pair<double, double> GraphArea::toPage(QPointF p) const {
    const QRectF t = target();
    return {(p.x() - t.left()) / t.width() * kGraphPage.width, -(p.y() - t.top()) / t.height() * kGraphPage.height};
}

QPointF GraphArea::toWidget(double x, double y) const {
    const QRectF t = target();
    return {t.left() + x / kGraphPage.width * t.width(), t.top() - y / kGraphPage.height * t.height()};
}

void GraphArea::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF t = target();
    if (white_) p.fillRect(t, Qt::white);
    if (!draw_) return;
    platform::QtPainterCanvas canvas(p, kGraphPage, t);
    canvas.setBaseFont(face_, size_);
    draw_(canvas);
}

void GraphArea::wheelEvent(QWheelEvent* e) {
    if (!zoom_) return;
    const double steps = e->angleDelta().y() / 120.0;
    if (steps == 0) return;
    zoom_(std::pow(0.8, steps), toPage(e->position()).first);
    e->accept();
}

void GraphArea::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) dragFrom_ = e->position();
    QWidget::mousePressEvent(e);
}

void GraphArea::mouseMoveEvent(QMouseEvent* e) {
    if (dragFrom_ && (e->buttons() & Qt::LeftButton) && pan_) {
        const double dx = toPage(e->position()).first - toPage(*dragFrom_).first;
        if (std::abs(dx) >= 5) {
            pan_(dx);
            dragFrom_ = e->position();
        }
    }
    QWidget::mouseMoveEvent(e);
}

void GraphArea::mouseReleaseEvent(QMouseEvent* e) {
    dragFrom_.reset();
    QWidget::mouseReleaseEvent(e);
}

void GraphArea::mouseDoubleClickEvent(QMouseEvent* e) {
    if (reset_) reset_();
    e->accept();
}

bool GraphArea::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* h = static_cast<QHelpEvent*>(e);
        const QString text = tipAt(h->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(h->globalPos(), text, this);
        return true;
    }
    return QWidget::event(e);
}

GraphWindow::GraphWindow(Prompter& prompter, IniFile* programIni, std::string geometryName,
                         ReportWindowOptions options, QWidget* parent)
    : ReportWindow(prompter, programIni, std::move(geometryName), std::move(options), parent) {
    area_ = new GraphArea(this);
    area_->setBaseFont(this->options().reportFont, kPaperFontSize);
    area_->setWhiteBackground(whiteBackground());
    setBody(area_);
    hideStatusLine();
}

void GraphWindow::whiteBackgroundChanged() { area_->setWhiteBackground(whiteBackground()); }

void GraphWindow::drawPage(Canvas& canvas) {
    canvas.beginPage();
    drawPaper(canvas);
    canvas.endPage();
}

bool GraphWindow::print() {
    return hasGraph() &&
           printJob(Orientation::Landscape, documentTitle(), kPaperFontSize, [this](Canvas& c) { drawPage(c); });
}

std::optional<std::string> GraphWindow::savePdf() {
    if (!hasGraph()) return std::nullopt;
    return writePdf(fileStem() + ".pdf", Orientation::Landscape, documentTitle(), kPaperFontSize,
                    [this](Canvas& c) { drawPage(c); });
}

bool GraphWindow::saveImage(const std::string& path) {
    if (!hasGraph()) return false;
    const auto draw = [this](Canvas& c) { drawPaper(c); };
    const bool svg = QString::fromStdString(path).endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
    const auto failure = svg ? platform::writeSvgPage(path, kGraphPage, documentTitle(), draw, kPaperFontSize)
                             : platform::writePngPage(path, kGraphPage, 150, draw, kPaperFontSize);
    if (failure) {
        prompter().message(*failure);
        return false;
    }
    return true;
}

void GraphWindow::askImage() {
    if (!hasGraph()) return;
    const std::string proposed = joinPath(options().exportDir, fileStem() + ".png");
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Bild speichern"),
                                                      QString::fromStdString(proposed),
                                                      QStringLiteral("PNG-Bild (*.png);;SVG-Grafik (*.svg)"));
    if (!path.isEmpty()) saveImage(path.toStdString());
}

void GraphWindow::savePdfAndTell() {
    if (auto path = savePdf()) prompter().message("Die Grafik wurde als " + *path + " gespeichert.");
}

}  // namespace orv::ui
