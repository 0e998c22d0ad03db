// TForm1's view options, colour menus and screen print.
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>

#include "app/app_colours.h"
#include "app/form1.h"
#include "core/log.h"
#include "core/prompter.h"
#include "shell/fo_drucker.h"
#include "shell/fo_formate.h"
#include "shell/fo_meldungen.h"
#include "journal/ui/journal_page.h"
#include "model/ui/auswahl_page.h"

namespace orv {

namespace {

// A widget's background (and, where given, its text) in a stored colour.
void paintBackground(QWidget* w, const QColor& background) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, background);
    w->setPalette(p);
    // Without auto-fill a child widget does not paint the palette's Window colour itself, so the
    // new background would not show.
    w->setAutoFillBackground(true);
}

}  // namespace

// Uses scroll_, journalPage_ and meldungen_, so these must exist before this is called.
void TForm1::buildViewMenus(QMenu* view) {
    QAction* scrollBars = view->addAction("Laufleisten");
    scrollBars->setCheckable(true);
    scrollBars->setChecked(true);
    connect(scrollBars, &QAction::toggled, this, [this](bool on) {
        // Checked gives scroll bars as needed in both directions; unchecked hides both entirely.
        const auto policy = on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
        scroll_->setHorizontalScrollBarPolicy(policy);
        scroll_->setVerticalScrollBarPolicy(policy);
    });
    whiteBackground_ = view->addAction("Grafikhintergrund weiß");
    whiteBackground_->setCheckable(true);
    rightMouse_ = view->addAction("Rechte Maustaste benutzen");
    rightMouse_->setCheckable(true);
    rightMouse_->setChecked(true);
    // This entry does nothing of its own: it reruns editingChanged with the view's current editing
    // state.
    connect(rightMouse_, &QAction::toggled, this, [this] { editingChanged(view_.editing()); });
    // Right-clicking the journal list shows the actions added to the list itself.
    journalPage_->list()->setContextMenuPolicy(Qt::ActionsContextMenu);
    view->addSeparator();
    // In Qt action text, "&&" shows one literal ampersand instead of marking a shortcut letter.
    view->addAction("Schriftart && Größe", this, [this] {
        ui::TFo_Formate dlg(config_.ini(), prompter_, this);
        dlg.exec();
    });
    view->addAction("Drucker", this, [this] { ui::choosePrinter(config_, prompter_, this); });
    view->addAction("Bildschirm drucken", this, [this] { screenPrint(); });
    view->addSeparator();
    view->addAction("Meldungen", this, [this] {
        meldungen_->show();
        meldungen_->raise();
    });
}

void TForm1::buildColourMenus(QMenu* colours) {
    struct Entry {
        const char* caption;
        const char* section;
        const char* key;
        int ProgramSettings::*field;
    };
    // Static, so each `e` captured by reference in the lambdas below stays valid after this
    // function returns.
    static const Entry entries[] = {
        {"Formular", "Hauptform", "Farbe", &ProgramSettings::farbe},
        {"Obere Leiste", "Hauptform", "FarbeP4", &ProgramSettings::farbeP4},
        {"Statusleiste", "Hauptform", "FarbeP2", &ProgramSettings::farbeP2},
        {"Hauptfeld", "Hauptform", "FarbeP5", &ProgramSettings::farbeP5},
        {"Klärwerk", "Hauptform", "FarbeLabel", &ProgramSettings::farbeLabel},
        {"Schrift", "Hauptform", "FarbeSchrift", &ProgramSettings::farbeSchrift},
        {"Liste Block 1", "Farben", "Block1", &ProgramSettings::block1},
        {"Liste Block 2", "Farben", "Block2", &ProgramSettings::block2},
    };
    for (const Entry& e : entries) {
        colours->addAction(e.caption, this, [this, &e] {
            guarded("FarbeClick", [&] {
                // A reference into the in-memory settings, so the assignment below changes the
                // live value that applyColours reads.
                int& stored = config_.settings().*e.field;
                // The window's button colour is handed to colourFromStored alongside the stored
                // value as its alternative.
                const QColor initial = colourFromStored(stored, palette().color(QPalette::Button));
                std::optional<QColor> chosen;
                // A chooser set through setColourChooser replaces the dialog, so tests can answer
                // without a modal window.
                if (colourChooser_) {
                    chosen = colourChooser_(initial, QString::fromUtf8(e.caption));
                } else {
                    const QColor c = QColorDialog::getColor(initial, this, QString::fromUtf8(e.caption));
                    // getColor returns an invalid colour on cancel, so `chosen` stays empty.
                    if (c.isValid()) chosen = c;
                }
                // On cancel the setting, the INI and the painted colours are all left unchanged.
                if (!chosen) return;
                stored = storedFromColour(*chosen);
                config_.ini().writeInteger(e.section, e.key, stored);
                applyColours();
            });
        });
    }
}

