/*
 * A modal remarks editor built on QTextEdit: a dialog with two tool bars, an indent ruler and a
 * status bar. Its content is loaded from an RtfDocument with fillTextDocument and read back with
 * fromTextDocument. It runs in one of three modes: a month's remarks, a year's overview, or any
 * file. Together, mode_, month_, year_, filePath_ and fileIsText_ decide where save() writes and
 * in which format. Before any content is replaced or the dialog closes, confirmClose() is asked;
 * reject() and closeEvent() share closing_ so the question comes once. The journal and the main
 * menu open the editor through registerRemarks and registerRemarksMenus, each running it with
 * exec().
 */
#include "journal/ui/fo_bemerkungen.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/dates.h"
#include "core/files.h"
#include "core/log.h"
#include "core/prompter.h"
#include "journal/journal_view.h"
#include "journal/ui/print/remarks_print.h"
#include "journal/remarks.h"
#include "journal/ui/journal_page.h"
#include "model/plant_model.h"
#include "shell/menu_context.h"

namespace orv {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

constexpr const char* kReadOnlyHint = "Zur EINGABE von Bemerkungen müssen Sie in den \"Ändern\"-Modus wechseln !";
constexpr const char* kNoRemarks =
    "Keine Bemerkungen gefunden ! Zur Eingabe \r\nwechseln Sie bitte in den \"Ändern\"-Modus.";

// Compares through QString so the test ignores case: "notes.txt" and "NOTES.TXT" both match
// ".TXT".
bool endsWithNoCase(const std::string& s, const std::string& suffix) {
    return QString::fromStdString(s).endsWith(QString::fromStdString(suffix), Qt::CaseInsensitive);
}

}  // namespace

// ---- Paste without pictures --------------------------------------------------------

bool RemarksTextEdit::canInsertFromMimeData(const QMimeData* source) const {
    // Only text or HTML sources are accepted, so clipboard or drag content that holds nothing but
    // an image is refused.
    return source->hasText() || source->hasHtml();
}

void RemarksTextEdit::insertFromMimeData(const QMimeData* source) {
    // HTML is staged in a scratch document so that embedded pictures can be stripped before
    // anything reaches the editor.
    if (source->hasHtml()) {
        QTextDocument scratch;
        scratch.setHtml(source->html());
        // Pictures are object characters with an image format: drop them.
        QTextCursor c(&scratch);
        while (!(c = scratch.find(QString(QChar::ObjectReplacementCharacter), c)).isNull()) c.removeSelectedText();
        // Inserting the cleaned fragment keeps the character and block formatting the pasted HTML
        // carried for the remaining text.
        textCursor().insertFragment(QTextDocumentFragment(&scratch));
        return;
    }
    // Plain text goes in unformatted and takes the character format at the cursor.
    if (source->hasText()) textCursor().insertText(source->text());
}

// ---- The ruler ---------------------------------------------------------------------

IndentRuler::IndentRuler(QTextEdit* edit, QWidget* parent) : QWidget(parent), edit_(edit) {
    // Without mouse tracking, mouseMoveEvent arrives only while a button is held, which is the
    // only time a marker can be dragged.
    setMouseTracking(false);
    // The markers show the indents of the block under the cursor, so every cursor move needs a
    // repaint.
    connect(edit_, &QTextEdit::cursorPositionChanged, this, [this] { update(); });
    setToolTip("Einzüge: oben erste Zeile, unten links Absatz, rechts rechter Einzug");
}

QSize IndentRuler::sizeHint() const { return {400, 26}; }

// QTextBlockFormat margins are in points, so pixels per point is the logical DPI over 72; at 96
// dpi that is about 1.33.
double IndentRuler::pxPerPoint() const { return logicalDpiX() / 72.0; }

