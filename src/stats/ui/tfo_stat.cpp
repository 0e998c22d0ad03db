/*
 * Shows a statistics report in a report window one screen page at a time, and prints it or saves
 * it as a PDF. The constructor builds a page selector listing pages 1..screenPages() followed by
 * "Alle", four buttons and a CanvasPageView that paints through drawScreenPage. page_ is the
 * shared state: it picks the rows drawn on screen and the first row printed by printCurrentPage.
 * The screen counts bildzeilen rows per page, while every print path counts druckzeilen rows. Each
 * action that needs rows checks for an empty report first and reports it through the prompter.
 */
#include "stats/ui/tfo_stat.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QHBoxLayout>

#include "core/log.h"
#include "core/prompter.h"
#include "platform/widgets/canvas_page_view.h"

namespace orv::ui {

namespace {
constexpr SizeF kScreenPage{2840, 1990};  // landscape printable area without a printer
// Both the last selector item and the value choosePage compares against, so the two always match.
const QString kAll = QStringLiteral("Alle");
}  // namespace

TFo_Stat::TFo_Stat(StatReport report, StatLayout layout, Prompter& prompter, IniFile* programIni,
                   ReportWindowOptions options, QWidget* parent)
    : ReportWindow(prompter, programIni, "Fo_Stat", std::move(options), parent), report_(std::move(report)),
      layout_(layout) {
    setObjectName(QStringLiteral("Fo_Stat"));
    setWindowTitle(QStringLiteral("Statistik"));
    tools()->addWidget(new QLabel(QStringLiteral("Seite :"), this));
    addPageBox(QStringLiteral("Seite"), QStringLiteral("\"Alle\" druckt die gesamte Statistik."));
    QStringList items;
    // screenPages() reads only report_ and layout_, which the initializer list has already set, so
    // the item list can be built before view_ exists.
    for (int p = 1; p <= screenPages(); ++p) items << QString::number(p);
    setPageItems(items << kAll);
    QPushButton* ansicht = addButton(QStringLiteral("&Ansicht"));
    QPushButton* drucken =
        addButton(QStringLiteral("&Drucken"), QStringLiteral("Druckt die Werte ab der aktuellen Seite."));
    QPushButton* alle = addButton(QStringLiteral("A&lle"), QStringLiteral("Druckt die gesamte Statistik."));
    QPushButton* pdf = addButton(QStringLiteral("&PDF speichern"));
    addCloseButton(QStringLiteral("&Zurück"));
    // The view gets no copy of the report: each repaint calls drawScreenPage, which reads page_ at
    // that moment. The view is a Qt child of the window and is destroyed with it.
    view_ = new platform::CanvasPageView(kScreenPage, [this](Canvas& c) { drawScreenPage(c); }, this);
    view_->setWhiteBackground(whiteBackground());
    setBody(view_);

    connect(ansicht, &QPushButton::clicked, this, [this] {
        // The message does not stop showPage. With no rows, drawScreenPage returns at once, so the
        // view paints nothing.
        if (report_.rows.empty()) this->prompter().message("Sie haben keine Parameter ausgewählt !");
        showPage(page_);
    });
    connect(drucken, &QPushButton::clicked, this, [this] { printCurrentPage(); });
    connect(alle, &QPushButton::clicked, this, [this] { printAll(); });
    connect(pdf, &QPushButton::clicked, this, [this] {
        // Only a returned path leads to the confirmation. With no rows, savePdf has already shown
        // its own message and returns nullopt.
        if (auto path = savePdf()) this->prompter().message("Die Statistik wurde als " + *path + " gespeichert.");
    });
    resize(1200, 760);
    // Runs after resize, so any geometry it applies replaces the 1200×760 default.
    restoreWindowGeometry();
}

TFo_Stat::~TFo_Stat() = default;

int TFo_Stat::screenPages() const { return statPages(report_.rows.size(), layout_.bildzeilen); }

void TFo_Stat::whiteBackgroundChanged() { view_->setWhiteBackground(whiteBackground()); }

// Shows the message as a side effect and returns true. Every caller returns at once on true.
bool TFo_Stat::noRows() const {
    if (!report_.rows.empty()) return false;
    this->prompter().message("Sie haben keine Parameter ausgewählt !");
    return true;
}

void TFo_Stat::choosePage(const QString& item) {
    // Checked before kAll, so "Alle" on an empty report never reaches the yes/no question in
    // printAll.
    if (report_.rows.empty()) {
        this->prompter().message("Keine Werte für Statistik ausgewählt !");
        return;
    }
    if (item == kAll) {
        printAll();
        return;
    }
    bool ok = false;
    // An item that is neither kAll nor a number fails toInt and is ignored.
    const int n = item.toInt(&ok);
    if (ok) showPage(n);
}

void TFo_Stat::showPage(int page) {
    // A request beyond the range is pulled back, for example page 9 of 4 shows page 4. The
    // selector is then set to the page actually shown.
    page_ = std::clamp(page, 1, screenPages());
    showPageItem(QString::number(page_));
    view_->update();
}

void TFo_Stat::drawScreenPage(Canvas& canvas) const {
    if (report_.rows.empty()) return;
    // The font is set before drawing so that Statistik_anzeigen measures with the report font at
    // the screen size schriftgroesse.
    canvas.setBaseFont(options().reportFont, layout_.schriftgroesse);
    std::string message;
    const std::size_t first = statScreenStart(page_, layout_.bildzeilen, report_.rows.size());
    // The same routine serves printing. Here the style pair carries false and the screen font
    // size, where printCurrentPage passes true and druckgroesse.
    if (Statistik_anzeigen(canvas, report_, first, layout_.bildzeilen, page_, 0, {false, layout_.schriftgroesse},
                           &message) != 0)
        messageLog().info(message);  // never a message box from inside a paint
}

bool TFo_Stat::printCurrentPage() {
    if (noRows()) return false;
    // The print starts at the screen page's first row but takes druckzeilen rows. The printed page
    // can therefore hold more or fewer rows than the screen shows.
    const std::size_t first = statScreenStart(page_, layout_.bildzeilen, report_.rows.size());
    return printJob(Orientation::Portrait, "Statistik", layout_.druckgroesse, [&](Canvas& c) {
        // If beginPage fails, nothing is drawn; the result of printJob is still what gets
        // returned.
        if (!c.beginPage()) return;
        std::string message;
        if (Statistik_anzeigen(c, report_, first, layout_.druckzeilen, page_, 0, {true, layout_.druckgroesse},
                               &message) != 0)
            messageLog().info(message);
        c.endPage();
    });
}

bool TFo_Stat::printAll() {
    if (noRows()) return false;
    // Counted with druckzeilen, because the question states the number of printer pages, not
    // screen pages.
    const int pages = statPages(report_.rows.size(), layout_.druckzeilen);
    // Answering no returns false before any job starts.
    if (!this->prompter().askYesNo("Die gesamte Statistik wird jetzt gedruckt.\r\n" + std::to_string(pages) +
                             " Seiten mit " + std::to_string(layout_.druckzeilen) + " Werten/Seite ?"))
        return false;
    // One job; the status line names each page as it is drawn.
    const bool ok = printJob(Orientation::Portrait, "Statistik", layout_.druckgroesse,
                             [&](Canvas& c) { printStatistik(c, report_, layout_, pageStatus()); });
    // Clears the per-page status line that pageStatus() filled during the job.
    setStatus({});
    // Back to the first screen page whether or not the job succeeded.
    showPage(1);
    return ok;
}

std::optional<std::string> TFo_Stat::savePdf() {
    if (noRows()) return std::nullopt;
    // Uses the same printStatistik call as printAll, so the PDF holds the same pages as the full
    // print.
    return writePdf("Statistik.pdf", Orientation::Portrait, "Statistik", layout_.druckgroesse,
                    [&](Canvas& c) { printStatistik(c, report_, layout_, pageStatus()); });
}

}  // namespace orv::ui