// Each stored colour goes to its own area, with the application palette's button colour as the
// alternative.
void TForm1::applyColours() {
    const ProgramSettings& s = config_.settings();
    const QColor face = QApplication::palette().color(QPalette::Button);
    paintBackground(this, colourFromStored(s.farbe, face));
    paintBackground(topPanel_, colourFromStored(s.farbeP4, face));
    paintBackground(statusBar(), colourFromStored(s.farbeP2, face));
    // Both pages share the "Hauptfeld" colour.
    for (QWidget* page : {static_cast<QWidget*>(journalPage_), static_cast<QWidget*>(auswahlPage_)})
        paintBackground(page, colourFromStored(s.farbeP5, face));
    // The plant title takes two settings: FarbeLabel for its background and FarbeSchrift for its
    // text.
    QPalette tp = title_->palette();
    tp.setColor(QPalette::Window, colourFromStored(s.farbeLabel, face));
    tp.setColor(QPalette::WindowText, colourFromStored(s.farbeSchrift, face));
    title_->setPalette(tp);
    title_->setAutoFillBackground(true);
    title_->setContentsMargins(8, 2, 8, 2);
    // The journal page also receives farbeWechseln, which has no entry in the colour menu.
    journalPage_->setColours({s.farbeWechseln, s.block1, s.block2});
}

// `ok` becomes true only once the page has been drawn and finished without a printer error.
bool TForm1::screenPrint() {
    bool ok = false;
    guarded("Bildschirmdrucken1Click", [&] {
        QPrinter printer(QPrinter::HighResolution);
        // A file set by setScreenPrintFile skips the printer setup and produces a PDF.
        if (!screenPrintFile_.empty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(screenPrintFile_));
        } else {
            ui::setupPrinter(printer);
        }
        // Always landscape, whatever the setup chose.
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setDocName("ORVENTIX 7");
        const QPixmap shot = grab();
        QPainter painter;
        // An invalid printer, an empty capture or a failed begin each give the same message and
        // leave `ok` false.
        if (!printer.isValid() || shot.isNull() || !painter.begin(&printer)) {
            prompter_.message("Drucker ungeeignet !", MessageKind::Error);
            return;
        }
        // Scaled to the page, the aspect ratio kept.
        const QRect page = painter.viewport();
        QSize size = shot.size();
        // Example: a 1600x900 capture on a 4000x2800 page scales by 2.5 to 4000x2250, limited by
        // the width.
        size.scale(page.size(), Qt::KeepAspectRatio);
        // Drawn from the page's top-left corner without centring, so any spare space lies below or
        // to the right.
        painter.drawPixmap(QRect(page.topLeft(), size), shot);
        ok = painter.end() && printer.printerState() != QPrinter::Error;
        if (!ok) prompter_.message("Drucker ungeeignet !", MessageKind::Error);
    });
    return ok;
}

}  // namespace orv
