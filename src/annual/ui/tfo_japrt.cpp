/*
 * Displays the annual report page by page in a scrolling view, and prints it or saves it as a PDF.
 * AnnualPageView paints by asking TFo_JaPrt for the current page. showPage first draws that page
 * onto a RecordingCanvas to find how far its text reaches, and stores the result as extent_; the
 * view uses it as the page height, and fitView turns it into the view's minimum height. The
 * printing paths limit the columns to the width of the printer page rather than using the screen's
 * bildspalten, so screen and paper can have different page counts. printAll and savePdf draw the
 * whole report through printAnnualReport.
 */
#include "annual/ui/tfo_japrt.h"

#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

#include <cmath>

#include "core/log.h"
#include "core/prompter.h"
#include "core/recording_canvas.h"
#include "platform/qt_canvas.h"

namespace orv::ui {

namespace {
// The screen page in canvas units, 2840 wide and 1990 high; extent_ starts at the same height.
constexpr SizeF kScreenPage{2840, 1990};
// The first selector entry; printAll sets the selector back to index 0, which is this entry.
const QString kAll = QStringLiteral("Gesamtausdruck");
}  // namespace

class AnnualPageView : public QWidget {
public:
    explicit AnnualPageView(TFo_JaPrt& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
        setMinimumWidth(600);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // The page grows downwards when the screen fonts need more room than
        // the paper: the area then scrolls instead of cutting the footnotes.
        const SizeF page{kScreenPage.width, owner_.screenExtent()};
        // The page is fitted into the widget less a 10-pixel margin on every side, with the
        // measured extent as its height.
        QRectF target = platform::QtPainterCanvas::fitPage(page, QRectF(rect()).adjusted(10, 10, -10, -10));
        target.moveTop(10);  // the page starts at the top; the area below scrolls
        if (owner_.whiteBackground()) p.fillRect(target, Qt::white);
        p.setPen(QColor(160, 160, 160));
        p.drawRect(target);
        // The canvas maps page units onto the target rectangle, so the owner draws in page units
        // whatever the widget's size.
        platform::QtPainterCanvas canvas(p, page, target);
        owner_.drawScreenPage(canvas);
    }

private:
    TFo_JaPrt& owner_;
};

namespace {
// Only the export directory is set; every other window option keeps its default.
ReportWindowOptions annualOptions(std::string exportDir) {
    ReportWindowOptions o;
    o.exportDir = std::move(exportDir);
    return o;
}
}  // namespace

TFo_JaPrt::TFo_JaPrt(AnnualReportData data, AnnualLayout layout, Prompter& prompter, IniFile* programIni,
                     std::string exportDir, QWidget* parent)
    : ReportWindow(prompter, programIni, "Fo_JaPrt", annualOptions(std::move(exportDir)), parent),
      data_(std::move(data)), layout_(layout) {
    setObjectName(QStringLiteral("Fo_JaPrt"));
    setWindowTitle(QString::fromStdString("Jahresbericht für " + std::to_string(data_.year)));
    addPageBox(QStringLiteral("Seite"), kAll);
    // The selector holds "Gesamtausdruck" followed by "1" to the screen page count, for example
    // "Gesamtausdruck", "1", "2", "3" for three pages.
    QStringList items{kAll};
    for (int p = 1; p <= screenPages(); ++p) items << QString::number(p);
    setPageItems(items);
    QPushButton* prev = addButton(QStringLiteral("&Vorherige Seite"), QStringLiteral("Vorherige Seite anzeigen"));
    QPushButton* next = addButton(QStringLiteral("&Nächste Seite"), QStringLiteral("Nächste Seite anzeigen"));
    QPushButton* ansicht = addButton(QStringLiteral("&Ansicht"));
    QPushButton* print = addButton(QStringLiteral(" Aktuelle Seite &drucken"));
    QPushButton* pdf = addButton(QStringLiteral("&PDF speichern"));
    addCloseButton(QStringLiteral(" &Zurück"));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    view_ = new AnnualPageView(*this, scroll);
    scroll->setWidget(view_);
    setBody(scroll);

    connect(prev, &QPushButton::clicked, this, [this] { previousPage(); });
    connect(next, &QPushButton::clicked, this, [this] { nextPage(); });
    connect(ansicht, &QPushButton::clicked, this, [this] { view_->update(); });
    // With "Gesamtausdruck" selected the button prints the whole report after its question;
    // otherwise it prints only the page on screen.
    connect(print, &QPushButton::clicked, this, [this] {
        if (pageBox()->currentText() == kAll) printAll();
        else printCurrentPage();
    });
    connect(pdf, &QPushButton::clicked, this, [this] {
        // A message appears only when savePdf returns a path.
        if (auto path = savePdf()) this->prompter().message("Der Jahresbericht wurde als " + *path + " gespeichert.");
    });
    resize(1240, 780);
    // A stored geometry, when there is one, replaces the default size set just above.
    restoreWindowGeometry();
    // Showing page 1 also measures its extent before the first paint.
    showPage(1);
}

TFo_JaPrt::~TFo_JaPrt() = default;

QWidget* TFo_JaPrt::pageView() const { return view_; }

void TFo_JaPrt::whiteBackgroundChanged() { view_->update(); }

int TFo_JaPrt::screenPages() const {
    // The effluent block counts only when the data has one and the plant is not a pumping station;
    // both printing paths use the same rule.
    const bool effluent = data_.effluent && !data_.head.pumpingStation;
    return annualPrintPages(static_cast<int>(data_.columns.size()), layout_.bildspalten, effluent);
}

void TFo_JaPrt::choosePage(const QString& item) {
    // Choosing "Gesamtausdruck" prints at once instead of showing a page; an entry that is not a
    // number is ignored.
    if (item == kAll) {
        printAll();
        return;
    }
    bool ok = false;
    const int n = item.toInt(&ok);
    if (ok) showPage(n);
}

void TFo_JaPrt::showPage(int page) {
    // Out-of-range requests stop at the ends, so nextPage on the last page shows that page again.
    page_ = std::clamp(page, 1, screenPages());
    showPageItem(QString::number(page_));
    // How far down the page reaches, measured on a recording canvas.
    RecordingCanvas probe(kScreenPage);
    drawScreenPage(probe);
    double lowest = 0;
    for (const CanvasOp* t : probe.texts()) lowest = std::min(lowest, t->y - t->font.height);
    extent_ = std::max(kScreenPage.height, -lowest + 40);
    fitView();
    view_->update();
}

void TFo_JaPrt::fitView() {
    // The width of the widget that holds the view, and at least 400, sets the height through the
    // page's aspect ratio. Example: a width of 1420 and an extent of 1990 give a minimum height of
    // 1420 * 1990 / 2840 = 995.
    const int width = std::max(view_->parentWidget() ? view_->parentWidget()->width() : view_->width(), 400);
    view_->setMinimumHeight(static_cast<int>(width * extent_ / kScreenPage.width));
}

void TFo_JaPrt::resizeEvent(QResizeEvent* e) {
    ReportWindow::resizeEvent(e);
    fitView();
}

void TFo_JaPrt::drawScreenPage(Canvas& canvas) const {
    // Nothing is drawn while printing() is true.
    if (printing()) return;
    // The font size is divided by the scale, which counts as 1 when it is 0 or less. Example: size
    // 12 at scale 1.5 gives 8, and the result is never below 1.
    const double scale = layout_.skalierung > 0 ? layout_.skalierung : 1.0;
    const int size = std::max(1, static_cast<int>(std::lround(layout_.schriftgroesse / scale)));
    canvas.setBaseFont("Arial", size);
    const std::string failure =
        drawAnnualPage(canvas, data_, page_, screenPages(), layout_.bildspalten, {false, size, scale});
    if (!failure.empty()) messageLog().info(failure);
}

bool TFo_JaPrt::printCurrentPage() {
    return printJob(Orientation::Landscape, documentName(), layout_.druckgroesse, [this](Canvas& c) {
        // The columns and pages are worked out again from the canvas page of this job, and page_
        // is capped at the last print page, because the screen can have more pages than the paper.
        const int cols = limitAnnualPrintColumns(layout_.druckspalten, c.pageSize().width);
        const bool effluent = data_.effluent && !data_.head.pumpingStation;
        const int pages = annualPrintPages(static_cast<int>(data_.columns.size()), cols, effluent);
        // When no page can be started, nothing is drawn.
        if (!c.beginPage()) return;
        const std::string failure =
            drawAnnualPage(c, data_, std::min(page_, pages), pages, cols, {true, layout_.druckgroesse, 1.0});
        c.endPage();
        if (!failure.empty()) messageLog().info(failure);
    });
}

bool TFo_JaPrt::printAll() {
    // The columns a page holds on the paper the job will print on, not on the screen page.
    const int cols = limitAnnualPrintColumns(layout_.druckspalten, printablePage(Orientation::Landscape).width);
    const bool effluent = data_.effluent && !data_.head.pumpingStation;
    const int pages = annualPrintPages(static_cast<int>(data_.columns.size()), cols, effluent);
    // The question names the page count and the columns per page worked out above; answering no
    // prints nothing and returns false.
    if (!this->prompter().askYesNo("Der gesamte Jahresbericht wird jetzt gedruckt.\r\n" + std::to_string(pages) +
                             " Seiten mit " + std::to_string(cols) + "(max.=13) Werten/Seite ?"))
        return false;
    const bool ok = printJob(Orientation::Landscape, documentName(), layout_.druckgroesse,
                             [this](Canvas& c) { printAnnualReport(c, data_, layout_, pageStatus()); });
    // After the job the status line is cleared and the selector goes back to "Gesamtausdruck",
    // whether or not the job succeeded.
    setStatus({});
    pageBox()->setCurrentIndex(0);
    return ok;
}

std::optional<std::string> TFo_JaPrt::savePdf() {
    // The file name offered is "Jahresbericht_" + year + ".pdf", and it holds the whole report,
    // not only the page on screen.
    return writePdf(documentName() + ".pdf", Orientation::Landscape, documentName(), layout_.druckgroesse,
                    [this](Canvas& c) { printAnnualReport(c, data_, layout_); });
}

}  // namespace orv::ui
