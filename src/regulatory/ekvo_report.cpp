/*
 * Turns a year of day records into the EKVO report: readEkvoYearRecords collects the records,
 * computeEkvoYear builds statistics for every journal parameter plus the derived plant figures,
 * and buildEkvoReport lays these out, together with the configured rows and the plant head, in an
 * 11-column text grid. The section start rows stored in EkvoReport let later readers find the
 * heading rows without scanning the grid. Figures that lack their role index stay empty and get a
 * German note that also goes to the message log. writeEkvoTables saves the finished grid as
 * spreadsheet and text files.
 */
#include "regulatory/ekvo_report.h"

#include <cmath>
#include <filesystem>

#include "core/dates.h"
#include "core/files.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/numtext.h"
#include "core/text.h"
#include "export/grid_export.h"
#include "model/catalogue.h"
#include "model/month_cache.h"
#include "model/monthfile.h"
#include "model/plant_model.h"
#include "model/role_indices.h"

namespace orv {

namespace {

// Width of every grid row; the widest writer, the 24-h block of analysisBlock, fills columns 7 to
// 10.
constexpr int kGridColumns = 11;

// Drops both the missing-value marker and NaN or infinite values before a day takes part in the
// dry-weather sum.
bool usable(double v) { return !isMissing(v) && std::isfinite(v); }

// A configuration index text that does not parse becomes 0, which every caller treats as "unused"
// (< 1).
int indexOf(const std::string& text) { return ekvoIndex(text).value_or(0); }

// A settings text shown only when it is a whole number of at least 1.
std::string wholeAtLeastOne(const std::string& text) {
    // Examples: "12" or "12.0" gives "12"; "0.5", "12.5", "abc" or "" give "". The 2e9 bound keeps
    // the cast to long long well inside its range.
    const auto v = parseNumber(trim(text));
    if (!v || *v < 1 || *v != std::floor(*v) || *v > 2e9) return {};
    return std::to_string(static_cast<long long>(*v));
}

}  // namespace

// Fills each role slot; a slot the plant lacks stays 0, and computeEkvoYear checks every slot for
// > 0 before it reads statistics.
EkvoRoles ekvoRoles(const RoleIndices& roles) {
    using namespace limits;
    EkvoRoles r;
    r.minInflow = roles.index(kZulauf, 1);
    r.peakInflow = roles.index(kZulauf, 2);
    r.inflow = roles.index(kZulauf, 3);
    r.bsbLoadIn = roles.index(kFraZul, 1);
    // FraAbl positions: 1 BSB, 2 CSB, 3 P-Ges, 4 N-Ges; the report lists N before P.
    r.effluentLoads = {roles.index(kFraAbl, 1), roles.index(kFraAbl, 2), roles.index(kFraAbl, 4),
                       roles.index(kFraAbl, 3)};
    return r;
}

// Selects every journal parameter, computes the statistics over the calendar year and then the
// percentiles with `classes` and `upperPercent`; the figures are then derived from those
// statistics and the per-day series.
EkvoYear computeEkvoYear(const std::vector<DayRecord>& records, int year, const EkvoRoles& roles, int classes,
                         int upperPercent, MessageLog& log) {
    EkvoYear y;
    y.year = year;
    y.classes = classes;
    y.upperPercent = upperPercent;
    const double from = encodeDate(year, 1, 1), to = encodeDate(year, 12, 31);
    // D counts the year's days inclusively, so a leap year gives 366 and every "× D" figure scales
    // with it.
    y.days = static_cast<int>(to - from) + 1;
    ParameterSelection all{};
    // Index 0 stays unselected; parameters are numbered from 1.
    for (int p = 1; p <= kMaxJournalIndex; ++p) all[static_cast<std::size_t>(p)] = true;
    y.stats = Statistik_berechnen(records, from, to, all, log);
    computePercentiles(y.stats, all, classes, upperPercent);

    const double D = y.days;
    const auto& ps = y.stats.params;
    auto stat = [&](int idx) -> const ParamStat& { return ps[static_cast<std::size_t>(idx)].stat; };
    auto note = [&](const std::string& text) {
        y.notes.push_back(text);
        log.info(text);
    };
    EkvoFigures& f = y.figures;
    // Without any value the peak is 0, not empty; it stays empty only when the role is missing.
    if (roles.peakInflow > 0) f.peakInflow = stat(roles.peakInflow).Count > 0 ? stat(roles.peakInflow).Max : 0.0;
    else note("EKVO : kein Index für Zulaufmenge Max. - Qmax (tatsächlich) bleibt leer.");
    if (roles.inflow > 0) {
        f.annualInflow = stat(roles.inflow).Sum;
        // Dry-weather days are those with weather key 1 or 2 and an inflow value.
        const auto& weather = y.stats.series[1];
        const auto& inflow = y.stats.series[static_cast<std::size_t>(roles.inflow)];
        double drySum = 0;
        for (std::size_t d = 0; d < weather.size() && d < inflow.size(); ++d) {
            if (!usable(weather[d]) || !usable(inflow[d])) continue;
            // The weather value is truncated, so 1.7 counts as key 1 and 2.9 as key 2.
            const double key = std::trunc(weather[d]);
            if (key != 1 && key != 2) continue;
            drySum += inflow[d];
            ++f.dryDaysWithInflow;
        }
        // Mean dry-weather inflow times the days of the year: 3000 m³ over 3 dry days with D = 365
        // gives 1000 × 365 = 365000.
        if (f.dryDaysWithInflow > 0) f.dryWeather = drySum / f.dryDaysWithInflow * D;
        else note("EKVO : kein Trockenwettertag mit Zulaufmenge - Schmutzwassermenge (TW) bleibt leer.");
    } else {
        note("EKVO : kein Index für Zulaufmenge Gesamt - Jahresabwassermenge und Schmutzwassermenge (TW) bleiben leer.");
    }
    // A mean in l/s times 86.4 gives m³ per day, then times D: 2 l/s gives 172.8 × 365 = 63072.
    if (roles.minInflow > 0) f.meanMinInflow = stat(roles.minInflow).Mean * 86.4 * D;
    else note("EKVO : kein Index für Zulaufmenge Min. - Mittl. min. Zulaufmenge bleibt leer.");
    if (roles.bsbLoadIn > 0) {
        // The load in kg/d is turned into grams and divided by 60: a mean of 120 kg/d gives 2000.
        f.ewMean = stat(roles.bsbLoadIn).Mean * 1000.0 / 60.0;
        f.ewMax = (stat(roles.bsbLoadIn).Count > 0 ? stat(roles.bsbLoadIn).Max : 0.0) * 1000.0 / 60.0;
    } else {
        note("EKVO : kein Index für die BSB-Fracht im Zulauf - Einwohnerwerte 0.");
    }
    static const char* const kLoadNames[4] = {"BSB5", "CSB", "N-ges", "P-ges"};
    for (std::size_t k = 0; k < 4; ++k) {
        const int idx = roles.effluentLoads[k];
        // Annual load as D times the daily mean: 5 kg/d over 365 days gives 1825.
        if (idx > 0) f.loads[k] = D * stat(idx).Mean;
        else note(std::string("EKVO : kein Index für die Fracht Ablauf ") + kLoadNames[k] + " - Jahresfracht bleibt leer.");
    }
    return y;
}

// Fails with a German message in *problem (when given) if the year lies outside the known data
// range, if the month cache reports an error, or if the period file cannot be read.
std::optional<std::vector<DayRecord>> readEkvoYearRecords(PlantModel& model, int year, const std::string& periodFile,
                                                          bool keepFile, std::string* problem) {
    auto fail = [&](const std::string& m) -> std::optional<std::vector<DayRecord>> {
        if (problem) *problem = m;
        return std::nullopt;
    };
    // The range is refreshed only when unknown; if it is still unknown afterwards, the range check
    // is skipped.
    if (!model.dataRange().known) model.refreshDataRange();
    const DataRange& range = model.dataRange();
    const double from = encodeDate(year, 1, 1), to = encodeDate(year, 12, 31);
    // Rejects only a year that lies entirely before the first or after the last data date; a
    // partial overlap goes on.
    if (range.known && (to < dateOnly(range.firstDate) || from > dateOnly(range.lastDate)))
        return fail("Für " + std::to_string(year) + " liegen keine Tagebuchdaten vor (Datenbereich " +
                    formatDate(range.firstDate) + " - " + formatDate(range.lastDate) + ") !");
    const int rc = model.monthCache().Lese_Monate(periodFile, to, from, range);
    RecordFile file;
    // The file is read only after a successful collection, but it is removed even on the error
    // path when keepFile is false, so no stale file remains.
    if (rc >= 0) file = readDayRecordFile(periodFile);
    if (!keepFile) {
        std::error_code ec;
        std::filesystem::remove(periodFile, ec);
    }
    if (rc < 0) return fail("Monate_Lesen : Fehler = " + std::to_string(rc));
    if (!file.ok()) return fail("Statistikdatei " + periodFile + " nicht gefunden !");
    return std::move(file.records);
}

std::string ekvoPlantName(const std::string& subPlant, const std::string& listName) {
    const std::string sub = trim(subPlant);
    // "----" counts as no sub-plant, just like an empty entry.
    return sub.empty() || sub == "----" ? trim(listName) : sub;
}

EkvoPlant ekvoPlantOf(PlantModel& model) {
    EkvoPlant p;
    // The plant-list name sits in [Multi] under "Anlage" plus the plant number; a missing file or
    // key gives "".
    const IniFile server = IniFile::fromText(readWholeFile(model.env().path("SERVER.INI")).bytes);
    p.name = ekvoPlantName(model.settings().teilanlage,
                           server.readString("Multi", "Anlage" + std::to_string(model.plantNumber()), ""));
    p.operatorTitle = server.readString("Anlage", "Klaerwerk", "");
    p.abgabenummer = model.settings().abgabenummer;
    p.qmax = model.settings().qmax;
    // Falls back to "19999" when the limits file has no entry.
    p.einwohner = model.limits().readString("Anlage", "Einwohner", "19999");
    return p;
}

std::string yearSumUnit(const std::string& unit) {
    std::string u = trim(unit);
    // The size check leaves a unit that is only "/d" unchanged; trimming after the cut turns "m³
    // /d" into "m³".
    for (std::string_view perDay : {"/d", "/Tag", "/ d", "/ Tag"}) {
        if (u.size() > perDay.size() && u.ends_with(perDay)) return trim(u.substr(0, u.size() - perDay.size()));
    }
    return u;
}

EkvoUnits ekvoUnitsOf(const Catalogue& catalogue) {
    // The function keeps a reference to `catalogue`, so the catalogue must outlive every use of
    // the returned EkvoUnits.
    return [&catalogue](int index) { return catalogue.exists(index) ? trim(catalogue.unit(index)) : std::string(); };
}

namespace {

// Writes cells into a TextTable by row and column, appending empty rows on demand; the table
// therefore ends at the last row written.
class Grid {
public:
    explicit Grid(TextTable& t) : t_(t) {}
    void set(int row, int col, std::string text) {
        while (static_cast<int>(t_.size()) <= row) t_.emplace_back(kGridColumns);
        t_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = std::move(text);
    }

private:
    TextTable& t_;
};

// Fixed-width number texts: count5 has 5 chars and 0 decimals, mean12 has 12 and 1, perc10 has 10
// and 2, fig15 has 15 and 0, sum15 has 15 and 1.
std::string count5(int n) { return formatFixed(n, 5, 0); }
std::string mean12(double v) { return formatFixed(v, 12, 1); }
std::string perc10(double v) { return formatFixed(v, 10, 2); }
std::string fig15(double v) { return formatFixed(v, 15, 0); }
std::string sum15(double v) { return formatFixed(v, 15, 1); }

EkvoSample sampleOf(const EkvoYear& y, int idx) {
    const PeriodParamStat& p = y.stats.params[static_cast<std::size_t>(idx)];
    EkvoSample s;
    s.index = idx;
    s.count = p.stat.Count;
    // With no values, mean and both percentiles stay 0; a percentile that could not be computed
    // also becomes 0.
    if (s.count > 0) {
        s.mean = p.stat.Mean;
        s.p50 = p.p50.value_or(0);
        s.pUpper = p.pUpper.value_or(0);
    }
    return s;
}

double sumOf(const EkvoYear& y, int idx) { return y.stats.params[static_cast<std::size_t>(idx)].stat.Sum; }

std::vector<EkvoAnalysisRow> analysisRows(const EkvoConfig& c, int first, const EkvoYear& y, const EkvoUnits& units) {
    std::vector<EkvoAnalysisRow> out;
    // Reads the block of 12 configuration rows from `first` (1 for the inlet, 13 for the outlet).
    // Rows with neither index are left out, so the list can be shorter than 12.
    for (int r = first; r < first + 12; ++r) {
        const EkvoRow& row = c.row(r);
        const int i1 = indexOf(row.index1), i2 = indexOf(row.index2);
        if (i1 < 1 && i2 < 1) continue;
        EkvoAnalysisRow a;
        a.row = r;
        a.name = row.name;
        // The unit comes from index 1 when that is set, otherwise from index 2.
        a.unit = units(i1 >= 1 ? i1 : i2);
        a.analysis = row.choice;
        if (i1 >= 1) a.grab = sampleOf(y, i1);
        if (i2 >= 1) a.h24 = sampleOf(y, i2);
        out.push_back(std::move(a));
    }
    return out;
}

std::vector<EkvoSumRow> sumRows(const EkvoConfig& c, int first, int last, int fields, const EkvoYear& y,
                                const EkvoUnits& units) {
    std::vector<EkvoSumRow> out;
    for (int r = first; r <= last; ++r) {
        const EkvoRow& row = c.row(r);
        // `fields` sets how many index columns a section has (1, 2 or 3); the columns beyond it
        // count as 0 even if the row holds text there.
        const std::array<int, 3> idx = {indexOf(row.index1), fields > 1 ? indexOf(row.index2) : 0,
                                        fields > 2 ? indexOf(row.index3) : 0};
        if (idx[0] < 1 && idx[1] < 1 && idx[2] < 1) continue;
        EkvoSumRow s;
        s.row = r;
        s.name = row.name;
        // A choice text is taken only for rows whose layout has a Choice field.
        s.choice = ekvoHasField(r, EkvoField::Choice) ? row.choice : std::string();
        bool unitTaken = false;  // the unit of the first used index
        for (std::size_t k = 0; k < 3; ++k) {
            if (idx[k] < 1) continue;
            // A year's sum of a daily quantity is no longer per day.
            if (!unitTaken) s.unit = yearSumUnit(units(idx[k]));
            unitTaken = true;
            // A sum is set only for used indices, so an unused column stays empty in the grid.
            s.sums[k] = sumOf(y, idx[k]);
        }
        out.push_back(std::move(s));
    }
    return out;
}

void sampleCells(Grid& g, int row, int col, const std::optional<EkvoSample>& s) {
    if (!s) return;
    // Four cells from `col`: count, mean, median and upper percentile; an absent sample leaves all
    // four empty.
    g.set(row, col, count5(s->count));
    g.set(row, col + 1, mean12(s->mean));
    g.set(row, col + 2, perc10(s->p50));
    g.set(row, col + 3, perc10(s->pUpper));
}

void analysisBlock(Grid& g, int start, const std::vector<EkvoAnalysisRow>& rows, int upper) {
    // Layout relative to `start`: row +2 holds the block titles, row +3 the column headings (which
    // the printer right-aligns and underlines), and the data rows run from +4.
    g.set(start + 2, 2, "Analyse");
    g.set(start + 2, 3, "2h-Probe/qual.SP");
    g.set(start + 2, 7, "24h-Probe");
    for (int col : {3, 7}) {
        g.set(start + 3, col, " Anzahl ");
        g.set(start + 3, col + 1, " Mittel ");
        g.set(start + 3, col + 2, "50-Perc.");
        g.set(start + 3, col + 3, std::to_string(upper) + "-Perc.");
    }
    int r = start + 4;
    for (const auto& a : rows) {
        g.set(r, 0, a.name);
        g.set(r, 1, a.unit);
        g.set(r, 2, a.analysis);
        sampleCells(g, r, 3, a.grab);
        sampleCells(g, r, 7, a.h24);
        ++r;
    }
}

}  // namespace

// Configuration rows 1–12 feed the inlet block, 13–24 the outlet, 49–54 operation, 61–65 additives
// and 71–82 waste. The grid is then written section by section, each start row derived from the
// one before.
EkvoReport buildEkvoReport(const EkvoConfig& config, const EkvoYear& y, const EkvoUnits& units, const EkvoPlant& plant) {
    EkvoReport rep;
    rep.year = y.year;
    rep.upperPercent = y.upperPercent;
    rep.plant = plant;
    rep.figures = y.figures;
    rep.inlet = analysisRows(config, 1, y, units);
    rep.outlet = analysisRows(config, 13, y, units);
    rep.operation = sumRows(config, 49, 54, 1, y, units);
    rep.additives = sumRows(config, 61, 65, 2, y, units);
    rep.waste = sumRows(config, 71, 82, 3, y, units);

    Grid g(rep.grid);
    const EkvoFigures& f = y.figures;
    g.set(0, 0, "Eigenkontrollbericht (gem. Anhang 3 EKVO)");
    g.set(1, 0, "Berichtsjahr " + std::to_string(y.year));
    g.set(2, 0, "Abwasserbehandlungsanlage : " + plant.name);
    g.set(3, 0, "Betreiber der Anlage : " + plant.operatorTitle);
    g.set(4, 0, "Abgabe-Nr. " + plant.abgabenummer);

    // Fixed starts for the first sections: S1 = 6, S2 = 11, S5 = 19, with the title of section 5
    // on row 18.
    const int S1 = rep.S1 = 6;
    g.set(S1, 0, "1.  Ausbaugröße und Belastung");
    g.set(S1 + 1, 2, "Qmax(l/s)");
    g.set(S1 + 1, 3, "EW");
    g.set(S1 + 2, 0, "1.1 Ausbaugröße (Genehmigung)");
    g.set(S1 + 2, 2, wholeAtLeastOne(plant.qmax));
    g.set(S1 + 2, 3, wholeAtLeastOne(plant.einwohner));
    g.set(S1 + 3, 0, "1.2 Belastung (tatsächlich)  ");
    if (f.peakInflow) g.set(S1 + 3, 2, fig15(*f.peakInflow));
    g.set(S1 + 3, 3, fig15(f.ewMean) + " (Mit.)");
    g.set(S1 + 3, 4, fig15(f.ewMax) + " (Max.)");

    const int S2 = rep.S2 = S1 + 5;
    g.set(S2, 0, "2.  Abwassermenge");
    g.set(S2 + 1, 2, "Zulauf");
    g.set(S2 + 1, 3, "Ablauf");
    g.set(S2 + 2, 0, "2.1 Jahresabwassermenge");
    g.set(S2 + 3, 0, "2.2 Schmutzwassermenge (TW)");
    g.set(S2 + 4, 0, "2.3 Mittl. min. Zulaufmenge");
    for (int k = 2; k <= 4; ++k) g.set(S2 + k, 1, "m³/a");
    if (f.annualInflow) g.set(S2 + 2, 2, fig15(*f.annualInflow));
    if (f.dryWeather) g.set(S2 + 3, 3, fig15(*f.dryWeather));
    if (f.meanMinInflow) g.set(S2 + 4, 3, fig15(*f.meanMinInflow));

    const int S5 = rep.S5 = S2 + 8;
    g.set(S5 - 1, 0, "5.  Schadstoffparameter im Zulauf/Ablauf");
    g.set(S5 + 1, 0, "5.1 Zulauf Anlage");
    analysisBlock(g, S5, rep.inlet, y.upperPercent);

    // The outlet block begins after the inlet data rows plus one blank row: with 3 inlet rows the
    // data fill 23..25 and S52 = 26.
    const int S52 = rep.S52 = S5 + static_cast<int>(rep.inlet.size()) + 4;
    g.set(S52 + 1, 0, "5.2 Ablauf Anlage");
    analysisBlock(g, S52, rep.outlet, y.upperPercent);

    // One more blank row than before section 5.2: with 2 outlet rows (data 30..31) S53 = 33.
    const int S53 = rep.S53 = S52 + static_cast<int>(rep.outlet.size()) + 5;
    g.set(S53, 0, "5.3 Jahresfrachten Vorfluter");
    static const char* const kLoads[4] = {"BSB5", "CSB", "N-ges", "P-ges"};
    for (int k = 0; k < 4; ++k) {
        g.set(S53 + 2 + k, 0, kLoads[k]);
        g.set(S53 + 2 + k, 1, "kg/a");
        if (f.loads[static_cast<std::size_t>(k)]) g.set(S53 + 2 + k, 2, fig15(*f.loads[static_cast<std::size_t>(k)]));
    }

    // The four load rows fill S53+2..S53+5, so section 6 begins two rows later.
    const int S6 = rep.S6 = S53 + 7;
    g.set(S6, 0, "6. Betriebsmittel / Energieverbrauch");
    int r = S6 + 2;
    for (const auto& s : rep.operation) {
        g.set(r, 0, s.name);
        g.set(r, 1, s.unit);
        if (s.sums[0]) g.set(r, 2, sum15(*s.sums[0]));
        ++r;
    }

    // Operation data start at S6+2, so S7 leaves two blank rows after them; S8 follows the same
    // rule after the additives.
    const int S7 = rep.S7 = S6 + static_cast<int>(rep.operation.size()) + 4;
    g.set(S7, 0, "7. Zusatzstoffe zur Abwasser- und Schlammbehandlung ");
    g.set(S7 + 1, 2, "zur weitergeh.");
    g.set(S7 + 2, 2, "Abwasserbehan.");
    g.set(S7 + 1, 3, "zur Klärschl.");
    g.set(S7 + 2, 3, "entwässerung");
    r = S7 + 3;
    for (const auto& s : rep.additives) {
        g.set(r, 0, s.name);
        g.set(r, 1, s.unit);
        if (s.sums[0]) g.set(r, 2, sum15(*s.sums[0]));
        if (s.sums[1]) g.set(r, 3, sum15(*s.sums[1]));
        ++r;
    }

    const int S8 = rep.S8 = S7 + static_cast<int>(rep.additives.size()) + 4;
    g.set(S8, 0, "8. Abfälle und deren Behandlung / Verwertung / Beseitigung ");
    g.set(S8 + 1, 1, "Entsorgung");
    g.set(S8 + 1, 2, "m³/a");
    g.set(S8 + 1, 3, "t/a");
    g.set(S8 + 1, 4, "% TS");
    r = S8 + 2;
    for (const auto& s : rep.waste) {
        g.set(r, 0, s.name);
        g.set(r, 1, s.choice);
        for (std::size_t k = 0; k < 3; ++k)
            if (s.sums[k]) g.set(r, 2 + static_cast<int>(k), sum15(*s.sums[k]));
        ++r;
    }
    return rep;
}

std::vector<std::string> ekvoConfigLines(const EkvoConfig& config) {
    std::vector<std::string> out;
    // Only rows whose layout has a name field are listed; fields a row does not have print as ""
    // so the spaces between fields stay in place.
    for (int r = 1; r <= kEkvoRows; ++r) {
        if (!ekvoHasField(r, EkvoField::Name)) continue;
        const EkvoRow& row = config.row(r);
        auto shown = [&](EkvoField f) { return ekvoHasField(r, f) ? row.field(f) : std::string(); };
        out.push_back("->" + row.name + " " + row.index1 + " " + shown(EkvoField::Choice) + " " +
                      shown(EkvoField::Index2) + " " + shown(EkvoField::Index3));
    }
    return out;
}

std::string ekvoExportBaseName(const std::string& plantName, int year) {
    std::string name = plantName;
    // Turns "/" into "_" so the name adds no directory: "A/B" and 2023 give "EKVO_A_B_2023".
    for (char& c : name)
        if (c == '/') c = '_';
    return "EKVO_" + name + "_" + std::to_string(year);
}

bool writeEkvoTables(const EkvoReport& report, const std::string& basePath, Prompter* prompter) {
    // Both files are always attempted, even when the spreadsheet fails.
    const bool xls = writeGridSpreadsheet(report.grid, basePath + ".XLS", prompter);
    TableFileOptions opt;
    // firstRow 0 makes the text file start at the report heading.
    opt.firstRow = 0;
    const bool txt = saveTable(report.grid, basePath + ".TXT", opt, prompter);
    return xls && txt;
}

}  // namespace orv
