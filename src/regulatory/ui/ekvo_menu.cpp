/*
 * Builds the EKVO Hessen context and registers the settings entry, the report entry and report
 * chooser slot 5. The settings flow needs edit access and right 5, fetches the plant's
 * configuration and opens TFo_EKVO1. It gives the dialog a catalogue lookup and a store callback.
 * The report flow fetches the same configuration, reads the journal year's records behind a wait
 * cursor and hands everything to TFo_EKVO1ber. Both return 0 once their window is built and -1
 * otherwise.
 */
#include "regulatory/ui/ekvo_menu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include "core/config.h"
#include "core/dates.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/prompter.h"
#include "shell/report_choice.h"
#include "model/plant_model.h"
#include "shell/menu_context.h"
#include "regulatory/aqs_store.h"
#include "regulatory/ui/tfo_ekvo1.h"
#include "regulatory/ui/tfo_ekvo1ber.h"

namespace orv::ui {

namespace {
constexpr int kRightParameterIndizes = 5;  // "Parameter-Indizes einstellen"
}  // namespace

EkvoMenuContext ekvoMenuContext(const MenuContext& m) {
    EkvoMenuContext c;
    c.parent = m.window;
    c.model = m.model;
    c.prompter = m.prompter;
    c.programIni = &m.config->ini();
    c.exportDir = m.config->settings().exportverzeichnis;
    c.checkRight = m.checkRight;
    c.journalDate = m.journalDate;
    return c;
}

int EKVO_Hessen_einstellen(const EkvoMenuContext& ctx) {
    // rc stays -1 on every early return inside the guarded block.
    int rc = -1;
    guarded("EKVOHessen1Click", [&] {
        PlantModel& model = *ctx.model;
        // A missing checkRight refuses here, unlike the AQS entries where it lets the user pass.
        if (!model.canEdit() || !ctx.checkRight || !ctx.checkRight(kRightParameterIndizes)) return;
        // The plant's file from the server; a failed transfer opens nothing, so
        // defaults are never saved over the server's configuration.
        const EkvoFetched fetched = fetchEkvoConfig(model.env(), model.plant());
        // A message from a successful fetch is only a warning, and the dialog still opens.
        if (!fetched.message.empty())
            ctx.prompter->message(fetched.message, fetched.state == AqsLoadState::FetchFailed ? MessageKind::Error
                                                                                            : MessageKind::Warning);
        if (fetched.state == AqsLoadState::FetchFailed) return;
        const ModelEnv& env = model.env();
        const std::string plant = model.plant();
        const Catalogue& catalogue = model.catalogue();
        // env and catalogue are captured by reference; they outlive the dialog because it runs and
        // ends inside this block. plant is captured by copy.
        TFo_EKVO1 dialog([&catalogue](int i) { return catalogue.exists(i); },
                         [&env, plant](const EkvoConfig& c) { return storeEkvoConfig(env, plant, c); },
                         *ctx.prompter, ctx.parent);
        dialog.load(fetched.config);
        // Set before the test hook, so a hook returning false still yields 0.
        rc = 0;
        if (ctx.onSettings && !ctx.onSettings(dialog)) return;
        dialog.exec();
    });
    return rc;
}

int EKVO_Hessen_Bericht(const EkvoMenuContext& ctx) {
    int rc = -1;
    try {
        PlantModel& model = *ctx.model;
        if (!model.canEdit()) return -1;
        // Without a journal date function, date 0 is decoded.
        const int year = decodeDate(ctx.journalDate ? ctx.journalDate() : 0).year;
        const EkvoFetched fetched = fetchEkvoConfig(model.env(), model.plant());
        if (fetched.state == AqsLoadState::FetchFailed) {
            ctx.prompter->message(fetched.message, MessageKind::Error);
            return -1;
        }
        if (!fetched.message.empty()) ctx.prompter->message(fetched.message, MessageKind::Warning);
        std::string problem;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        auto records = readEkvoYearRecords(model, year, model.env().path("STATDAT.ZZZ"), true, &problem);
        // Restored right after the read; the catch block restores it too, so an exception during
        // the read does not leave the wait cursor on.
        QApplication::restoreOverrideCursor();
        if (!records) {
            ctx.prompter->message(problem, MessageKind::Error);
            return -1;
        }
        EkvoWindowInput in;
        in.year = year;
        in.records = std::move(*records);
        in.config = fetched.config;
        in.roles = ekvoRoles(model.roles());
        in.units = ekvoUnitsOf(model.catalogue());
        in.plant = ekvoPlantOf(model);
        IniFile* ini = ctx.programIni;
        // Read from the program INI each time the window calls it; without an INI the defaults
        // apply.
        in.sumSettings = [ini] { return ini ? readSumSettings(*ini) : SumSettings{}; };
        in.exportDir = ctx.exportDir;
        TFo_EKVO1ber window(std::move(in), *ctx.prompter, ctx.parent);
        rc = 0;
        if (ctx.onReport && !ctx.onReport(window)) return rc;
        window.exec();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        messageLog().info("Fehler ! TForm1.Hessen2Click");
        ctx.prompter->message("Fehler 1 in TForm1.Hessen2Click", MessageKind::Error);
        rc = -1;
    }
    return rc;
}

void registerEkvoMenus(const MenuContext& m) {
    auto shared = std::make_shared<EkvoMenuContext>(ekvoMenuContext(m));
    QWidget* owner = m.window;
    QAction* settings = m.menu(QStringLiteral("Einstellungen/Eigenkontrollbericht"))->addAction(QStringLiteral("Hessen"));
    QObject::connect(settings, &QAction::triggered, owner, [shared] { EKVO_Hessen_einstellen(*shared); });
    QAction* report = m.menu(QStringLiteral("Berichte/Eigenkontrollverordnung"))->addAction(QStringLiteral("Hessen"));
    QObject::connect(report, &QAction::triggered, owner, [shared] { EKVO_Hessen_Bericht(*shared); });
    if (m.editLocked) {
        m.editLocked(settings);
        m.editLocked(report);
    }
    // Chooser slot 5 runs the same report flow as the menu entry.
    reportChoices().enable(5, [shared] { EKVO_Hessen_Bericht(*shared); });
}

}  // namespace orv::ui
