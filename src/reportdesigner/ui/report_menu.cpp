/*
 * Adds one entry per job schema under Einstellungen/Berichtsvorlagen, each opening the designer on
 * that job's template after ensureTemplate has made sure the file exists.
 */
#include "reportdesigner/ui/report_menu.h"

#include <QAction>
#include <QMenu>

#include "core/config.h"
#include "core/log.h"
#include "shell/menu_context.h"
#include "reportdesigner/job_schemas.h"
#include "reportdesigner/ui/report_designer.h"

namespace orv::ui {

void registerReportDesignerMenus(const MenuContext& c) {
    QMenu* menu = c.menu(QStringLiteral("Einstellungen/Berichtsvorlagen"));
    // Without a config or with llDesigner off, the entries stay visible but disabled, with a
    // tooltip giving the reason.
    const bool designer = c.config && c.config->settings().llDesigner;
    for (const rd::JobSchema& schema : rd::jobSchemas()) {
        const rd::JobSchema* s = &schema;
        // The lambda captures the context by value and the schema as a pointer; it dereferences
        // c.config only when triggered, which the enabled state restricts to a present config.
        QAction* a = menu->addAction(QString::fromStdString(schema.title) + QStringLiteral(" ..."), c.window, [c, s] {
            const std::string path = rd::ensureTemplate(c.config->programDir(),
                                                        rd::templateFileName(*s, c.config->settings()), *s,
                                                        messageLog());
            runReportDesigner(*s, path, *c.prompter, c.window);
        });
        a->setEnabled(designer);
        if (!designer) a->setToolTip(QStringLiteral("LL_Designer muss auf 1 stehen"));
    }
    // Qt menus hide action tooltips by default, so without this the disabled entries would not
    // show their hint.
    menu->setToolTipsVisible(true);
    // editLocked is an optional hook and receives the submenu's own action.
    if (c.editLocked) c.editLocked(menu->menuAction());
}

}  // namespace orv::ui
