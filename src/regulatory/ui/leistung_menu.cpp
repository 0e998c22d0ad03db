/*
 * Registers "Leistungsvergleich KA-Nachbarschaften" under "Berichte" and as report chooser slot 4.
 * Both run one lambda that builds a fresh window environment from a shared copy of the menu
 * context and shows TFo_Leistung_LL modally.
 */
#include "regulatory/ui/leistung_menu.h"

#include <QAction>
#include <QMenu>

#include <memory>

#include "core/config.h"
#include "shell/report_choice.h"
#include "shell/menu_context.h"

namespace orv::ui {

namespace {
constexpr int kLeistungChoice = 4;  // "Leistungsvergleich" in the report chooser
}

LeistungWindowEnv leistungWindowEnv(const MenuContext& m) {
    LeistungWindowEnv e;
    e.model = m.model;
    e.prompter = m.prompter;
    e.settings = &m.config->settings();
    e.programDir = m.config->programDir();
    e.exportDir = m.config->settings().exportverzeichnis;
    e.programIni = &m.config->ini();
    // Taken when the window opens; 0 without a journal date function.
    e.journalDate = m.journalDate ? m.journalDate() : 0;
    e.checkRight = m.checkRight;
    return e;
}

void registerLeistungMenus(const MenuContext& m) {
    auto ctx = std::make_shared<MenuContext>(m);
    auto open = [ctx] {
        TFo_Leistung_LL window(leistungWindowEnv(*ctx), ctx->window);
        window.exec();
    };
    QAction* entry = m.menu(QStringLiteral("Berichte"))->addAction(QStringLiteral("Leistungsvergleich KA-Nachbarschaften"));
    QObject::connect(entry, &QAction::triggered, m.window, open);
    if (m.editLocked) m.editLocked(entry);
    reportChoices().enable(kLeistungChoice, open);
}

}  // namespace orv::ui
