#include "stats/ui/tfo_stat.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "core/files.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/ui/geometry.h"
#include "platform/widgets/canvas_page_view.h"
#include "platform/pdf_document.h"
#include "platform/qt_canvas.h"
#include "core/ui/print_job.h"

namespace orv::ui {

namespace {
constexpr SizeF kScreenPage{2840, 1990};  // landscape printable area without a printer
const QString kAll = QStringLiteral("Alle");
}  // namespace


TFo_Stat::TFo_Stat(StatReport report, StatLayout layout, Prompter& prompter, IniFile* programIni,
                   ReportWindowOptions options, QWidget* parent)
    : QDialog(parent), report_(std::move(report)), layout_(layout), prompter_(prompter), programIni_(programIni),
      options_(std::move(options)) {
    setObjectName(QStringLiteral("Fo_Stat"));
    setWindowTitle(QStringLiteral("Statistik"));
    auto* box = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    tools->addWidget(new QLabel(QStringLiteral("Seite :"), this));
    pageBox_ = new QComboBox(this);
    pageBox_->setObjectName(QStringLiteral("Seite"));
    pageBox_->setToolTip(QStringLiteral("\"Alle\" druckt die gesamte Statistik."));
    for (int p = 1; p <= screenPages(); ++p) pageBox_->addItem(QString::number(p));
    pageBox_->addItem(kAll);
    tools->addWidget(pageBox_);
    auto button = [&](const QString& text, const QString& hint = {}) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString(text).remove('&').trimmed());
        if (!hint.isEmpty()) b->setToolTip(hint);
        tools->addWidget(b);
        return b;
    };
    QPushButton* ansicht = button(QStringLiteral("&Ansicht"));
    QPushButton* drucken = button(QStringLiteral("&Drucken"), QStringLiteral("Druckt die Werte ab der aktuellen Seite."));
    QPushButton* alle = button(QStringLiteral("A&lle"), QStringLiteral("Druckt die gesamte Statistik."));
    QPushButton* pdf = button(QStringLiteral("&PDF speichern"));
    tools->addStretch();
    QPushButton* zurueck = button(QStringLiteral("&Zurück"));
    box->addLayout(tools);
    view_ = new platform::CanvasPageView(kScreenPage, [this](Canvas& c) { drawScreenPage(c); }, this);
    view_->setWhiteBackground(options_.whiteBackground);
    box->addWidget(view_, 1);
    statusLabel_ = new QLabel(this);
    box->addWidget(statusLabel_);

    connect(pageBox_, &QComboBox::textActivated, this, [this](const QString& t) { choosePage(t); });
    connect(ansicht, &QPushButton::clicked, this, [this] {
        if (report_.rows.empty()) prompter_.message("Sie haben keine Parameter ausgewählt !");
        showPage(page_);
    });
    connect(drucken, &QPushButton::clicked, this, [this] { printCurrentPage(); });
    connect(alle, &QPushButton::clicked, this, [this] { printAll(); });
    connect(pdf, &QPushButton::clicked, this, [this] {
        if (auto path = savePdf()) prompter_.message("Die Statistik wurde als " + *path + " gespeichert.");
    });
    connect(zurueck, &QPushButton::clicked, this, &QDialog::accept);
    resize(1200, 760);
    if (programIni_) ui::restoreGeometry(this, *programIni_, "Fo_Stat");
}

TFo_Stat::~TFo_Stat() = default;

int TFo_Stat::screenPages() const { return statPages(report_.rows.size(), layout_.bildzeilen); }

void TFo_Stat::closeEvent(QCloseEvent* e) {
    if (programIni_) ui::saveGeometry(this, *programIni_, "Fo_Stat");
    QDialog::closeEvent(e);
}

void TFo_Stat::done(int r) {
    if (programIni_) ui::saveGeometry(this, *programIni_, "Fo_Stat");
    QDialog::done(r);
}

