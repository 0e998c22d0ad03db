// The main-menu entries of the settings dialogs, the help windows and the
// server switch.
#include <QAction>
#include <QMenu>

#include "app/form1.h"
#include "app/help_windows.h"
#include "core/help_index.h"
#include "core/log.h"
#include "model/intvars.h"
#include "model/ui/settings_menu.h"

namespace orv {

// Adds the shell's entries to menus_; the model settings menus come from
// registerModelSettingsMenus, wired through hooks to this window's login and internal variables.
void TForm1::registerShellMenus() {
    // The help and news files of this release, where the site has none.
    guarded("Hilfedateien", [&] { installHelpFiles(config_.programDir()); });
    ui::ModelSettingsHooks hooks;
    // Succeeds at once when already logged in, otherwise only when the login dialog reports
    // success.
    hooks.ensureLogin = [this] { return login_.loggedIn() || login_.showLoginDialog(); };
    hooks.intVarsSaved = [this](const IntVarTable& table) {
        // The saved table replaces the window's copy first, because the definitions are then
        // loaded from that copy into the grid.
        intVars_ = table;
        guarded("InterneVariable", [&] { loadIntVarDefinitions(model_.env(), intVarGrid_, intVars_); });
    };
    ui::registerModelSettingsMenus(menus_, hooks);

    QMenu* settings = menus_.menu(QStringLiteral("Einstellungen"));
    QAction* wechseln = settings->addAction(QStringLiteral("Server wechseln"));
    connect(wechseln, &QAction::triggered, this, [this] { serverWechseln(); });
    registerEditLocked(wechseln);

    QMenu* reports = menus_.menu(QStringLiteral("Berichte"));
    reports->addAction(QStringLiteral("Bericht oder Auswertung wählen ..."), this,
                       [this] { ui::runReportChooser(ui::reportChoices(), this); });

    QMenu* help = menus_.menu(QStringLiteral("Hilfe"));
    // Each use of the entry creates a fresh help window on the stack, loads it and runs it
    // modally; nothing of it outlives the call.
    help->addAction(QStringLiteral("Hilfe"), this, [this] {
        ui::TFo_Hilfe w(config_.programDir(), prompter_, this);
        w.load();
        w.exec();
    });
    help->addAction(QStringLiteral("Was ist neu ?"), this, [this] {
        ui::TFo_Neues w(config_.programDir(), this);
        w.load();
        w.exec();
    });
}

}  // namespace orv
