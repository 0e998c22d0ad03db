/*
 * Fills the "Grafik" menu, a "Tagebuch" entry and the cumulative-frequency settings menu, and
 * opens the graph windows from them. Each handler captures the MenuContext by value and reads the
 * model, prompter, config and optional callbacks when it fires; optional callbacks are checked
 * before each call. The series of a graph come from the highlighted entries of the selection page
 * when that page is in front with the "Grafik" purpose, and otherwise from the current parameter.
 * The file also registers that purpose, through which the selection page lists, applies, edits and
 * stores named graph selections.
 */
#include "graphics/ui/graphics_menu.h"

#include <QAction>
#include <QApplication>
#include <QPointer>

#include <memory>
#include <utility>
#include <QListWidget>
#include <QMenu>
#include <QWidget>

#include "core/clock.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/files.h"
#include "core/ini.h"
#include "core/prompter.h"
#include "core/screen_fit.h"
#include "core/text.h"
#include "shell/fo_datum.h"
#include "export/export_selection.h"
#include "graphics/ganglinie.h"
#include "graphics/graph_selection.h"
#include "graphics/graph_settings.h"
#include "graphics/ui/tfo_ganglinie.h"
#include "graphics/ui/tfo_grafikeinstellungen.h"
#include "graphics/ui/tfo_jgraf.h"
#include "graphics/ui/tfo_multigrafik.h"
#include "model/month_cache.h"
#include "model/plant_model.h"
#include "model/ui/auswahl_page.h"
#include "stats/day_protocol.h"
#include "stats/ui/tfo_summenhauf.h"
#include "monthly/report_pages.h"
#include "monthly/report_source.h"

