/*
 * Builds the AQS context from the main window, registers "bis 2013" and "Ab 2014" under
 * "Berichte/AQS-Werte eingeben" and runs the matching window modally. Both flows check right 8
 * first. Only the 2014 window can refuse to open, by reporting a failure after construction. One
 * shared context is captured by both actions.
 */
#include "regulatory/ui/aqs_menu.h"

#include <QAction>
#include <QMenu>

#include <memory>

#include "core/config.h"
#include "core/prompter.h"
#include "model/plant_model.h"
#include "shell/menu_context.h"
#include "monthly/report_source.h"
#include "regulatory/aqs_print.h"
#include "regulatory/ui/aqs_window.h"
#include "regulatory/ui/tfo_aqs.h"
#include "regulatory/ui/tfo_aqs_2015.h"

namespace orv::ui {

namespace {
constexpr int kAqsRight = 8;  // "AQS-Werte eingeben"

// Without a checkRight function every user passes; otherwise that function decides.
bool allowed(const AqsMenuContext& ctx) { return !ctx.checkRight || ctx.checkRight(kAqsRight); }
}  // namespace

// Model environment and plant are taken at each opening, so the window uses the plant current at
// that moment.
AqsWindowEnv aqsWindowEnv(const AqsMenuContext& ctx) {
    AqsWindowEnv w;
    w.env = ctx.model->env();
    w.plant = ctx.model->plant();
    w.prompter = ctx.prompter;
    w.settings = ctx.programIni;
    const ReportHead h = reportHead(*ctx.model);
    w.plantLine = aqsPlantLine(h.plantName, h.subPlant, h.district);
    w.exportDir = ctx.exportDir;
    w.printFile = ctx.printFile;
    w.reportFont = ctx.face;
    return w;
}

int AQS_neu_starten(const AqsMenuContext& ctx) {
    if (!allowed(ctx)) return -1;
    TFo_AQS_2015 window(aqsWindowEnv(ctx), journalYear(ctx.journalDate()), ctx.parent);
    // A non-empty failure means the window could not load; it is shown, the window never runs and
    // -1 is returned.
    if (!window.failure().empty()) {
        ctx.prompter->message(window.failure());
        return -1;
    }
    // Lets tests reach the window before exec blocks.
    if (ctx.onWindow) ctx.onWindow(window);
    window.exec();
    return 0;
}

int AQS_alt_starten(const AqsMenuContext& ctx) {
    if (!allowed(ctx)) return -1;
    TFo_AQS window(aqsWindowEnv(ctx), journalYear(ctx.journalDate()), ctx.parent);
    if (ctx.onWindow) ctx.onWindow(window);
    window.exec();
    return 0;
}

// Export directory and font are copied once when the context is built; later changes to the
// program settings do not reach it.
AqsMenuContext aqsMenuContext(const MenuContext& m) {
    AqsMenuContext c;
    c.parent = m.window;
    c.model = m.model;
    c.prompter = m.prompter;
    c.programIni = &m.config->ini();
    c.checkRight = m.checkRight;
    c.journalDate = m.journalDate;
    const ProgramSettings& s = m.config->settings();
    c.exportDir = s.exportverzeichnis;
    c.face = s.schriftart;
    return c;
}

void registerAqsMenus(const MenuContext& m) {
    auto shared = std::make_shared<AqsMenuContext>(aqsMenuContext(m));
    QMenu* aqs = m.menu(QStringLiteral("Berichte/AQS-Werte eingeben"));
    // The submenu's own action, not its two entries, is handed to editLocked.
    if (m.editLocked) m.editLocked(aqs->menuAction());
    QAction* old = aqs->addAction(QStringLiteral("bis 2013"));
    QObject::connect(old, &QAction::triggered, m.window, [shared] { AQS_alt_starten(*shared); });
    QAction* neu = aqs->addAction(QStringLiteral("Ab 2014"));
    QObject::connect(neu, &QAction::triggered, m.window, [shared] { AQS_neu_starten(*shared); });
}

}  // namespace orv::ui
