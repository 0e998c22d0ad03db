/*
 * Draws text on a Canvas with fonts built from style flags. FontSlots keeps a numbered set of font
 * specs, filled one by one through create or all at once by standardSet. New_Textausgabe draws
 * with the font of one slot, while DC_Textausgabe builds its font on each call from the canvas's
 * base face. Failures are written to the message log and return false.
 */
#include "core/text_output.h"

#include "core/log.h"

namespace orv {

FontSpec fontFromFlags(std::string face, double height, int flags) {
    FontSpec f;
    f.face = std::move(face);
    f.height = height;
    f.italic = (flags & kItalic) != 0;
    f.underline = (flags & kUnderline) != 0;
    // Bold wins when both bold and thin are set.
    f.weight = (flags & kBold) ? kWeightBold : (flags & kThin) ? kWeightThin : kWeightNormal;
    return f;
}

bool FontSlots::create(int slot, int flags, double height, const std::string& face) {
    // The negated comparison also rejects NaN; the logged size is truncated to an integer.
    if (slot < 1 || slot > kCount || !(height > 0)) {
        messageLog().info("Font(" + std::to_string(slot) + ") wurde nicht erzeugt ! Size " +
                          std::to_string(static_cast<int>(height)));
        return false;
    }
    auto& s = slots_[static_cast<std::size_t>(slot)];
    // An occupied slot keeps its font and create still returns true, so a slot must be removed
    // before it can change.
    if (!s) s = fontFromFlags(face, height, flags);
    return true;
}

bool FontSlots::remove(int slot) {
    if (slot < 1 || slot > kCount) {
        messageLog().info("Font(" + std::to_string(slot) + ") wurde nicht gelöscht !");
        return false;
    }
    slots_[static_cast<std::size_t>(slot)].reset();
    return true;
}

void FontSlots::clear() {
    for (auto& s : slots_) s.reset();
}

const FontSpec* FontSlots::get(int slot) const {
    if (slot < 1 || slot > kCount) return nullptr;
    const auto& s = slots_[static_cast<std::size_t>(slot)];
    return s ? &*s : nullptr;
}

void FontSlots::standardSet(const std::string& face, int size) {
    static constexpr int kStyles[7] = {0, kThin, kThin | kUnderline, kBold, kBold | kUnderline, kItalic,
                                       kBold | kItalic};
    clear();
    for (int i = 1; i <= 10; ++i) {
        // Integer division gives 4 for i = 1..4 and 5 for i = 5..10, so size 2 yields heights 8
        // and 10. A size of 0 or less makes every create fail and log.
        const int height = ((i + 70) / 15) * size;
        // Ten sizes times seven styles, all created after clear(), so no font from an earlier set
        // survives.
        for (int s = 0; s < 7; ++s) create(standardSlot(i, s), kStyles[s], height, face);
    }
}

bool DC_Textausgabe(Canvas& c, double x, double y, std::string_view text, double height, bool rightAligned,
                    Colour colour, int flags) {
    if (!(height > 0)) {
        messageLog().info("Fehler bei CreateFont in DC_Textausgabe");
        return false;
    }
    const FontSpec font = fontFromFlags(c.baseFace(), height, flags);
    // The text is anchored at its bottom edge, to the left or right of x.
    if (!c.text(x, y, text, font, rightAligned ? Align::BottomRight : Align::BottomLeft, colour)) {
        messageLog().info("Fehler 3 in DC_Textausgabe");
        return false;
    }
    return true;
}

bool New_Textausgabe(Canvas& c, double x, std::string_view text, int alignment, Colour colour,
                     const FontSlots& slots, int slot, double y) {
    if (alignment < 0 || alignment > 2) {
        messageLog().info("Fehler 1 in New_Textausgabe");
        return false;
    }
    const FontSpec* font = slots.get(slot);
    if (!font) {
        messageLog().info("Fehler 2 in New_Textausgabe");
        return false;
    }
    // 0 is left, 1 right and 2 centred; every other value was rejected above.
    const Align a = alignment == 1 ? Align::BottomRight : alignment == 2 ? Align::BottomCentre : Align::BottomLeft;
    if (!c.text(x, y, text, *font, a, colour)) {
        messageLog().info("Fehler 3 in New_Textausgabe");
        return false;
    }
    return true;
}

}  // namespace orv
