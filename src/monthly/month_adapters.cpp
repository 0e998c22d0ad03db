/*
 * Builds the monthly evaluation's inputs from stored configuration. It produces a view of the
 * existing day-value parameters, the role index arrays, the report settings with level table
 * texts, and the per-run options with their estimates. Each function reads its source into a fresh
 * value struct, and a default applies wherever a key is absent.
 */
#include "monthly/month_adapters.h"

#include "core/ini.h"
#include "core/numtext.h"
#include "core/text.h"
#include "model/catalogue.h"
#include "model/plant_settings.h"
#include "model/role_indices.h"

namespace orv {

namespace {

constexpr std::string_view kMb = "Monatsbericht";

// A text limit: "999" by default, 10000 when the text is no number.
double inflowLimit(const IniFile& ini, std::string_view key) {
    // An absent key gives 999, while a present key whose text is no number gives 10000.
    auto v = parseNumber(ini.readString("Jahresbericht", key, "999"));
    return v ? *v : 10000.0;
}

double estimate(const IniFile& ini, std::string_view key, std::string_view def) {
    auto v = parseNumber(ini.readString(kMb, key, def));
    // An absent key parses the given default (16, 25 or 3000), while a present key whose text is
    // no number gives 111.
    return v ? *v : 111.0;
}

}  // namespace

CatalogueView catalogueView(const Catalogue& cat) {
    CatalogueView v;
    // Parameters that do not exist keep the view's default entry.
    for (int p = 1; p <= kDayValues; ++p) {
        if (!cat.exists(p)) continue;
        const IndexEntry& e = cat.index(p);
        v[p] = ParamInfo{true, trim(cat.name(p)), trim(cat.unit(p)), e.decimals, e.warnLow, e.warnHigh};
    }
    return v;
}

MonthRoles monthRoles(const RoleIndices& roles) {
    using namespace limits;
    MonthRoles m;
    // Copies positions 1 up to the smaller of the target's last index and the array's stored
    // count. Position 0 is never written.
    auto fill = [&](auto& target, RoleArrayId id) {
        for (std::size_t n = 1; n < target.size() && static_cast<int>(n) <= kRoleArrays[id].count; ++n)
            target[n] = roles.index(id, static_cast<int>(n));
    };
    fill(m.MesZul, kMesZul);
    fill(m.MesZulBio, kMesZulBio);
    fill(m.MesAbl, kMesAbl);
    fill(m.FraZul, kFraZul);
    fill(m.FraZulBio, kFraZulBio);
    fill(m.FraAbl, kFraAbl);
    fill(m.Zulauf, kZulauf);
    fill(m.Abbau, kAbbau);
    fill(m.StromGB, kStromGB);
    // Runs on the role arrays filled above.
    derivePerfParams(m);
    return m;
}

MonthSettings monthSettings(const IniFile& ini, const PlantSettings& plant) {
    MonthSettings s;
    s.RG14 = ini.readInteger(kMb, "RG14", 2);
    s.CB16 = ini.readBool(kMb, "CB16", false);
    s.CB6 = ini.readBool(kMb, "CB6", true);
    s.CB61 = ini.readBool(kMb, "CB61", false);
    s.Fremdwassertage = ini.readInteger(kMb, "Fremdwassertage", 0);
    // Any stored value outside 0..2 falls back to 0.
    if (s.Fremdwassertage < 0 || s.Fremdwassertage > 2) s.Fremdwassertage = 0;
    s.CB1 = ini.readBool(kMb, "CB1", true);
    s.CB2 = ini.readBool(kMb, "CB2", true);
    s.CB3 = ini.readBool(kMb, "CB3", true);
    s.CB4 = ini.readBool(kMb, "CB4", true);
    s.CB5 = ini.readBool(kMb, "CB5", true);
    s.CB7 = ini.readBool(kMb, "CB7", true);
    s.CB8 = ini.readBool(kMb, "CB8", true);
    s.CB9 = ini.readBool(kMb, "CB9", true);
    s.CB11 = ini.readBool(kMb, "CB11", true);
    s.CB12 = ini.readBool(kMb, "CB12", true);
    s.CB13 = ini.readBool(kMb, "CB13", true);
    s.CB15 = ini.readBool(kMb, "CB15", false);
    s.RGM1 = ini.readInteger(kMb, "RGM1", 0);
    s.RGM2 = ini.readInteger(kMb, "RGM2", 1);
    s.RGM3 = ini.readInteger(kMb, "RGM3", 1);
    s.RGM4 = ini.readInteger(kMb, "RGM4", 1);
    for (int i = 0; i < 3; ++i)
        s.Textzusatz[static_cast<std::size_t>(i)] = trim(ini.readString(kMb, "Textzusatz" + std::to_string(i + 1), ""));
    s.bsbLimit = plant.limitBSB;
    s.csbLimit = plant.limitCSB;
    s.nh4Limit = plant.limitNH4;
    s.pLimit = plant.limitP;
    s.ngesLimit = plant.limitNges;
    // Keys 12, 13 and 14 of the "Jahresbericht" section give the dry hourly, dry daily and wet
    // hourly limits.
    s.dryHourLimit = inflowLimit(ini, "Zulaufgrenzen_12");
    s.dryDayLimit = inflowLimit(ini, "Zulaufgrenzen_13");
    s.wetHourLimit = inflowLimit(ini, "Zulaufgrenzen_14");
    LevelTableTexts& t = s.levelTables;
    // Each table text keeps the LevelTableTexts default when its key is missing.
    t.bsb = ini.readString("Sauerstoffbedarf", "BSBStufen", t.bsb);
    t.csb = ini.readString("Sauerstoffbedarf", "CSBStufen", t.csb);
    t.nh4 = ini.readString("Sauerstoffbedarf", "NH4Stufen", t.nh4);
    t.pges = ini.readString("Nährstoffbelastung", "PgesStufen", t.pges);
    t.nges = ini.readString("Nährstoffbelastung", "NGesStufen", t.nges);
    s.Ausbaugroesse = plant.ausbaugroesse;
    s.Pumpstation = plant.pumpstation;
    return s;
}

MonthRunOptions runOptionsFromSettings(const IniFile& ini, const RoleIndices& roles, int month, int year) {
    MonthRunOptions o;
    o.year = year;
    o.month = month;
    // Defaults to true, which keeps the dry-day selection dialog from opening after reading.
    o.foreignWaterAutomatic = ini.readBool(kMb, "Fremdwasserberechnung_1", true);
    o.extrapolateInflow = roles.gesamtzulaufHochrechnen;
    o.estNightInflow = estimate(ini, "Nachtzufluss", "16");
    o.estMinDryInflow = estimate(ini, "Geschätzte_Werte_1_2", "25");
    o.estDailyDryInflow = estimate(ini, "Geschätzte_Werte_1_3", "3000");
    return o;
}

}  // namespace orv
