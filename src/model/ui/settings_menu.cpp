/*
 * Adds three entries to the main menu's settings, each opening a modal dialog on the plant model.
 * It also installs the model hook that the model calls to run an index dialog of a given kind.
 * Every handler captures a copy of the menu context.
 */
#include "model/ui/settings_menu.h"

#include <QAction>
#include <QMenu>

#include "core/config.h"
#include "core/log.h"
#include "model/plant_model.h"
#include "model/ui/fo_ind.h"
#include "model/ui/fo_ini2.h"
#include "model/ui/fo_intvar.h"
#include "shell/menu_context.h"

namespace orv::ui {
namespace {
// The right that the settings dialog needs.
constexpr int kRightGrenzwerteAendern = 3;
}

void registerModelSettingsMenus(const MenuContext& ctx, ModelSettingsHooks hooks) {
    // The lambdas capture this copy by value, so they do not depend on the lifetime of `ctx`.
    MenuContext c = ctx;
    QMenu* settings = ctx.menu(QStringLiteral("Einstellungen"));
    QAction* ini2 = settings->addAction(QStringLiteral("Fremdwasser / Ablaufwerte / Betriebsparameter"));
    QObject::connect(ini2, &QAction::triggered, ini2, [c] {
        guarded("Einstellungen1Click", [&] {
            // Returns without a message when the model is not editable or the right is refused.
            if (!c.model->canEdit() || !c.checkRight(kRightGrenzwerteAendern)) return;
            TFo_ini2 dialog(*c.model, c.config->ini(), *c.prompter, c.window);
            dialog.load();
            dialog.exec();
        });
    });
    ctx.editLocked(ini2);

    QMenu* indices = ctx.menu(QStringLiteral("Einstellungen/Indizes einstellen"));
    QAction* messungen = indices->addAction(QStringLiteral("Messungen"));
    // In Qt menu text "&&" shows a single ampersand.
    QAction* frachten = indices->addAction(QStringLiteral("Fracht, Zulauf && Wirkgrad"));
    QObject::connect(messungen, &QAction::triggered, messungen, [c] {
        // "Messungen" passes kind 1 and "Fracht, Zulauf && Wirkgrad" passes kind 2. Both do
        // nothing when the model is not editable.
        if (c.model->canEdit()) indexMenu(1, *c.model, *c.prompter, c.checkRight, c.window);
    });
    QObject::connect(frachten, &QAction::triggered, frachten, [c] {
        if (c.model->canEdit()) indexMenu(2, *c.model, *c.prompter, c.checkRight, c.window);
    });
    // The submenu's own action is locked, which covers both entries.
    ctx.editLocked(indices->menuAction());

    QMenu* ka = ctx.menu(QStringLiteral("Einstellungen/KA-Parameter"));
    QAction* intvars = ka->addAction(QStringLiteral("Interne variable Parameter"));
    QObject::connect(intvars, &QAction::triggered, intvars, [c, hooks] {
        guarded("InterneVariable1Click", [&] {
            // There is no `canEdit` check here. Whether the definitions can be edited depends on
            // `hooks.ensureLogin`, and with an empty hook "Bearbeiten" never turns on.
            TFo_IntVar dialog(*c.model, *c.prompter, hooks.ensureLogin, c.window);
            dialog.definitionsSaved = hooks.intVarsSaved;
            dialog.load();
            dialog.exec();
        });
    });
    ctx.editLocked(intvars);

    // After a catalogue load with a changed configuration: both dialogs in turn.
    ctx.model->hooks().indexDialog = [c](int kind) {
        return runIndexDialog(kind, *c.model, *c.prompter, c.checkRight, c.window);
    };
}

}  // namespace orv::ui
