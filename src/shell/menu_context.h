#pragma once
// What the main window hands to a subsystem that adds its entries to the main
// menu. Each subsystem's ui library offers one `register…Menus(const
// MenuContext&)`; TForm1 calls it in one line. The menu bar's top-level menus
// exist before the registrations run, in the order the operators know.
#include <QString>
#include <functional>
#include <string>

class QAction;
class QMenu;
class QWidget;

namespace orv {

class AuswahlPage;
class PlantModel;
class ProgramConfig;
class Prompter;

struct MenuContext {
    QWidget* window = nullptr;        // parent of the dialogs and report windows
    PlantModel* model = nullptr;      // the current plant; its ServerAccess talks to the server
    Prompter* prompter = nullptr;
    ProgramConfig* config = nullptr;  // ORVENTIX.INI and the settings read from it
    AuswahlPage* auswahl = nullptr;   // the page "Auswahl"

    // The menu at `path` from the menu bar, "/"-separated ("Berichte",
    // "Einstellungen/Berichte"); created at the end when missing.
    std::function<QMenu*(const QString& path)> menu;
    // The pop-up of the journal's button "Berichte" (the report variants); none
    // without a journal page.
    QMenu* reportPopup = nullptr;
    // An entry (or a whole menu's action) that is disabled while the journal is edited.
    std::function<void(QAction*)> editLocked;
    // The rights check of a protected function; it shows its own refusal.
    std::function<bool(int entry)> checkRight;
    // The day the journal shows (a date Double).
    std::function<double()> journalDate;
    // Puts a text into the main window's date field; reading the next day replaces it.
    std::function<void(const std::string&)> setDateField;
    // View option "Grafikhintergrund weiß".
    std::function<bool()> whiteBackground;
    // The page "Auswahl" is the one in front.
    std::function<bool()> auswahlInFront;
    // Brings the page "Auswahl" to the front.
    std::function<void()> showAuswahl;
    // The journal's current parameter index (0 when none).
    std::function<int()> currentParameter;
    // The page "Messwerte" is the one in front.
    std::function<bool()> messwerteInFront;
    // A key or click in a window opened from the menu: restarts the journal's
    // inactivity count (the user is working, just not in the journal).
    std::function<void()> activity;
    // Offers an entry in the journal list's context menu too (shown while
    // "Rechte Maustaste benutzen" is on and nobody edits).
    std::function<void(QAction*)> listMenu;
    // The chooser of the main window's button "Grafiken" ("   Art der Grafik wählen").
    std::function<QMenu*()> graphChooser;
};

}  // namespace orv
