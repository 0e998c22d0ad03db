#pragma once
// The plant-settings entries of the main menu: "Fremdwasser / Ablaufwerte /
// Betriebsparameter", "Indizes einstellen" and "KA-Parameter" > "Interne
// variable Parameter"; and the index dialogs after a catalogue load.
#include <functional>

#include "model/intvar_record.h"

namespace orv {
struct MenuContext;
}

namespace orv::ui {

struct ModelSettingsHooks {
    // Makes sure somebody is logged in (the internal variables go to the server).
    std::function<bool()> ensureLogin;
    // The internal variables were saved (the online self-monitoring dialog takes them).
    std::function<void(const IntVarTable&)> intVarsSaved;
};

void registerModelSettingsMenus(const MenuContext& ctx, ModelSettingsHooks hooks = {});

}  // namespace orv::ui
