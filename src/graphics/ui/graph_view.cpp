/*
 * Implements the graph drawing area and the outputs of a drawn graph. GraphArea fits the fixed
 * page kGraphPage into the widget and converts between widget and page coordinates. Painting,
 * wheel zoom, drag pan, double-click reset and tooltips go through callbacks the window sets; an
 * event whose callback is unset does nothing. Printing, PDF and image saving run one Draw callback
 * on a different Canvas each, show any failure through the Prompter and then return false.
 */
#include "graphics/ui/graph_view.h"

#include <QFileDialog>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QToolTip>
#include <QWheelEvent>

#include "core/prompter.h"
#include "platform/image_export.h"
#include "platform/pdf_document.h"
#include "platform/qt_canvas.h"
#include "shell/fo_drucker.h"

namespace orv::ui {

GraphArea::GraphArea(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(400, 280);
}

QRectF GraphArea::target() const {
    // Recomputed on every call from the current widget rectangle, inset 4 pixels on each side, so
    // all coordinate conversions follow resizes.
    return platform::QtPainterCanvas::fitPage(kGraphPage, QRectF(rect()).adjusted(4, 4, -4, -4));
}

std::pair<double, double> GraphArea::toPage(QPointF p) const {
    const QRectF t = target();
    // Page y is 0 at the target's top and grows negative downward: the target's bottom edge maps
    // to -kGraphPage.height. toWidget below is the exact inverse.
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
    // The white fill comes before the Draw check, so a window without a Draw callback still shows
    // a blank white page.
    if (white_) p.fillRect(t, Qt::white);
    if (!draw_) return;
    platform::QtPainterCanvas canvas(p, kGraphPage, t);
    canvas.setBaseFont(face_, size_);
    draw_(canvas);
}

void GraphArea::wheelEvent(QWheelEvent* e) {
    if (!zoom_) return;
    // angleDelta is in eighths of a degree, so one standard notch of 120 gives steps = ±1. The
    // factor is then 0.8 for one notch forward and 1.25 for one back, centred on the page x under
    // the cursor.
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
        // Pans only after at least 5 page units of horizontal motion, then moves the anchor to the
        // current point so the next shift is measured from here. Vertical motion is ignored.
        if (std::abs(dx) >= 5) {
            pan_(dx);
            dragFrom_ = e->position();
        }
    }
    QWidget::mouseMoveEvent(e);
}

void GraphArea::mouseReleaseEvent(QMouseEvent* e) {
    // Clearing the anchor ends the drag; later moves without a new left press do not pan.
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
        // Empty text hides any open tooltip; returning true keeps the base class from handling the
        // tooltip event itself.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(h->globalPos(), text, this);
        return true;
    }
    return QWidget::event(e);
}

bool saveGraphPdf(const std::string& path, const GraphOutput& out, Prompter& prompter, const GraphArea::Draw& draw) {
    platform::PdfDocument pdf(path, Orientation::Landscape, out.title);
    Canvas& c = pdf.canvas();
    c.setBaseFont(out.reportFont, out.printFontSize);
    c.beginPage();
    draw(c);
    c.endPage();
    // finish yields a message only on failure; it is shown to the user.
    if (auto failure = pdf.finish()) {
        prompter.message(*failure);
        return false;
    }
    return true;
}

bool printGraph(const GraphOutput& out, Prompter& prompter, const GraphArea::Draw& draw) {
    // A non-empty printFile turns printing into writing that PDF, with no printer involved.
    if (!out.printFile.empty()) return saveGraphPdf(out.printFile, out, prompter, draw);
    QPrinter printer(QPrinter::HighResolution);
    setupPrinter(printer);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(QString::fromStdString(out.title));
    if (!printer.isValid()) {
        prompter.message("Fehler beim Druckbefehl !");
        return false;
    }
    platform::QtPainterCanvas canvas(printer);
    canvas.setBaseFont(out.reportFont, out.printFontSize);
    canvas.beginPage();
    draw(canvas);
    canvas.endPage();
    // Either a failed canvas finish or the printer's error state counts as a failed print.
    if (!canvas.finish() || printer.printerState() == QPrinter::Error) {
        prompter.message("Fehler beim Druckbefehl !");
        return false;
    }
    return true;
}

bool saveGraphImage(const std::string& path, const GraphOutput& out, Prompter& prompter, const GraphArea::Draw& draw) {
    // Only the exact endings ".svg" and ".SVG" select SVG; any other case such as ".Svg", and any
    // path shorter than 4 characters, is written as PNG.
    const bool svg = path.size() >= 4 && (path.substr(path.size() - 4) == ".svg" || path.substr(path.size() - 4) == ".SVG");
    const auto failure = svg ? platform::writeSvgPage(path, kGraphPage, out.title, draw, out.printFontSize)
                             : platform::writePngPage(path, kGraphPage, 150, draw, out.printFontSize);
    if (failure) {
        prompter.message(*failure);
        return false;
    }
    return true;
}

// output_ is called at each action, so the title and fonts are the window's current ones.
bool GraphExport::print() const { return printGraph(output_(), prompter_, draw_); }
bool GraphExport::saveImage(const std::string& path) const { return saveGraphImage(path, output_(), prompter_, draw_); }
bool GraphExport::savePdf(const std::string& path) const { return saveGraphPdf(path, output_(), prompter_, draw_); }

void GraphExport::askImage(QWidget* parent, const std::string& proposed) const {
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Bild speichern"),
                                                      QString::fromStdString(proposed),
                                                      QStringLiteral("PNG-Bild (*.png);;SVG-Grafik (*.svg)"));
    // An empty path means the dialog was cancelled. The result of saveImage is dropped because a
    // failure has already been shown.
    if (!path.isEmpty()) saveImage(path.toStdString());
}

void GraphExport::askPdf(QWidget* parent, const std::string& proposed) const {
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("PDF speichern"),
                                                      QString::fromStdString(proposed), QStringLiteral("PDF (*.pdf)"));
    if (!path.isEmpty()) savePdf(path.toStdString());
}

}  // namespace orv::ui
