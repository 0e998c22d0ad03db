/*
 * Registers "Rheinland-Pfalz / Eigenüberwachung Online" and "Bayern / DaBay" under
 * "Berichte/Eigenkontrollverordnung". The first opens its window for the current year and month,
 * taken from ctx.today when set, else from the clock. DaBay builds the year's data behind a wait
 * cursor and shows every message. Only when the data are complete does it start the configured
 * program detached.
 */
#include "regulatory/ui/online_menu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <memory>

#include "core/clock.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/prompter.h"
#include "model/plant_model.h"
#include "shell/menu_context.h"
#include "platform/process_start.h"
#include "regulatory/dabay.h"
#include "regulatory/ui/tfo_eigenueberwachung.h"

namespace orv::ui {

int Eigenueberwachung_starten(const OnlineMenuContext& ctx) {
    const CivilDate today = decodeDate(ctx.today ? ctx.today() : clock().now());
    TFo_Eigenueberwachung window(*ctx.model, *ctx.prompter, today.year, today.month, ctx.programIni,
                                 ctx.parent);
    if (ctx.onWindow) ctx.onWindow(window);
    window.exec();
    return 0;
}

int DaBay_starten(const OnlineMenuContext& ctx) {
    PlantModel& model = *ctx.model;
    const int year = decodeDate(ctx.journalDate()).year;
    // The plant chooser name comes from this SERVER.INI for the plant's number.
    const IniFile serverIni(model.env().path("SERVER.INI"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const DaBayOutcome r = provideDaBay(model, year, plantChooserName(serverIni, model.plantNumber()),
                                        model.settings().daBayAllStat, nullptr);
    QApplication::restoreOverrideCursor();
    for (const std::string& m : r.messages) ctx.prompter->message(m);
    // Messages are shown even when incomplete; incomplete data return -1 before any program start.
    if (!r.complete) return -1;
    // Without a program INI the program name passed on is empty.
    const std::string program = ctx.programIni ? dabayProgram(*ctx.programIni) : std::string();
    const DaBayStart s = startDaBay(model.env().programDir, program, year, *ctx.prompter,
                                    [](const std::string& p, const std::string& dir) {
                                        return platform::startProgramDetached(p, dir);
                                    });
    // -1 only when startDaBay asked, did not start and left a message; every other outcome counts
    // as 0.
    return s.started || s.message.empty() || !s.asked ? 0 : -1;
}

OnlineMenuContext onlineMenuContext(const MenuContext& m) {
    OnlineMenuContext c;
    c.parent = m.window;
    c.model = m.model;
    c.prompter = m.prompter;
    c.programIni = &m.config->ini();
    c.journalDate = m.journalDate;
    return c;
}

void registerOnlineMenus(const MenuContext& m) {
    auto shared = std::make_shared<OnlineMenuContext>(onlineMenuContext(m));
    QMenu* menu = m.menu(QStringLiteral("Berichte/Eigenkontrollverordnung"));
    QAction* online = menu->addAction(QStringLiteral("Rheinland-Pfalz / Eigenüberwachung Online"));
    QObject::connect(online, &QAction::triggered, m.window, [shared] { Eigenueberwachung_starten(*shared); });
    QAction* dabay = menu->addAction(QStringLiteral("Bayern / DaBay"));
    QObject::connect(dabay, &QAction::triggered, m.window, [shared] { DaBay_starten(*shared); });
    if (m.editLocked) {
        m.editLocked(online);
        m.editLocked(dabay);
    }
}

}  // namespace orv::ui