void IndentRuler::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    // x0 is where text starts (viewport left plus the document margin) and width is the text area
    // between both margins; mousePressEvent and mouseMoveEvent repeat this geometry, so they must
    // change together.
    const int x0 = edit_->viewport()->x() + static_cast<int>(edit_->document()->documentMargin());
    const int width = edit_->viewport()->width() - 2 * static_cast<int>(edit_->document()->documentMargin());
    p.fillRect(QRect(x0, 4, width, height() - 8), Qt::white);
    p.setPen(Qt::darkGray);
    // One centimetre is 72 / 2.54 ≈ 28.35 points, about 37.8 px at 96 dpi; every fifth tick is
    // drawn longer.
    const double cm = pxPerPoint() * 72.0 / 2.54;
    for (int i = 0; i * cm < width; ++i) {
        const int x = x0 + static_cast<int>(i * cm);
        p.drawLine(x, height() - 8, x, height() - (i % 5 == 0 ? 14 : 11));
    }
    // textIndent is relative to leftMargin, so the first-line marker sits at left + textIndent,
    // while the right marker is measured inward from the right edge of the text area.
    const QTextBlockFormat f = edit_->textCursor().blockFormat();
    const int left = x0 + static_cast<int>(f.leftMargin() * pxPerPoint());
    const int first = left + static_cast<int>(f.textIndent() * pxPerPoint());
    const int right = x0 + width - static_cast<int>(f.rightMargin() * pxPerPoint());
    p.setPen(Qt::black);
    p.setBrush(QColor(80, 80, 200));
    // The first-line marker hangs from the top edge; the left and right markers stand on the
    // bottom edge.
    p.drawPolygon(QPolygon({QPoint(first - 5, 2), QPoint(first + 5, 2), QPoint(first, 9)}));
    p.drawPolygon(QPolygon({QPoint(left - 5, height() - 2), QPoint(left + 5, height() - 2), QPoint(left, height() - 9)}));
    p.drawPolygon(
        QPolygon({QPoint(right - 5, height() - 2), QPoint(right + 5, height() - 2), QPoint(right, height() - 9)}));
}

// The hit test uses a 6 px tolerance. A press in the top half can only catch the first-line marker
// and one in the bottom half the left or right marker, the left winning where both overlap.
// dragging_ is 0, 1 or 2 for first, left or right; a miss leaves it unchanged.
void IndentRuler::mousePressEvent(QMouseEvent* e) {
    const int x0 = edit_->viewport()->x() + static_cast<int>(edit_->document()->documentMargin());
    const int width = edit_->viewport()->width() - 2 * static_cast<int>(edit_->document()->documentMargin());
    const QTextBlockFormat f = edit_->textCursor().blockFormat();
    const int left = x0 + static_cast<int>(f.leftMargin() * pxPerPoint());
    const int first = left + static_cast<int>(f.textIndent() * pxPerPoint());
    const int right = x0 + width - static_cast<int>(f.rightMargin() * pxPerPoint());
    const int x = static_cast<int>(e->position().x());
    const bool top = e->position().y() < height() / 2.0;
    if (top && std::abs(x - first) <= 6) dragging_ = 0;
    else if (!top && std::abs(x - left) <= 6) dragging_ = 1;
    else if (!top && std::abs(x - right) <= 6) dragging_ = 2;
}

void IndentRuler::mouseMoveEvent(QMouseEvent* e) {
    // A negative dragging_ means no marker is held; a read-only editor ignores the drag even
    // though a press can still pick a marker.
    if (dragging_ < 0 || edit_->isReadOnly()) return;
    const int x0 = edit_->viewport()->x() + static_cast<int>(edit_->document()->documentMargin());
    const int width = edit_->viewport()->width() - 2 * static_cast<int>(edit_->document()->documentMargin());
    // The mouse position is clamped to the text area and turned into points measured from x0.
    const double x = std::clamp(e->position().x() - x0, 0.0, static_cast<double>(width)) / pxPerPoint();
    QTextCursor c = edit_->textCursor();
    QTextBlockFormat f = c.blockFormat();
    // The first-line marker is dropped at an absolute position and stored as an indent relative to
    // the left margin.
    if (dragging_ == 0) f.setTextIndent(x - f.leftMargin());
    if (dragging_ == 1) {
        // Moving the left margin keeps the first line where it was: with left 20 and indent 10 the
        // first line is at 30; dragging left to 40 gives indent -10, still 30.
        const double firstAbs = f.leftMargin() + f.textIndent();
        f.setLeftMargin(x);
        f.setTextIndent(firstAbs - x);
    }
    // The right margin is the distance from the right edge: the text width in points minus the
    // mouse position.
    if (dragging_ == 2) f.setRightMargin(width / pxPerPoint() - x);
    // setBlockFormat on the editor's cursor applies the change to every block the selection
    // touches.
    c.setBlockFormat(f);
    update();
}

