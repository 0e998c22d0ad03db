#pragma once
// The colours of ORVENTIX.INI ("Farben", "Hauptform") as stored: blue * 65536 +
// green * 256 + red; a value with the top bit set names a system colour, of
// which only the button face (0x8000000F) is used.
#include <QColor>

namespace orv {

QColor colourFromStored(int stored, const QColor& buttonFace);
int storedFromColour(const QColor& colour);

}  // namespace orv
