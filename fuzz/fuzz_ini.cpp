// libFuzzer: the INI reader under its two main files. Part 1 is LIMITS.INI,
// read by the plant settings and role indices of the catalogue load (held in
// memory, so the values they write back go nowhere); part 2 ORVENTIX.INI, read
// from the program directory by the program configuration and the layouts.
#include "core/config.h"
#include "core/ini.h"
#include "core/prompter.h"
#include "fuzz_support.h"
#include "model/plant_settings.h"
#include "model/role_indices.h"
#include "stats/day_protocol.h"
#include "stats/stat_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = orv::fuzz::splitParts(orv::fuzz::asText(data, size), 2);
    orv::IniFile limits = orv::IniFile::fromText(parts[0]);
    orv::ScriptedPrompter prompter;
    (void)orv::readSettingsAtLoad(limits, prompter, true);
    orv::RoleIndices roles;
    (void)orv::Indizes_lesen(limits, roles);
    (void)orv::readExceedanceOptions(limits, nullptr);
    (void)limits.text();

    auto& scratch = orv::fuzz::ScratchDir::get();
    scratch.put("ORVENTIX.INI", parts[1]);
    orv::ProgramConfig config(scratch.dir(), scratch.dir());
    config.open();
    config.read();
    (void)config.limitsIniPath();
    (void)orv::readStatLayout(config.ini());
    (void)orv::readDayProtocolLayout(config.ini());
    (void)orv::readDayFormLayout(config.ini());
    return 0;
}
