#pragma once
// The graphs in the main window: "Grafik" > "Einzelwert-Grafik", "Multi-Grafik",
// "Percentil (Summenhäufigkeit)", "Ganglinie"; "Tagebuch" > "Ganglinien
// eingeben"; "Einstellungen" > "Berichte" > "Summenhäufigkeit" ("Anzahl der
// Intervalle", "Percentil 1"); and "Auswahl für" = "Grafik" on the page "Auswahl".
#include "shell/menu_context.h"

namespace orv::ui {

void registerGraphicsMenus(const MenuContext& ctx);

}  // namespace orv::ui
