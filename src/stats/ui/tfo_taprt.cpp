#include "stats/ui/tfo_taprt.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "core/dates.h"
#include "core/files.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/recording_canvas.h"
#include "core/ui/geometry.h"
#include "platform/widgets/canvas_page_view.h"
#include "platform/pdf_document.h"
#include "platform/qt_canvas.h"
#include "core/ui/print_job.h"

namespace orv::ui {

namespace {
constexpr SizeF kScreenPage{2840, 1990};
}


TFo_TaPrt::TFo_TaPrt(std::vector<ProtocolEntry> entries, DayRecord day, double date, ProtocolHead head,
                     DayProtocolLayout layout, Prompter& prompter, IniFile* programIni, ReportWindowOptions options,
                     QWidget* parent)
    : QDialog(parent), entries_(std::move(entries)), day_(day), date_(date), head_(std::move(head)),
      layout_(std::move(layout)), prompter_(prompter), programIni_(programIni), options_(std::move(options)) {
    setObjectName(QStringLiteral("Fo_TaPrt"));
    setWindowTitle(QStringLiteral("Tagesprotokoll"));
    auto* box = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    auto button = [&](const QString& text, const QString& hint = {}) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString(text).remove('&').trimmed());
        if (!hint.isEmpty()) b->setToolTip(hint);
        tools->addWidget(b);
        return b;
    };
    QPushButton* back = button(QStringLiteral("<"), QStringLiteral("Vorheriges Blatt"));
    QPushButton* forward = button(QStringLiteral(">"), QStringLiteral("Nächstes Blatt"));
    QPushButton* print = button(QStringLiteral("&Tagesprotokoll drucken"), QStringLiteral("Alle Seiten werden ausgedruckt"));
    QPushButton* pdf = button(QStringLiteral("&PDF speichern"));
    tools->addStretch();
    QPushButton* zurueck = button(QStringLiteral("&Zurück"));
    box->addLayout(tools);
    view_ = new platform::CanvasPageView(kScreenPage, [this](Canvas& c) { drawScreenSheet(c); }, this);
    view_->setWhiteBackground(options_.whiteBackground);
    box->addWidget(view_, 1);
    statusLabel_ = new QLabel(this);
    box->addWidget(statusLabel_);
    connect(back, &QPushButton::clicked, this, [this] { previousSheet(); });
    connect(forward, &QPushButton::clicked, this, [this] { nextSheet(); });
    connect(print, &QPushButton::clicked, this, [this] { printAll(); });
    connect(pdf, &QPushButton::clicked, this, [this] {
        if (auto path = savePdf()) prompter_.message("Das Tagesprotokoll wurde als " + *path + " gespeichert.");
    });
    connect(zurueck, &QPushButton::clicked, this, &QDialog::accept);
    resize(1200, 760);
    if (programIni_) ui::restoreGeometry(this, *programIni_, "Fo_TaPrt");
    redraw();
}

TFo_TaPrt::~TFo_TaPrt() = default;

void TFo_TaPrt::done(int r) {
    if (programIni_) ui::saveGeometry(this, *programIni_, "Fo_TaPrt");
    QDialog::done(r);
}

void TFo_TaPrt::setStatus(const QString& text) {
    status_ = text;
    statusLabel_->setText(text);
    if (!text.isEmpty()) messageLog().info(text.toStdString());
}

void TFo_TaPrt::redraw() {
    // Where the sheet ends, from the layout itself (no fonts needed).
    RecordingCanvas probe(kScreenPage);
    next_ = drawProtocolSheet(probe, entries_, day_, date_, head_, starts_.back(), protocolScreenStyle(layout_), 1, 0)
                .next;
    view_->update();
}

void TFo_TaPrt::nextSheet() {
    if (entries_.empty()) {
        prompter_.message("Sie haben keine Parameter ausgewählt !");
        return;
    }
    if (next_ >= entries_.size() || next_ <= starts_.back()) {
        prompter_.message("Tagesprotokoll : Keine weiteren Werte vorhanden !");
        return;
    }
    starts_.push_back(next_);
    redraw();
}

void TFo_TaPrt::previousSheet() {
    if (starts_.size() > 1) starts_.pop_back();
    redraw();
}

void TFo_TaPrt::drawScreenSheet(Canvas& canvas) const {
    const SheetStyle s = protocolScreenStyle(layout_);
    canvas.setBaseFont(options_.reportFont, s.fontSize);
    const SheetResult r = drawProtocolSheet(canvas, entries_, day_, date_, head_, starts_.back(), s, 1, 0);
    if (r.status != 0) messageLog().info(r.message);  // never a message box inside a paint
}

bool TFo_TaPrt::printAll() {
    if (entries_.empty()) {
        prompter_.message("Sie haben keine Parameter ausgewählt !");
        return false;
    }
    PrintTarget target;
    target.file = printFile_;
    target.printerName = options_.printerName;
    target.orientation = Orientation::Landscape;
    target.title = "Tagesprotokoll_" + formatDate(date_);
    target.face = options_.reportFont;
    target.size = layout_.druckgroesse;
    const bool ok = runPrintJob(target, prompter_, [&](Canvas& c) {
        printDayProtocol(c, entries_, day_, date_, head_, protocolPrintStyle(layout_, c.pageSize().width),
                         [this](const std::string& s) {
                             setStatus(QString::fromStdString(s));
                             QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                         });
    });
    setStatus({});
    starts_.assign(1, 0);
    redraw();
    return ok;
}

std::optional<std::string> TFo_TaPrt::savePdf() {
    if (entries_.empty()) {
        prompter_.message("Sie haben keine Parameter ausgewählt !");
        return std::nullopt;
    }
    std::error_code ec;
    std::filesystem::create_directories(options_.exportDir, ec);
    const CivilDate d = decodeDate(date_);
    const std::string path = joinPath(options_.exportDir, "Tagesprotokoll_" + std::to_string(d.year) + "-" +
                                                              (d.month < 10 ? "0" : "") + std::to_string(d.month) +
                                                              "-" + (d.day < 10 ? "0" : "") + std::to_string(d.day) +
                                                              ".pdf");
    platform::PdfDocument pdf(path, Orientation::Landscape, "Tagesprotokoll");
    pdf.canvas().setBaseFont(options_.reportFont, layout_.druckgroesse);
    printDayProtocol(pdf.canvas(), entries_, day_, date_, head_, protocolPrintStyle(layout_, pdf.canvas().pageSize().width));
    if (auto failure = pdf.finish()) {
        prompter_.message(*failure);
        return std::nullopt;
    }
    return path;
}

}  // namespace orv::ui
