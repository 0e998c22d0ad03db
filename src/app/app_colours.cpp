/*
 * Converts colours between QColor and the stored integer form, with red in the low byte and blue
 * in bits 16 to 23.
 */
#include "app/app_colours.h"

#include <cstdint>

namespace orv {

QColor colourFromStored(int stored, const QColor& buttonFace) {
    const auto v = static_cast<std::uint32_t>(stored);
    if (v & 0x80000000U) return buttonFace;  // system colours: the button face
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

int storedFromColour(const QColor& c) {
    return c.blue() * 65536 + c.green() * 256 + c.red();
}

}  // namespace orv
