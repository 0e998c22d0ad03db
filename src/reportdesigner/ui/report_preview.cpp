/*
 * Provides the preview dialog of a finished report job and the off-screen canvas used to measure
 * its texts. ReportPreview keeps the job's recorded pages, title and orientation in its own
 * members, and ReportPageView replays one recorded page at a time onto a QtPainterCanvas scaled
 * into the widget. print and savePdf replay every page onto a printer or a PdfDocument. Zoom 0
 * means fit-to-window and is recomputed on every resize and show, while fixed zooms convert 0.1 mm
 * units to screen pixels through the logical DPI.
 */
#include "reportdesigner/ui/report_preview.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/prompter.h"
#include "platform/pdf_document.h"
#include "platform/qt_canvas.h"
#include "reportdesigner/report_job.h"

namespace orv::ui {

namespace {

// Measures on a small image with one pixel per unit; fonts unhinted like the printer's.
class MeasureCanvas : public Canvas {
public:
    // The 8 × 8 image only gives the painter a device; the wrapped canvas maps the whole page onto
    // a rectangle of the same size, so one pixel is one unit.
    explicit MeasureCanvas(SizeF page)
        : image_(8, 8, QImage::Format_RGB32), painter_(&image_),
          canvas_(painter_, page, QRectF(0, 0, page.width, page.height)) {}
    SizeF pageSize() const override { return canvas_.pageSize(); }
    // Every drawing call is a no-op that reports success; only textWidth reaches the wrapped
    // canvas, so a job can lay out its texts here without output.
    bool text(double, double, std::string_view, const FontSpec&, Align, Colour) override { return true; }
    double textWidth(std::string_view utf8, const FontSpec& font) override { return canvas_.textWidth(utf8, font); }
    void setPen(const Pen&) override {}
    using Canvas::setPen;
    void line(double, double, double, double) override {}
    void polyline(const std::vector<PointF>&) override {}
    void rect(const RectF&) override {}
    void fillRect(const RectF&, Colour) override {}
    void fillPolygon(const std::vector<PointF>&, Colour) override {}
    void pushClip(const RectF&) override {}
    void popClip() override {}
    bool beginPage() override { return true; }
    bool endPage() override { return true; }

private:
    // Declaration order matters: image_ must exist before painter_ opens on it and painter_ before
    // canvas_ binds to it; destruction runs in reverse.
    QImage image_;
    QPainter painter_;
    platform::QtPainterCanvas canvas_;
};

// Sizes are in 0.1 mm units; landscape only swaps width and height.
SizeF pageOf(Orientation o) { return o == Orientation::Landscape ? SizeF{2840, 1990} : SizeF{1990, 2840}; }

}  // namespace

// The caller owns the returned canvas.
std::unique_ptr<Canvas> makeReportMeasureCanvas(Orientation orientation) {
    return std::make_unique<MeasureCanvas>(pageOf(orientation));
}

ReportPageView::ReportPageView(QWidget* parent) : QWidget(parent) {}

void ReportPageView::setPages(const RecordingCanvas* pages, int page) {
    pages_ = pages;
    page_ = page;
    // Reapplying the current scale resizes the widget to the new pages' page size and schedules a
    // repaint.
    setScale(scale_);
}

void ReportPageView::setScale(double pixelsPerUnit) {
    scale_ = pixelsPerUnit;
    // Without pages the portrait size is used. At scale 0.2 a 1990 × 2840 page gives 398 + 24 =
    // 422 by 568 + 24 = 592 pixels, the margin counted on both sides.
    const SizeF s = pages_ ? pages_->pageSize() : SizeF{1990, 2840};
    setFixedSize(int(s.width * scale_) + 2 * kMargin, int(s.height * scale_) + 2 * kMargin);
    update();
}

void ReportPageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(128, 128, 128));
    const SizeF s = pages_ ? pages_->pageSize() : SizeF{1990, 2840};
    const QRectF paper(kMargin, kMargin, s.width * scale_, s.height * scale_);
    // The shadow is drawn first, offset by 4 pixels, so the white paper covers all of it but the
    // lower right edge.
    p.fillRect(paper.translated(4, 4), QColor(60, 60, 60));
    p.fillRect(paper, Qt::white);
    // The blank paper is still shown for no pages or a page out of range.
    if (!pages_ || page_ < 0 || std::size_t(page_) >= pages_->pageCount()) return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The canvas maps page units onto the paper rectangle, so replayed coordinates follow the
    // current scale.
    platform::QtPainterCanvas canvas(p, s, paper);
    pages_->replay(canvas, std::size_t(page_));
}

