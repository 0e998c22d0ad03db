#pragma once
// "Berichte" > "Leistungsvergleich KA-Nachbarschaften" and the report chooser's
// entry "Leistungsvergleich": both open TFo_Leistung_LL.
#include "regulatory/ui/tfo_leistung_ll.h"

namespace orv {
struct MenuContext;
}

namespace orv::ui {

// The window's environment from the main window's context.
LeistungWindowEnv leistungWindowEnv(const MenuContext& m);
void registerLeistungMenus(const MenuContext& m);

}  // namespace orv::ui