void IndentRuler::mouseReleaseEvent(QMouseEvent*) { dragging_ = -1; }

// ---- The editor --------------------------------------------------------------------

TFo_Bemerkungen::TFo_Bemerkungen(PlantModel& model, MessageLog& log, QWidget* parent)
    : QDialog(parent), model_(model), log_(log) {
    setObjectName("Fo_Bemerkungen");
    setWindowTitle(" Bemerkungen");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    edit_ = new RemarksTextEdit(this);
    edit_->setAcceptRichText(true);
    // Key presses reach the editor and mouse presses its viewport, so both carry the filter that
    // eventFilter turns into activity calls.
    edit_->installEventFilter(this);
    edit_->viewport()->installEventFilter(this);

    bar_ = new QToolBar(this);
    // The file actions go through member functions, so confirmation, modes and error messages are
    // handled in one place.
    bar_->addAction("Neu", this, [this] { newDocument(); })->setShortcut(QKeySequence::New);
    bar_->addAction("Öffnen …", this, [this] { openChosenFile(); })->setShortcut(QKeySequence::Open);
    bar_->addAction("Speichern", this, [this] { save(); })->setShortcut(QKeySequence::Save);
    bar_->addAction("Speichern unter …", this, [this] { saveAs(); });
    bar_->addAction("Drucken …", this, [this] { print(); })->setShortcut(QKeySequence::Print);
    bar_->addAction("PDF speichern …", this, [this] { savePdf(); });
    bar_->addSeparator();
    // Editing actions are connected straight to QTextEdit's own slots.
    bar_->addAction("Rückgängig", edit_, &QTextEdit::undo);
    bar_->addAction("Ausschneiden", edit_, &QTextEdit::cut);
    bar_->addAction("Kopieren", edit_, &QTextEdit::copy);
    bar_->addAction("Einfügen", edit_, &QTextEdit::paste);
    auto* bar2 = new QToolBar(this);
    font_ = new QFontComboBox(this);
    size_ = new QComboBox(this);
    size_->setEditable(true);
    // Preset sizes in points; the box is editable so that any other size can be typed.
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36}) size_->addItem(QString::number(s));
    bar2->addWidget(font_);
    bar2->addWidget(size_);
    // The style actions are checkable and receive their new state; syncFormatWidgets sets them
    // back from the format at the cursor.
    bold_ = bar2->addAction("F", this, [this](bool on) { setBold(on); });
    italic_ = bar2->addAction("K", this, [this](bool on) { edit_->setFontItalic(on); });
    underline_ = bar2->addAction("U", this, [this](bool on) { edit_->setFontUnderline(on); });
    for (QAction* a : {bold_, italic_, underline_}) a->setCheckable(true);
    bold_->setToolTip("Fett");
    italic_->setToolTip("Kursiv");
    underline_->setToolTip("Unterstrichen");
    bar2->addAction("Farbe …", this, [this] {
        const QColor c = QColorDialog::getColor(edit_->textColor(), this, "Schriftfarbe");
        if (c.isValid()) edit_->setTextColor(c);
    });
    bar2->addSeparator();
    bar2->addAction("Links", this, [this] { setAlignment(Qt::AlignLeft); });
    bar2->addAction("Zentriert", this, [this] { setAlignment(Qt::AlignHCenter); });
    bar2->addAction("Rechts", this, [this] { setAlignment(Qt::AlignRight); });
    bar2->addAction("Blocksatz", this, [this] { setAlignment(Qt::AlignJustify); });
    bar2->addAction("Aufzählung", this, [this] { toggleBullets(); });
    // The focus check keeps changes that do not come from the user from reformatting text;
    // syncFormatWidgets additionally blocks this signal while it sets the box.
    connect(font_, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        if (!edit_->hasFocus()) return;
        QTextCharFormat c;
        c.setFontFamilies({f.family()});
        edit_->mergeCurrentCharFormat(c);
    });
    // Runs when an entry is chosen or Enter is pressed. A comma is accepted as the decimal
    // separator, so "10,5" becomes 10.5; unparsable or non-positive values are ignored.
    connect(size_, &QComboBox::textActivated, this, [this](const QString& t) {
        bool ok = false;
        const double pt = QLocale::c().toDouble(QString(t).replace(',', '.'), &ok);
        if (ok && pt > 0) edit_->setFontPointSize(pt);
    });
    ruler_ = new IndentRuler(edit_, this);
    layout->addWidget(bar_);
    layout->addWidget(bar2);
    layout->addWidget(ruler_);
    layout->addWidget(edit_, 1);
    auto* status = new QStatusBar(this);
    position_ = new QLabel(status);
    changed_ = new QLabel(status);
    position_->setMinimumWidth(200);
    status->addWidget(position_);
    status->addWidget(changed_);
    layout->addWidget(status);
    // Each cursor move refreshes the line and column display and the state of the format widgets.
    connect(edit_, &QTextEdit::cursorPositionChanged, this, [this] {
        updateStatus();
        syncFormatWidgets();
    });
    // Tracks the document's modified flag so the "Geändert" label appears and disappears with it.
    connect(edit_->document(), &QTextDocument::modificationChanged, this, [this] { updateStatus(); });
    resize(960, 640);  // both tool bars without an overflow menu; fits 1280x800
}

