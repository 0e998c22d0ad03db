#pragma once
// The printout of the AQS values (both formats), drawn on the Canvas: the same
// routine serves the printer, the PDF file and the tests' RecordingCanvas.
//
// Positions are those of the printed form in 0.1 mm from the top left corner
// of the printable area, y downwards; a text placed "at y" has the top of its
// character cell there (its reference point, the cell's bottom, lies at
// -(y + font height) on the canvas).
#include <string>
#include <vector>

#include "core/canvas.h"
#include "regulatory/aqs.h"

namespace orv {

// plant + " -- Teilanlage " + sub + " / Landkreis " + district, or without the
// sub-plant part when none is selected ("" or "----"); no district part when
// the district is empty or "----".
std::string aqsPlantLine(const std::string& plant, const std::string& subPlant, const std::string& district);

struct AqsOldRemarks {
    std::string title;                // the date of the column ("Datum ?" when empty)
    std::vector<std::string> lines;
};

// The remark items of the old printout from the six columns' remark lines:
// every dated column (with "Keine Bemerkung" when it has none), an undated one
// only when it has remarks ("Datum ?").
std::vector<AqsOldRemarks> aqsOldRemarkItems(const AqsOldTable& table,
                                             const std::array<std::vector<std::string>, kAqsOldColumns>& lines);

// Entry columns of the new format that fit one page; entries after the seventh
// continue on the next page.
inline constexpr int kAqsEntriesPerPage = 7;

// Each routine opens and closes its pages (beginPage/endPage); returns the page count.
int drawAqsNew(Canvas& canvas, int year, const std::string& plantLine, const std::vector<AqsEntry>& entries,
               const std::vector<AqsParameter>& parameters);
int drawAqsOld(Canvas& canvas, int year, const std::string& plantLine, const AqsOldTable& table,
               const std::vector<std::string>& names, const std::vector<AqsOldRemarks>& remarks);

}  // namespace orv