namespace orv::ui {

namespace {

constexpr const char* kGrafik = "Grafik";

// True only when the selection page exists, the front-page callback is set and reports it in
// front, and its purpose is this one.
bool graphSelectionMode(const MenuContext& ctx) {
    return ctx.auswahlInFront && ctx.auswahlInFront() && ctx.auswahl && ctx.auswahl->purposeName() == kGrafik;
}

bool anyHighlighted(const MenuContext& ctx) {
    return ctx.auswahl && !ctx.auswahl->list()->selectedItems().isEmpty();
}

// Yields 0 when the context has no current-parameter callback.
int currentParameter(const MenuContext& ctx) { return ctx.currentParameter ? ctx.currentParameter() : 0; }

// Font and export directory of the program configuration, and the main menu's background choice.
ReportWindowOptions graphWindowOptions(const MenuContext& ctx) {
    const ProgramSettings& settings = ctx.config->settings();
    ReportWindowOptions o;
    o.reportFont = settings.schriftart;
    o.exportDir = settings.exportverzeichnis;
    // False when the main menu offers no background callback.
    o.whiteBackground = ctx.whiteBackground && ctx.whiteBackground();
    return o;
}

void openJGraf(const MenuContext& ctx) {
    PlantModel& model = *ctx.model;
    std::vector<int> curves;
    // Three cases: selection mode with highlighted entries takes the selected series, selection
    // mode without any is refused, and otherwise the current parameter must be a record index that
    // exists in the catalogue. An empty selected list is refused as well.
    if (graphSelectionMode(ctx) && anyHighlighted(ctx)) {
        curves = selectedGraphSeries(model.graphRecords(), model.catalogue());
    } else if (graphSelectionMode(ctx)) {
        ctx.prompter->message("Auswahl für Grafik nicht korrekt !");
        return;
    } else {
        const int p = currentParameter(ctx);
        if (!isRecordIndex(p) || !model.catalogue().exists(p)) {
            ctx.prompter->message("Auswahl für Grafik nicht korrekt !");
            return;
        }
        curves = {p};
    }
    if (curves.empty()) {
        ctx.prompter->message("Auswahl für Grafik nicht korrekt !");
        return;
    }
    JGrafOptions o;
    o.report = graphWindowOptions(ctx);
    o.weatherKeyPage = ctx.messwerteInFront && ctx.messwerteInFront();
    const ProgramSettings& settings = ctx.config->settings();
    o.screenScale = jgrafScreenScale(settings.skalierung, screenScale());
    o.windowFont = settings.schriftart;
    o.windowFontSize = settings.schriftgroesse;
    // The date is read once before the dialog and the date field is set from that same value,
    // formatted without leading zeros: day 5, month 3, year 2012 gives "--> 5.3.2012".
    const double shown = ctx.journalDate();
    TFo_JGraf w(model, *ctx.prompter, ctx.config->ini(), curves, shown, o, ctx.window);
    w.exec();
    // After the graph the date field names the day it was drawn for.
    const CivilDate d = decodeDate(shown);
    if (ctx.setDateField)
        ctx.setDateField("--> " + std::to_string(d.day) + "." + std::to_string(d.month) + "." + std::to_string(d.year));
}

void openMulti(const MenuContext& ctx) {
    PlantModel& model = *ctx.model;
    const int p = currentParameter(ctx);
    // The current parameter is checked first even in selection mode, so an invalid one blocks the
    // multi graph while entries are highlighted.
    if (!isRecordIndex(p)) {
        ctx.prompter->message("Aktsatz oder _AktInd überprüfen. Brandovere Systems informieren !");
        return;
    }
    std::vector<int> series{p};
    std::vector<BandSettings> settings{BandSettings{}};
    if (graphSelectionMode(ctx)) {
        if (!anyHighlighted(ctx)) {
            ctx.prompter->message("Sie haben keine Parameter für die Grafik ausgewählt !");
            return;
        }
        series = selectedGraphSeries(model.graphRecords(), model.catalogue());
        settings.clear();
        // One BandSettings per selected series, read from the graph record of that series number,
        // so series and settings stay in the same order and count.
        for (int i : series) settings.push_back(bandSettingsOf(model.graphRecords()[static_cast<std::size_t>(i)]));
    }
    MultiOptions o;
    o.report = graphWindowOptions(ctx);
    // Captures ctx and model by reference; this holds because the window that calls it runs
    // modally inside this function. Cancelling yields nullopt.
    o.choosePeriod = [&ctx, &model]() -> std::optional<std::pair<double, double>> {
        const DataRange& r = model.dataRange();
        const PeriodResult res = choosePeriod(*ctx.prompter, DateRange{r.firstDate, r.lastDate}, ctx.journalDate(), ctx.window);
        if (res.cancelled) return std::nullopt;
        return std::pair{res.startDate(), res.endDate()};
    };
    // The class table opens beside the cumulative view (not modal, over the graph window);
    // a new figure replaces the table shown before.
    auto table = std::make_shared<QPointer<TFo_Summenhauf>>();
    o.showClasses = [&ctx, &model, table](const MultiView& v, const MultiResult&) {
        if (*table) (*table)->close();
        const ReportHead h = reportHead(model);
        SumHaufWindowOptions options{ProtocolHead{h.plantName, h.district, {}}.plantLine(),
                                     ctx.config && ctx.config->settings().llDesigner};
        // Parented to the modal widget that is active, which during exec is normally the graph
        // window, otherwise to the main window. llDesigner is false without a config.
        auto* w = new TFo_Summenhauf(sumHaufReportOf(v), *ctx.prompter, model.env().programDir, std::move(options),
                                     QApplication::activeModalWidget() ? QApplication::activeModalWidget() : ctx.window);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setModal(false);
        *table = w;
        w->show();
    };
    TFo_Multigrafik w(model, *ctx.prompter, ctx.config->ini(), series, settings, ctx.journalDate(), o, ctx.window);
    w.showMaximized();
    w.exec();
}

std::string plantName(PlantModel& model) {
    const ReportHead h = reportHead(model);
    // Falls back to the plant's identifier when the report head's name is blank.
    return trim(h.plantName).empty() ? model.plant() : trim(h.plantName);
}

AuswahlPage::Purpose graphPurpose(const MenuContext& ctx) {
    AuswahlPage::Purpose p;
    p.name = kGrafik;
    PlantModel* model = ctx.model;
    Prompter* prompter = ctx.prompter;
    QWidget* window = ctx.window;
    p.chooserItems = [model] {
        // "Keine" and "Variabel" always come first; names from CxG.TXT that are empty or repeat
        // these two are skipped.
        QStringList items{QStringLiteral("Keine"), QStringLiteral("Variabel")};
        for (const auto& n : readSelectionNames(model->env().path("CxG.TXT")))
            if (!n.empty() && n != "Keine" && n != "Variabel") items << QString::fromStdString(n);
        return items;
    };
    p.selected = [model] {
        std::vector<int> out;
        // Scans records 1..kDayValues inclusive, so graphRecords needs at least kDayValues + 1
        // entries.
        for (int i = 1; i <= kDayValues; ++i)
            if (model->graphRecords()[static_cast<std::size_t>(i)].selected()) out.push_back(i);
        return out;
    };
    p.listChanged = [model](const std::vector<int>& highlighted) {
        markHighlighted(model->graphRecords(), highlighted);
        // Any change of the highlighted entries makes the chooser show "Variabel".
        return QStringLiteral("Variabel");
    };
    p.choose = [model](const QString& name) {
        return applyGraphSelection(model->env(), model->plant(), name.toStdString(), model->graphRecords());
    };
    // Stores the selection under the name the dialog returns ("Keine" and "Variabel" are no names).
    auto store = [model](const std::optional<std::string>& name) -> std::optional<QString> {
        // No name, a reserved name, an unsafe name or a failed write each give nullopt; the file
        // name is the chosen name plus ".CxG".
        if (!name || *name == "Keine" || *name == "Variabel" || !isSafeSelectionName(*name)) return std::nullopt;
        if (!storeSelectionFile(model->env(), model->plant(), *name + ".CxG", encodeGraphSelection(model->graphRecords())))
            return std::nullopt;
        return QString::fromStdString(*name);
    };
    // "Vorlage bearbeiten": the dialog with the shown name; no limit of seven here.
    p.edit = [model, prompter, window, store](const QString& shown) -> std::optional<QString> {
        TFo_Grafikeinstellungen dlg(model->catalogue(), model->graphRecords(), *prompter, shown.toStdString(), window);
        dlg.exec();
        return store(dlg.chosenName());
    };
    p.save = [model, prompter, window, store]() -> std::optional<QString> {
        const int n = countSelected(model->graphRecords());
        // More than seven selected values are refused with a message; none selected is refused
        // silently.
        if (n > 7) {
            prompter->message("Mehr als " + std::to_string(7) + " Werte für Grafik ausgewählt !");
            return std::nullopt;
        }
        if (n == 0) return std::nullopt;
        TFo_Grafikeinstellungen dlg(model->catalogue(), model->graphRecords(), *prompter, "", window);
        dlg.exec();
        return store(dlg.chosenName());
    };
    return p;
}

}  // namespace

void registerGraphicsMenus(const MenuContext& ctx) {
    QMenu* grafik = ctx.menu(QStringLiteral("Grafik"));
    QAction* single = grafik->addAction(QStringLiteral("Einzelwert-Grafik"));
    QAction* multi = grafik->addAction(QStringLiteral("Multi-Grafik"));
    QAction* percentile = grafik->addAction(QStringLiteral("Percentil (Summenhäufigkeit)"));
    QAction* curve = grafik->addAction(QStringLiteral("Ganglinie"));
    // Every entry and the menu itself are handed to editLocked.
    for (QAction* a : {single, multi, percentile, curve}) ctx.editLocked(a);
    ctx.editLocked(grafik->menuAction());  // the whole menu is closed while editing
    // The same graphs from the journal list's context menu and the button "Grafiken".
    if (ctx.listMenu) {
        // The same QAction objects are reused, so the list's context menu runs the same handlers.
        ctx.listMenu(multi);
        ctx.listMenu(single);
    }
    if (ctx.graphChooser) {
        // These buttons trigger the menu actions; only the percentile label is shortened.
        const std::pair<const char*, QAction*> chooser[] = {
            {"Einzelwert-Grafik", single}, {"Multi-Grafik", multi}, {"Percentil", percentile}, {"Ganglinie", curve}};
        for (const auto& [text, entry] : chooser)
            ctx.graphChooser()->addAction(QString::fromUtf8(text), entry, &QAction::trigger);
    }
    QObject::connect(single, &QAction::triggered, ctx.window, [ctx] { openJGraf(ctx); });
    QObject::connect(multi, &QAction::triggered, ctx.window, [ctx] { openMulti(ctx); });
    // The percentile entry opens nothing; it only points to the multi graph's own menu entry.
    QObject::connect(percentile, &QAction::triggered, ctx.window, [ctx] {
        ctx.prompter->message(
            "Diese Funktion erreichen Sie über die Multi-Grafik.\r\nWählen Sie einen oder mehrere Parameter und zeigen\r\n"
            "Sie die Grafik an. Wählen Sie im Grafikfenster dann\r\nden Menüpunkt <Summenhäufigkeit>.");
    });
    QObject::connect(curve, &QAction::triggered, ctx.window, [ctx] {
        PlantModel& model = *ctx.model;
        std::vector<std::string> files;
        const int p = currentParameter(ctx);
        // Uses the current parameter's name with the journal date's year and month; a missing file
        // is left out, and the window opens even with an empty list.
        if (model.catalogue().exists(p)) {
            const CivilDate d = decodeDate(ctx.journalDate());
            const std::string f = model.env().path(ganglinieFileName(model.catalogue().name(p), d.year, d.month));
            if (fileExists(f)) files.push_back(f);
        }
        TFo_Ganglinie w(*ctx.prompter, ctx.config->ini(), model.env().programDir, plantName(model), files,
                        graphWindowOptions(ctx), ctx.window);
        w.exec();
    });

    QAction* edit = ctx.menu(QStringLiteral("Tagebuch"))->addAction(QStringLiteral("Ganglinien eingeben"));
    QObject::connect(edit, &QAction::triggered, ctx.window, [ctx] {
        PlantModel& model = *ctx.model;
        const int p = currentParameter(ctx);
        if (!model.catalogue().exists(p)) {
            ctx.prompter->message("Aktsatz oder _AktInd überprüfen. Brandovere Systems informieren !");
            return;
        }
        // The file is named by today's year and month.
        TFo_Gangwerte w(*ctx.prompter, model.env().programDir, model.catalogue().name(p), model.catalogue().unit(p),
                        clock().now(), ctx.window);
        w.exec();
    });

    QMenu* sum = ctx.menu(QStringLiteral("Einstellungen/Berichte/Summenhäufigkeit"));
    // The labels are built once here; each handler reads the ini again when it fires, writes only
    // after the user confirms a value, and then updates its label. A cancelled question leaves the
    // ini and the label unchanged.
    const SumSettings shown = readSumSettings(ctx.config->ini());
    QAction* classes = sum->addAction(QString::fromStdString("Anzahl der Intervalle = " + std::to_string(shown.classes)));
    QAction* upper = sum->addAction(QString::fromStdString("Percentil 1 = " + std::to_string(shown.upper) + " %"));
    QObject::connect(classes, &QAction::triggered, ctx.window, [ctx, classes] {
        IniFile& ini = ctx.config->ini();
        SumSettings s = readSumSettings(ini);
        if (auto v = askSumClasses(*ctx.prompter, s.classes)) {
            s.classes = *v;
            writeSumSettings(ini, s);
            classes->setText(QString::fromStdString("Anzahl der Intervalle = " + std::to_string(s.classes)));
        }
    });
    QObject::connect(upper, &QAction::triggered, ctx.window, [ctx, upper] {
        IniFile& ini = ctx.config->ini();
        SumSettings s = readSumSettings(ini);
        if (auto v = askSumUpper(*ctx.prompter, s.upper)) {
            s.upper = *v;
            writeSumSettings(ini, s);
            upper->setText(QString::fromStdString("Percentil 1 = " + std::to_string(s.upper) + " %"));
        }
    });

    // The graph purpose exists only when the selection page does.
    if (ctx.auswahl) ctx.auswahl->addPurpose(graphPurpose(ctx));
}

}  // namespace orv::ui