// Loading marks the document unmodified and clears the undo stacks, so the load itself cannot be
// undone and confirmClose sees no change; the cursor then goes to the end.
void TFo_Bemerkungen::load(const RtfDocument& doc) {
    fillTextDocument(*edit_->document(), doc);
    edit_->document()->setModified(false);
    edit_->document()->clearUndoRedoStacks();
    QTextCursor c = edit_->textCursor();
    c.movePosition(QTextCursor::End);
    edit_->setTextCursor(c);
    updateStatus();
}

// editable_ is kept apart from the editor's read-only flag because save() and confirmClose()
// consult it for month remarks.
void TFo_Bemerkungen::setEditable(bool on) {
    editable_ = on;
    edit_->setReadOnly(!on);
    edit_->setToolTip(on ? QString() : QString(kReadOnlyHint));
}

// The read-only state is set after load so it applies to the freshly filled document.
void TFo_Bemerkungen::openMonth(int month, int year, const RtfDocument& doc, bool editable) {
    mode_ = RemarksMode::Month;
    month_ = month;
    year_ = year;
    setWindowTitle(qs(kRemarksPrefix + Monatsname(month) + " " + std::to_string(year)));
    load(doc);
    setEditable(editable);
}

// The yearly overview can always be edited.
void TFo_Bemerkungen::openAnnual(int year, const RtfDocument& doc) {
    mode_ = RemarksMode::Annual;
    year_ = year;
    setWindowTitle(qs(kRemarksPrefix + std::to_string(year)));
    load(doc);
    setEditable(true);
}

// On a read failure the editor keeps its mode, path and content and reports false.
bool TFo_Bemerkungen::openFile(const std::string& path) {
    const FileContents f = readWholeFile(path);
    if (f.status != FileStatus::Ok) {
        model_.env().prompter->message("Datei > " + path + " <  konnte nicht gelesen werden.", MessageKind::Error);
        return false;
    }
    mode_ = RemarksMode::File;
    filePath_ = path;
    // Saved as read: what was plain text stays plain text (ORVENTIX.INI, logs).
    fileIsText_ = !isRtf(f.bytes) || endsWithNoCase(path, ".TXT");
    setWindowTitle(qs(" Bemerkungen - " + path));
    // The log is passed so that pictures and destinations the reader skips are recorded.
    load(readRtf(f.bytes, &log_));
    setEditable(true);
    return true;
}

