/*
 * Builds the frame shared by report dialogs: a vertical layout holding the tool row, the page body
 * inserted beside it, and a status label at the bottom. Printing and PDF export both build a
 * PrintTarget from the window's options and the optional print file, so printablePage measures the
 * device that printJob later draws on. pageStatus creates a message window on first use with the
 * program's configured font, and both output paths hide it when they finish. Every way of closing
 * passes through done(), where a subclass can refuse through mayClose before the geometry is
 * saved.
 */
#include "shell/report_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "core/config.h"
#include "core/files.h"
#include "core/log.h"
#include "core/prompter.h"
#include "shell/fo_msg.h"
#include "shell/geometry.h"
#include "platform/pdf_document.h"

namespace orv::ui {

ReportWindow::ReportWindow(Prompter& prompter, IniFile* programIni, std::string geometryName,
                           ReportWindowOptions options, QWidget* parent)
    : QDialog(parent), prompter_(prompter), programIni_(programIni), geometryName_(std::move(geometryName)),
      options_(std::move(options)) {
    // The box starts as tool row at index 0 and status label at index 1; setBody inserts relative
    // to these positions.
    box_ = new QVBoxLayout(this);
    tools_ = new QHBoxLayout;
    box_->addLayout(tools_);
    statusLabel_ = new QLabel(this);
    box_->addWidget(statusLabel_);
}

ReportWindow::~ReportWindow() = default;

void ReportWindow::setMenuRow(QMenuBar* bar) { box_->setMenuBar(bar); }

QPushButton* ReportWindow::addButton(const QString& text, const QString& hint) {
    auto* b = new QPushButton(text, this);
    // Example: "&Drucken " gives the object name "Drucken", so the button can be found by its
    // visible text.
    b->setObjectName(QString(text).remove('&').trimmed());
    if (!hint.isEmpty()) b->setToolTip(hint);
    tools_->addWidget(b);
    return b;
}

QPushButton* ReportWindow::addCloseButton(const QString& text) {
    // The stretch pushes this button, and anything added after it, to the right end of the row.
    tools_->addStretch();
    QPushButton* b = addButton(text);
    connect(b, &QPushButton::clicked, this, &QDialog::accept);
    return b;
}

QComboBox* ReportWindow::addPageBox(const QString& objectName, const QString& hint) {
    pageBox_ = new QComboBox(this);
    pageBox_->setObjectName(objectName);
    pageBox_->setToolTip(hint);
    tools_->addWidget(pageBox_);
    // textActivated fires only on a user's choice, not on setCurrentIndex, so setPageItems and
    // showPageItem change the display without calling choosePage.
    connect(pageBox_, &QComboBox::textActivated, this, [this](const QString& t) { choosePage(t); });
    return pageBox_;
}

void ReportWindow::setPageItems(const QStringList& items) {
    // Only valid after addPageBox has created pageBox_.
    pageBox_->clear();
    pageBox_->addItems(items);
    pageBox_->setCurrentIndex(0);
}

void ReportWindow::showPageItem(const QString& item) {
    const int i = pageBox_->findText(item);
    if (i >= 0) pageBox_->setCurrentIndex(i);
}

void ReportWindow::setBody(QWidget* body, ToolRow row) {
    body_ = body;
    // Index 1 places the body between the tool row and the status label; index 0 puts it above the
    // tool row, so the buttons sit under the page.
    box_->insertWidget(row == ToolRow::Top ? 1 : 0, body, 1);
}

QVBoxLayout* ReportWindow::setBodyLayout(ToolRow row) {
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    setBody(body, row);
    return layout;
}

void ReportWindow::hideStatusLine() { statusLabel_->hide(); }

void ReportWindow::setStatus(const QString& text) {
    status_ = text;
    statusLabel_->setText(text);
    // Each non-empty status text is also written to the message log; clearing the line logs
    // nothing.
    if (!text.isEmpty()) messageLog().info(text.toStdString());
}

std::function<void(const std::string&)> ReportWindow::pageStatus() {
    return [this](const std::string& s) {
        setStatus(QString::fromStdString(s));
        // The status window and its settings are created for the first page reported and reused
        // for later ones; font_ owns the settings handed to the window by pointer.
        if (!statusWindow_) {
            font_ = std::make_unique<ProgramSettings>();
            // Without an ini file the ProgramSettings defaults are used as they are.
            if (programIni_) {
                try {
                    font_->schriftart = programIni_->readString("Programm", "Schriftart", font_->schriftart);
                    font_->schriftgroesse = programIni_->readInteger("Programm", "Schriftgroesse", font_->schriftgroesse);
                } catch (...) {
                    // an unreadable key keeps the window's own font
                }
            }
            statusWindow_ = new TFo_Msg(font_.get(), this);
        }
        statusWindow_->showText(s);  // paints at once and lets this window repaint
    };
}

void ReportWindow::closeStatusWindow() {
    if (statusWindow_) statusWindow_->hide();
}

void ReportWindow::setWhiteBackground(bool on) {
    options_.whiteBackground = on;
    // The subclass hook runs before the repaint request, so changes it makes are picked up by the
    // next paint.
    whiteBackgroundChanged();
    update();
}

void ReportWindow::restoreWindowGeometry() {
    if (programIni_ && !geometryName_.empty()) ui::restoreGeometry(this, *programIni_, geometryName_);
}

void ReportWindow::done(int r) {
    // Every way out (the close box, Esc, "Zurück") ends here: the geometry is saved once.
    if (!mayClose()) return;
    // Reached only when mayClose allowed the close, so a refused close leaves the stored geometry
    // untouched.
    if (programIni_ && !geometryName_.empty()) ui::saveGeometry(this, *programIni_, geometryName_);
    QDialog::done(r);
}

PrintTarget ReportWindow::target(Orientation orientation, const std::string& title, int fontSize) const {
    PrintTarget t;
    // An empty printFile_ sends the job to the printer; a path set by setPrintToFile sends it to
    // that PDF file.
    t.file = printFile_;
    t.orientation = orientation;
    t.title = title;
    t.face = options_.reportFont;
    t.size = fontSize;
    return t;
}

SizeF ReportWindow::printablePage(Orientation orientation) const {
    // Only the file and the orientation decide the page: the title is only the document name, and
    // the font size is not used when measuring.
    return ui::printablePage(target(orientation, {}, 0));
}

bool ReportWindow::printJob(Orientation orientation, const std::string& title, int fontSize,
                            const std::function<void(Canvas&)>& draw) {
    // printing_ is true only while runPrintJob runs, so printing() called from inside draw reports
    // true.
    printing_ = true;
    const bool ok = runPrintJob(target(orientation, title, fontSize), prompter_, draw);
    printing_ = false;
    // On success and on failure alike, the status window is hidden and the window is repainted.
    closeStatusWindow();
    update();
    return ok;
}

std::optional<std::string> ReportWindow::writePdf(const std::string& fileName, Orientation orientation,
                                                  const std::string& title, int fontSize,
                                                  const std::function<void(Canvas&)>& draw) {
    std::error_code ec;
    // The error code keeps create_directories from throwing; a failure to create the directory is
    // not reported at this point.
    std::filesystem::create_directories(options_.exportDir, ec);
    const std::string path = joinPath(options_.exportDir, fileName);
    platform::PdfDocument pdf(path, orientation, title);
    pdf.canvas().setBaseFont(options_.reportFont, fontSize);
    draw(pdf.canvas());
    // The status window and the status line are cleared before finish, so any failure message
    // appears once the page status is gone.
    closeStatusWindow();
    setStatus({});
    if (auto failure = pdf.finish()) {
        prompter_.message(*failure);
        return std::nullopt;
    }
    return path;
}

}  // namespace orv::ui
