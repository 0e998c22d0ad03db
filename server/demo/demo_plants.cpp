/*
 * Assembles the demo server: the server-scope files plus one DemoPlant per plant, each a map of
 * file names to bytes together with its encoded day records. makePlant turns a catalogue, groups,
 * annual rows, limits and a generated journal into a plant. buildDemo makes the treatment plant
 * and the pumping station on one shared weather series. loadPlant makes further numbered treatment
 * plants, each with its own weather and journal seed.
 */
#include "server/demo/demo_plants.h"

#include <algorithm>

#include "core/dates.h"
#include "model/catalogue_files.h"
#include "server/demo/demo_catalogue.h"
#include "server/demo/demo_journal.h"
#include "server/demo/demo_online.h"
#include "server/demo/demo_regulatory.h"
#include "server/demo/demo_settings.h"

namespace orv::server {
namespace {

// Copies the bytes without any character conversion.
std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<DemoDayBytes> encodeDays(const std::vector<DayRecord>& days) {
    std::vector<DemoDayBytes> out(days.size());
    // Each record encodes itself into its own fixed-size array.
    for (std::size_t i = 0; i < days.size(); ++i) days[i].encodeTo(out[i].data());
    return out;
}

DemoPlant makePlant(std::string id, std::string name, std::vector<XnamRecord> catalogue,
                    std::span<const demo::GroupDef> groups, std::span<const demo::AnnualRowDef> rows,
                    std::vector<std::uint8_t> limits, const demo::DemoJournal& journal) {
    DemoPlant p;
    p.files["XNAM32.BDV"] = encodeXnamFile(catalogue);
    p.files["XGRUP.BDV"] = bytesOf(encodeXgrup(demo::groupLines(groups)));
    p.files["JPARM32.BDV"] = encodeJparmFile(demo::jparmRows(rows));
    p.files["LIMITS.INI"] = std::move(limits);
    // std::map::merge moves over only names not yet present, so extra files cannot replace the
    // four files set above.
    p.files.merge(demo::plantExtraFiles(id));
    // Assignment overwrites, so the binding file is always the one written here. A loadPlant plant
    // with number 1 also gets it.
    if (id == "@_ANL1") p.files["EIGENUEB_BINDUNG.BDV"] = demo::onlineBindingBytes();
    // The id is moved only after its last use above.
    p.id = std::move(id);
    p.name = std::move(name);
    p.firstDate = journal.firstDate;
    p.days = encodeDays(journal.days);
    return p;
}

}  // namespace

DemoServer buildDemo(double today) {
    const double first = encodeDate(demo::kDemoFirstYear, 1, 1);
    const double last = dateOnly(today);
    // For example, today on 2 January 2010 gives 2 days; a day before 1 January 2010 gives 0.
    const int count = last >= first ? static_cast<int>(last - first) + 1 : 0;
    // With no days the first year stands in, so nothing is locked.
    const int currentYear = count > 0 ? decodeDate(last).year : demo::kDemoFirstYear;
    const auto weather = demo::demoWeather(first, count);
    const auto names = demo::demoPlantNames();

    DemoServer server;
    server.serverIni = demo::serverIniBytes();
    server.serverFiles[std::string(demo::kInternalVariablesFile)] = demo::internalVariablesBytes();
    server.serverFiles["EigUebOnline_neu.TXT"] = demo::onlineTemplateBytes();

    auto plantCatalogue = demo::xnamRecords(demo::plantParams());
    const auto annual = demo::xnamRecords(demo::plantAnnualEntries());
    // Annual entries follow the daily parameters in the catalogue.
    plantCatalogue.insert(plantCatalogue.end(), annual.begin(), annual.end());
    const demo::DemoJournal plantJournal = demo::treatmentPlantJournal(first, weather, currentYear);
    server.plants.push_back(makePlant("@_ANL1", names.treatmentPlant, std::move(plantCatalogue),
                                      demo::plantGroups(), demo::plantAnnualRows(),
                                      demo::plantLimitsIniBytes(),
                                      plantJournal));
    // Last year's AQS comparison measurements of the treatment plant.
    server.plants.front().files.merge(
        demo::demoAqsFiles(plantJournal, currentYear - 1));
    // Pushed after the AQS merge, so front() above was the treatment plant.
    server.plants.push_back(makePlant("@_ANL2", names.pumpingStation, demo::xnamRecords(demo::pumpParams()),
                                      demo::pumpGroups(), demo::pumpAnnualRows(), demo::pumpLimitsIniBytes(),
                                      demo::pumpingStationJournal(first, weather, currentYear)));
    return server;
}

// E.g. today in 2025 with years 3 starts on 1 January 2023; days before the current year are
// locked.
DemoPlant loadPlant(int number, int years, double today) {
    const double last = dateOnly(today);
    const int currentYear = decodeDate(last).year;
    const double first = encodeDate(currentYear - years + 1, 1, 1);
    const int count = static_cast<int>(last - first) + 1;
    // Every plant its own town's weather and its own measurements.
    const auto n = static_cast<std::uint64_t>(number);
    // The weather seed and the journal seed below shift by a different multiple of number, so
    // plants differ from one another and from the default plant at number 0.
    const auto weather = demo::demoWeather(first, count, demo::kDemoWeatherSeed + 7919 * n);
    auto catalogue = demo::xnamRecords(demo::plantParams());
    const auto annual = demo::xnamRecords(demo::plantAnnualEntries());
    catalogue.insert(catalogue.end(), annual.begin(), annual.end());
    return makePlant("@_ANL" + std::to_string(number), "Kläranlage " + std::to_string(number), std::move(catalogue),
                     demo::plantGroups(), demo::plantAnnualRows(), demo::plantLimitsIniBytes(),
                     demo::treatmentPlantJournal(first, weather, currentYear, demo::kTreatmentPlantSeed + 104729 * n));
}

}  // namespace orv::server