// Clearing filePath_ sends the first save() of a new document to saveAs(). False means the user
// cancelled the close confirmation.
bool TFo_Bemerkungen::newDocument() {
    if (!confirmClose()) return false;
    mode_ = RemarksMode::File;
    filePath_.clear();
    fileIsText_ = false;
    setWindowTitle(" Bemerkungen - Neues Dokument");
    load(RtfDocument{});
    setEditable(true);
    return true;
}

bool TFo_Bemerkungen::openChosenFile() {
    if (!confirmClose()) return false;
    const auto path = model_.env().prompter->chooseFile(
        "Datei öffnen", model_.env().programDir, {},
        "Rich Text (*.RTF *.rtf);;Text (*.TXT *.txt);;ORVENTIX-Dateien (*.BDV *.INI *.bdv *.ini);;"
        "Protokolle (*.LOG *.log);;Alle Dateien (*)");
    // False when the choice is cancelled or the chosen file cannot be read.
    return path && openFile(*path);
}

bool TFo_Bemerkungen::modified() const { return edit_->document()->isModified(); }
bool TFo_Bemerkungen::readOnly() const { return edit_->isReadOnly(); }
// The editor content is converted afresh on every call.
RtfDocument TFo_Bemerkungen::document() const { return fromTextDocument(*edit_->document()); }

std::string TFo_Bemerkungen::footer() const { return remarksFooter(model_); }

// The modified flag is cleared only after a write in one of the modes succeeds; a failed save
// returns false with the flag still set, which keeps confirmClose from discarding the changes.
bool TFo_Bemerkungen::save() {
    if (mode_ == RemarksMode::Month) {
        if (!editable_) {
            model_.env().prompter->message("Ändern nicht erlaubt !", MessageKind::Warning);
            return false;
        }
        if (!saveMonthRemarks(model_.env(), model_.plant(), month_, year_, document(), log_)) return false;
    } else if (mode_ == RemarksMode::Annual) {
        // Local only: the overview is built from the months, never sent.
        if (!writeFileAtomic(model_.env().path(annualRemarksFileName(year_)), writeRtf(document()))) return false;
    } else if (filePath_.empty()) {
        // saveAs clears the modified flag itself when it adopts the new path in file mode.
        return saveAs();  // a new document has no file yet
    } else {
        const RtfDocument d = document();
        // The format follows fileIsText_ as decided when the file was opened or last saved under a
        // new name.
        if (!writeFileAtomic(filePath_, fileIsText_ ? writePlainText(d) : writeRtf(d))) {
            model_.env().prompter->message("Datei > " + filePath_ + " <  konnte nicht gespeichert werden.",
                                           MessageKind::Error);
            return false;
        }
    }
    edit_->document()->setModified(false);
    return true;
}

bool TFo_Bemerkungen::saveAs() {
    QString selected;
    QString name = QFileDialog::getSaveFileName(this, "Speichern unter", qs(model_.env().programDir),
                                                "Rich Text (*.RTF);;Text (*.TXT)", &selected,
                                                QFileDialog::DontConfirmOverwrite);
    if (name.isEmpty()) return false;
    // A suffix comes from the chosen filter only when none was typed: "notes" with the Text filter
    // becomes "notes.TXT".
    if (QFileInfo(name).suffix().isEmpty()) name += selected.contains("TXT") ? ".TXT" : ".RTF";
    const std::string path = name.toStdString();
    if (fileExists(path) && !model_.env().prompter->askYesNo("Datei " + path + " überschreiben ?")) return false;
    // Names ending in .TXT or .BDV get plain text; everything else is written as RTF.
    const bool text = endsWithNoCase(path, ".TXT") || endsWithNoCase(path, ".BDV");
    const RtfDocument d = document();
    if (!writeFileAtomic(path, text ? writePlainText(d) : writeRtf(d))) {
        model_.env().prompter->message("Datei > " + path + " <  konnte nicht gespeichert werden.", MessageKind::Error);
        return false;
    }
    // Only file mode adopts the new name. In month or annual mode this writes a copy and leaves
    // the save target and the modified flag as they were.
    if (mode_ == RemarksMode::File) {
        filePath_ = path;
        fileIsText_ = text;
        edit_->document()->setModified(false);
    }
    return true;
}

