#include "core/canvas.h"

namespace orv {

FontSpec fitFont(Canvas& canvas, FontSpec font, std::string_view sample, double width) {
    if (!(width > 0) || !(font.height > 0)) return font;
    const double w = canvas.textWidth(sample, font);
    if (!(w > width)) return font;
    font.height *= width / w;
    // Hinted or rounded font sizes need not scale exactly with the height.
    for (int i = 0; i < 20 && canvas.textWidth(sample, font) > width; ++i) font.height *= 0.97;
    return font;
}

bool fittedText(Canvas& canvas, double x, double y, std::string_view text, const FontSpec& font, double width,
                Align align) {
    return canvas.text(x, y, text, fitFont(canvas, font, text, width), align);
}

}  // namespace orv
