// Period statistics without a window: statistik VON BIS ...
#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <unistd.h>

#include "cli/command_support.h"
#include "cli/context.h"
#include "core/dates.h"
#include "core/log.h"
#include "core/numtext.h"
#include "export/grid_export.h"
#include "model/month_cache.h"
#include "model/monthfile.h"
#include "stats/period_stats.h"
#include "stats/stat_list.h"

namespace orv::cli {
namespace {

constexpr const char* kSynopsis = "statistik VON BIS [--anlage N] [--parameter IDX,...] [--json] [--csv DATEI]";
constexpr int kStatClasses = 30;
constexpr double kUpperPercent = 90;

double dayArg(const std::string& text) {
    const auto d = parseDate(text);
    if (!d) throw CliError("Ungültiges Datum : " + text + " (erwartet T.M.JJJJ)");
    return dateOnly(*d);
}

ParameterSelection selectionFrom(const std::optional<std::string>& list, const Catalogue& catalogue) {
    ParameterSelection sel{};
    if (!list) {  // as at journal start: every catalogue parameter
        for (int i = 1; i <= kMaxJournalIndex; ++i) sel[static_cast<std::size_t>(i)] = catalogue.exists(i);
        return sel;
    }
    std::stringstream in(*list);
    std::string item;
    while (std::getline(in, item, ',')) {
        const int i = parseIntArg(item, "--parameter");
        if (!isJournalIndex(i) || !catalogue.exists(i))
            throw CliError("Parameter " + std::to_string(i) + " ist nicht im Katalog der Anlage !");
        sel[static_cast<std::size_t>(i)] = true;
    }
    return sel;
}

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

int runStatistik(CliContext& ctx, const std::vector<std::string>& argv) {
    ParsedArgs args = parseArgs(argv, {"--anlage", "--parameter", "--csv"}, {});
    expectPositionals(args, 2, kSynopsis);
    const double from = dayArg(args.positional[0]);
    const double to = dayArg(args.positional[1]);
    if (from > to) throw CliError("Datumsauswahl ist nicht korrekt !");
    const int plant = plantNumber(args);
    LoadedPlant lp(ctx, plant);
    PlantModel& model = lp.model;
    if (!Aktualisiere_DATA(model.env(), model.plant(), model.dataRange()) && !model.dataRange().known)
        throw CliError("Der Datenbereich von " + model.plant() + " konnte nicht gelesen werden !");
    const DataRange& range = model.dataRange();
    for (double day : {from, to})
        if (day < dateOnly(range.firstDate) || day > dateOnly(range.lastDate))
            throw CliError("Das Datum " + formatDate(day) + " liegt außerhalb des Datenbereichs " +
                           formatDate(range.firstDate) + " - " + formatDate(range.lastDate) + " !");
    const Catalogue& cat = model.catalogue();
    const ParameterSelection sel = selectionFrom(args.value("--parameter"), cat);

    // An own period file, so a running client's "STATDAT.ZZZ" stays untouched.
    const std::string periodFile = model.env().path("STATDAT_CLI_" + std::to_string(::getpid()) + ".ZZZ");
    const int rc = model.monthCache().Lese_Monate(periodFile, to, from, range);
    if (rc < 0) {
        std::error_code ec;
        std::filesystem::remove(periodFile, ec);
        throw CliError("Monate_Lesen : Fehler = " + std::to_string(rc));
    }
    RecordFile file = readDayRecordFile(periodFile);
    std::error_code ec;
    std::filesystem::remove(periodFile, ec);
    if (!file.ok() && file.status != RecordFileStatus::TooManyRecords)
        throw CliError("Statistikdatei " + periodFile + " nicht gefunden !");

    MessageLog runLog;
    PeriodStatistics s = Statistik_berechnen(file.records, from, to, sel, runLog);
    computePercentiles(s, sel, kStatClasses, kUpperPercent);
    const auto list = Statistik_Anzahl(cat, sel);
    if (!s.complete()) ctx.err() << s.stopMessage << "\n";

    auto decimals = [&](int p) { return cat.index(p).decimals; };
    if (const auto csv = args.value("--csv")) {
        const std::string upper = "P" + formatFixed(kUpperPercent, 10, 0);
        TextTable t{{"Gruppe", "Parameter", "Einheit", "Anz.", "Mit.", "Min.", "Max.", "Sum.", "P50", upper}};
        for (const auto& e : list) {
            const auto& ps = s.params[static_cast<std::size_t>(e.index)];
            std::vector<std::string> row{trimmed(cat.groupName(e.group)), trimmed(cat.name(e.index)),
                                         trimmed(cat.unit(e.index)), std::to_string(ps.stat.Count)};
            if (ps.stat.Count > 0) {
                const int d = decimals(e.index);
                row.push_back(formatFixed(ps.stat.Mean, 10, d));
                row.push_back(formatFixed(ps.stat.Min, 10, d));
                row.push_back(formatFixed(ps.stat.Max, 10, d));
                row.push_back(isSummable(cat, e.index) ? formatFixed(ps.stat.Sum, 10, d) : "");
                row.push_back(ps.p50 ? formatFixed(*ps.p50, 10, 2) : "");
                row.push_back(ps.pUpper ? formatFixed(*ps.pUpper, 10, 2) : "");
            } else {
                row.resize(10);
            }
            t.push_back(std::move(row));
        }
        if (!writeGridCsv(t, *csv)) throw CliError("Die Datei " + *csv + " konnte nicht geschrieben werden !");
    }

    std::ostream& out = ctx.out();
    if (ctx.json()) {
        out << "{\"anlage\": " << plant << ", \"von\": " << jsonString(formatDate(from))
            << ", \"bis\": " << jsonString(formatDate(to)) << ", \"tage\": " << s.days << ", \"gelesen_bis\": "
            << (s.readUntil ? jsonString(formatDate(*s.readUntil)) : "null")
            << ", \"fehler\": " << (s.complete() ? "false" : "true") << ", \"tw_tage\": " << s.dryDays
            << ", \"rw_tage\": " << s.wetDays << ", \"klassen\": " << kStatClasses
            << ", \"grenze\": " << jsonNumber(kUpperPercent) << ", \"parameter\": [";
        bool first = true;
        for (const auto& e : list) {
            const auto& ps = s.params[static_cast<std::size_t>(e.index)];
            out << (first ? "" : ", ") << "{\"index\": " << e.index
                << ", \"gruppe\": " << jsonString(trimmed(cat.groupName(e.group)))
                << ", \"name\": " << jsonString(trimmed(cat.name(e.index)))
                << ", \"einheit\": " << jsonString(trimmed(cat.unit(e.index))) << ", \"anzahl\": " << ps.stat.Count;
            first = false;
            if (ps.stat.Count > 0) {
                out << ", \"mittel\": " << jsonNumber(ps.stat.Mean) << ", \"min\": " << jsonNumber(ps.stat.Min)
                    << ", \"min_datum\": " << jsonString(formatDate(ps.minDate))
                    << ", \"max\": " << jsonNumber(ps.stat.Max)
                    << ", \"max_datum\": " << jsonString(formatDate(ps.maxDate));
                if (isSummable(cat, e.index)) out << ", \"summe\": " << jsonNumber(ps.stat.Sum);
                if (ps.p50) out << ", \"p50\": " << jsonNumber(*ps.p50);
                if (ps.pUpper) out << ", \"p_oben\": " << jsonNumber(*ps.pUpper);
            }
            out << "}";
        }
        out << "], \"protokoll\": [";
        std::vector<std::string> lines = runLog.lines();
        if (!s.complete()) lines.push_back(s.stopMessage);
        for (std::size_t i = 0; i < lines.size(); ++i) out << (i ? ", " : "") << jsonString(lines[i]);
        out << "]}\n";
    } else {
        out << "Statistik vom " << formatDate(from) << " bis " << formatDate(to) << " : " << s.daysRead
            << " Tage, " << list.size() << " Parameter\n";
        for (const auto& e : list) {
            const auto& ps = s.params[static_cast<std::size_t>(e.index)];
            out << e.index << " " << trimmed(cat.name(e.index)) << " [" << trimmed(cat.unit(e.index)) << "] Anz. "
                << ps.stat.Count;
            if (ps.stat.Count > 0)
                out << ", Mit. " << formatFixed(ps.stat.Mean, 10, decimals(e.index)) << ", P50 "
                    << (ps.p50 ? formatFixed(*ps.p50, 10, 2) : "") << "\n";
            else
                out << "\n";
        }
    }
    return s.complete() ? 0 : 1;
}

}  // namespace

ORV_CLI_COMMAND({"statistik", kSynopsis,
                 "Statistik der Parameter (Indizes, ohne --parameter alle des Katalogs) vom Tag VON bis BIS\n"
                 "(T.M.JJJJ, im Datenbereich; ein einzelner Tag ist erlaubt): Anzahl, Mittel, Minimum und\n"
                 "Maximum mit Datum, Summe (summierbare Parameter), Median und 90-%-Perzentil (30 Klassen),\n"
                 "Trocken- und Regenwettertage. --csv schreibt die Tabelle als CSV. Exit-Status 1, wenn die\n"
                 "Daten vorzeitig endeten.",
                 &runStatistik});

}  // namespace orv::cli