void TFo_Bemerkungen::print() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    // Cancelling the print dialog prints nothing.
    if (dialog.exec() != QDialog::Accepted) return;
    printRemarks(document(), footer(), printer);
}

// An empty path asks for a target first; writeRemarksPdf returns a failure message or nothing, and
// the window title goes in as the PDF's title.
bool TFo_Bemerkungen::savePdf(const std::string& path) {
    std::string target = path;
    if (target.empty()) {
        const QString name = QFileDialog::getSaveFileName(this, "PDF speichern", qs(model_.env().programDir),
                                                          "PDF (*.pdf)");
        if (name.isEmpty()) return false;
        target = name.toStdString();
    }
    if (auto failure = writeRemarksPdf(document(), footer(), target, windowTitle().toStdString())) {
        model_.env().prompter->message(*failure, MessageKind::Error);
        return false;
    }
    return true;
}

void TFo_Bemerkungen::setBold(bool on) { edit_->setFontWeight(on ? QFont::Bold : QFont::Normal); }

void TFo_Bemerkungen::setAlignment(Qt::Alignment a) { edit_->setAlignment(a); }

// Inside a list the cursor's block is taken out of it and its indent reset to 0; otherwise the
// cursor's blocks become a disc-bulleted list one indent level deep.
void TFo_Bemerkungen::toggleBullets() {
    QTextCursor c = edit_->textCursor();
    if (QTextList* list = c.currentList()) {
        QTextBlockFormat f = c.blockFormat();
        list->remove(c.block());
        f.setIndent(0);
        c.setBlockFormat(f);
        return;
    }
    QTextListFormat lf;
    lf.setStyle(QTextListFormat::ListDisc);
    lf.setIndent(1);
    c.createList(lf);
}

void TFo_Bemerkungen::updateStatus() {
    const QTextCursor c = edit_->textCursor();
    // Line and column are shown 1-based: block number and position in block plus one.
    position_->setText(QString::asprintf("Zeile: %3d   Spalte: %3d", c.blockNumber() + 1, c.positionInBlock() + 1));
    changed_->setText(modified() ? "Geändert" : "");
}

void TFo_Bemerkungen::syncFormatWidgets() {
    const QTextCharFormat f = edit_->currentCharFormat();
    // Any weight from Bold upward counts as bold.
    bold_->setChecked(f.fontWeight() >= QFont::Bold);
    italic_->setChecked(f.fontItalic());
    underline_->setChecked(f.fontUnderline());
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty()) {
        // Blocks currentFontChanged so that reflecting the cursor's font does not write it back
        // into the text.
        const QSignalBlocker block(font_);
        font_->setCurrentFont(QFont(families.front()));
    }
    // A point size of 0 means the format sets none, and the box keeps its text.
    if (f.fontPointSize() > 0) size_->setEditText(QString::number(f.fontPointSize()));
}

bool TFo_Bemerkungen::confirmClose() {
    // Nothing needs asking when there are no changes, or when month remarks are not editable and
    // so could not be saved anyway.
    if (!modified() || (mode_ == RemarksMode::Month && !editable_)) return true;
    Prompter& p = *model_.env().prompter;
    if (mode_ == RemarksMode::Annual)
        p.message("Achtung ! Ihre Änderungen werden nicht gespeichert.\r\nBitte drucken Sie die die Datei vorher aus, "
                  "indem \r\nSie den folgenden Dialog eventuell abbrechen.",
                  MessageKind::Warning);
    // Cancel keeps the editor open, No discards the changes, and Yes closes only if the save
    // succeeds.
    const Answer a = p.askYesNoCancel("Änderungen speichern ?");
    if (a == Answer::Cancel) return false;
    if (a == Answer::No) return true;
    // A save that failed keeps the editor open with its changes.
    return save();
}