ReportPreview::ReportPreview(const rd::ReportJob& job, Prompter& prompter, QWidget* parent)
    : QDialog(parent), pages_(job.pages()), title_(job.title()), orientation_(job.orientation()),
      prompter_(prompter) {
    setObjectName(QStringLiteral("TFo_Vorschau"));
    setWindowTitle(QString::fromStdString("Vorschau - " + job.title()));
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    prev_ = new QPushButton(QStringLiteral("< &Zurück"), this);
    next_ = new QPushButton(QStringLiteral("&Weiter >"), this);
    pageBox_ = new QSpinBox(this);
    pageBox_->setObjectName(QStringLiteral("SE_Seite"));
    pageBox_->setPrefix(QStringLiteral("Seite "));
    pageCount_ = new QLabel(this);
    zoomBox_ = new QComboBox(this);
    zoomBox_->setObjectName(QStringLiteral("CB_Zoom"));
    // Item data is the zoom factor; 0.0 marks Ganze Seite and matches setZoom's fit rule, while
    // 150 gives 1.5.
    zoomBox_->addItem(QStringLiteral("Ganze Seite"), 0.0);
    for (int z : {50, 75, 100, 150, 200}) zoomBox_->addItem(QString::number(z) + " %", z / 100.0);
    auto* drucken = new QPushButton(QStringLiteral("&Drucken"), this);
    auto* pdf = new QPushButton(QStringLiteral("&PDF speichern"), this);
    auto* close = new QPushButton(QStringLiteral("S&chließen"), this);
    for (QWidget* w : {static_cast<QWidget*>(prev_), static_cast<QWidget*>(pageBox_),
                       static_cast<QWidget*>(pageCount_), static_cast<QWidget*>(next_)})
        tools->addWidget(w);
    tools->addSpacing(20);
    tools->addWidget(new QLabel(QStringLiteral("Zoom :"), this));
    tools->addWidget(zoomBox_);
    tools->addStretch(1);
    tools->addWidget(drucken);
    tools->addWidget(pdf);
    tools->addWidget(close);
    layout->addLayout(tools);
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new ReportPageView(this);
    view_->setPages(&pages_, 0);
    scroll_->setWidget(view_);
    layout->addWidget(scroll_, 1);
    statusLabel_ = new QLabel(this);
    layout->addWidget(statusLabel_);

    // The range is at least 1 so an empty job still gets a valid spin box; the label then reads
    // von 0.
    pageBox_->setRange(1, std::max(1, pages()));
    pageCount_->setText(QStringLiteral("von %1").arg(pages()));
    connect(prev_, &QPushButton::clicked, this, [this] { showPage(page_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { showPage(page_ + 1); });
    // The spin box counts from 1, pages from 0.
    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int v) { showPage(v - 1); });
    connect(zoomBox_, &QComboBox::currentIndexChanged, this,
            [this](int i) { setZoom(zoomBox_->itemData(i).toDouble()); });
    connect(drucken, &QPushButton::clicked, this, [this] { print(); });
    connect(pdf, &QPushButton::clicked, this, [this] { savePdf(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(orientation_ == Orientation::Landscape ? QSize(1200, 780) : QSize(900, 780));
    // The viewport may not have its final size yet; showEvent and resizeEvent redo the fit once
    // the window is laid out.
    setZoom(0);
    updateControls();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::showPage(int page) {
    if (pages() == 0) return;
    // Clamping makes Zurück on the first page and Weiter on the last harmless; without pages
    // nothing changes.
    page_ = std::clamp(page, 0, pages() - 1);
    updateControls();
    view_->setPages(&pages_, page_);
}

void ReportPreview::setZoom(double zoom) {
    zoom_ = zoom;
    const SizeF s = pages_.pageSize();
    double scale;
    if (zoom <= 0) {
        const QSize area = scroll_->viewport()->size() - QSize(30, 30);
        // 30 pixels stay free and the smaller ratio makes the whole page fit: an 870 × 650 area
        // with a 1990 × 2840 page gives min(0.437, 0.229) = 0.229.
        scale = std::min(area.width() / s.width, area.height() / s.height);
    } else {
        // At 100 % on a 96 dpi screen this is 96 / 254 ≈ 0.378 pixels per unit, since 254 units
        // make one inch.
        scale = zoom * logicalDpiX() / 254.0;  // units are 0.1 mm
    }
    // The floor of 0.05 keeps a tiny or not yet laid-out viewport from giving a zero or negative
    // scale.
    view_->setScale(std::max(0.05, scale));
}

void ReportPreview::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // Fixed zooms keep their scale when the window changes.
    if (zoom_ <= 0) setZoom(0);
}

void ReportPreview::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (zoom_ <= 0) setZoom(0);
}

void ReportPreview::updateControls() {
    // Without the blocker setValue would emit valueChanged and call showPage again.
    const QSignalBlocker block(pageBox_);
    pageBox_->setValue(page_ + 1);
    prev_->setEnabled(page_ > 0);
    next_->setEnabled(page_ + 1 < pages());
}

void ReportPreview::setStatus(const QString& s) {
    status_ = s;
    statusLabel_->setText(s);
}

bool ReportPreview::print() {
    if (pages() == 0) return false;
    // Targets are tried in order: a file from setPrintToFile, then a PDF file from the printer
    // options, then a printer.
    if (!printFile_.empty()) return savePdf(printFile_).has_value();
    if (choice_ && !choice_->pdfFile.empty()) return savePdf(choice_->pdfFile).has_value();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(orientation_ == Orientation::Landscape ? QPageLayout::Landscape
                                                                      : QPageLayout::Portrait);
    printer.setDocName(QString::fromStdString(title_));
    if (choice_) {
        if (!choice_->printer.empty()) printer.setPrinterName(QString::fromStdString(choice_->printer));
        printer.setCopyCount(choice_->copies);
        // With a preset choice no dialog checks the printer name, so an invalid printer ends here
        // with the message.
        if (!printer.isValid()) {
            prompter_.message("Fehler beim Druckbefehl !");
            return false;
        }
    } else {
        QPrintDialog dialog(&printer, this);
        dialog.setWindowTitle(QStringLiteral("Drucker einstellen"));
        if (dialog.exec() != QDialog::Accepted) return false;
    }
    platform::QtPainterCanvas canvas(printer);
    bool ok = true;
    // The loop stops at the first page that fails to begin or end; finish still runs, and any of
    // the three failures gives the same message.
    for (std::size_t p = 0; ok && p < pages_.pageCount(); ++p) {
        ok = canvas.beginPage();
        if (ok) {
            pages_.replay(canvas, p);
            ok = canvas.endPage();
        }
    }
    if (!canvas.finish() || !ok || printer.printerState() == QPrinter::Error) {
        prompter_.message("Fehler beim Druckbefehl !");
        return false;
    }
    setStatus(QStringLiteral("%1 Seite(n) gedruckt.").arg(pages()));
    return true;
}

std::optional<std::string> ReportPreview::savePdf(std::string path) {
    if (pages() == 0) return std::nullopt;
    // An empty path asks in a file dialog; cancelling it returns nullopt without a message.
    if (path.empty()) {
        const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("PDF speichern"),
                                                            QString::fromStdString(title_) + ".pdf",
                                                            QStringLiteral("PDF-Dateien (*.pdf)"), nullptr,
                                                            QFileDialog::DontUseNativeDialog);
        if (chosen.isEmpty()) return std::nullopt;
        path = chosen.toStdString();
    }
    platform::PdfDocument pdf(path, orientation_, title_);
    for (std::size_t p = 0; p < pages_.pageCount(); ++p) {
        // A page that cannot begin ends the loop; a message appears only if finish returns a
        // failure text.
        if (!pdf.canvas().beginPage()) break;
        pages_.replay(pdf.canvas(), p);
        pdf.canvas().endPage();
    }
    if (auto failure = pdf.finish()) {
        prompter_.message(*failure);
        return std::nullopt;
    }
    setStatus(QString::fromStdString("Gespeichert : " + path));
    // print relies on this path being set to report success.
    return path;
}

}  // namespace orv::ui
