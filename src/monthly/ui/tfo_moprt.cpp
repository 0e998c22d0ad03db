#include "monthly/ui/tfo_moprt.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>

#include "core/dates.h"
#include "core/files.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/recording_canvas.h"
#include "model/plant_model.h"
#include "monthly/month_tables.h"
#include "platform/pdf_document.h"
#include "platform/qt_canvas.h"

namespace orv::ui {

namespace {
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
        const QRectF area = QRectF(rect()).adjusted(10, 10, -10, -10);
        const QRectF target = platform::QtPainterCanvas::fitPage(kScreenPage, area);
        p.setPen(QColor(200, 0, 0));  // the page's edge
        p.drawRect(target);
        platform::QtPainterCanvas canvas(p, kScreenPage, target);
        owner_.drawScreenPage(canvas);
    }

private:
    TFo_MoPrt& owner_;
};

TFo_MoPrt::TFo_MoPrt(MonthRun& run, PlantModel& model, IniFile& programIni, Prompter& prompter,
                     const ReportFlags& flags, MoPrtOptions options, QWidget* parent)
    : QDialog(parent), run_(run), model_(model), programIni_(programIni), prompter_(prompter), flags_(flags),
      options_(std::move(options)) {
    const MonthRunRequest& req = run_.request();
    setWindowTitle(QString::fromStdString("Monatsbericht für " + Monatsname(req.month) + " " +
                                          std::to_string(req.year)));
    settings_ = readMonthReportSettings(programIni_);

    auto* layout = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    pageBox_ = new QComboBox(this);
    pageBox_->setObjectName(QStringLiteral("CB_Gruppe"));
    pageBox_->setToolTip(QStringLiteral("Wählen Sie \"Alle\", um den gesamten Monatsbericht zu drucken."));
    pageBox_->setMinimumContentsLength(10);
    tools->addWidget(pageBox_);
    auto button = [&](const char* text, const char* hint = nullptr) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromUtf8(text).trimmed().remove('&'));
        if (hint) b->setToolTip(QString::fromUtf8(hint));
        tools->addWidget(b);
        return b;
    };
    QPushButton* prev = button("Vorherige Seite");
    QPushButton* next = button("Nächste Seite");
    QPushButton* statistik = button("Statistik");
    QPushButton* einzel = button("Einzelwerte");
    QPushButton* ansicht = button("Ansicht");
    QPushButton* drucken = button("Drucken", "Es wird nur die aktuelle Seite gedruckt.");
    QPushButton* alles = button("Alles drucken");
    QPushButton* pdf = button("PDF speichern");
    QPushButton* exportieren = button("Exportieren", "Einzelwerte exportieren");
    tools->addStretch();
    QPushButton* zurueck = button(" &Zurück");
    layout->addLayout(tools);
    view_ = new PageView(*this);
    layout->addWidget(view_, 1);
    statusLabel_ = new QLabel(this);
    layout->addWidget(statusLabel_);

    connect(pageBox_, &QComboBox::textActivated, this, [this](const QString& t) { choosePage(t); });
    connect(prev, &QPushButton::clicked, this, [this] {
        if (page_ > 1) showPage(page_ - 1, true, false);
    });
    connect(next, &QPushButton::clicked, this, [this] {
        if (page_ < screenPages() && !storedOnly()) showPage(page_ + 1, true, false);
        else if (storedOnly()) prompter_.message(kOnlyOverview);
    });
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
    connect(ansicht, &QPushButton::clicked, this, [this] { showPage(page_, page_ == 0 || single_, stats_); });
    connect(drucken, &QPushButton::clicked, this, [this] { printCurrentPage(); });
    connect(alles, &QPushButton::clicked, this, [this] { choosePage(kAll); });
    connect(pdf, &QPushButton::clicked, this, [this] {
        if (auto path = savePdf()) prompter_.message("Der Monatsbericht wurde als " + *path + " gespeichert.");
    });
    connect(exportieren, &QPushButton::clicked, this, [this] { exportDetails(); });
    connect(zurueck, &QPushButton::clicked, this, &QDialog::accept);
    resize(1200, 760);
}

TFo_MoPrt::~TFo_MoPrt() = default;

bool TFo_MoPrt::storedOnly() const {
    return report_ && report_->run.month && report_->run.month->fromStored;
}

int TFo_MoPrt::screenPages() const {
    return report_ ? pageCount(static_cast<int>(report_->columns.size()), settings_.Bildspalten) : 0;
}

void TFo_MoPrt::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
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
    settings_ = report_->settings;
    evaluating_ = false;
    evaluated_ = true;
    setStatus({});
    fillPageBox();
    if (report_->pumpingStation()) showPage(screenPages() >= 1 ? 1 : 0, true, false);
    else showPage(0, true, false);
}

void TFo_MoPrt::fillPageBox() {
    pageBox_->clear();
    if (!report_->pumpingStation()) pageBox_->addItem(kOverview);
    pageBox_->addItem(kAll);
    for (int p = 1; p <= screenPages(); ++p) pageBox_->addItem(QString::number(p));
    pageBox_->setCurrentIndex(0);
}

void TFo_MoPrt::showPage(int page, bool single, bool stats) {
    page_ = page;
    single_ = single;
    stats_ = stats;
    const QString item = page == 0 ? kOverview : QString::number(page);
    const int i = pageBox_->findText(item);
    if (i >= 0) pageBox_->setCurrentIndex(i);
    // The configured size may not fit the screen page: the screen takes the largest that does.
    if (report_) screenSize_ = fittedScreenSize();
    view_->update();
}

void TFo_MoPrt::setStatus(const QString& text) {
    status_ = text;
    statusLabel_->setText(text);
    if (!text.isEmpty()) messageLog().info(text.toStdString());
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
    if (ok && n >= 1 && n <= screenPages()) showPage(n, true, false);
}

