/*
 * Writes one A4 PDF through a QPdfWriter at 1200 dpi with a fixed margin layout, drawn on a
 * QtPainterCanvas on that writer. Callers draw and begin pages through canvas(). finish() ends
 * painting, destroys the canvas and then the writer, and checks that a non-empty file exists.
 * finish runs once; later calls and the destructor return the stored result.
 */
#include "platform/pdf_document.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include "platform/qt_canvas.h"

namespace orv::platform {

namespace {
// A4 is 297 × 210 mm; 284 × 199 mm printable leaves 6,5 and 5,5 mm at the edges.
QPageLayout a4Layout(Orientation orientation) {
    const bool landscape = orientation == Orientation::Landscape;
    // Margins are left, top, right, bottom: landscape 297 − 2 × 6.5 = 284 mm wide, 210 − 2 × 5.5 =
    // 199 mm high.
    const QMarginsF margins = landscape ? QMarginsF(6.5, 5.5, 6.5, 5.5) : QMarginsF(5.5, 6.5, 5.5, 6.5);
    return QPageLayout(QPageSize(QPageSize::A4), landscape ? QPageLayout::Landscape : QPageLayout::Portrait, margins,
                       QPageLayout::Millimeter);
}
}  // namespace

SizeF PdfDocument::printableArea(Orientation orientation) {
    const QRectF mm = a4Layout(orientation).paintRect(QPageLayout::Millimeter);
    // Millimetres times ten give 0.1 mm units: 284 mm becomes 2840.
    return {mm.width() * 10.0, mm.height() * 10.0};
}

PdfDocument::PdfDocument(const std::string& path, Orientation orientation, const std::string& title) : path_(path) {
    writer_ = std::make_unique<QPdfWriter>(QString::fromStdString(path));
    writer_->setTitle(QString::fromStdString(title));
    writer_->setCreator(QStringLiteral("ORVENTIX"));
    writer_->setResolution(1200);
    writer_->setPageLayout(a4Layout(orientation));
    // The canvas is created after the layout is set, because it reads the writer's page layout for
    // its page size.
    canvas_ = std::make_unique<QtPainterCanvas>(*writer_);
}

PdfDocument::~PdfDocument() { finish(); }

Canvas& PdfDocument::canvas() { return *canvas_; }

std::optional<std::string> PdfDocument::finish() {
    if (finished_) return result_;
    finished_ = true;
    pages_ = canvas_->pagesBegun();
    // A document in which no page was begun counts as a failure.
    bool ok = pages_ > 0 && canvas_->finish();
    // The canvas goes first because it holds the painter on the writer.
    canvas_.reset();
    writer_.reset();  // flushes and closes the file
    const QFileInfo fi(QString::fromStdString(path_));
    ok = ok && fi.exists() && fi.size() > 0;
    if (!ok) result_ = "PDF-Datei " + path_ + " konnte nicht geschrieben werden !";
    return result_;
}

}  // namespace orv::platform
