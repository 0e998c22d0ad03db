/*
 * Runs one self-drawn report either into a PDF file, when the target names one, or on a
 * high-resolution QPrinter set up by prepareJob. printablePage and runPrintJob branch on
 * target.file in the same way, so the page measured before printing comes from the same kind of
 * device the job then draws on. The caller's draw routine gets a canvas whose base font is already
 * set. Any failure is shown through the Prompter and returns false.
 */
#include "shell/print_job.h"

#include <QPrinter>

#include "core/prompter.h"
#include "shell/fo_drucker.h"
#include "platform/pdf_document.h"
#include "platform/qt_canvas.h"

namespace orv::ui {

namespace {

void prepareJob(QPrinter& printer, const PrintTarget& target) {
    setupPrinter(printer);
    // Orientation and document name are set after setupPrinter, so the target's values apply
    // whatever that call configured.
    printer.setPageOrientation(target.orientation == Orientation::Landscape ? QPageLayout::Landscape
                                                                            : QPageLayout::Portrait);
    printer.setDocName(QString::fromStdString(target.title));
}

}  // namespace

SizeF printablePage(const PrintTarget& target) {
    // The printer branch prepares a printer exactly as runPrintJob does.
    if (!target.file.empty()) return platform::PdfDocument::printableArea(target.orientation);
    QPrinter printer(QPrinter::HighResolution);
    prepareJob(printer, target);
    return platform::QtPainterCanvas::paintedPage(printer);
}

bool runPrintJob(const PrintTarget& target, Prompter& prompter, const std::function<void(Canvas&)>& draw) {
    if (!target.file.empty()) {
        platform::PdfDocument pdf(target.file, target.orientation, target.title);
        pdf.canvas().setBaseFont(target.face, target.size);
        draw(pdf.canvas());
        if (auto failure = pdf.finish()) {
            prompter.message(*failure);
            return false;
        }
        return true;
    }
    QPrinter printer(QPrinter::HighResolution);
    prepareJob(printer, target);
    // A printer already Active is reported as busy before anything is drawn.
    if (printer.printerState() == QPrinter::Active) {
        prompter.message("Drucker belegt !");
        return false;
    }
    if (!printer.isValid()) {
        prompter.message("Fehler beim Druckbefehl !");
        return false;
    }
    platform::QtPainterCanvas canvas(printer);
    canvas.setBaseFont(target.face, target.size);
    draw(canvas);
    // Both the canvas's finish and the printer's error state are checked after drawing; either one
    // gives the same message.
    if (!canvas.finish() || printer.printerState() == QPrinter::Error) {
        prompter.message("Fehler beim Druckbefehl !");
        return false;
    }
    return true;
}

}  // namespace orv::ui
