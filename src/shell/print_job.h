#pragma once
// One print job of a self-drawn report: on the printer chosen for all reports
// (setupPrinter), or into a PDF file instead (tests, "Als PDF drucken"). The
// drawing routine opens its pages.
#include <functional>
#include <string>

#include "core/canvas.h"

namespace orv {
class Prompter;
}

namespace orv::ui {

struct PrintTarget {
    std::string file;         // non-empty: a PDF file instead of the printer
    Orientation orientation = Orientation::Portrait;
    std::string title;        // the job's document name
    std::string face = "Arial";
    int size = 4;             // the canvas's base font size
};

// The page a job on this target draws on, in 0.1 mm: the printer's printable
// area, or the PDF's. Page counts promised before printing are taken from it.
SizeF printablePage(const PrintTarget& target);

// False after the message shown ("Drucker belegt !", "Fehler beim Druckbefehl !"
// or the PDF file's failure).
bool runPrintJob(const PrintTarget& target, Prompter& prompter, const std::function<void(Canvas&)>& draw);

}  // namespace orv::ui
