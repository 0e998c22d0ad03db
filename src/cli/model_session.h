#pragma once
// The model of one plant over the CLI's link, configured as the client is.
#include <algorithm>
#include <string>

#include "cli/context.h"
#include "core/files.h"
#include "core/ini.h"
#include "model/plant_model.h"
#include "net/link.h"

namespace orv::cli {

struct ModelSession {
    PlantModel model;

    ModelSession(CliContext& ctx, int plant) : model(makeEnv(ctx)) {
        model.setPlant(plant);
        ctx.link().setCurrentPlant(plantId(plant));
    }

    ModelEnv makeEnv(CliContext& ctx) {
        ModelEnv env;
        env.server = &ctx.link();
        env.prompter = &ctx.prompter();
        env.programDir = ctx.programDir();
        env.session = &ctx.link().session();
        const IniFile ini = IniFile::fromText(readWholeFile(ctx.programPath("ORVENTIX.INI")).bytes);
        env.maxName = ini.readInteger("Programm", "MaxName", 30);
        env.warnings = ini.readBool("Programm", "Warnungen", true);
        env.refreshMinutes = std::max(0, ini.readInteger("TCP/IP", "Aktualisierung", 0));
        env.quittiereWechsel = false;  // nobody to confirm anything to
        const IniFile server = IniFile::fromText(readWholeFile(ctx.programPath("SERVER.INI")).bytes);
        env.eigenUeberwachung = server.readString("Dateien", "Eigenüberwachung", "EigUebOnline");
        env.eigenBindung = server.readString("Dateien", "Eigenbindung", "EIGENUEB_BINDUNG.BDV");
        env.interneVariable = server.readString("Dateien", "InterneVariable", "ORVENTIX_VARIABLE.BDV");
        return env;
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
