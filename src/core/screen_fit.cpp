/*
 * Computes the scale factor for screens smaller than 1024 x 768 and keeps it for the whole
 * process. It also sizes the main window's first placement from that factor and pulls a restored
 * window onto the primary screen when no screen shows enough of its top strip.
 */
#include "core/screen_fit.h"

#include <algorithm>

namespace orv {

namespace {
double g_screenScale = 1.0;
// How much of the window's top strip must be visible to grab and move it.
constexpr int kGrabWidth = 100;
constexpr int kGrabHeight = 20;
}  // namespace

double screenScaleFactor(int screenWidth, int screenHeight) {
    if (screenWidth <= 0 || screenHeight <= 0) return 1.0;
    // Only the width sets the factor: an 800 x 600 screen gives 800 / 1024 = 0.78125.
    if (screenWidth < 1024 || screenHeight < 768) return screenWidth / 1024.0;
    return 1.0;
}

double screenScale() { return g_screenScale; }
// Zero, negative or NaN factors fall back to 1.0.
void setScreenScale(double factor) { g_screenScale = factor > 0 ? factor : 1.0; }

WindowGeometry mainWindowStartPlacement(int screenWidth, int screenHeight, int windowWidth, int windowHeight) {
    const double f = screenScaleFactor(screenWidth, screenHeight);
    if (f == 1.0) return {windowWidth, windowHeight, 0, 0};
    return {static_cast<int>(windowWidth * f + 0.5), static_cast<int>(windowHeight * f + 0.5), 5, 5};
}

WindowGeometry keepOnScreen(WindowGeometry g, const std::vector<ScreenRect>& screens, const ScreenRect& primary) {
    // A window narrower than the grab strip needs only its full width visible. The floor of 1
    // keeps a zero-width window from passing with nothing shown.
    const int grabW = std::min(kGrabWidth, std::max(g.width, 1));
    for (const auto& s : screens) {
        const int visibleW = std::min(g.left + g.width, s.right()) - std::max(g.left, s.left);
        const bool topInside = g.top >= s.top && g.top + kGrabHeight <= s.bottom();
        if (topInside && visibleW >= grabW) return g;
    }
    if (primary.width <= 0 || primary.height <= 0) return g;
    g.width = std::min(g.width, primary.width);
    g.height = std::min(g.height, primary.height);
    // Shrinking first keeps the upper bound of the clamp at or above its lower bound, which
    // std::clamp requires.
    g.left = std::clamp(g.left, primary.left, primary.right() - g.width);
    g.top = std::clamp(g.top, primary.top, primary.bottom() - g.height);
    return g;
}

}  // namespace orv
