#pragma once
// Qt's own texts in German: the desktop client calls installGermanUi() right
// after creating its QApplication, so a Yes/No question reads "Ja"/"Nein" and
// calendars show German month and day names.
#include <string>

namespace orv::platform {

// Loads Qt's German translations (qtbase_de) and makes German (Germany) the
// default QLocale. Needs a QCoreApplication. Returns false when the translation
// file is missing (the buttons then stay English; the caller logs it).
// Formatting of the system's own numbers and dates never goes through QLocale.
bool installGermanUi();

// Creates the process's QApplication when none exists yet (tests, benchmarks),
// with German texts installed. Fails hard when a non-widgets application exists.
void ensureWidgetsApplication();

}  // namespace orv::platform
