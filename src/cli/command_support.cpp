/*
 * Helpers shared by the commands: reading a password, logging in and checking one rights entry,
 * building the model environment from ORVENTIX.INI and SERVER.INI, loading a plant, turning a
 * selection name into report flags, and finding the export directory. The helpers that talk to the
 * server go through CliContext, whose access() connects on first use. Every failure leaves as a
 * CliError with a German message.
 */
#include "cli/command_support.h"

#include <algorithm>
#include <fstream>
#include <iostream>

#include "cli/context.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/files.h"
#include "core/ini.h"
#include "journal/login.h"
#include "journal/rights.h"
#include "model/selections.h"
#include "net/link.h"

namespace orv::cli {

std::string readPassword(const std::optional<std::string>& file) {
    std::string password;
    if (file) {
        std::ifstream in(*file, std::ios::binary);
        if (!in) throw CliError("Passwort-Datei " + *file + " konnte nicht gelesen werden !");
        std::getline(in, password);
    } else {
        std::getline(std::cin, password);
    }
    // A password file saved with Windows line endings would otherwise keep the carriage return in
    // the password; an empty line stays empty.
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return password;
}

void loginWithRight(CliContext& ctx, const std::string& user, const std::string& password, int right) {
    RightsTable rights;
    // The rights table is fetched before the LoginSession is built because the session receives
    // it; a negative result means the transfer failed.
    if (Rechte_senden(ctx.access(), ctx.session(), ctx.programDir(), rights, ctx.prompter(), ctx.log()) < 0)
        throw CliError("Benutzer-Rechte konnten nicht übertragen werden !");
    LoginSession session(ctx.access(), ctx.session(), rights, ctx.prompter(), ctx.log(), clock());
    session.dialogShown();
    if (!session.submit({user, password, ""})) throw CliError("Anmeldung fehlgeschlagen !");
    // A right of 0 or below skips the check, so the call only logs in.
    if (right > 0 && !session.checkRight(right)) throw CliError("Sie haben keine ausreichenden Rechte !");
}

ModelEnv cliModelEnv(CliContext& ctx) {
    ModelEnv env;
    env.server = &ctx.access();
    env.prompter = &ctx.prompter();
    env.programDir = ctx.programDir();
    env.session = &ctx.session();
    const IniFile ini = IniFile::fromText(readWholeFile(ctx.programPath("ORVENTIX.INI")).bytes);
    env.maxName = ini.readInteger("Programm", "MaxName", 30);
    env.warnings = ini.readBool("Programm", "Warnungen", true);
    // A negative refresh interval in the INI is clamped, so -5 becomes 0.
    env.refreshMinutes = std::max(0, ini.readInteger("TCP/IP", "Aktualisierung", 0));
    env.quittiereWechsel = false;  // nobody to confirm anything to
    const IniFile server = IniFile::fromText(readWholeFile(ctx.programPath("SERVER.INI")).bytes);
    env.eigenUeberwachung = server.readString("Dateien", "Eigenüberwachung", "EigUebOnline");
    env.eigenBindung = server.readString("Dateien", "Eigenbindung", "EIGENUEB_BINDUNG.BDV");
    env.interneVariable = server.readString("Dateien", "InterneVariable", "ORVENTIX_VARIABLE.BDV");
    return env;
}

// cliModelEnv reads both INI files again for each plant that is loaded.
LoadedPlant::LoadedPlant(CliContext& ctx, int plant) : model(cliModelEnv(ctx)) {
    model.setPlant(plant);
    // The session is pointed at the same plant as the model before the catalogue is loaded; any
    // nonzero result of the load counts as failure.
    ctx.session().setPlant(plantId(plant));
    if (model.Init_Names_und_Groups() != 0)
        throw CliError("Die Anlage " + plantId(plant) + " konnte nicht geladen werden !");
}

ReportFlags selectionFlags(PlantModel& model, const std::string& name) {
    ReportFlags flags{};
    // "Alle" sets every flag to 1 and "Keine" every flag to 0 without asking the server; entry 0
    // is cleared in both cases.
    if (name == "Alle" || name == "Keine") {
        flags.fill(name == "Alle" ? 1 : 0);
        flags[0] = 0;
        return flags;
    }
    // The plant's saved selections are fetched first, so the named one can be found by
    // applyReportSelection.
    AuswahlHolen(model.env(), model.plant());
    if (!applyReportSelection(model.env(), model.plant(), name, flags))
        throw CliError("Auswahl " + name + " konnte nicht angewendet werden !");
    return flags;
}

std::string cliExportDir(CliContext& ctx) {
    ProgramConfig config(ctx.programDir(), executableDir());
    config.open();
    config.read();
    std::string dir = config.settings().exportverzeichnis;
    // An empty setting stays empty rather than becoming "/".
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace orv::cli
