#pragma once
// Window geometry in ORVENTIX.INI ("Formen": name + "_w", "_h", "_t", "_l").
// Windows restore when shown and save when closed.
#include <string>

class QWidget;

namespace orv {
class IniFile;
}

namespace orv::ui {

// Applies the saved geometry (defaults: current size at (5, 5)); a position no
// screen shows any more is moved onto the primary screen.
void restoreGeometry(QWidget* w, const IniFile& ini, const std::string& name);
void saveGeometry(const QWidget* w, IniFile& ini, const std::string& name);

// The main window's start placement on the primary screen (scaled and at (5, 5)
// below 1024 x 768); sets and returns the process-wide scale factor.
double applyStartPlacement(QWidget* mainWindow);
// The same for a given screen size (tests, several screens).
double applyStartPlacement(QWidget* mainWindow, int screenWidth, int screenHeight);

}  // namespace orv::ui
