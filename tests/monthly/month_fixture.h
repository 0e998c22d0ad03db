#pragma once
// A hand-made plant and month for the monthly evaluation: a small catalogue,
// the role indices, settings, and day records built from compact rows.
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "core/dates.h"
#include "net/dayrecord.h"
#include "monthly/month_eval.h"

namespace orv::testing {

// Parameter indices of the fixture plant.
enum : int {
    kKey = 1,        // weather key
    kTemp = 5,       // temperature, warning limits 5..25
    kBsbIn = 34,     // BSB inflow concentration
    kBsbOut = 36,    // BSB effluent (permit limit 15)
    kNh4Out = 42,    // NH4-N effluent, no values in the month
    kQmin = 56,      // minimum inflow [l/s]
    kQmax = 57,      // maximum inflow [l/s]
    kQday = 61,      // daily inflow [m³]
    kBsbLoad = 138,  // BSB inflow load [kg/d]
};

struct FixturePlant {
    CatalogueView catalogue;
    MonthRoles roles;
    MonthSettings settings;

    FixturePlant() {
        auto add = [&](int p, const char* name, const char* unit, int dec, double lo, double hi) {
            catalogue[p] = ParamInfo{true, name, unit, dec, lo, hi};
        };
        add(kKey, "Wetter", "-", 0, 0, 9);
        add(kTemp, "Temperatur", "°C", 1, 5, 25);
        add(kBsbIn, "BSB Zulauf", "mg/l", 1, 0, 9999);
        add(kBsbOut, "BSB Ablauf", "mg/l", 1, 0, 12);  // permit limit replaces these
        add(kNh4Out, "NH4-N Ablauf", "mg/l", 2, 0, 9999);
        add(kQmin, "Qmin", "l/s", 1, 0, 9999);
        add(kQmax, "Qmax", "l/s", 1, 0, 9999);
        add(kQday, "Zulauf", "m³", 0, 0, 99999);
        add(kBsbLoad, "BSB-Fracht Zulauf", "kg/d", 0, 0, 99999);
        roles.Zulauf = {0, kQmin, kQmax, kQday};
        roles.MesZul[1] = kBsbIn;
        roles.MesAbl[1] = kBsbOut;
        roles.MesAbl[3] = kNh4Out;
        roles.FraZul[1] = kBsbLoad;
        derivePerfParams(roles);
        settings.bsbLimit = 15;
        settings.dryDayLimit = 4600;
        settings.dryHourLimit = 190;
        settings.wetHourLimit = 300;
    }
};

// One day: its values by parameter index.
using DayValuesMap = std::map<int, double>;

inline std::vector<DayRecord> buildMonth(int year, int month, int days,
                                         const std::map<int, DayValuesMap>& values,
                                         const DayValuesMap& everyDay = {}) {
    std::vector<DayRecord> out;
    for (int d = 1; d <= days; ++d) {
        DayRecord r;
        r.setDate(year, month, d);
        for (const auto& [p, v] : everyDay) r[p] = v;
        if (auto it = values.find(d); it != values.end())
            for (const auto& [p, v] : it->second) r[p] = v;
        out.push_back(r);
    }
    return out;
}

// June 2015 (1 June is a Monday): dry days 1, 2 (key 2.7), 3, 6 (Saturday);
// no key on day 4 (0.5) and day 7 (8); other weather on the rest (keys 3..7);
// day 10 has no daily inflow.
inline std::vector<DayRecord> fixtureJune2015() {
    std::map<int, DayValuesMap> v = {
        {1, {{kKey, 1}, {kQmin, 20}, {kQmax, 50}, {kQday, 5000}, {kBsbOut, 10}, {kTemp, 12},
             {kBsbIn, 200}, {kBsbLoad, 600}}},
        {2, {{kKey, 2.7}, {kQmin, 18}, {kQmax, 55}, {kQday, 4000}, {kBsbOut, 16}, {kTemp, 30},
             {kBsbLoad, 540}}},
        {3, {{kKey, 1}, {kQmin, 18}, {kQmax, 40}, {kQday, 4500}}},
        {4, {{kKey, 0.5}, {kQmin, 25}, {kQmax, 80}, {kQday, 7000}, {kBsbOut, 15}, {kTemp, 4}}},
        {5, {{kKey, 3}, {kQmin, 30}, {kQmax, 100}, {kQday, 9000}, {kBsbIn, 150}}},
        {6, {{kKey, 1}, {kQmin, 15}, {kQmax, 45}, {kQday, 3800}}},
        {7, {{kKey, 8}}},
        {9, {{kQmax, 100}, {kBsbIn, 100}}},
        {10, {{kQday, kMissing}}},
    };
    for (int d = 8; d <= 30; ++d) v[d][kKey] = 3 + (d % 5);  // keys 3..7
    return buildMonth(2015, 6, 30, v, {{kQday, 6000}});
}

inline MonthEvalInput makeInput(const FixturePlant& plant, const std::vector<DayRecord>& records,
                                int year, int month) {
    MonthEvalInput in;
    in.year = year;
    in.month = month;
    in.options.year = year;
    in.options.month = month;
    in.settings = plant.settings;
    in.roles = plant.roles;
    in.catalogue = &plant.catalogue;
    in.records = std::span<const DayRecord>(records);
    in.monthFileName = "localhost_@_ANL1_DATA_" + std::to_string(month) + "_" + std::to_string(year) + ".zzz";
    return in;
}

}  // namespace orv::testing