void TFo_MoPrt::drawScreenPageAt(Canvas& canvas, int fontSize) const {
    PageStyle style;
    style.printing = false;
    style.scale = settings_.Skalierung;
    style.whiteBackground = options_.whiteBackground;
    style.fontSize = fontSize;
    canvas.setBaseFont(options_.reportFont, fontSize);
    if (page_ == 0) {
        if (report_->hasOverview()) Monats_Uebersicht(canvas, report_->overview(style));
        return;
    }
    if (!report_->days()) return;
    DayPageDraw d = report_->dayPage(style);
    d.first = (page_ - 1) * settings_.Bildspalten;
    d.count = settings_.Bildspalten;
    d.singleValues = single_;
    d.statistics = stats_;
    Details_2(canvas, d);
}

int TFo_MoPrt::fittedScreenSize() const {
    const int wanted = screenFontSize(page_ == 0 ? settings_.Schriftgroesse : settings_.Schriftgroesse2,
                                      settings_.Skalierung);
    // Widths measured with the real fonts, one unit per pixel.
    QImage probe(8, 8, QImage::Format_RGB32);
    QPainter painter(&probe);
    platform::QtPainterCanvas measure(painter, kScreenPage, QRectF(0, 0, kScreenPage.width, kScreenPage.height));
    for (int size = wanted; size > 1; --size) {
        RecordingCanvas rec(kScreenPage);
        drawScreenPageAt(rec, size);
        bool fits = true;
        for (const CanvasOp* t : rec.texts()) {
            const double w = measure.textWidth(t->text, t->font);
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
    if (!report_ || evaluating_) return;
    drawScreenPageAt(canvas, screenSize_);
}

bool TFo_MoPrt::printWith(const std::function<void(Canvas&)>& draw) {
    const MonthRunRequest& req = run_.request();
    const std::string title = "Monatsbericht_" + std::to_string(req.month) + "_" + std::to_string(req.year);
    printing_ = true;
    struct Reset {
        bool& b;
        ~Reset() { b = false; }
    } reset{printing_};
    if (!printFile_.empty()) {
        platform::PdfDocument pdf(printFile_, Orientation::Landscape, title);
        pdf.canvas().setBaseFont(options_.reportFont, settings_.Druckgroesse);
        draw(pdf.canvas());
        if (auto failure = pdf.finish()) {
            prompter_.message(*failure);
            return false;
        }
        return true;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (!options_.printerName.empty()) printer.setPrinterName(QString::fromStdString(options_.printerName));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(QString::fromStdString(title));
    if (printer.printerState() == QPrinter::Active) {
        prompter_.message("Drucker belegt !");
        return false;
    }
    if (!printer.isValid()) {
        prompter_.message("Fehler beim Druckbefehl !");
        return false;
    }
    platform::QtPainterCanvas canvas(printer);
    canvas.setBaseFont(options_.reportFont, settings_.Druckgroesse);
    draw(canvas);
    if (!canvas.finish() || printer.printerState() == QPrinter::Error) {
        prompter_.message("Fehler beim Druckbefehl !");
        return false;
    }
    return true;
}

void TFo_MoPrt::printCurrentPage() {
    if (!report_) return;
    printWith([this](Canvas& c) {
        PageStyle style;
        style.fontSize = settings_.Druckgroesse;
        if (page_ == 0) {
            if (!report_->hasOverview()) return;
            if (!c.beginPage()) return;
            Monats_Uebersicht(c, report_->overview(style));
            c.endPage();
            return;
        }
        DayPageDraw d = report_->dayPage(style);
        d.first = (page_ - 1) * settings_.Bildspalten;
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
    const int perPage = limitPrintColumns(settings_.Druckspalten, kScreenPage.width);
    const int pages = pageCount(static_cast<int>(report_->columns.size()), perPage);
    if (!prompter_.askYesNo(printAllQuestion(pages, perPage, report_->hasOverview()))) return;
    // One job for the whole report; the status names each page as it is drawn.
    printWith([this](Canvas& c) {
        report_->print(c, [this](const std::string& s) {
            setStatus(QString::fromStdString(s));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    });
    setStatus({});
}

std::optional<std::string> TFo_MoPrt::exportDetails() {
    if (!report_ || !hasMonthDays(*report_)) {
        const MonthRunRequest& req = run_.request();
        prompter_.message(monthDetailsSkipped(req.month, req.year));
        return std::nullopt;
    }
    const std::string dir = options_.exportDir.empty() ? model_.env().path("ORVENTIX_EXPORT") : options_.exportDir;
    auto path = writeMonthDetails(*report_, dir, &prompter_);
    if (path) prompter_.message("Detaildaten wurden in " + *path + " gespeichert.");
    return path;
}

std::optional<std::string> TFo_MoPrt::savePdf() {
    if (!report_) return std::nullopt;
    const MonthRunRequest& req = run_.request();
    std::string dir = options_.exportDir.empty() ? model_.env().path("ORVENTIX_EXPORT") : options_.exportDir;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string path =
        joinPath(dir, "Monatsbericht_" + std::to_string(req.month) + "_" + std::to_string(req.year) + ".pdf");
    platform::PdfDocument pdf(path, Orientation::Landscape,
                              "Monatsbericht_" + std::to_string(req.month) + "_" + std::to_string(req.year));
    pdf.canvas().setBaseFont(options_.reportFont, settings_.Druckgroesse);
    report_->print(pdf.canvas(), [this](const std::string& s) { setStatus(QString::fromStdString(s)); });
    setStatus({});
    if (auto failure = pdf.finish()) {
        prompter_.message(*failure);
        return std::nullopt;
    }
    return path;
}

}  // namespace orv::ui
