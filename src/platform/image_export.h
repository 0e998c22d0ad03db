#pragma once
// One drawn page as an image file: PNG (antialiased, at a chosen resolution)
// or SVG (vector, texts kept as text). The page is drawn by the same routine
// that serves screen, printer and PDF.
#include <functional>
#include <optional>
#include <string>

#include "core/canvas.h"

namespace orv::platform {

using DrawPage = std::function<void(Canvas&)>;

// White background; the canvas's base font is Arial at `baseSize`. nullopt on
// success, else the German message.
std::optional<std::string> writePngPage(const std::string& path, SizeF page, int dpi, const DrawPage& draw,
                                        int baseSize = 6);
std::optional<std::string> writeSvgPage(const std::string& path, SizeF page, const std::string& title,
                                        const DrawPage& draw, int baseSize = 6);

}  // namespace orv::platform
