/*
 * Loads the day values of a graph period. It first builds an all-missing grid so that every early
 * return still carries a period of the requested length, then refreshes the plant's data range and
 * cuts the period at the range's last day. The month cache writes the needed months into a
 * temporary file, which is read back and placed by date. Errors leave ok false with a message; a
 * period wholly outside the range is ok with only a log line.
 */
#include "graphics/graph_data.h"

#include <cmath>
#include <filesystem>
#include <unistd.h>

#include "model/month_cache.h"
#include "model/monthfile.h"
#include "model/plant_model.h"
#include "core/text.h"
#include "monthly/report_source.h"

namespace orv {

GraphPeriod loadGraphPeriod(PlantModel& model, double from, double to, const std::vector<int>& parameters) {
    GraphPeriod g;
    from = std::floor(from);
    to = std::floor(to);
    g.days = collectDays({}, from, to, parameters);
    model.refreshDataRange();
    const DataRange& range = model.dataRange();
    if (!range.known) {
        g.error = "Der Datenbereich von " + model.plant() + " konnte nicht gelesen werden !";
        return g;
    }
    const double last = std::floor(range.lastDate);
    g.lastDay = std::min(to, last);
    if (from > last || to < std::floor(range.firstDate)) {
        g.log.push_back("Für dieses Auswahl-Datum ist keine grafische Darstellung möglich !");
        g.ok = true;
        return g;
    }
    const double readFrom = std::max(from, std::floor(range.firstDate));
    // The process id in the name gives concurrently running processes separate period files.
    const std::string periodFile =
        model.env().path("GRAFIK_" + std::to_string(::getpid()) + ".ZZZ");
    const int rc = model.monthCache().Lese_Monate(periodFile, g.lastDay, readFrom, range);
    RecordFile file;
    if (rc >= 0) file = readDayRecordFile(periodFile);
    std::error_code ec;
    // Removed whether or not reading worked; the error_code overload keeps an absent file from
    // throwing.
    std::filesystem::remove(periodFile, ec);
    if (rc < 0 || !file.ok()) {
        g.error = "Monatsdaten nicht gefunden !";
        return g;
    }
    g.days = collectDays(file.records, from, to, parameters);
    // Days after the cut can hold no data: keep whatever a stray record put there out.
    for (int i = static_cast<int>(g.lastDay - from) + 1; i < g.days.days; ++i) {
        for (auto& v : g.days.values) v[static_cast<std::size_t>(i)] = kMissing;
        g.days.weather[static_cast<std::size_t>(i)] = 0;
    }
    g.ok = true;
    return g;
}

std::string graphPlantTitle(PlantModel& model) {
    const ReportHead head = reportHead(model);
    std::string name = trim(head.plantName);
    if (!head.subPlant.empty()) name += " -- " + head.subPlant;
    return name.empty() ? model.plant() : name;
}

}  // namespace orv
