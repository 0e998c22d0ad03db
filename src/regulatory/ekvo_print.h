#pragma once
// The EKVO report grid as a printed table on the Canvas: A4 portrait, the
// columns as wide as their texts (a heading runs on into empty cells), the
// font made smaller until every column fits, "Seite n von m" under each page.
#include "core/canvas.h"
#include "regulatory/ekvo_report.h"

namespace orv {

// Opens and closes its pages; returns the number of pages.
int drawEkvoReport(Canvas& canvas, const EkvoReport& report);

}  // namespace orv
