#pragma once
// The model of one plant over the CLI's link, configured as the client is.
#include <algorithm>
#include <string>

#include "cli/command_support.h"
#include "cli/context.h"
#include "core/files.h"
#include "core/ini.h"
#include "model/plant_model.h"

namespace orv::cli {

struct ModelSession {
    PlantModel model;

    ModelSession(CliContext& ctx, int plant) : model(cliModelEnv(ctx)) {
        model.setPlant(plant);
        ctx.session().setPlant(plantId(plant));
    }

    void load(CliContext& ctx) {
        const int status = model.Init_Names_und_Groups();
        if (status > 0)
            throw CliError("Der Katalog von " + model.plant() + " konnte nicht geladen werden (Status=" +
                           std::to_string(status) + ") !");
        (void)ctx;
    }
};

// `tag DATUM --tagebuch`: the lines of the journal list for the day (cmd_journal.cpp).
int printJournalDay(CliContext& ctx, double day, int plant);

}  // namespace orv::cli
