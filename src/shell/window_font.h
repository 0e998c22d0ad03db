#pragma once
// The window font of the program configuration ([Programm] Schriftart and
// Schriftgroesse). A window takes it only where it differs from the defaults
// "Arial" and 14: an unchanged configuration keeps the desktop's font.
#include <string>

class QWidget;

namespace orv::ui {

// True when the font was changed.
bool applyWindowFont(QWidget* window, const std::string& face, int size);

}  // namespace orv::ui
