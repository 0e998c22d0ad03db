#include "annual/ui/tfo_japrt.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>

#include "core/files.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/recording_canvas.h"
#include "core/ui/geometry.h"
#include "platform/pdf_document.h"
#include "platform/qt_canvas.h"
#include "core/ui/print_job.h"

namespace orv::ui {

namespace {
constexpr SizeF kScreenPage{2840, 1990};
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
        QRectF target = platform::QtPainterCanvas::fitPage(page, QRectF(rect()).adjusted(10, 10, -10, -10));
        target.moveTop(10);  // the page starts at the top; the area below scrolls
        if (owner_.whiteBackground()) p.fillRect(target, Qt::white);
        p.setPen(QColor(160, 160, 160));
        p.drawRect(target);
        platform::QtPainterCanvas canvas(p, page, target);
        owner_.drawScreenPage(canvas);
    }

private:
    TFo_JaPrt& owner_;
};

TFo_JaPrt::TFo_JaPrt(AnnualReportData data, AnnualLayout layout, Prompter& prompter, IniFile* programIni,
                     std::string exportDir, QWidget* parent)
    : QDialog(parent), data_(std::move(data)), layout_(layout), prompter_(prompter), programIni_(programIni),
      exportDir_(std::move(exportDir)) {
    setObjectName(QStringLiteral("Fo_JaPrt"));
    setWindowTitle(QString::fromStdString("Jahresbericht für " + std::to_string(data_.year)));
    auto* box = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    pageBox_ = new QComboBox(this);
    pageBox_->setObjectName(QStringLiteral("Seite"));
    pageBox_->setToolTip(kAll);
    pageBox_->addItem(kAll);
    for (int p = 1; p <= screenPages(); ++p) pageBox_->addItem(QString::number(p));
    tools->addWidget(pageBox_);
    auto button = [&](const QString& text, const QString& hint = {}) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString(text).remove('&').trimmed());
        if (!hint.isEmpty()) b->setToolTip(hint);
        tools->addWidget(b);
        return b;
    };
    QPushButton* prev = button(QStringLiteral("&Vorherige Seite"), QStringLiteral("Vorherige Seite anzeigen"));
    QPushButton* next = button(QStringLiteral("&Nächste Seite"), QStringLiteral("Nächste Seite anzeigen"));
    QPushButton* ansicht = button(QStringLiteral("&Ansicht"));
    QPushButton* print = button(QStringLiteral(" Aktuelle Seite &drucken"));
    QPushButton* pdf = button(QStringLiteral("&PDF speichern"));
    tools->addStretch();
    QPushButton* zurueck = button(QStringLiteral(" &Zurück"));
    box->addLayout(tools);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    view_ = new AnnualPageView(*this, scroll);
    scroll->setWidget(view_);
    box->addWidget(scroll, 1);
    statusLabel_ = new QLabel(this);
    box->addWidget(statusLabel_);

    connect(pageBox_, &QComboBox::textActivated, this, [this](const QString& t) { choosePage(t); });
    connect(prev, &QPushButton::clicked, this, [this] { previousPage(); });
    connect(next, &QPushButton::clicked, this, [this] { nextPage(); });
    connect(ansicht, &QPushButton::clicked, this, [this] { view_->update(); });
    connect(print, &QPushButton::clicked, this, [this] {
        if (pageBox_->currentText() == kAll) printAll();
        else printCurrentPage();
    });
    connect(pdf, &QPushButton::clicked, this, [this] {
        if (auto path = savePdf()) prompter_.message("Der Jahresbericht wurde als " + *path + " gespeichert.");
    });
    connect(zurueck, &QPushButton::clicked, this, &QDialog::accept);
    resize(1240, 780);
    if (programIni_) ui::restoreGeometry(this, *programIni_, "Fo_JaPrt");
    showPage(1);
}

TFo_JaPrt::~TFo_JaPrt() = default;

QWidget* TFo_JaPrt::pageView() const { return view_; }

void TFo_JaPrt::setWhiteBackground(bool on) {
    white_ = on;
    view_->update();
}

void TFo_JaPrt::done(int r) {
    if (programIni_) ui::saveGeometry(this, *programIni_, "Fo_JaPrt");
    QDialog::done(r);
}

