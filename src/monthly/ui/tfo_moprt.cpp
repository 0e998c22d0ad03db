/*
 * Evaluates its MonthRun once, right after the window is first shown, and turns the outcome into a
 * MonthReport. It then shows either page 0 (the overview) or day pages on a fixed-size screen page
 * painted by PageView. The CB_Gruppe box, the previous/next buttons and the statistics,
 * single-value and view buttons all lead to showPage. showPage records page_, single_ and stats_,
 * fits a font size into the page and repaints. Screen, print and PDF all draw with
 * Monats_Uebersicht and Details_2, each on its own canvas. A report marked as coming from stored
 * data allows only the overview.
 */
#include "monthly/ui/tfo_moprt.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include "core/dates.h"
#include "core/ini.h"
#include "core/prompter.h"
#include "core/recording_canvas.h"
#include "model/plant_model.h"
#include "monthly/month_tables.h"
#include "platform/qt_canvas.h"

namespace orv::ui {

namespace {
// Both painting and the font-size fitting work in these page units.
constexpr SizeF kScreenPage{2840, 1990};  // the printable area of A4 landscape without a printer
const QString kOverview = QStringLiteral("Übersicht");
const QString kAll = QStringLiteral("Alle");
constexpr const char* kOnlyOverview = "Sie können nur die Übersicht anschauen !";
}  // namespace

// The drawing area: the page keeps its aspect ratio inside the widget.
class PageView : public QWidget {
public:
    explicit PageView(TFo_MoPrt& owner) : QWidget(&owner), owner_(owner) {
        setMinimumSize(400, 280);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // The 10-pixel margin keeps the red page edge visible. fitPage scales the page into the
        // remaining area while keeping its aspect ratio.
        const QRectF area = QRectF(rect()).adjusted(10, 10, -10, -10);
        const QRectF target = platform::QtPainterCanvas::fitPage(kScreenPage, area);
        p.setPen(QColor(200, 0, 0));  // the page's edge
        p.drawRect(target);
        // The canvas maps page units onto the target rectangle, so the drawing code never sees
        // widget pixels.
        platform::QtPainterCanvas canvas(p, kScreenPage, target);
        owner_.drawScreenPage(canvas);
    }

private:
    TFo_MoPrt& owner_;
};

namespace {
// This runs before the ReportWindow base is constructed, so the base already receives the resolved
// export directory.
ReportWindowOptions withExportDir(ReportWindowOptions o, PlantModel& model) {
    if (o.exportDir.empty()) o.exportDir = model.env().path("ORVENTIX_EXPORT");
    return o;
}
}  // namespace

TFo_MoPrt::TFo_MoPrt(MonthRun& run, PlantModel& model, IniFile& programIni, Prompter& prompter,
                     const ReportFlags& flags, MoPrtOptions options, QWidget* parent)
    : ReportWindow(prompter, nullptr, {}, withExportDir(std::move(options), model), parent), run_(run),
      model_(model), programIni_(programIni), prompter_(prompter), flags_(flags) {
    const MonthRunRequest& req = run_.request();
    setWindowTitle(QString::fromStdString("Monatsbericht für " + Monatsname(req.month) + " " +
                                          std::to_string(req.year)));
    // These are the settings until evaluation; evaluateOnce then replaces them with the report's
    // own settings.
    settings_ = readMonthReportSettings(programIni_);

    QComboBox* box = addPageBox(QStringLiteral("CB_Gruppe"),
                                QStringLiteral("Wählen Sie \"Alle\", um den gesamten Monatsbericht zu drucken."));
    box->setMinimumContentsLength(10);
    QPushButton* prev = addButton(QStringLiteral("Vorherige Seite"));
    QPushButton* next = addButton(QStringLiteral("Nächste Seite"));
    QPushButton* statistik = addButton(QStringLiteral("Statistik"));
    QPushButton* einzel = addButton(QStringLiteral("Einzelwerte"));
    QPushButton* ansicht = addButton(QStringLiteral("Ansicht"));
    QPushButton* drucken = addButton(QStringLiteral("Drucken"), QStringLiteral("Es wird nur die aktuelle Seite gedruckt."));
    QPushButton* alles = addButton(QStringLiteral("Alles drucken"));
    QPushButton* pdf = addButton(QStringLiteral("PDF speichern"));
    QPushButton* exportieren = addButton(QStringLiteral("Exportieren"), QStringLiteral("Einzelwerte exportieren"));
    addCloseButton(QStringLiteral(" &Zurück"));
    view_ = new PageView(*this);
    setBody(view_);

    connect(prev, &QPushButton::clicked, this, [this] {
        // "Previous" stops at page 1; the overview is reached only through the page box or
        // "Ansicht" on page 0.
        if (page_ > 1) showPage(page_ - 1, true, false);
    });
    connect(next, &QPushButton::clicked, this, [this] {
        if (page_ < screenPages() && !storedOnly()) showPage(page_ + 1, true, false);
        else if (storedOnly()) prompter_.message(kOnlyOverview);
    });
    // Coming from the overview, page_ is 0, so the statistics and single-value views jump to day
    // page 1.
    auto dayPageOnly = [this](bool single, bool stats) {
        if (!report_ || report_->columns.empty()) {
            prompter_.message("Sie haben keine Parameter ausgewählt !");
            return;
        }
        if (storedOnly()) {
            prompter_.message(kOnlyOverview);
            return;
        }
        showPage(page_ < 1 ? 1 : page_, single, stats);
    };
    connect(statistik, &QPushButton::clicked, this, [dayPageOnly] { dayPageOnly(false, true); });
    connect(einzel, &QPushButton::clicked, this, [dayPageOnly] { dayPageOnly(true, false); });
    // "Ansicht" always uses single values on the overview. On a day page it keeps the current
    // single-value and statistics modes.
    connect(ansicht, &QPushButton::clicked, this, [this] { showPage(page_, page_ == 0 || single_, stats_); });
    connect(drucken, &QPushButton::clicked, this, [this] { printCurrentPage(); });
    connect(alles, &QPushButton::clicked, this, [this] { choosePage(kAll); });
    connect(pdf, &QPushButton::clicked, this, [this] {
        if (auto path = savePdf()) prompter_.message("Der Monatsbericht wurde als " + *path + " gespeichert.");
    });
    connect(exportieren, &QPushButton::clicked, this, [this] { exportDetails(); });
    resize(1200, 760);
}

TFo_MoPrt::~TFo_MoPrt() = default;

bool TFo_MoPrt::storedOnly() const {
    // True only when a report exists and its month outcome is marked fromStored.
    return report_ && report_->run.month && report_->run.month->fromStored;
}

int TFo_MoPrt::screenPages() const {
    // Before evaluation there are no pages, so the page box lists no numbers.
    return report_ ? pageCount(static_cast<int>(report_->columns.size()), settings_.Bildspalten) : 0;
}

void TFo_MoPrt::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The zero-delay timer starts evaluation after the show event returns, so the window is
    // visible before evaluation's modal questions; the flags prevent a second scheduling.
    if (!evaluated_ && !evaluating_) QTimer::singleShot(0, this, [this] { evaluateOnce(); });
}

