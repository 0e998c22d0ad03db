#pragma once
// The daily protocol (the selected parameters of one day, group by group, in
// several columns per sheet) and the blank daily forms drawn the same way.
// One sheet routine serves screen, printer and PDF.
#include <functional>
#include <string>
#include <vector>

#include "core/canvas.h"
#include "model/dayrecord.h"
#include "stats/period_stats.h"

namespace orv {

class Catalogue;
class IniFile;

// Section "Tagesprotokoll". Rows below 4 (no line under the header), columns
// below 1, sizes below 1 and a scale of 0 or less take the defaults with a log
// line; a scale that is no number is reported in `scaleMessage` ("Skalierung
// falsch !") and 1,0 is used.
struct DayProtocolLayout {
    int druckzeilen = 50;
    int bildzeilen = 20;
    int bildspalten = 2;
    int druckspalten = 3;
    int schriftgroesse = 7;
    int druckgroesse = 4;
    double skalierung = 1.0;
    std::string scaleMessage;
};
DayProtocolLayout readDayProtocolLayout(const IniFile& programIni);

// Section "Tagesvordruck" (30 lines per column): columns below 1, a font
// height below 1 and a scale that is no number or not above 0 take the
// defaults with a log line.
struct DayFormLayout {
    int druckspalten = 3;
    int druckgroesse = 5;  // font height in mm
    double skalierung = 1.0;
};
DayFormLayout readDayFormLayout(const IniFile& programIni);
// Writes the three keys back (as the program does after reading them).
void writeDayFormLayout(IniFile& programIni, const DayFormLayout& layout);

struct ProtocolEntry {
    int index = 0;
    std::string group;  // trimmed
    std::string name;   // trimmed
    std::string unit;   // trimmed
    int decimals = 0;
};

// The selected parameters group by group in group-chooser order (all groups),
// each group's members in catalogue order.
std::vector<ProtocolEntry> protocolList(const Catalogue& catalogue, const ParameterSelection& selected);
// Groups that hold at least one entry.
int protocolGroups(const std::vector<ProtocolEntry>& entries);

struct ProtocolHead {
    std::string plantName, district, subPlant;
    // plant + " / " + district + " -- Teilanlage : " + sub-plant, as far as given.
    std::string plantLine() const;
};

// The value as the protocol shows it: 1 decimal, or the parameter's decimals
// when it has more; "    ----  " for the missing value.
std::string protocolValueText(double value, int decimals);

// "Tagesprotokoll für den  3. Juli 2012"
std::string protocolTitle(double date);
// "Tagesformular für Dienstag, 3. Juli 2012"
std::string formTitle(double date);
// "Dienstag, 3. Juli 2012"
std::string longDate(double date);

// How one sheet is laid out.
struct SheetStyle {
    bool printing = true;
    int fontSize = 4;        // line pitch = 8 × fontSize units (protocol); forms: see form
    int lines = 50;          // lines per column including the header lines
    int headerLines = 3;     // 3 for the protocol, 4 for forms
    int columns = 3;
    double scale = 1.0;      // x positions are divided by it
    double columnWidth = 950;
    bool form = false;       // blank form: a field to write in instead of the value
    double lineHeight() const { return form ? 10.0 * fontSize + 8 : 8.0 * fontSize; }
};

// Sheet layouts of the screen, the printer and the forms, from the settings and
// the canvas width; columns that would run off the paper are reduced (logged).
SheetStyle protocolScreenStyle(const DayProtocolLayout& layout);
SheetStyle protocolPrintStyle(const DayProtocolLayout& layout, double pageWidth);
SheetStyle formStyle(const DayFormLayout& layout, double pageWidth, double pageHeight);

// Pages of a printout: ⌈(entries + groups) / ((lines − header) × columns)⌉, at least 1.
int protocolPages(int entries, int groups, const SheetStyle& style);

struct SheetResult {
    int status = 0;          // 0 drawn, -1 nothing to draw (message)
    std::size_t next = 0;    // the entry the following sheet starts with
    std::string message;
};

// Draws one sheet (no beginPage/endPage) from entry `first`. `values` (by
// index) is used unless style.form. pages = 0: "Seite n", 1: no page label,
// otherwise "Seite n von m".
SheetResult drawProtocolSheet(Canvas& canvas, const std::vector<ProtocolEntry>& entries, const DayRecord& values,
                              double date, const ProtocolHead& head, std::size_t first, const SheetStyle& style,
                              int page, int pages);

// Every page of a day's protocol, "Seite n von m"; returns the pages drawn.
int printDayProtocol(Canvas& canvas, const std::vector<ProtocolEntry>& entries, const DayRecord& values,
                     double date, const ProtocolHead& head, const SheetStyle& style,
                     const std::function<void(const std::string&)>& progress = {});

// `count` blank forms from `start`, one day after the other, each with its pages.
// Returns the pages drawn.
int printDayForms(Canvas& canvas, const std::vector<ProtocolEntry>& entries, double start, int count,
                  const ProtocolHead& head, const SheetStyle& style,
                  const std::function<void(const std::string&)>& progress = {});

}  // namespace orv
