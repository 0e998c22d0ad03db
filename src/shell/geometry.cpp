/*
 * Connects the window geometry saved in the ini file with Qt widgets. restoreGeometry reads a
 * stored geometry, using the widget's current size as fallback. It passes that geometry and the
 * available areas of all screens to keepOnScreen, then applies the result. saveGeometry writes the
 * current size and position back. applyStartPlacement sizes and places the main window for the
 * screen and sets the global screen scale.
 */
#include "shell/geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <vector>

#include "core/config.h"
#include "core/screen_fit.h"

namespace orv::ui {

namespace {
// Converts the rectangle into the x, y, width, height order that ScreenRect takes.
ScreenRect rectOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }
}  // namespace

void restoreGeometry(QWidget* w, const IniFile& ini, const std::string& name) {
    WindowGeometry g = orv::restoreGeometry(ini, name, w->width(), w->height());
    std::vector<ScreenRect> screens;
    for (QScreen* s : QGuiApplication::screens()) screens.push_back(rectOf(s->availableGeometry()));
    // Without a primary screen, the geometry is used as read, with no screen check.
    if (QScreen* p = QGuiApplication::primaryScreen()) g = keepOnScreen(g, screens, rectOf(p->availableGeometry()));
    // At least 1×1, so a stored zero or negative size still gives a window of some size.
    w->resize(std::max(g.width, 1), std::max(g.height, 1));
    w->move(g.left, g.top);
}

void saveGeometry(const QWidget* w, IniFile& ini, const std::string& name) {
    // Aggregate initialisation follows WindowGeometry's member order, here width, height, top,
    // left.
    orv::saveGeometry(ini, name, {w->width(), w->height(), w->y(), w->x()});
}

double applyStartPlacement(QWidget* mainWindow, int screenWidth, int screenHeight) {
    const WindowGeometry g =
        mainWindowStartPlacement(screenWidth, screenHeight, mainWindow->width(), mainWindow->height());
    mainWindow->resize(g.width, g.height);
    mainWindow->move(g.left, g.top);
    const double f = screenScaleFactor(screenWidth, screenHeight);
    // Stored globally, so later code reads it through screenScale().
    setScreenScale(f);
    return f;
}

double applyStartPlacement(QWidget* mainWindow) {
    QScreen* s = QGuiApplication::primaryScreen();
    // With no primary screen, the window stays as it is and the last stored scale is returned.
    if (!s) return screenScale();
    return applyStartPlacement(mainWindow, s->geometry().width(), s->geometry().height());
}

}  // namespace orv::ui
