// Graphs without a display: grafik einzel | multi | ganglinie, drawn by the
// routines of the windows into PNG, SVG or PDF, the series as JSON.
#include <cmath>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "cli/command_support.h"
#include "cli/context.h"
#include "core/dates.h"
#include "core/files.h"
#include "core/recording_canvas.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/text.h"
#include "graphics/ganglinie.h"
#include "graphics/graph_data.h"
#include "graphics/graph_limits.h"
#include "graphics/jgraf_draw.h"
#include "graphics/multigrafik_draw.h"
#include "model/plant_model.h"
#include "monthly/report_pages.h"
#include "monthly/report_source.h"
#include "platform/gui_app.h"
#include "platform/image_export.h"
#include "platform/pdf_document.h"

namespace orv::cli {
namespace {

// Usage line for all three graph kinds, repeated in each argument error.
constexpr const char* kSynopsis =
    "grafik einzel MONAT|alle JAHR --parameter IDX,... [--punktstaerke N] [--ohne-linien] [--ohne-skala] | "
    "grafik multi VON BIS --parameter IDX,... [--summenhaeufigkeit [--klassen K] [--grenze G]] | "
    "grafik ganglinie DATEI... ; jeweils [--anlage N] [--grenzwerte] (--png DATEI [--dpi N] | --svg DATEI | "
    "--pdf DATEI) [--json]";

// The A4 landscape printable area every output uses.
constexpr SizeF kPage{2840, 1990};
// One base font size for every output, so PNG, SVG, PDF and the recording canvas lay out text
// alike.
constexpr int kPrintFontSize = 6;

// Takes its argument by value so the temporaries returned by catalogue lookups can be trimmed
// directly.
std::string trimmed(std::string s) { return trim(s); }

// Reads --parameter for the graph kinds: unlike the export command the indices keep the given
// order and duplicates are not removed; one to seven are required, each present in the plant
// catalogue, and the order decides curve order and colour numbers.
std::vector<int> parameterList(const ParsedArgs& args, const Catalogue& cat) {
    const auto list = args.value("--parameter");
    if (!list) throw CliError("--parameter fehlt.\nAufruf : orventix-cli " + std::string(kSynopsis));
    std::vector<int> out;
    std::stringstream in(*list);
    std::string item;
    while (std::getline(in, item, ',')) {
        const int i = parseIntArg(item, "--parameter");
        if (!isJournalIndex(i) || !cat.exists(i))
            throw CliError("Parameter " + std::to_string(i) + " ist nicht im Katalog der Anlage !");
        out.push_back(i);
    }
    if (out.empty()) throw CliError("1 bis 7 Parameter angeben (--parameter).");
    if (out.size() > 7) throw CliError("Mehr als 7 Werte für Grafik ausgewählt !");
    return out;
}

// Same date parsing as the export command: T.M.JJJJ to a day without its time part, otherwise an
// error naming the text.
double dayArg(const std::string& text) {
    const auto d = parseDate(text);
    if (!d) throw CliError("Ungültiges Datum : " + text + " (erwartet T.M.JJJJ)");
    return dateOnly(*d);
}

// The requested image files; each path is optional, and dpi, default 150, is used only for PNG.
struct Outputs {
    std::optional<std::string> png, svg, pdf;
    int dpi = 150;
    bool any() const { return png || svg || pdf; }
};

// At least one file or --json is required; a GUI application is ensured only when a file will be
// drawn, so a JSON-only run works without one.
Outputs outputsOf(const ParsedArgs& args, bool json) {
    Outputs o;
    o.png = args.value("--png");
    o.svg = args.value("--svg");
    o.pdf = args.value("--pdf");
    if (auto d = args.value("--dpi")) o.dpi = parseIntArg(*d, "--dpi");
    if (!o.any() && !json)
        throw CliError("Keine Ausgabe gewählt (--png, --svg, --pdf oder --json).\nAufruf : orventix-cli " +
                       std::string(kSynopsis));
    if (o.any() && !platform::ensureGuiApplication())
        throw CliError("Grafikausgabe ist in diesem Prozess nicht möglich !");
    return o;
}

// Writes every chosen file; the JSON list of the files written.
std::string writeOutputs(CliContext& ctx, const Outputs& o, const std::string& title,
                         const std::function<void(Canvas&)>& draw, bool& failed) {
    // files collects one JSON object per written output; a failed output is left out of the list,
    // its error goes to the error stream and failed is set, while the other outputs are still
    // written.
    std::string files;
    auto done = [&](const std::string& kind, const std::string& path, const std::optional<std::string>& error) {
        if (error) {
            ctx.err() << *error << "\n";
            failed = true;
            return;
        }
        files += std::string(files.empty() ? "" : ", ") + "{\"art\": " + jsonString(kind) +
                 ", \"datei\": " + jsonString(path) + "}";
    };
    if (o.png) done("png", *o.png, platform::writePngPage(*o.png, kPage, o.dpi, draw, kPrintFontSize));
    if (o.svg) done("svg", *o.svg, platform::writeSvgPage(*o.svg, kPage, title, draw, kPrintFontSize));
    // The PDF path sets the base font and begins and ends the page itself, whereas the PNG and SVG
    // helpers receive the font size as an argument.
    if (o.pdf) {
        platform::PdfDocument pdf(*o.pdf, Orientation::Landscape, title);
        Canvas& c = pdf.canvas();
        c.setBaseFont("Arial", kPrintFontSize);
        c.beginPage();
        draw(c);
        c.endPage();
        done("pdf", *o.pdf, pdf.finish());
    }
    return "[" + files + "]";
}

// Trimmed plant name with the sub-plant appended after ' -- ' when present; only when both are
// empty does the plant identifier from the model serve as title, so an empty name with sub-plant
// Nord gives ' -- Nord'.
std::string plantTitle(PlantModel& model) {
    const ReportHead head = reportHead(model);
    std::string name = trim(head.plantName);
    if (!head.subPlant.empty()) name += " -- " + head.subPlant;
    return name.empty() ? model.plant() : name;
}

// Callers pass a count as has, so a series with zero values prints null instead of its minimum,
// maximum or mean.
std::string numOrNull(bool has, double v) { return has ? jsonNumber(v) : "null"; }
std::string optNum(const std::optional<double>& v) { return v ? jsonNumber(*v) : "null"; }

// The three limits are each optional and appear as null when unset.
std::string limitsJson(const GraphLimits& g) {
    return "{\"warn_unten\": " + optNum(g.warnLow) + ", \"warn_oben\": " + optNum(g.warnHigh) +
           ", \"bescheid\": " + optNum(g.permit) + "}";
}

std::string ticksJson(const std::vector<double>& ticks) {
    std::string s = "[";
    for (std::size_t i = 0; i < ticks.size(); ++i) s += (i ? ", " : "") + jsonNumber(ticks[i]);
    return s + "]";
}

std::string logJson(const std::vector<std::string>& lines) {
    std::string s = "[";
    for (std::size_t i = 0; i < lines.size(); ++i) s += (i ? ", " : "") + jsonString(lines[i]);
    return s + "]";
}

// Returns 0 for alle, meaning the whole year; month names are compared with Monatsname ignoring
// case before the text is read as a number 1..12.
int monthArg(const std::string& text) {
    if (equalsIgnoreCase(text, "alle")) return 0;
    for (int m = 1; m <= 12; ++m)
        if (equalsIgnoreCase(text, Monatsname(m))) return m;
    const int m = parseIntArg(text, "MONAT");
    if (m < 1 || m > 12) throw CliError("Ungültiger Monat : " + text + " (1..12 oder alle)");
    return m;
}

// Handles grafik einzel: positional 0 is the kind, 1 the month and 2 the year; it builds the view
// for WertGrafik, draws it into every chosen file and reports per-curve statistics and scale.
int runEinzel(CliContext& ctx, const ParsedArgs& args) {
    if (args.positional.size() != 3)
        throw CliError("Falsche Anzahl von Argumenten.\nAufruf : orventix-cli " + std::string(kSynopsis));
    const int month = monthArg(args.positional[1]);
    const int year = parseIntArg(args.positional[2], "JAHR");
    if (year < 1900 || year > 2200) throw CliError("Ungültiges Jahr : " + args.positional[2]);
    // Outputs are checked before the plant is loaded, so a missing output option fails without
    // loading data.
    const Outputs out = outputsOf(args, ctx.json());
    const int plant = plantNumber(args);
    LoadedPlant lp(ctx, plant);
    PlantModel& model = lp.model;
    const Catalogue& cat = model.catalogue();
    const std::vector<int> params = parameterList(args, cat);

    // Month 0 spans 1 January to 31 December; otherwise the period runs from the first to the last
    // day of the month, e.g. February 2024 gives 1.2. to 29.2.2024 through Tage_im_Monat.
    const double from = month ? encodeDate(year, month, 1) : encodeDate(year, 1, 1);
    const double to = month ? encodeDate(year, month, Tage_im_Monat(month, year)) : encodeDate(year, 12, 31);
    const GraphPeriod period = loadGraphPeriod(model, from, to, params);
    // A failed load aborts with the loader's own message.
    if (!period.ok) throw CliError(period.error);

    JGrafView view;
    view.plantName = plantTitle(model);
    view.year = year;
    view.month = month;
    view.weather = period.days.weather;
    view.paper = true;
    view.whiteBackground = true;
    view.pumpStation = model.settings().pumpstation;
    view.showLimits = args.flag("--grenzwerte");
    view.lineGraph = !args.flag("--ohne-linien");
    view.scaleOn = !args.flag("--ohne-skala");
    if (auto p = args.value("--punktstaerke")) {
        view.pointWidth = parseIntArg(*p, "--punktstaerke");
        if (view.pointWidth < 2 || view.pointWidth > 50) throw CliError("--punktstaerke: 2..50 erlaubt.");
    }
    const PermitLimits permits = permitLimits(model.limits(), model.roles());
    // period.days.values[k] belongs to params[k], so curves keep the parameter order together with
    // each one's name, unit and limits.
    for (std::size_t k = 0; k < params.size(); ++k)
        view.curves.push_back({params[k], trimmed(cat.name(params[k])), trimmed(cat.unit(params[k])),
                               period.days.values[k], graphLimits(cat, permits, params[k])});

    bool failed = false;
    JGrafResult result;
    // Each drawing overwrites result, so the last drawing's result is what the report below uses.
    auto draw = [&](Canvas& c) { result = WertGrafik(c, view); };
    const std::string title = "Jahresgrafik " + jgrafPeriodTitle(month, year);
    std::string files = "[]";
    if (out.any())
        files = writeOutputs(ctx, out, title, draw, failed);
    else {
        // Without any file the view is still drawn, into a RecordingCanvas of the same page and
        // font, so result carries the statistics, scales and messages the JSON needs.
        RecordingCanvas rc(kPage);
        rc.setBaseFont("Arial", kPrintFontSize);
        draw(rc);
    }
    // The protocol joins the loader's log, the drawing log and the message boxes; the boxes are
    // also written to the error stream.
    std::vector<std::string> log = period.log;
    log.insert(log.end(), result.log.begin(), result.log.end());
    log.insert(log.end(), result.boxes.begin(), result.boxes.end());
    for (const auto& b : result.boxes) ctx.err() << b << "\n";

    std::ostream& o = ctx.out();
    if (ctx.json()) {
        o << "{\"anlage\": " << plant << ", \"art\": \"einzel\", \"zeitraum\": "
          << jsonString(jgrafPeriodTitle(month, year)) << ", \"von\": " << jsonString(formatDate(from))
          << ", \"bis\": " << jsonString(formatDate(to)) << ", \"kurven\": [";
        for (std::size_t k = 0; k < view.curves.size(); ++k) {
            const JGrafCurve& cv = view.curves[k];
            // at() throws when the drawing returned fewer curve results than the view holds.
            const JGrafCurveResult& r = result.curves.at(k);
            const SeriesStats& s = r.stats;
            // A single curve gets colour number 0 and several get 1, 2, ... by position; the help
            // notes that a single parameter is coloured by weather.
            const int number = view.curves.size() == 1 ? 0 : static_cast<int>(k) + 1;
            o << (k ? ", " : "") << "{\"index\": " << cv.index << ", \"name\": " << jsonString(cv.name)
              << ", \"einheit\": " << jsonString(cv.unit) << ", \"farbe\": " << jsonString(colourHex(curveColour(number)))
              << ", \"anzahl\": " << s.count << ", \"min\": " << numOrNull(s.count, s.minimum)
              << ", \"max\": " << numOrNull(s.count, s.maximum) << ", \"mittel\": " << numOrNull(s.count, s.mean)
              << ", \"tw_anzahl\": " << s.dryCount << ", \"tw_min\": " << numOrNull(s.dryCount, s.dryMinimum)
              << ", \"tw_max\": " << numOrNull(s.dryCount, s.dryMaximum)
              << ", \"tw_mittel\": " << numOrNull(s.dryCount, s.dryMean) << ", \"skala\": ";
            // A scale that could not be formed is written as null.
            if (r.scale.ok)
                o << "{\"unten\": " << jsonNumber(r.scale.minimum) << ", \"oben\": " << jsonNumber(r.scale.maximum)
                  << ", \"schritt\": " << jsonNumber(r.scale.step) << ", \"ticks\": " << ticksJson(r.scale.ticks) << "}";
            else
                o << "null";
            o << ", \"grenzen\": " << limitsJson(cv.limits) << "}";
        }
        o << "], \"dateien\": " << files << ", \"protokoll\": " << logJson(log) << "}\n";
    } else {
        // Plain output lists the protocol and then one count line per curve.
        for (const auto& l : log) o << l << "\n";
        for (std::size_t k = 0; k < view.curves.size(); ++k)
            o << view.curves[k].index << " " << view.curves[k].name << " : " << result.curves.at(k).stats.count
              << " Werte\n";
    }
    return failed ? 1 : 0;
}

// Handles grafik multi: positionals 1 and 2 are the dates; it builds one band per parameter,
// computes statistics separately from drawing and can add the cumulative frequency with its
// classes and percentiles.
int runMulti(CliContext& ctx, const ParsedArgs& args) {
    if (args.positional.size() != 3)
        throw CliError("Falsche Anzahl von Argumenten.\nAufruf : orventix-cli " + std::string(kSynopsis));
    const double from = dayArg(args.positional[1]);
    const double to = dayArg(args.positional[2]);
    if (from > to) throw CliError("Datumsauswahl ist nicht korrekt !");
    // The span may be at most 366 * 30 = 10980 days.
    if (to - from > 366 * 30) throw CliError("Zeitraum zu lang (höchstens 30 Jahre).");
    const bool cumulative = args.flag("--summenhaeufigkeit");
    // Defaults of 16 classes and a 90 % upper percentile apply unless the options give values in
    // range; out-of-range values throw.
    int classes = 16;
    double upper = 90;
    if (auto k = args.value("--klassen")) {
        classes = parseIntArg(*k, "--klassen");
        if (classes < 5 || classes > 30) throw CliError("Nur 5..30 Intervalle erlaubt! Wert wird auf 16 gesetzt.");
    }
    if (auto g = args.value("--grenze")) {
        // The bound is read as an integer and stored as a double, so --grenze accepts whole
        // percentages only.
        upper = parseIntArg(*g, "--grenze");
        if (upper < 1 || upper > 100) throw CliError("Fehlerhafter Wert. Grenze wird auf 90 gesetzt.");
    }
    const Outputs out = outputsOf(args, ctx.json());
    const int plant = plantNumber(args);
    LoadedPlant lp(ctx, plant);
    PlantModel& model = lp.model;
    const Catalogue& cat = model.catalogue();
    const std::vector<int> params = parameterList(args, cat);
    const GraphPeriod period = loadGraphPeriod(model, from, to, params);
    if (!period.ok) throw CliError(period.error);

    // Only the days that can hold data: the running month is not "incomplete".
    const double shownTo = std::max(from + 1, std::min(to, period.lastDay));
    // shownTo is cut back to the last day with data but kept at least one day after from; for 1.1.
    // to 31.12.2023 with data up to 15.3. it is 15.3., giving days = 73 + 1 = 74, and weather and
    // values are copied for those days only.
    const int days = static_cast<int>(shownTo - from) + 1;
    MultiView view;
    view.plantName = plantTitle(model);
    const CivilDate a = decodeDate(from), b = decodeDate(to);
    // The title uses the requested range: a whole calendar year gives the year alone, a whole
    // month the month title, anything else the two dates joined by a dash.
    if (a.day == 1 && a.month == 1 && b.day == 31 && b.month == 12 && a.year == b.year)
        view.periodTitle = std::to_string(a.year);
    else if (a.day == 1 && a.year == b.year && a.month == b.month && b.day == Tage_im_Monat(b.month, b.year))
        view.periodTitle = jgrafPeriodTitle(a.month, a.year);
    else
        view.periodTitle = formatDate(from) + " - " + formatDate(to);
    view.from = from;
    view.weather.assign(period.days.weather.begin(), period.days.weather.begin() + days);
    view.cumulative = cumulative;
    view.classes = classes;
    view.upperPercent = upper;
    view.showLimits = args.flag("--grenzwerte");
    const PermitLimits permits = permitLimits(model.limits(), model.roles());
    for (std::size_t k = 0; k < params.size(); ++k) {
        MultiSeries s;
        s.index = params[k];
        s.name = trimmed(cat.name(params[k]));
        s.unit = trimmed(cat.unit(params[k]));
        s.values.assign(period.days.values[k].begin(), period.days.values[k].begin() + days);
        s.limits = graphLimits(cat, permits, params[k]);
        view.series.push_back(std::move(s));
    }
    bool failed = false;
    // Statistics come from computeMultigrafik independently of drawing, so the JSON is complete
    // even when no file is written; draw only paints the view.
    MultiResult result = computeMultigrafik(view);
    auto draw = [&](Canvas& c) { drawMultigrafik(c, view); };
    const std::string files = out.any() ? writeOutputs(ctx, out, "Multigrafik " + view.periodTitle, draw, failed) : "[]";
    for (const auto& box : result.boxes) ctx.err() << box << "\n";
    std::vector<std::string> log = period.log;
    log.insert(log.end(), result.log.begin(), result.log.end());
    log.insert(log.end(), result.boxes.begin(), result.boxes.end());

    std::ostream& o = ctx.out();
    if (ctx.json()) {
        // bis reports the clipped end shownTo, not the requested one.
        o << "{\"anlage\": " << plant << ", \"art\": \"multi\", \"zeitraum\": " << jsonString(view.periodTitle)
          << ", \"von\": " << jsonString(formatDate(from)) << ", \"bis\": " << jsonString(formatDate(shownTo))
          << ", \"summenhaeufigkeit\": " << (cumulative ? "true" : "false");
        // Class count and bound are reported only with --summenhaeufigkeit.
        if (cumulative) o << ", \"klassen\": " << classes << ", \"grenze\": " << jsonNumber(upper);
        o << ", \"reihen\": [";
        for (std::size_t k = 0; k < view.series.size(); ++k) {
            const MultiSeries& s = view.series[k];
            const MultiSeriesResult& r = result.series[k];
            const SeriesStats& st = r.stats;
            o << (k ? ", " : "") << "{\"index\": " << s.index << ", \"name\": " << jsonString(s.name)
              << ", \"einheit\": " << jsonString(s.unit) << ", \"modus\": " << s.settings.mode
              << ", \"anzahl\": " << st.count << ", \"min\": " << numOrNull(st.count, st.minimum)
              << ", \"max\": " << numOrNull(st.count, st.maximum) << ", \"mittel\": " << numOrNull(st.count, st.mean)
              << ", \"skala\": {\"unten\": " << jsonNumber(r.scale.lower) << ", \"oben\": " << jsonNumber(r.scale.upper)
              << ", \"schritt\": " << jsonNumber(r.scale.step) << ", \"ticks\": " << ticksJson(r.scale.ticks) << "}"
              << ", \"grenzen\": " << limitsJson(s.limits);
            if (cumulative) {
                o << ", \"p50\": " << optNum(r.p50.value) << ", \"p_oben\": " << optNum(r.pUpper.value)
                  << ", \"perzentile\": {\"stufen\": [";
                for (std::size_t c = 0; c < r.classes.classes.size(); ++c) {
                    const auto& cl = r.classes.classes[c];
                    // Class numbers are 1-based; each carries its upper bound, its own count, the
                    // cumulative value and the percentage.
                    o << (c ? ", " : "") << "{\"stufe\": " << c + 1 << ", \"grenzwert\": " << jsonNumber(cl.upperBound)
                      << ", \"anzahl\": " << cl.count << ", \"summe\": " << cl.cumulative
                      << ", \"prozent\": " << jsonNumber(cl.percent) << "}";
                }
                o << "]}";
            }
            o << "}";
        }
        o << "], \"dateien\": " << files << ", \"protokoll\": " << logJson(log) << "}\n";
    } else {
        for (const auto& l : log) o << l << "\n";
        for (std::size_t k = 0; k < view.series.size(); ++k)
            o << view.series[k].index << " " << view.series[k].name << " : " << result.series[k].stats.count
              << " Werte\n";
    }
    return failed ? 1 : 0;
}

// Formats a day-fraction timestamp as DD.MM.YYYY HH:MM; 1e-7 day, under a hundredth of a second,
// is added so a time stored just below a minute boundary is decoded on that boundary.
std::string dateTimeText(double t) {
    const CivilDate d = decodeDate(t + 1e-7);
    const CivilTime tm = decodeTime(t + 1e-7);
    char b[32];
    std::snprintf(b, sizeof b, "%02d.%02d.%04d %02d:%02d", d.day, d.month, d.year, tm.hour, tm.minute);
    return b;
}

// Handles grafik ganglinie: positionals 1..7 are files, so at most 8 positionals; each file is
// read and turned into a curve, and an unreadable file aborts the command.
int runGanglinie(CliContext& ctx, const ParsedArgs& args) {
    if (args.positional.size() < 2)
        throw CliError("Keine Ganglinien-Datei angegeben.\nAufruf : orventix-cli " + std::string(kSynopsis));
    if (args.positional.size() > 8) throw CliError("Höchstens 7 Ganglinien-Dateien.");
    const Outputs out = outputsOf(args, ctx.json());
    std::vector<GangCurve> curves;
    for (std::size_t i = 1; i < args.positional.size(); ++i) {
        const std::string& path = args.positional[i];
        const auto table = readGangFile(path);
        if (!table) throw CliError("Die Datei " + path + " konnte nicht gelesen werden !");
        // The curve records the file name without its directory, which the JSON and the text lines
        // report.
        curves.push_back(gangCurve(*table, std::filesystem::path(path).filename().string()));
    }
    // The plant name for the drawing comes from section Anlage, key Klaerwerk of SERVER.INI in the
    // program directory, empty when absent, not from a loaded plant.
    const IniFile server = IniFile::fromText(readWholeFile(ctx.programPath("SERVER.INI")).bytes);
    const std::string plantName = server.readString("Anlage", "Klaerwerk", "");
    bool failed = false;
    auto draw = [&](Canvas& c) { drawGanglinie(c, curves, plantName); };
    const std::string files = out.any() ? writeOutputs(ctx, out, "Ganglinie", draw, failed) : "[]";
    std::ostream& o = ctx.out();
    if (ctx.json()) {
        o << "{\"art\": \"ganglinie\", \"kurven\": [";
        for (std::size_t k = 0; k < curves.size(); ++k) {
            const GangCurve& c = curves[k];
            // Statistics over the point values are computed here for the JSON only; the drawing
            // does not use them.
            SeriesStats s;
            std::vector<double> v;
            for (const auto& p : c.points) v.push_back(p.value);
            s = seriesStats(v);
            // Colour numbers start at 1 per file in argument order; a curve without points has no
            // time span, so von and bis are null.
            o << (k ? ", " : "") << "{\"datei\": " << jsonString(c.file) << ", \"name\": " << jsonString(c.name)
              << ", \"einheit\": " << jsonString(c.unit) << ", \"farbe\": " << jsonString(colourHex(curveColour(static_cast<int>(k) + 1)))
              << ", \"anzahl\": " << s.count << ", \"min\": " << numOrNull(s.count, s.minimum)
              << ", \"max\": " << numOrNull(s.count, s.maximum) << ", \"mittel\": " << numOrNull(s.count, s.mean)
              << ", \"von\": " << (c.points.empty() ? "null" : jsonString(dateTimeText(c.points.front().when)))
              << ", \"bis\": " << (c.points.empty() ? "null" : jsonString(dateTimeText(c.points.back().when)))
              << ", \"uebersprungen\": " << c.skipped << "}";
        }
        // No protocol is collected for this kind, so the list is always empty.
        o << "], \"dateien\": " << files << ", \"protokoll\": []}\n";
    } else {
        for (const auto& c : curves)
            o << c.file << " : " << c.points.size() << " Werte, " << c.skipped << " Zeilen übersprungen\n";
    }
    return failed ? 1 : 0;
}

// Entry point: parseArgs accepts the options of all three kinds at once, and the first positional
// selects the handler, which receives the parsed arguments with the kind still at position 0.
int runGrafik(CliContext& ctx, const std::vector<std::string>& argv) {
    const ParsedArgs args =
        parseArgs(argv, {"--anlage", "--parameter", "--punktstaerke", "--klassen", "--grenze", "--png", "--dpi", "--svg", "--pdf"},
                  {"--ohne-linien", "--ohne-skala", "--summenhaeufigkeit", "--grenzwerte"});
    if (args.positional.empty())
        throw CliError("Art der Grafik fehlt (einzel, multi, ganglinie).\nAufruf : orventix-cli " + std::string(kSynopsis));
    const std::string& kind = args.positional[0];
    if (kind == "einzel") return runEinzel(ctx, args);
    if (kind == "multi") return runMulti(ctx, args);
    if (kind == "ganglinie") return runGanglinie(ctx, args);
    throw CliError("Unbekannte Grafik : " + kind + " (einzel, multi, ganglinie)");
}

}  // namespace

// Registers the command under the name grafik with synopsis, help and handler.
ORV_CLI_COMMAND({"grafik", kSynopsis,
                 "Grafiken ohne Fenster, A4 quer, gezeichnet wie am Bildschirm:\n"
                 "  einzel MONAT|alle JAHR: Einzelwert-Grafik (Jahresgrafik) eines Monats (1..12 oder Name) oder\n"
                 "    des ganzen Jahres, 1 bis 7 Parameter; ein Parameter nach Wetter gefärbt.\n"
                 "  multi VON BIS: Multi-Grafik, ein Band je Parameter; --summenhaeufigkeit zeigt die\n"
                 "    Summenhäufigkeit (--klassen 5..30, Vorgabe 16; --grenze 1..100 %, Vorgabe 90).\n"
                 "  ganglinie DATEI...: Ganglinien-Dateien über Datum und Uhrzeit (unlesbare Zeilen gezählt).\n"
                 "--grenzwerte zeichnet Warn- (grau) und Bescheidsgrenzwerte (rot). --png (--dpi, Vorgabe 150),\n"
                 "--svg und --pdf schreiben die Grafik, --json gibt die Reihen mit Skala aus.",
                 &runGrafik});

}  // namespace orv::cli
