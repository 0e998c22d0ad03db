/*
 * Reads the annual run's settings from the limits file and the loaded plant. readAnnualSettings
 * takes the role positions and monthly settings, forces the month-range season when the
 * temperature parameter is not a usable catalogue entry, and takes Qs from the plant. It then
 * fills the permit and declared limits and the two auxiliary indices through the helpers below,
 * reporting problems through the box and log callbacks. checkMovingMinimum is a separate dialog
 * check.
 */
#include "annual/annual_setup.h"

#include "core/ini.h"
#include "core/numtext.h"
#include "core/prompter.h"
#include "core/text.h"
#include "net/dayrecord.h"
#include "model/limits_keys.h"
#include "model/role_indices.h"
#include "monthly/month_adapters.h"

namespace orv {

bool checkMovingMinimum(AnnualOptions& options, std::int64_t qs, Prompter& prompter) {
    // Passes when the option is off or Qs is positive. For example, Qs 0 with the option on shows
    // the message and clears the option, so the moving minimum is not tried later.
    if (!options.movingMinimum || qs > 0) return true;
    prompter.message(
        "Geschätzte Jahresschmutzwassermenge Qs muss noch eingestellt werden !\r\n"
        "Methode nach gleit. Minimum kann nicht durchgeführt werden.");
    options.movingMinimum = false;
    return false;
}

void readAnnualLimits(const IniFile& ini, const MonthRoles& roles, LimitCounts& out, const Report& box) {
    for (const char* prefix : {"Bescheidsgrenzwerte_", "Erklärte_Grenzwerte_"}) {
        // The two prefixes differ in their first letter, so 'B' selects the permit field and 'E'
        // the declared one.
        const bool permit = prefix[0] == 'B';
        for (int n = 1; n <= 5; ++n) {
            // Slot n maps to a MesAbl position through kLimitSlotRole; for example, n=3 reads
            // MesAbl[7] (N-ges). An unset role skips the key, and its limits stay at 999.
            const int p = roles.MesAbl[static_cast<std::size_t>(kLimitSlotRole[static_cast<std::size_t>(n)])];
            if (!roleSet(p)) continue;
            const std::string key = prefix + std::to_string(n);
            const std::string text = trim(ini.readString(limits::kJahresbericht, key, limits::kNoLimit));
            // 999 is the no-limit marker. It stays when the text is empty, equals kNotGiven or
            // does not parse.
            double v = 999;
            if (!text.empty() && text != limits::kNotGiven) {
                if (auto parsed = parseNumber(text)) {
                    v = *parsed;
                } else {
                    box("Jahresbericht : Kann Bescheids/Erklärte Grenzwerte nicht lesen !\r\n" + key + " = " + text);
                }
            }
            (permit ? out[static_cast<std::size_t>(p)].permit : out[static_cast<std::size_t>(p)].declared) = v;
        }
    }
}

std::array<int, 3> readAuxIndices(const IniFile& ini, const CatalogueView& cat, const Report& log) {
    std::array<int, 3> aux{0, -1, -1};
    for (int n = 1; n <= 2; ++n) {
        const int idx = ini.readInteger("Fremdwassertabelle", "Zusatzindex_" + std::to_string(n), 0);
        int& slot = aux[static_cast<std::size_t>(n)];
        // An index below 1 means the slot is not used. aux[0] stays 0, and only slots 1 and 2 are
        // filled.
        if (idx < 1) {
            slot = -1;
        } else if (!roleSet(idx) || !cat[idx].exists) {
            log("Fremdwasserberechnung: Zusatzindex >" + std::to_string(n) + "< nicht in Benutzung!");
            slot = -1;
        } else {
            slot = idx;
        }
    }
    return aux;
}

AnnualSettings readAnnualSettings(const IniFile& ini, const PlantSettings& plant, const RoleIndices& roleIndices,
                                  const CatalogueView& cat, const Report& box, const Report& log) {
    AnnualSettings s;
    s.roles = monthRoles(roleIndices);
    s.month = monthSettings(ini, plant);
    s.exceed = readExceedanceOptions(ini, nullptr);
    // A temperature rule on a parameter that is not a usable day value cannot be evaluated.
    if (!roleSet(s.exceed.tempIndex) || !cat[s.exceed.tempIndex].exists) s.exceed.ueberZeit = true;
    s.qs = static_cast<double>(plant.schmutzwassermenge);
    readAnnualLimits(ini, s.roles, s.limits, box);
    s.aux = readAuxIndices(ini, cat, log);
    return s;
}

}  // namespace orv
