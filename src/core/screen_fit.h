#pragma once
// Window placement on the screens at hand: the scale factor of small screens,
// the main window's start placement and saved positions that no screen shows
// any more (a monitor removed, a smaller resolution).
#include <vector>

#include "core/config.h"

namespace orv {

struct ScreenRect {
    int left = 0, top = 0, width = 0, height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
};

// 1.0, or screen width / 1024 on screens smaller than 1024 x 768.
double screenScaleFactor(int screenWidth, int screenHeight);

// The process-wide scale factor (set at start-up); report layouts multiply by it.
double screenScale();
void setScreenScale(double factor);

// Start placement of the main window: (0, 0) at its size; on a screen smaller than
// 1024 x 768 its size times the scale factor at (5, 5).
WindowGeometry mainWindowStartPlacement(int screenWidth, int screenHeight, int windowWidth, int windowHeight);

// A restored geometry whose title strip no screen shows is moved (and shrunk when
// larger) onto `primary`; a window still reachable keeps its place.
WindowGeometry keepOnScreen(WindowGeometry g, const std::vector<ScreenRect>& screens, const ScreenRect& primary);

}  // namespace orv
