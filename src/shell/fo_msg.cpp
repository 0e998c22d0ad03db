/*
 * A small status window that stays on top of the others while a long procedure runs. The procedure
 * sets the text and paints it through showText, since its own work keeps the event loop from
 * running. The window flags leave only a title bar.
 */
#include "shell/fo_msg.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "core/config.h"
#include "shell/window_font.h"

namespace orv::ui {

TFo_Msg::TFo_Msg(const ProgramSettings* settings, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      settings_(settings) {
    setWindowTitle(QStringLiteral("Statusmeldung"));
    label_ = new QLabel(this);
    label_->setAlignment(Qt::AlignCenter);
    label_->setMinimumWidth(360);
    label_->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(label_);
    setModal(false);
}

void TFo_Msg::setText(const std::string& text) {
    label_->setText(QString::fromStdString(text));
    // Fits the window to the new text; the label wraps beyond its 360-pixel minimum width.
    adjustSize();
}

std::string TFo_Msg::text() const { return label_->text().toStdString(); }

void TFo_Msg::showText(const std::string& text) {
    setText(text);
    show();
    raise();
    repaint();
    // Runs pending paint events now, skipping user input so no click or key is handled in the
    // middle of the caller's work.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFo_Msg::showEvent(QShowEvent* e) {
    // Resizes only when applyWindowFont returns true; without settings the default font stays.
    if (settings_ && applyWindowFont(label_, settings_->schriftart, settings_->schriftgroesse)) adjustSize();
    QDialog::showEvent(e);
}

void TFo_Msg::keyPressEvent(QKeyEvent* e) {
    // Escape must not close it: the running procedure owns the window.
    if (e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

}  // namespace orv::ui
