/*
 * Shows a day protocol in a report window sheet by sheet, and prints it as a landscape job or
 * saves it as a PDF. starts_ is a stack of the first entry index of every sheet visited; its back
 * is the current sheet. redraw lays out the current sheet on a RecordingCanvas to learn next_, the
 * entry where the following sheet begins. nextSheet pushes next_ and previousSheet pops. Measuring
 * and on-screen painting call drawProtocolSheet with the same start and protocolScreenStyle, so
 * next_ matches the sheet the user sees.
 */
#include "stats/ui/tfo_taprt.h"

#include <QPushButton>

#include "core/dates.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/recording_canvas.h"
#include "platform/widgets/canvas_page_view.h"

namespace orv::ui {

namespace {
// Used both for the view and for the probe canvas in redraw, so the measured sheet break and the
// painted one agree.
constexpr SizeF kScreenPage{2840, 1990};
}


TFo_TaPrt::TFo_TaPrt(std::vector<ProtocolEntry> entries, DayRecord day, double date, ProtocolHead head,
                     DayProtocolLayout layout, Prompter& prompter, IniFile* programIni, ReportWindowOptions options,
                     QWidget* parent)
    : ReportWindow(prompter, programIni, "Fo_TaPrt", std::move(options), parent), entries_(std::move(entries)),
      day_(day), date_(date), head_(std::move(head)), layout_(std::move(layout)) {
    setObjectName(QStringLiteral("Fo_TaPrt"));
    setWindowTitle(QStringLiteral("Tagesprotokoll"));
    QPushButton* back = addButton(QStringLiteral("<"), QStringLiteral("Vorheriges Blatt"));
    QPushButton* forward = addButton(QStringLiteral(">"), QStringLiteral("Nächstes Blatt"));
    QPushButton* print =
        addButton(QStringLiteral("&Tagesprotokoll drucken"), QStringLiteral("Alle Seiten werden ausgedruckt"));
    QPushButton* pdf = addButton(QStringLiteral("&PDF speichern"));
    addCloseButton(QStringLiteral("&Zurück"));
    view_ = new platform::CanvasPageView(kScreenPage, [this](Canvas& c) { drawScreenSheet(c); }, this);
    view_->setWhiteBackground(whiteBackground());
    setBody(view_);
    connect(back, &QPushButton::clicked, this, [this] { previousSheet(); });
    connect(forward, &QPushButton::clicked, this, [this] { nextSheet(); });
    connect(print, &QPushButton::clicked, this, [this] { printAll(); });
    connect(pdf, &QPushButton::clicked, this, [this] {
        if (auto path = savePdf()) this->prompter().message("Das Tagesprotokoll wurde als " + *path + " gespeichert.");
    });
    resize(1200, 760);
    restoreWindowGeometry();
    // Computes next_ for the first sheet before ">" can be pressed.
    redraw();
}

TFo_TaPrt::~TFo_TaPrt() = default;

void TFo_TaPrt::whiteBackgroundChanged() { view_->setWhiteBackground(whiteBackground()); }

bool TFo_TaPrt::noEntries() const {
    if (!entries_.empty()) return false;
    this->prompter().message("Sie haben keine Parameter ausgewählt !");
    return true;
}

void TFo_TaPrt::redraw() {
    // Where the sheet ends, from the layout itself (no fonts needed).
    RecordingCanvas probe(kScreenPage);
    // Only .next is kept; the probe's recorded drawing is discarded.
    next_ = drawProtocolSheet(probe, entries_, day_, date_, head_, starts_.back(), protocolScreenStyle(layout_), 1, 0)
                .next;
    view_->update();
}

void TFo_TaPrt::nextSheet() {
    if (noEntries()) return;
    // Stops when the end is reached or the sheet would not move forward. For example, with starts_
    // {0, 40} and next_ 40, the same start is not pushed twice.
    if (next_ >= entries_.size() || next_ <= starts_.back()) {
        this->prompter().message("Tagesprotokoll : Keine weiteren Werte vorhanden !");
        return;
    }
    starts_.push_back(next_);
    redraw();
}

void TFo_TaPrt::previousSheet() {
    // At least one start always remains, so "<" on the first sheet just redraws it.
    if (starts_.size() > 1) starts_.pop_back();
    redraw();
}

void TFo_TaPrt::drawScreenSheet(Canvas& canvas) const {
    const SheetStyle s = protocolScreenStyle(layout_);
    canvas.setBaseFont(options().reportFont, s.fontSize);
    const SheetResult r = drawProtocolSheet(canvas, entries_, day_, date_, head_, starts_.back(), s, 1, 0);
    if (r.status != 0) messageLog().info(r.message);  // never a message box inside a paint
}

bool TFo_TaPrt::printAll() {
    if (noEntries()) return false;
    const bool ok = printJob(Orientation::Landscape, "Tagesprotokoll_" + formatDate(date_), layout_.druckgroesse,
                             [&](Canvas& c) {
                                 printDayProtocol(c, entries_, day_, date_, head_,
                                                  protocolPrintStyle(layout_, c.pageSize().width), pageStatus());
                             });
    setStatus({});
    // Back to the first sheet; redraw then recomputes next_ for it.
    starts_.assign(1, 0);
    redraw();
    return ok;
}

std::optional<std::string> TFo_TaPrt::savePdf() {
    if (noEntries()) return std::nullopt;
    const CivilDate d = decodeDate(date_);
    // Month and day are zero-padded, for example 5 March 2013 gives
    // "Tagesprotokoll_2013-03-05.pdf".
    const std::string name = "Tagesprotokoll_" + std::to_string(d.year) + "-" + (d.month < 10 ? "0" : "") +
                             std::to_string(d.month) + "-" + (d.day < 10 ? "0" : "") + std::to_string(d.day) +
                             ".pdf";
    return writePdf(name, Orientation::Landscape, "Tagesprotokoll", layout_.druckgroesse, [&](Canvas& c) {
        // Unlike printAll, no pageStatus() is passed and no status line is cleared.
        printDayProtocol(c, entries_, day_, date_, head_, protocolPrintStyle(layout_, c.pageSize().width));
    });
}

}  // namespace orv::ui
