/*
 * Builds the frameless start-up window: icon, program name, subtitle, a state line, a wait text
 * and a progress bar, at a fixed width of 520 and centred on the primary screen. setState replaces
 * the state line and resets the wait display, repainting at once when the window is visible;
 * setWait then fills in the wait text and bar for a reply wait, and closeAfter schedules the
 * close.
 */
#include "app/startup_window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/app_icon.h"

namespace orv::ui {

TFo_Startinfo::TFo_Startinfo(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName("TFo_Startinfo");
    setWindowTitle(QStringLiteral("ORVENTIX 7"));
    // Showing this window does not take focus from the window that is active.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);

    auto* icon = new QLabel(this);
    icon->setPixmap(appIcon().pixmap(64, 64));
    auto* name = new QLabel(QStringLiteral("ORVENTIX 7"), this);
    QFont big = name->font();
    big.setPointSize(big.pointSize() + 10);
    big.setBold(true);
    name->setFont(big);
    auto* what = new QLabel(QStringLiteral("Betriebstagebuch für Kläranlagen"), this);
    state_ = new QLabel(this);
    state_->setWordWrap(true);
    // At least two text lines of height are reserved for the wrapped state text.
    state_->setMinimumHeight(state_->fontMetrics().height() * 2);
    waitText_ = new QLabel(this);
    wait_ = new QProgressBar(this);
    wait_->setTextVisible(false);
    wait_->setRange(0, 20);
    wait_->setValue(0);

    auto* head = new QHBoxLayout;
    head->addWidget(icon);
    auto* titles = new QVBoxLayout;
    titles->addWidget(name);
    titles->addWidget(what);
    head->addLayout(titles, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->addLayout(head);
    layout->addSpacing(12);
    layout->addWidget(state_);
    layout->addWidget(waitText_);
    layout->addWidget(wait_);
    setFixedWidth(520);
    adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

void TFo_Startinfo::setState(const QString& text) {
    state_->setText(text);
    waitText_->clear();
    wait_->setValue(0);
    if (isVisible()) {
        repaint();
        // Input events stay queued while painting and other events are handled, so the operator
        // cannot act on other windows while the start-up code is still running.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void TFo_Startinfo::setWait(int value, int max) {
    waitText_->setText(value > 0 ? QStringLiteral("Warten auf den Server : %1 von %2 Sekunden").arg(value).arg(max)
                                 : QString());
    // max is raised to at least 1 so the bar never has an empty range, and value is clamped into
    // it: setWait(25, 20) shows a full bar and the text "25 von 20 Sekunden"; a value of 0 or
    // below clears the text.
    wait_->setRange(0, std::max(1, max));
    wait_->setValue(std::clamp(value, 0, std::max(1, max)));
}

// The timer is bound to this window, so it does not fire once the window is destroyed.
void TFo_Startinfo::closeAfter(int ms) { QTimer::singleShot(ms, this, [this] { close(); }); }

QString TFo_Startinfo::state() const { return state_->text(); }

}  // namespace orv::ui