void TFo_Stat::setStatus(const QString& text) {
    status_ = text;
    statusLabel_->setText(text);
    if (!text.isEmpty()) messageLog().info(text.toStdString());
}

void TFo_Stat::choosePage(const QString& item) {
    if (report_.rows.empty()) {
        prompter_.message("Keine Werte für Statistik ausgewählt !");
        return;
    }
    if (item == kAll) {
        printAll();
        return;
    }
    bool ok = false;
    const int n = item.toInt(&ok);
    if (ok) showPage(n);
}

void TFo_Stat::showPage(int page) {
    page_ = std::clamp(page, 1, screenPages());
    const int i = pageBox_->findText(QString::number(page_));
    if (i >= 0) pageBox_->setCurrentIndex(i);
    view_->update();
}

void TFo_Stat::drawScreenPage(Canvas& canvas) const {
    if (report_.rows.empty()) return;
    canvas.setBaseFont(options_.reportFont, layout_.schriftgroesse);
    std::string message;
    const std::size_t first = statScreenStart(page_, layout_.bildzeilen, report_.rows.size());
    if (Statistik_anzeigen(canvas, report_, first, layout_.bildzeilen, page_, 0, {false, layout_.schriftgroesse},
                           &message) != 0)
        messageLog().info(message);  // never a message box from inside a paint
}

bool TFo_Stat::printWith(const std::string& title, const std::function<void(Canvas&)>& draw) {
    PrintTarget target;
    target.file = printFile_;
    target.printerName = options_.printerName;
    target.orientation = Orientation::Portrait;
    target.title = title;
    target.face = options_.reportFont;
    target.size = layout_.druckgroesse;
    return runPrintJob(target, prompter_, draw);
}

bool TFo_Stat::printCurrentPage() {
    if (report_.rows.empty()) {
        prompter_.message("Sie haben keine Parameter ausgewählt !");
        return false;
    }
    const std::size_t first = statScreenStart(page_, layout_.bildzeilen, report_.rows.size());
    return printWith("Statistik", [&](Canvas& c) {
        if (!c.beginPage()) return;
        std::string message;
        if (Statistik_anzeigen(c, report_, first, layout_.druckzeilen, page_, 0, {true, layout_.druckgroesse},
                               &message) != 0)
            messageLog().info(message);
        c.endPage();
    });
}

bool TFo_Stat::printAll() {
    if (report_.rows.empty()) {
        prompter_.message("Sie haben keine Parameter ausgewählt !");
        return false;
    }
    const int pages = statPages(report_.rows.size(), layout_.druckzeilen);
    if (!prompter_.askYesNo("Die gesamte Statistik wird jetzt gedruckt.\r\n" + std::to_string(pages) + " Seiten mit " +
                            std::to_string(layout_.druckzeilen) + " Werten/Seite ?"))
        return false;
    // One job; the status line names each page as it is drawn.
    const bool ok = printWith("Statistik", [&](Canvas& c) {
        printStatistik(c, report_, layout_, [this](const std::string& s) {
            setStatus(QString::fromStdString(s));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    });
    setStatus({});
    showPage(1);
    return ok;
}

std::optional<std::string> TFo_Stat::savePdf() {
    if (report_.rows.empty()) {
        prompter_.message("Sie haben keine Parameter ausgewählt !");
        return std::nullopt;
    }
    std::error_code ec;
    std::filesystem::create_directories(options_.exportDir, ec);
    const std::string path = joinPath(options_.exportDir, "Statistik.pdf");
    platform::PdfDocument pdf(path, Orientation::Portrait, "Statistik");
    pdf.canvas().setBaseFont(options_.reportFont, layout_.druckgroesse);
    printStatistik(pdf.canvas(), report_, layout_, [this](const std::string& s) { setStatus(QString::fromStdString(s)); });
    setStatus({});
    if (auto failure = pdf.finish()) {
        prompter_.message(*failure);
        return std::nullopt;
    }
    return path;
}

}  // namespace orv::ui
