/*
 * Shows the message log in a read-only, unwrapped window with a fixed-pitch font. A timer polls
 * the log every 500 ms while the window is shown. refresh redraws only when the log's change count
 * has moved since the last drawing. "Löschen" asks the log to clear its shown lines and redraws at
 * once. Geometry is kept only when an ini file was given.
 */
#include "shell/fo_meldungen.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/log.h"
#include "shell/geometry.h"

namespace orv::ui {

namespace {
constexpr const char* kGeometryName = "TFo_Meldungen";
}

TFo_Meldungen::TFo_Meldungen(MessageLog& log, IniFile* ini, QWidget* parent)
    : QDialog(parent), log_(log), ini_(ini) {
    setWindowTitle(QStringLiteral("Meldungen"));
    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    loeschen_ = new QPushButton(QStringLiteral("Löschen"), this);
    zurueck_ = new QPushButton(QStringLiteral("Zurück"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(loeschen_);
    buttons->addStretch();
    buttons->addWidget(zurueck_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addLayout(buttons);
    resize(720, 480);
    connect(loeschen_, &QPushButton::clicked, this, &TFo_Meldungen::clearLog);
    connect(zurueck_, &QPushButton::clicked, this, &QDialog::close);
    // The log has no listeners; while shown, new lines are picked up here.
    poll_ = new QTimer(this);
    poll_->setInterval(500);
    connect(poll_, &QTimer::timeout, this, &TFo_Meldungen::refresh);
}

void TFo_Meldungen::refresh() {
    // A cheap check on every tick: an unchanged count skips rebuilding the whole text.
    if (log_.changes() == shownChanges_) return;
    const auto& lines = log_.lines();
    QString all;
    for (const auto& l : lines) {
        all += QString::fromStdString(l);
        all += QLatin1Char('\n');
    }
    // Drops the final newline so no empty line trails: the lines "a" and "b" give "a\nb".
    if (!all.isEmpty()) all.chop(1);
    text_->setPlainText(all);
    // Jumps to the newest line after every redraw.
    text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
    // Taken after drawing, so the next tick compares against what is on screen.
    shownChanges_ = log_.changes();
}

void TFo_Meldungen::clearLog() {
    log_.clearShown();
    // Redraws at once instead of waiting up to 500 ms for the timer.
    refresh();
}

void TFo_Meldungen::showEvent(QShowEvent* e) {
    if (ini_) orv::ui::restoreGeometry(this, *ini_, kGeometryName);
    refresh();
    // Polls only while the window is visible; hideEvent stops the timer again.
    poll_->start();
    QDialog::showEvent(e);
}

void TFo_Meldungen::hideEvent(QHideEvent* e) {
    poll_->stop();
    if (ini_) orv::ui::saveGeometry(this, *ini_, kGeometryName);
    QDialog::hideEvent(e);
}

}  // namespace orv::ui