void TFo_MoPrt::evaluateOnce() {
    if (evaluated_ || evaluating_) return;
    evaluating_ = true;
    setStatus(QStringLiteral("Der Monat wird ausgewertet ..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    run_.evaluate();
    QApplication::restoreOverrideCursor();
    const MonthRunRequest& req = run_.request();
    report_ = prepareMonthReport(model_, run_.outcome(), req.month, req.year, flags_, programIni_);
    // From here on, page sizes, columns per page and fonts follow the settings stored in the
    // report.
    settings_ = report_->settings;
    evaluating_ = false;
    evaluated_ = true;
    setStatus({});
    fillPageBox();
    // A pumping station has no overview entry in the page box, so it opens on page 1, or on page 0
    // when there are no day pages.
    if (report_->pumpingStation()) showPage(screenPages() >= 1 ? 1 : 0, true, false);
    else showPage(0, true, false);
}

void TFo_MoPrt::fillPageBox() {
    QStringList items;
    if (!report_->pumpingStation()) items << kOverview;
    items << kAll;
    for (int p = 1; p <= screenPages(); ++p) items << QString::number(p);
    setPageItems(items);
}

void TFo_MoPrt::showPage(int page, bool single, bool stats) {
    page_ = page;
    single_ = single;
    stats_ = stats;
    // Keeps the page box in step with pages chosen through the buttons.
    showPageItem(page == 0 ? kOverview : QString::number(page));
    // The configured size may not fit the screen page: the screen takes the largest that does.
    if (report_) screenSize_ = fittedScreenSize();
    view_->update();
}

void TFo_MoPrt::choosePage(const QString& item) {
    if (!report_) return;
    if (item == kOverview) {
        showPage(0, true, false);
        return;
    }
    if (item == kAll) {
        printAll();
        return;
    }
    if (storedOnly()) {
        prompter_.message(kOnlyOverview);
        showPage(0, true, false);
        return;
    }
    bool ok = false;
    const int n = item.toInt(&ok);
    // Text that is not a number, or a number outside 1..screenPages(), is ignored and the page
    // stays as it is.
    if (ok && n >= 1 && n <= screenPages()) showPage(n, true, false);
}

void TFo_MoPrt::drawScreenPageAt(Canvas& canvas, int fontSize) const {
    PageStyle style;
    style.printing = false;
    style.scale = settings_.Skalierung;
    style.whiteBackground = whiteBackground();
    style.fontSize = fontSize;
    canvas.setBaseFont(options().reportFont, fontSize);
    if (page_ == 0) {
        if (report_->hasOverview()) Monats_Uebersicht(canvas, report_->overview(style));
        return;
    }
    if (!report_->days()) return;
    DayPageDraw d = report_->dayPage(style);
    // Each screen page shows Bildspalten columns. For example, page 3 with 8 columns per page
    // starts at column 16.
    d.first = (page_ - 1) * settings_.Bildspalten;
    d.count = settings_.Bildspalten;
    d.singleValues = single_;
    d.statistics = stats_;
    Details_2(canvas, d);
}

int TFo_MoPrt::fittedScreenSize() const {
    // The overview uses Schriftgroesse and day pages use Schriftgroesse2, both scaled by
    // Skalierung.
    const int wanted = screenFontSize(page_ == 0 ? settings_.Schriftgroesse : settings_.Schriftgroesse2,
                                      settings_.Skalierung);
    // Widths measured with the real fonts, one unit per pixel.
    QImage probe(8, 8, QImage::Format_RGB32);
    QPainter painter(&probe);
    platform::QtPainterCanvas measure(painter, kScreenPage, QRectF(0, 0, kScreenPage.width, kScreenPage.height));
    // Tries sizes from the wanted one down to 2. For each size the page is drawn into a
    // RecordingCanvas and every recorded text is measured. The first size at which all texts stay
    // inside the page width, and none lies above minus the page height, is used; if none fits, the
    // size is 1.
    for (int size = wanted; size > 1; --size) {
        RecordingCanvas rec(kScreenPage);
        drawScreenPageAt(rec, size);
        bool fits = true;
        for (const CanvasOp* t : rec.texts()) {
            const double w = measure.textWidth(t->text, t->font);
            // The left edge depends on alignment: bottom-left texts start at x, bottom-right texts
            // end at x, and others are centred. For example, a centred text 40 wide at x=100
            // starts at 80.
            const double left = t->align == Align::BottomLeft ? t->x : t->align == Align::BottomRight ? t->x - w
                                                                                                         : t->x - w / 2;
            if (t->y < -kScreenPage.height || left < 0 || left + w > kScreenPage.width) {
                fits = false;
                break;
            }
        }
        if (fits) return size;
    }
    return 1;
}

void TFo_MoPrt::drawScreenPage(Canvas& canvas) const {
    // Painting draws nothing during or before evaluation, so it never triggers the evaluation
    // itself.
    if (!report_ || evaluating_) return;
    drawScreenPageAt(canvas, screenSize_);
}

std::string TFo_MoPrt::documentName() const {
    const MonthRunRequest& req = run_.request();
    return "Monatsbericht_" + std::to_string(req.month) + "_" + std::to_string(req.year);
}

void TFo_MoPrt::printCurrentPage() {
    if (!report_) return;
    printJob(Orientation::Landscape, documentName(), settings_.Druckgroesse, [this](Canvas& c) {
        PageStyle style;
        style.fontSize = settings_.Druckgroesse;
        if (page_ == 0) {
            if (!report_->hasOverview()) return;
            // When beginPage fails, the job draws nothing.
            if (!c.beginPage()) return;
            Monats_Uebersicht(c, report_->overview(style));
            c.endPage();
            return;
        }
        DayPageDraw d = report_->dayPage(style);
        d.first = (page_ - 1) * settings_.Bildspalten;
        // The first column follows the screen page's Bildspalten, but the column count follows the
        // printer page width. Single values and statistics are always printed.
        d.count = report_->printColumns(c.pageSize().width);
        d.pageNo = page_;
        d.pages = 1;
        d.singleValues = true;
        d.statistics = true;
        if (!c.beginPage()) return;
        Details_2(c, d);
        c.endPage();
    });
}

void TFo_MoPrt::printAll() {
    if (storedOnly()) {
        prompter_.message(kOnlyOverview);
        return;
    }
    if (report_->columns.empty()) {
        prompter_.message("Keine Werte ausgewählt !");
        return;
    }
    // The columns a page holds on the paper the job will print on, not on the screen page.
    const int perPage = report_->printColumns(printablePage(Orientation::Landscape).width);
    const int pages = pageCount(static_cast<int>(report_->columns.size()), perPage);
    if (!prompter_.askYesNo(printAllQuestion(pages, perPage, report_->hasOverview()))) return;
    // One job for the whole report; the status names each page as it is drawn.
    printJob(Orientation::Landscape, documentName(), settings_.Druckgroesse,
             [this](Canvas& c) { report_->print(c, pageStatus()); });
    // Clears the per-page status text that the print job left behind.
    setStatus({});
}

std::optional<std::string> TFo_MoPrt::exportDetails() {
    // Unlike the batch dialog, this window always reports through message boxes.
    if (!report_ || !hasMonthDays(*report_)) {
        const MonthRunRequest& req = run_.request();
        prompter_.message(monthDetailsSkipped(req.month, req.year));
        return std::nullopt;
    }
    auto path = writeMonthDetails(*report_, options().exportDir, &prompter_);
    if (path) prompter_.message("Detaildaten wurden in " + *path + " gespeichert.");
    return path;
}

std::optional<std::string> TFo_MoPrt::savePdf() {
    if (!report_) return std::nullopt;
    // The file name comes from documentName(), e.g. month 3 of 2020 gives
    // "Monatsbericht_3_2020.pdf", and it contains every page through report_->print.
    return writePdf(documentName() + ".pdf", Orientation::Landscape, documentName(), settings_.Druckgroesse,
                    [this](Canvas& c) { report_->print(c, pageStatus()); });
}

}  // namespace orv::ui