void TFo_Bemerkungen::reject() {
    // Once a close is confirmed, closing_ stops a close event arriving during the same shutdown
    // from asking again.
    if (!closing_ && !confirmClose()) return;
    closing_ = true;
    QDialog::reject();
}

void TFo_Bemerkungen::closeEvent(QCloseEvent* e) {
    // Shares closing_ with reject, so the window's close button and Escape ask the same question
    // once.
    if (closing_ || confirmClose()) {
        closing_ = true;
        e->accept();
        QDialog::closeEvent(e);
        return;
    }
    e->ignore();
}

bool TFo_Bemerkungen::eventFilter(QObject* o, QEvent* e) {
    // Every key or mouse press on the filtered objects reports to the optional activity callback;
    // the event itself is passed on untouched.
    if ((e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress) && activity) activity();
    return QDialog::eventFilter(o, e);
}

// ---- The entries of the journal and the main window ------------------------------------

namespace {

void openMonthRemarks(JournalView& view, PlantModel& model, MessageLog& log, QWidget* parent) {
    // Allows one month editor at a time; exec runs a nested event loop, so a second request can
    // arrive while the first is open.
    static bool open = false;
    if (open) {
        model.env().prompter->message("Fenster ist schon im Hintergrund geöffnet !");
        return;
    }
    const CivilDate d = decodeDate(view.selectedDate());
    const RemarksFetch f = fetchRemarks(model.env(), model.plant(), d.month, d.year);
    // On a network error no editor opens.
    if (f == RemarksFetch::NetworkError) {
        // No editor: an empty document saved from here would replace the stored remarks.
        model.env().prompter->message(kRemarksReadError, MessageKind::Error);
        return;
    }
    // Remarks are editable only while the journal view is in editing mode.
    bool editable = view.editing();
    RtfDocument doc;
    if (f == RemarksFetch::Found) {
        const FileContents file = readWholeFile(model.env().path(remarksFileName(d.month, d.year, model.plant())));
        // A stored file that cannot be read leaves the document empty and the editor read-only, so
        // that nothing can be saved over it.
        if (file.status != FileStatus::Ok) {
            model.env().prompter->message("Die Bemerkungen konnten nicht gelesen werden.\r\nSie werden nur angezeigt.",
                                          MessageKind::Warning);
            editable = false;
        } else {
            doc = readRtf(file.bytes, &log);
        }
    } else if (!view.editing()) {
        model.env().prompter->message(kNoRemarks);
        return;
    }
    // An editable empty document, whether nothing was found or the stored file held no paragraphs,
    // starts from the month's template.
    if (doc.paragraphs.empty() && editable) doc = newMonthRemarks(d.month, d.year);
    // The flag is set just before the modal run and cleared after it; the editor lives on the
    // stack for exactly that run.
    open = true;
    TFo_Bemerkungen editor(model, log, parent);
    editor.activity = [&view] { view.touch(); };
    editor.openMonth(d.month, d.year, doc, editable);
    editor.exec();
    open = false;
}

}  // namespace

void registerRemarks(JournalPage& page, JournalView& view, PlantModel& model, MessageLog& log) {
    // The callback captures view, model, log and page by reference, so they must outlive the
    // page's remarks entry.
    page.remarks = [&view, &model, &log, &page] { openMonthRemarks(view, model, log, page.window()); };
}

void ui::registerRemarksMenus(const MenuContext& m) {
    QMenu* annual = m.menu("Berichte/Jahresbericht");
    // The context is copied into the action's lambda so the action keeps it after m goes out of
    // scope.
    const MenuContext ctx = m;
    annual->addAction("Übersicht der Bemerkungen", m.window, [ctx] {
        PlantModel& model = *ctx.model;
        const int year = decodeDate(ctx.journalDate()).year;
        // The overview is rebuilt from the year of the journal date each time the entry is chosen,
        // then shown in a modal editor.
        const RemarksOverview o = buildRemarksOverview(model.env(), model.plant(), year, messageLog());
        TFo_Bemerkungen editor(model, messageLog(), ctx.window);
        editor.activity = ctx.activity;
        editor.openAnnual(year, o.doc);
        editor.exec();
    });
}

}  // namespace orv
