#include "regulatory/ui/aqs_window.h"

#include "core/dates.h"

namespace orv::ui {

int journalYear(double journalDate) { return decodeDate(journalDate).year; }

}  // namespace orv::ui