int TFo_JaPrt::screenPages() const {
    const bool effluent = data_.effluent && !data_.head.pumpingStation;
    return annualPrintPages(static_cast<int>(data_.columns.size()), layout_.bildspalten, effluent);
}

void TFo_JaPrt::setStatus(const QString& text) {
    statusLabel_->setText(text);
    if (!text.isEmpty()) messageLog().info(text.toStdString());
}

void TFo_JaPrt::choosePage(const QString& item) {
    if (item == kAll) {
        printAll();
        return;
    }
    bool ok = false;
    const int n = item.toInt(&ok);
    if (ok) showPage(n);
}

void TFo_JaPrt::showPage(int page) {
    page_ = std::clamp(page, 1, screenPages());
    const int i = pageBox_->findText(QString::number(page_));
    if (i >= 0) pageBox_->setCurrentIndex(i);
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
    const int width = std::max(view_->parentWidget() ? view_->parentWidget()->width() : view_->width(), 400);
    view_->setMinimumHeight(static_cast<int>(width * extent_ / kScreenPage.width));
}

void TFo_JaPrt::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    fitView();
}

void TFo_JaPrt::drawScreenPage(Canvas& canvas) const {
    if (printing_) return;
    const double scale = layout_.skalierung > 0 ? layout_.skalierung : 1.0;
    const int size = std::max(1, static_cast<int>(std::lround(layout_.schriftgroesse / scale)));
    canvas.setBaseFont("Arial", size);
    const std::string failure =
        drawAnnualPage(canvas, data_, page_, screenPages(), layout_.bildspalten, {false, size, scale});
    if (!failure.empty()) messageLog().info(failure);
}

bool TFo_JaPrt::printWith(const std::function<void(Canvas&)>& draw) {
    PrintTarget target;
    target.file = printFile_;
    target.orientation = Orientation::Landscape;
    target.title = "Jahresbericht_" + std::to_string(data_.year);
    target.size = layout_.druckgroesse;
    printing_ = true;
    const bool ok = runPrintJob(target, prompter_, draw);
    printing_ = false;
    view_->update();
    return ok;
}

bool TFo_JaPrt::printCurrentPage() {
    return printWith([this](Canvas& c) {
        const int cols = limitAnnualPrintColumns(layout_.druckspalten, c.pageSize().width);
        const bool effluent = data_.effluent && !data_.head.pumpingStation;
        const int pages = annualPrintPages(static_cast<int>(data_.columns.size()), cols, effluent);
        if (!c.beginPage()) return;
        const std::string failure =
            drawAnnualPage(c, data_, std::min(page_, pages), pages, cols, {true, layout_.druckgroesse, 1.0});
        c.endPage();
        if (!failure.empty()) messageLog().info(failure);
    });
}

bool TFo_JaPrt::printAll() {
    const int cols = limitAnnualPrintColumns(layout_.druckspalten, kScreenPage.width);
    const bool effluent = data_.effluent && !data_.head.pumpingStation;
    const int pages = annualPrintPages(static_cast<int>(data_.columns.size()), cols, effluent);
    if (!prompter_.askYesNo("Der gesamte Jahresbericht wird jetzt gedruckt.\r\n" + std::to_string(pages) +
                            " Seiten mit " + std::to_string(cols) + "(max.=13) Werten/Seite ?"))
        return false;
    const bool ok = printWith([this](Canvas& c) {
        printAnnualReport(c, data_, layout_, [this](const std::string& s) {
            setStatus(QString::fromStdString(s));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    });
    setStatus({});
    pageBox_->setCurrentIndex(0);
    return ok;
}

std::optional<std::string> TFo_JaPrt::savePdf() {
    std::error_code ec;
    std::filesystem::create_directories(exportDir_, ec);
    const std::string path = joinPath(exportDir_, "Jahresbericht_" + std::to_string(data_.year) + ".pdf");
    platform::PdfDocument pdf(path, Orientation::Landscape, "Jahresbericht_" + std::to_string(data_.year));
    printAnnualReport(pdf.canvas(), data_, layout_);
    if (auto failure = pdf.finish()) {
        prompter_.message(*failure);
        return std::nullopt;
    }
    return path;
}

}  // namespace orv::ui
