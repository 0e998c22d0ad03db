/*
 * Gathers into one MonthReport everything the drawn monthly report needs after a month run.
 * prepareMonthReport fills it once. overview and dayPage then hand out draw descriptions that
 * point back into its members, and print turns them into the printed pages. days and stats take
 * the treatment-plant result first and the pumping-station result otherwise. The report must
 * outlive every description taken from it.
 */
#include "monthly/report_source.h"

#include "core/files.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/numtext.h"
#include "core/text.h"
#include "model/plant_model.h"
#include "monthly/month_adapters.h"
#include "monthly/month_steps.h"

namespace orv {

ReportHead reportHead(PlantModel& model) {
    ReportHead h;
    const IniFile server = IniFile::fromText(readWholeFile(model.env().path("SERVER.INI")).bytes);
    h.plantName = server.readString("Anlage", "Klaerwerk", "");
    const std::string district = server.readString("Anlage", "Landkreis", "----");
    // A Landkreis of "----", the default when the key is missing, becomes empty, and so does a
    // sub-plant of "----".
    h.district = district == "----" ? std::string() : district;
    PlantModel& m = model;
    const std::string sub = trim(m.settings().teilanlage);
    h.subPlant = sub == "----" ? std::string() : sub;
    h.abgabenummer = m.settings().abgabenummer;
    h.einwohner = formatFigure(m.settings().einwohner, 0);
    return h;
}

std::vector<ExtraParam> readExtraParams(const std::string& programDir) {
    const FileContents f = readWholeFile(joinPath(programDir, "Monat_Opt_1.bdv"));
    // Any status other than Ok, a missing file included, gives an empty list. The file's cp1252
    // text is converted before parsing, and parse messages go to the message log.
    if (f.status != FileStatus::Ok) return {};
    return parseExtraParams(cp1252ToUtf8(f.bytes), [](const std::string& m) { messageLog().info(m); });
}

// When both results are present, the month result wins. With neither, nullptr is returned and
// print draws no page.
const DayTable* MonthReport::days() const {
    if (run.month) return &run.month->days;
    if (run.pump) return &run.pump->days;
    return nullptr;
}

const StatTable* MonthReport::stats() const {
    if (run.month) return &run.month->stats;
    if (run.pump) return &run.pump->stats;
    return nullptr;
}

OverviewDraw MonthReport::overview(const PageStyle& style) const {
    OverviewDraw d;
    // For a pumping station out stays nullptr.
    d.out = run.month ? &*run.month : nullptr;
    d.in = &in;
    d.extras = extras;
    d.settings = &settings;
    d.head = head;
    d.style = style;
    return d;
}

DayPageDraw MonthReport::dayPage(const PageStyle& style) const {
    DayPageDraw d;
    d.month = month;
    d.year = year;
    d.days = days();
    d.stats = stats();
    d.limits = limits;
    d.columns = &columns;
    d.head = head;
    d.style = style;
    return d;
}

int MonthReport::print(Canvas& canvas, const std::function<void(const std::string&)>& progress) const {
    PageStyle style;
    style.printing = true;
    style.fontSize = settings.Druckgroesse;
    // The base font keeps its face and takes Druckgroesse before any page is drawn.
    canvas.setBaseFont(canvas.baseFace(), settings.Druckgroesse);
    const OverviewDraw ov = overview(style);
    WholeReport w;
    // A pumping station has no overview: its day pages only.
    w.overview = hasOverview() ? &ov : nullptr;
    w.dayPages = dayPage(style);
    w.druckspalten = settings.Druckspalten;
    w.progress = progress;
    if (!days()) return 0;
    return printWholeReport(canvas, w);
}

std::unique_ptr<MonthReport> prepareMonthReport(PlantModel& model, MonthRunOutcome run, int month, int year,
                                                const ReportFlags& flags, IniFile& programIni) {
    auto r = std::make_unique<MonthReport>();
    r->month = month;
    r->year = year;
    r->run = std::move(run);
    r->view = catalogueView(model.catalogue());
    // The MonthReport lives on the heap, so the pointers in `in` into view and records stay valid
    // while the unique_ptr is moved.
    r->in = monthInputFromModel(model, r->view, r->records, month, year);
    r->columns = buildReportColumns(model.catalogue(), model.limits(), flags);
    r->extras = readExtraParams(model.env().programDir);
    r->head = reportHead(model);
    r->settings = readMonthReportSettings(programIni);
    r->limits = &model.limits();
    return r;
}

}  // namespace orv
