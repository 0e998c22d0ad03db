/*
 * Builds a demo plant's model in memory from its server files. LIMITS.INI gives the settings and
 * role indices, XNAM32.BDV and XGRUP.BDV build the catalogue, and the encoded days are decoded
 * once. month() picks one month's records, and input() wraps them with the options, settings,
 * roles and catalogue view into a MonthEvalInput. That input points at this object's view and
 * spans the given records, so both must outlive the evaluation.
 */
#pragma once
// A demo plant of the server, loaded in memory the way the client loads a
// plant (catalogue, LIMITS.INI, role indices), for evaluating its months
// without the network.
#include <string>
#include <vector>

#include "core/ini.h"
#include "core/prompter.h"
#include "model/catalogue_builder.h"
#include "model/plant_settings.h"
#include "model/role_indices.h"
#include "monthly/month_adapters.h"
#include "monthly/month_eval.h"
#include "server/demo/demo_plants.h"

namespace orv::testing {

struct DemoPlantInMemory {
    Catalogue catalogue;
    IniFile limits;
    PlantSettings settings;
    RoleIndices roles;
    CatalogueView view;
    std::vector<DayRecord> days;

    explicit DemoPlantInMemory(const server::DemoPlant& plant) {
        auto file = [&](const char* name) {
            const auto& b = plant.files.at(name);
            return std::string(b.begin(), b.end());
        };
        limits = IniFile::fromText(file("LIMITS.INI"));
        // Messages raised while reading the settings go to a scripted prompter that is then
        // discarded.
        ScriptedPrompter quiet;
        settings = readSettingsAtLoad(limits, quiet, false);
        Indizes_lesen(limits, roles);
        // Runs after Indizes_lesen has read the roles it works on.
        deriveShortcuts(roles);
        CatalogueBuilder builder(catalogue, limits, 30);
        std::vector<std::string> messages;
        const auto& xnam = plant.files.at("XNAM32.BDV");
        builder.readNames(xnam, messages);
        builder.finishNames(messages);
        builder.applyGroups(parseXgrup(file("XGRUP.BDV")));
        view = catalogueView(catalogue);
        for (const auto& d : plant.days) days.push_back(DayRecord::decode(d));
    }

    // The month file of (month, year) as the server would send it.
    std::vector<DayRecord> month(int m, int y) const {
        // Days whose date cannot be read are skipped, and the days keep their order.
        std::vector<DayRecord> out;
        for (const auto& d : days) {
            auto date = d.date();
            if (date && date->year == y && date->month == m) out.push_back(d);
        }
        return out;
    }

    MonthEvalInput input(const std::vector<DayRecord>& records, int m, int y) const {
        MonthEvalInput in;
        in.year = y;
        in.month = m;
        in.options = runOptionsFromSettings(limits, roles, m, y);
        in.settings = monthSettings(limits, settings);
        in.roles = monthRoles(roles);
        in.catalogue = &view;
        in.records = std::span<const DayRecord>(records);
        in.monthFileName = "demo";
        return in;
    }
};

}  // namespace orv::testing
