#pragma once
// Placing texts in report columns. Widths count characters, not bytes.
#include <string>
#include <string_view>

namespace orv {

// Modes: 0 left (longer texts trimmed and cut), 1 trailing blanks off then right,
// 2 leading blanks off then left, 4 centred (odd blank right), 8 right (longer
// texts lose their start), 16 centred (odd blank left), 32 trailing blanks off.
// An empty text stays empty; a text that removing blanks empties becomes "-".
// Other modes return the text unchanged.
std::string fitText(std::string_view text, int width, int mode);

}  // namespace orv
