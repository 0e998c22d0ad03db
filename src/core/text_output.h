#pragma once
// Text output of the self-drawn reports: DC_Textausgabe makes a font per call,
// New_Textausgabe draws with fonts prepared in numbered slots. Both draw
// bottom-aligned text and report their own failures to the message log; a
// failed call never stops the page being drawn (a message box from inside a
// paint would re-enter the paint).
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/canvas.h"

namespace orv {

// Style flags: bit 0 italic, bit 1 underline, bit 2 thin (weight 100),
// bit 3 bold (weight 700; bold wins over thin); otherwise weight 400.
enum TextStyle : int { kItalic = 1, kUnderline = 2, kThin = 4, kBold = 8 };

FontSpec fontFromFlags(std::string face, double height, int flags);

// 100 numbered font slots (1..100).
class FontSlots {
public:
    static constexpr int kCount = 100;

    // Creates the slot's font when the slot is empty; false (logged) for a slot
    // outside 1..100 or a height that makes no font.
    bool create(int slot, int flags, double height, const std::string& face);
    // Empties a slot; false (logged) for a slot outside 1..100.
    bool remove(int slot);
    void clear();
    // The slot's font, nullptr when empty or outside 1..100.
    const FontSpec* get(int slot) const;

    // The main window's report font: for level i = 1..10 the height is
    // ((i + 70) div 15) × size; slots 10(i-1)+1 .. +7 get normal, thin, thin
    // underlined, bold, bold underlined, italic, bold italic.
    void standardSet(const std::string& face, int size);
    // Slot of level i (1..10) and style s (0..6) of the standard set.
    static int standardSlot(int level, int style) { return 10 * (level - 1) + 1 + style; }

private:
    std::array<std::optional<FontSpec>, kCount + 1> slots_{};
};

// Bottom-left at (x, y), or bottom-right when rightAligned; the canvas's base
// face at the given height with the style flags.
bool DC_Textausgabe(Canvas& c, double x, double y, std::string_view text, double height, bool rightAligned,
                    Colour colour = kBlack, int flags = 0);

// alignment 0 bottom-left, 1 bottom-right, 2 bottom-centre; the font of the slot.
bool New_Textausgabe(Canvas& c, double x, std::string_view text, int alignment, Colour colour,
                     const FontSlots& slots, int slot, double y);

}  // namespace orv
