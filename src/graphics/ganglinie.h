#pragma once
// Intraday curves ("Ganglinie"): the per-parameter, per-month text files of
// values measured several times a day (tab separated, Windows-1252, CR LF),
// the editing rules of their table, and the curve read back from them.
#include <optional>
#include <string>
#include <vector>

#include "core/canvas.h"

namespace orv {

using GangTable = std::vector<std::vector<std::string>>;

// "Ganglinie_" + name (every character but blank, ".", digits, letters and
// Ä Ö Ü ä ö ü becomes "_") + "_" + yyyymm + ".txt".
std::string ganglinieFileName(const std::string& parameterName, int year, int month);

// The three heading rows and one empty data row of a new table.
GangTable newGangTable(const std::string& name, const std::string& unit);

// Reads a table file; nullopt when it cannot be read. Lines may end in CR LF
// or LF; cells are split at tabs.
std::optional<GangTable> readGangFile(const std::string& path);
// The table as file bytes: Windows-1252, cells joined by tabs, CR LF after every row.
std::string encodeGangTable(const GangTable& table);
// Writes through a temporary file renamed over the target; the reason on failure.
std::optional<std::string> writeGangFile(const std::string& path, const GangTable& table);

// "hh:nn" + minutes: the new time, and whether midnight was passed (days passed).
struct GangTimeStep {
    std::string time;
    int daysPassed = 0;
};
std::optional<GangTimeStep> addInterval(const std::string& time, int minutes);

// A "dd.mm.yyyy" date cell: the date Double, nullopt otherwise.
std::optional<double> parseGangDate(const std::string& text);
// "yyyy-mm-dd" (characters 1-4, 6-7, 9-10) rewritten as "dd.mm.yyyy"; nullopt when no valid date.
std::optional<std::string> convertIsoDate(const std::string& text);
// "Datums-Format ändern": rewrites every data row (from row 3) whose date is no
// "dd.mm.yyyy"; returns the number of rows changed.
int convertDateColumn(GangTable& table);

// The curve of a file: date and time of each readable data row with its value.
struct GangPoint {
    double when = 0;  // date Double with the time as fraction
    double value = 0;
};
struct GangCurve {
    std::string file;          // the file name shown
    std::string name, unit;    // heading rows
    std::vector<GangPoint> points;  // in file order
    int skipped = 0;           // data rows that could not be read
};
GangCurve gangCurve(const GangTable& table, const std::string& fileName);

// One band per curve over date and time; nothing when there are no points.
void drawGanglinie(Canvas& canvas, const std::vector<GangCurve>& curves, const std::string& plantName,
                   double viewFrom = 0, double viewTo = 0);

}  // namespace orv
