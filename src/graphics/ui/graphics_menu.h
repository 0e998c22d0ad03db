#pragma once
// The graphs in the main window: "Grafik" > "Einzelwert-Grafik", "Multi-Grafik",
// "Percentil (Summenhäufigkeit)", "Ganglinie"; "Tagebuch" > "Ganglinien
// eingeben"; "Einstellungen" > "Berichte" > "Summenhäufigkeit" ("Anzahl der
// Intervalle", "Percentil 1"); "Auswahl für" = "Grafik" on the page "Auswahl";
// "Multi-Grafik" and "Einzelwert-Grafik" in the journal list's context menu, and
// the chooser of the button "Grafiken".
#include "shell/menu_context.h"

namespace orv::ui {

void registerGraphicsMenus(const MenuContext& ctx);

}  // namespace orv::ui
