#pragma once
// A hand-computed fixture year: a small catalogue, 2013, days 10..14 of every
// month rain (key 3), all others dry (key 1); inflow 1000 m³ on dry and
// 3000 m³ on rain days; a meter reading rising by 100 a day from 1 200 000;
// BSB and NH4-N effluent values on a few days; a parameter without values.
#include <map>
#include <vector>

#include "annual/jahr_berechnen.h"
#include "core/dates.h"

namespace orv::testing {

enum : int {
    kKey = 1,
    kTemp = 5,       // TempIndex, auxiliary index 1
    kBsbOut = 36,    // effluent BSB (limit slot 1)
    kNh4Out = 42,    // effluent NH4-N (limit slot 4, seasonal)
    kQday = 61,      // daily inflow [m³] (inflow role)
    kMeter = 70,     // meter reading
    kEmpty = 80,     // never a value
    kEff4 = 147,     // fourth efficiency role (N-Ges)
};

inline constexpr int kYear = 2013;

struct AnnualFixture {
    CatalogueView catalogue;
    AnnualSettings settings;
    std::vector<DayRecord> year;                          // 1.1..31.12
    std::array<std::vector<DayRecord>, 13> months;        // month files
    AnnualInput input;

    AnnualFixture() {
        auto add = [&](int p, const char* name, int dec) { catalogue[p] = ParamInfo{true, name, "-", dec, -1e9, 1e9}; };
        add(kKey, "Wetter", 0);
        add(kTemp, "Temperatur", 1);
        add(kBsbOut, "BSB Ablauf", 1);
        add(kNh4Out, "NH4-N Ablauf", 2);
        add(kQday, "Zulauf", 0);
        add(kMeter, "Zähler", 0);
        add(kEmpty, "Leer", 2);
        add(kEff4, "Abbau N", 1);
        settings.roles.Zulauf = {0, 0, 0, kQday};
        settings.roles.MesAbl[1] = kBsbOut;
        settings.roles.MesAbl[3] = kNh4Out;
        settings.roles.Abbau[4] = kEff4;
        settings.month.bsbLimit = 20;
        settings.month.nh4Limit = 3;
        settings.exceed = {5, 10, true, kTemp, 12.0};
        settings.limits[kBsbOut].permit = 20;
        settings.limits[kBsbOut].declared = 15;
        settings.limits[kNh4Out].permit = 4;
        settings.aux = {0, kTemp, -1};

        const double jan1 = encodeDate(kYear, 1, 1);
        for (int d = 0; d < 365; ++d) {
            DayRecord r;
            const CivilDate c = decodeDate(jan1 + d);
            r.setDate(c);
            const bool rain = c.day >= 10 && c.day <= 14;
            r[kKey] = rain ? 3 : 1;
            r[kQday] = rain ? 3000 : 1000;
            r[kMeter] = 1200000 + 100.0 * d;
            r[kTemp] = c.day;  // day 5: 5 °C (the auxiliary value of the month table)
            r[kEff4] = -2;     // a negative efficiency
            year.push_back(r);
        }
        set(2, 1, kBsbOut, 16);
        set(2, 2, kBsbOut, 20);
        set(2, 3, kBsbOut, 21);
        set(4, 30, kNh4Out, 5);
        set(5, 1, kNh4Out, 5);
        rebuild();
        input.year = kYear;
        input.settings = &settings;
        input.catalogue = &catalogue;
        input.rangeKnown = true;
        input.firstDate = encodeDate(2010, 1, 1);
        input.lastDate = encodeDate(2014, 6, 30);
        for (int m = 1; m <= 12; ++m) input.months[static_cast<std::size_t>(m)].overview = overview(m);
    }

    DayRecord& day(int m, int d) { return year[static_cast<std::size_t>(encodeDate(kYear, m, d) - encodeDate(kYear, 1, 1))]; }
    void set(int m, int d, int p, double v) { day(m, d)[p] = v; }

    // Month files and the year file from `year` (after edits).
    void rebuild() {
        for (auto& mf : months) mf.clear();
        for (const DayRecord& r : year) months[static_cast<std::size_t>(r.date()->month)].push_back(r);
        input.yearDays = std::span<const DayRecord>(year);
        for (int m = 1; m <= 12; ++m) {
            auto& mi = input.months[static_cast<std::size_t>(m)];
            mi.records = std::span<const DayRecord>(months[static_cast<std::size_t>(m)]);
            mi.fileName = "M" + std::to_string(m);
        }
    }

    // A monthly record: minimum on day 5, 20 l/s against 15 l/s at night, 432 m³/d
    // extraneous of 1000 m³/d (43,2 %); slot 182 the month's inflow.
    static MonthOverviewRecord overview(int m) {
        MonthOverviewRecord o;
        o.workWeekMinDay = 5;
        o.workWeekMin = 20;
        o.nightInflow = 15;
        o.foreignPerDay = 432;
        o.workWeekInflow = 1000;
        o.foreignPercent = 43.2;
        o.dryMonthVolume = 777;
        o.dryMaxDaily = 888;
        o.stats[182].Sum = 1000.0 * (Tage_im_Monat(m, kYear) - 5) + 3000.0 * 5;
        o.stats[182].Count = Tage_im_Monat(m, kYear);
        o.stats[185].Mean = 43.2;
        return o;
    }
};

}  // namespace orv::testing
