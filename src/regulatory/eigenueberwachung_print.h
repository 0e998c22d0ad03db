#pragma once
// The control print of the online self-monitoring table: the rows in use with
// their description, the twelve months and the bound internal variable, on
// A4 landscape pages ("Seite n von m").
#include <string>

#include "core/canvas.h"
#include "regulatory/eigenueberwachung.h"

namespace orv {

// A row with a binding or any text.
bool eigenRowInUse(const TextTable& table, const EigenBindings& bindings, int row);

// Draws every page (beginPage/endPage) and returns the page count.
int drawEigenControlPrint(Canvas& canvas, const TextTable& table, const EigenBindings& bindings, int year,
                          const std::string& plantLine);

}  // namespace orv
