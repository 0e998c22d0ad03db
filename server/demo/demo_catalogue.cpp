/*
 * Defines the catalogues of two demo plants, a treatment plant and a pumping station, as constexpr
 * tables of parameters, groups, annual-report entries and annual-report rows. Compile-time checks
 * ensure every text fits the field it is later written to. Accessors hand the tables out as spans,
 * and the converters turn any such span into the record types of the catalogue files. Each table
 * is in display order, and a computed parameter follows the values its formula reads, so one pass
 * in table order can compute a day. storedFormula builds the formula text the catalogue load
 * keeps.
 */
#include "server/demo/demo_catalogue.h"

#include <cctype>

namespace orv::server::demo {
namespace {

// Statistics masks shared by the parameter tables. kVolume is kConc plus the sum row. kRange drops
// count and sum. kFlag shows only count and sum, so for a 0/1 flag the sum equals the number of
// days it is set. kMeter shows only min and max, and is used for cumulative counters whose daily
// use is a separate "D" parameter.
constexpr std::uint8_t kConc = kStMin | kStMax | kStCount | kStMean | kStExceed;
constexpr std::uint8_t kVolume = kStMin | kStMax | kStCount | kStSum | kStMean | kStExceed;
constexpr std::uint8_t kRange = kStMin | kStMax | kStMean | kStExceed;
constexpr std::uint8_t kFlag = kStCount | kStSum;
constexpr std::uint8_t kMeter = kStMin | kStMax;

using T = std::array<std::string_view, 3>;

// Groups of the treatment plant. The "Jahresbericht" line holds the annual
// entries 181..189 and is no display group.
constexpr GroupDef kPlantGroups[] = {
    {1, "Wetter"},  {2, "Zulauf"},    {3, "Vorklärung"}, {4, "Biologie"},     {5, "Ablauf"},
    {6, "Frachten"}, {7, "Energie"},  {8, "Schlamm"},    {9, "Jahresbericht"},
};

// Catalogue file order is display order inside a group; computed parameters
// follow the values they use, so one pass in display order computes a day.
constexpr ParamDef kPlantParams[] = {
    // Wetter
    {1, 1, "Wetterschlüssel", "-", T{"Wetter-", "schlüssel", ""}, 1, 7, 1, 7, 1, 0, kStCount},
    {2, 1, "Niederschlag", "mm", T{"Nieder-", "schlag", ""}, 0, 150, 0, 60, 4, 1, kVolume},
    {3, 1, "Lufttemperatur", "°C", T{"Luft-", "temp.", ""}, -40, 45, -20, 38, 3, 1, kRange},
    {4, 1, "Regentag (ab 1 mm)", "-", T{"Regen-", "tag", ""}, 0, 1, 0, 1, 1, 0, kFlag, "V2",
     "-999,0|1:1/0"},
    {8, 1, "Niederschlag Monatssumme", "mm", T{"Nieder-", "schlag", "Mon.-Summe"}, 0, 2000, 0, 300, 5,
     1, kStMax, "S2", "1"},
    {9, 1, "Niederschlag Jahressumme", "mm", T{"Nieder-", "schlag", "Jahr"}, 0, 5000, 0, 1500, 5, 1,
     kStMax, "S2", "2"},
    // Zulauf
    {56, 2, "Zulauf minimal", "l/s", T{"Zulauf", "min.", ""}, 0, 400, 10, 120, 4, 1, kConc},
    {57, 2, "Zulauf maximal", "l/s", T{"Zulauf", "max.", ""}, 0, 400, 30, 180, 4, 1, kConc},
    {61, 2, "Zulauf gesamt", "m³/d", T{"Zulauf", "gesamt", ""}, 0, 40000, 2500, 15552, 6, 0, kVolume},
    {63, 2, "Entlastung Regenüberlauf", "m³", T{"Entlas-", "tung", "RÜB"}, 0, 100000, 0, 10000, 6, 0,
     kStMax | kStSum},
    {64, 2, "Entlastungsereignis", "-", T{"Entlas-", "tungs-", "ereignis"}, 0, 1, 0, 1, 1, 0, kFlag,
     "V63", "-999,0|0,5:1/0"},
    {6, 2, "pH-Wert Zulauf", "pH", T{"pH-Wert", "Zulauf", ""}, 0, 14, 6.5, 9, 3, 1, kRange},
    {34, 2, "BSB5 Zulauf", "mg/l", T{"BSB5", "Zulauf", ""}, 0, 2000, 80, 600, 5, 0, kConc},
    {37, 2, "CSB Zulauf", "mg/l", T{"CSB", "Zulauf", ""}, 0, 4000, 150, 1200, 5, 0, kConc},
    {40, 2, "NH4-N Zulauf", "mg/l", T{"NH4-N", "Zulauf", ""}, 0, 200, 10, 80, 4, 1, kConc},
    {43, 2, "NO3-N Zulauf", "mg/l", T{"NO3-N", "Zulauf", ""}, 0, 50, 0, 5, 3, 2, kConc},
    {46, 2, "NO2-N Zulauf", "mg/l", T{"NO2-N", "Zulauf", ""}, 0, 10, 0, 1, 3, 2, kConc},
    {49, 2, "Pges Zulauf", "mg/l", T{"Pges", "Zulauf", ""}, 0, 50, 2, 20, 3, 1, kConc},
    {152, 2, "Nges Zulauf", "mg/l", T{"Nges", "Zulauf", ""}, 0, 300, 15, 120, 4, 1, kConc},
    {96, 2, "Keine Zulaufprobe", "-", T{"Keine", "Zulauf-", "probe"}, 0, 1, 0, 1, 1, 0, kFlag, "N34"},
    // Vorklärung
    {20, 3, "Primärschlamm", "m³/d", T{"Primär-", "schlamm", ""}, 0, 200, 5, 80, 4, 1, kVolume},
    {35, 3, "BSB5 Ablauf Vorklärung", "mg/l", T{"BSB5", "Abl. VK", ""}, 0, 1500, 50, 450, 5, 0, kConc},
    {38, 3, "CSB Ablauf Vorklärung", "mg/l", T{"CSB", "Abl. VK", ""}, 0, 3000, 100, 900, 5, 0, kConc},
    {41, 3, "NH4-N Ablauf Vorklärung", "mg/l", T{"NH4-N", "Abl. VK", ""}, 0, 200, 10, 80, 4, 1, kConc},
    {44, 3, "NO3-N Ablauf Vorklärung", "mg/l", T{"NO3-N", "Abl. VK", ""}, 0, 50, 0, 5, 3, 2, kConc},
    {47, 3, "NO2-N Ablauf Vorklärung", "mg/l", T{"NO2-N", "Abl. VK", ""}, 0, 10, 0, 1, 3, 2, kConc},
    {50, 3, "Pges Ablauf Vorklärung", "mg/l", T{"Pges", "Abl. VK", ""}, 0, 50, 1.5, 18, 3, 1, kConc},
    {153, 3, "Nges Ablauf Vorklärung", "mg/l", T{"Nges", "Abl. VK", ""}, 0, 300, 15, 110, 4, 1, kConc},
    // Biologie
    {5, 4, "Temperatur Zulauf Biologie", "°C", T{"Temp.", "Zulauf", "Biologie"}, 0, 35, 8, 25, 3, 1,
     kRange},
    {10, 4, "Sauerstoff Belebung 1", "mg/l", T{"O2", "Belebung 1", ""}, 0, 15, 0.5, 4, 3, 2, kRange},
    {11, 4, "Sauerstoff Belebung 2", "mg/l", T{"O2", "Belebung 2", ""}, 0, 15, 0.5, 4, 3, 2, kRange},
    {12, 4, "pH-Wert Belebung", "pH", T{"pH-Wert", "Belebung", ""}, 0, 14, 6.5, 8.5, 3, 2, kRange},
    {13, 4, "Fällmittel", "l/d", T{"Fäll-", "mittel", ""}, 0, 5000, 50, 1200, 5, 0, kVolume},
    {14, 4, "Rücklaufschlamm", "m³/d", T{"Rücklauf-", "schlamm", ""}, 0, 40000, 2000, 15000, 6, 0,
     kVolume},
    // Ablauf
    {36, 5, "BSB5 Ablauf", "mg/l", T{"BSB5", "Ablauf", ""}, 0, 500, 0, 20, 4, 1, kConc},
    {39, 5, "CSB Ablauf", "mg/l", T{"CSB", "Ablauf", ""}, 0, 1000, 0, 90, 4, 0, kConc},
    {42, 5, "NH4-N Ablauf", "mg/l", T{"NH4-N", "Ablauf", ""}, 0, 100, 0, 10, 3, 2, kConc},
    {45, 5, "NO3-N Ablauf", "mg/l", T{"NO3-N", "Ablauf", ""}, 0, 100, 0, 15, 3, 1, kConc},
    {48, 5, "NO2-N Ablauf", "mg/l", T{"NO2-N", "Ablauf", ""}, 0, 20, 0, 1, 3, 2, kConc},
    {51, 5, "Pges Ablauf", "mg/l", T{"Pges", "Ablauf", ""}, 0, 50, 0, 2, 3, 2, kConc},
    {154, 5, "Nges Ablauf", "mg/l", T{"Nges", "Ablauf", ""}, 0, 200, 0, 18, 3, 1, kConc},
    {90, 5, "Absetzbare Stoffe Ablauf", "ml/l", T{"Absetzb.", "Stoffe", "Ablauf"}, 0, 50, 0, 0.3, 3, 1,
     kConc},
    {91, 5, "Abfiltrierbare Stoffe Ablauf", "mg/l", T{"AFS", "Ablauf", ""}, 0, 500, 0, 25, 3, 0, kConc},
    {92, 5, "pH-Wert Ablauf", "pH", T{"pH-Wert", "Ablauf", ""}, 0, 14, 6.5, 8.5, 3, 1, kRange},
    {93, 5, "Temperatur Ablauf", "°C", T{"Temp.", "Ablauf", ""}, 0, 35, 5, 25, 3, 1, kRange},
    {95, 5, "Ablaufprobe genommen", "-", T{"Ablauf-", "probe", ""}, 0, 1, 0, 1, 1, 0, kFlag, "J36"},
    // Frachten: loads first, then what is derived from them
    {138, 6, "BSB5 Fracht Zulauf", "kg/d", T{"BSB5", "Fracht", "Zulauf"}, 0, 30000, 300, 3000, 6, 0,
     kVolume, "W34*W61/1000"},
    {139, 6, "BSB5 Fracht Ablauf VK", "kg/d", T{"BSB5", "Fracht", "Abl. VK"}, 0, 30000, 200, 2500, 6, 0,
     kVolume, "W35*W61/1000"},
    {140, 6, "BSB5 Fracht Ablauf", "kg/d", T{"BSB5", "Fracht", "Ablauf"}, 0, 5000, 0, 150, 5, 1, kVolume,
     "W36*W61/1000"},
    {141, 6, "CSB Fracht Zulauf", "kg/d", T{"CSB", "Fracht", "Zulauf"}, 0, 60000, 600, 6000, 6, 0,
     kVolume, "W37*W61/1000"},
    {142, 6, "CSB Fracht Ablauf VK", "kg/d", T{"CSB", "Fracht", "Abl. VK"}, 0, 60000, 400, 5000, 6, 0,
     kVolume, "W38*W61/1000"},
    {143, 6, "CSB Fracht Ablauf", "kg/d", T{"CSB", "Fracht", "Ablauf"}, 0, 10000, 0, 700, 5, 1, kVolume,
     "W39*W61/1000"},
    {144, 6, "Nges Fracht Zulauf", "kg/d", T{"Nges", "Fracht", "Zulauf"}, 0, 5000, 50, 600, 5, 1, kVolume,
     "W152*W61/1000"},
    {145, 6, "Nges Fracht Ablauf VK", "kg/d", T{"Nges", "Fracht", "Abl. VK"}, 0, 5000, 50, 550, 5, 1,
     kVolume, "W153*W61/1000"},
    {146, 6, "Nges Fracht Ablauf", "kg/d", T{"Nges", "Fracht", "Ablauf"}, 0, 2000, 0, 150, 5, 1, kVolume,
     "W154*W61/1000"},
    {148, 6, "Pges Fracht Zulauf", "kg/d", T{"Pges", "Fracht", "Zulauf"}, 0, 1000, 5, 100, 4, 1, kVolume,
     "W49*W61/1000"},
    {149, 6, "Pges Fracht Ablauf VK", "kg/d", T{"Pges", "Fracht", "Abl. VK"}, 0, 1000, 5, 90, 4, 1,
     kVolume, "W50*W61/1000"},
    {150, 6, "Pges Fracht Ablauf", "kg/d", T{"Pges", "Fracht", "Ablauf"}, 0, 500, 0, 15, 4, 2, kVolume,
     "W51*W61/1000"},
    {133, 6, "Abbauleistung BSB5", "%", T{"Abbau", "BSB5", ""}, -100, 100, 90, 100, 4, 1, kRange,
     "(W138-W140)/W138*100"},
    {134, 6, "Abbauleistung CSB", "%", T{"Abbau", "CSB", ""}, -100, 100, 85, 100, 4, 1, kRange,
     "(W141-W143)/W141*100"},
    {151, 6, "Abbauleistung Pges", "%", T{"Abbau", "Pges", ""}, -100, 100, 80, 100, 4, 1, kRange,
     "(W148-W150)/W148*100"},
    {147, 6, "Abbauleistung Nges", "%", T{"Abbau", "Nges", ""}, -100, 100, 70, 100, 4, 1, kRange,
     "(W144-W146)/W144*100"},
    {155, 6, "Einwohnerwerte (BSB5)", "EW", T{"Einwohner-", "werte", "BSB5"}, 0, 500000, 5000, 40000, 6,
     0, kRange | kStCount, "W138*1000/60"},
    {156, 6, "Auslastung", "%", T{"Aus-", "lastung", ""}, 0, 1000, 20, 100, 4, 1, kRange, "W155/300"},
    // Energie
    {70, 7, "Stromzähler Gesamt", "kWh", T{"Strom-", "zähler", "Gesamt"}, 0, 1e9, 0, 1e9, 10, 0, kMeter},
    {71, 7, "Stromverbrauch Gesamt", "kWh/d", T{"Strom", "Gesamt", ""}, 0, 50000, 800, 6000, 6, 0,
     kVolume, "D70", "1"},
    {72, 7, "Stromzähler Biologie", "kWh", T{"Strom-", "zähler", "Biologie"}, 0, 1e9, 0, 1e9, 10, 0,
     kMeter},
    {73, 7, "Stromverbrauch Biologie", "kWh/d", T{"Strom", "Biologie", ""}, 0, 50000, 400, 4500, 6, 0,
     kVolume, "D72", "1"},
    {74, 7, "Spez. Stromverbrauch", "kWh/m³", T{"Strom", "spezif.", ""}, 0, 20, 0.1, 1.2, 3, 2, kRange,
     "W71/W61"},
    {75, 7, "Stromerzeugung BHKW", "kWh/d", T{"Strom", "BHKW", ""}, 0, 20000, 0, 4000, 6, 0, kVolume},
    {76, 7, "Faulgas", "m³/d", T{"Faulgas", "", ""}, 0, 10000, 100, 2000, 5, 0, kVolume},
    // Schlamm
    {80, 8, "Überschussschlamm", "m³/d", T{"Überschuss", "schlamm", ""}, 0, 1000, 20, 300, 4, 0, kVolume},
    {81, 8, "Trockensubstanz Belebung", "g/l", T{"TS", "Belebung", ""}, 0, 15, 2, 5, 3, 2, kRange},
    {82, 8, "Schlammvolumen", "ml/l", T{"Schlamm-", "volumen", ""}, 0, 1000, 100, 600, 4, 0, kRange},
    {83, 8, "Schlammindex", "ml/g", T{"Schlamm-", "index", ""}, 0, 2000, 50, 150, 4, 0, kRange,
     "W82/W81"},
    {84, 8, "Temperatur Faulbehälter", "°C", T{"Temp.", "Faul-", "behälter"}, 0, 60, 33, 40, 3, 1, kRange},
    {85, 8, "Schlamm entwässert", "t", T{"Schlamm", "entwässert", ""}, 0, 200, 0, 60, 4, 1, kVolume},
    {86, 8, "TR entwässerter Schlamm", "%", T{"TR", "entw.", "Schlamm"}, 0, 100, 20, 35, 3, 1, kRange},
};

// Annual-report entries: the monthly overview values of the annual report.
constexpr ParamDef kPlantAnnualEntries[] = {
    {181, 9, "TW-Tage / Regentage", "d", T{"TW-Tage", "", ""}, 0, 0, 0, 0, 4, 0, 0},
    {182, 9, "Gesamtzulauf", "m³", T{"Gesamt-", "zulauf", ""}, 0, 0, 0, 0, 9, 0, 0},
    {183, 9, "Schmutzwasser", "m³", T{"Schmutz-", "wasser", ""}, 0, 0, 0, 0, 9, 0, 0},
    {184, 9, "TW-Zulauf täglich", "m³/d", T{"TW-Zulauf", "täglich", ""}, 0, 0, 0, 0, 6, 0, 0},
    {185, 9, "Fremdwasseranteil", "%", T{"Fremd-", "wasser", ""}, 0, 0, 0, 0, 4, 1, 0},
    {186, 9, "TW-Zulauf stündlich", "m³/h", T{"TW-Zulauf", "stündlich", ""}, 0, 0, 0, 0, 5, 1, 0},
    {187, 9, "TW-Zulauf Statistik", "m³/d", T{"TW-Zulauf", "Statistik", ""}, 0, 0, 0, 0, 6, 0, 0},
    {188, 9, "Zulauf Regenwetter", "m³", T{"Zulauf", "Regen-", "wetter"}, 0, 0, 0, 0, 9, 0, 0},
    {189, 9, "Reserve", "-", T{"Reserve", "", ""}, 0, 0, 0, 0, 4, 0, 0},
};

// Each row names its titles, unit, the parameter index it evaluates and the statistic as text
// ("Sum", "Min", "Max", "Mit", "Anz", "Ueb"). jparmRows copies that text through unchanged. An
// index may appear more than once with different statistics, as 181 with "Anz" and "Sum", or 36
// with "Mit" and "Ueb".
constexpr AnnualRowDef kPlantAnnualRows[] = {
    {T{"Nieder-", "schlag", ""}, "mm", 2, "Sum"},
    {T{"Luft-", "temp.", "Min."}, "°C", 3, "Min"},
    {T{"Luft-", "temp.", "Max."}, "°C", 3, "Max"},
    {T{"TW-Tage", "", ""}, "d", 181, "Anz"},
    {T{"Regen-", "tage", ""}, "d", 181, "Sum"},
    {T{"Gesamt-", "zulauf", ""}, "m³", 182, "Sum"},
    {T{"Jahres-", "schmutz-", "wasser"}, "m³", 183, "Sum"},
    {T{"TW-Zulauf", "täglich", ""}, "m³/d", 184, "Mit"},
    {T{"TW-Zulauf", "täglich", "Max."}, "m³/d", 184, "Max"},
    {T{"Fremd-", "wasser", ""}, "%", 185, "Mit"},
    {T{"TW-Zulauf", "stündlich", "Max."}, "m³/h", 186, "Max"},
    {T{"Zulauf", "Regen-", "wetter"}, "m³", 188, "Sum"},
    {T{"BSB5", "Ablauf", ""}, "mg/l", 36, "Mit"},
    {T{"BSB5", "Ablauf", ""}, "-", 36, "Ueb"},
    {T{"CSB", "Ablauf", ""}, "mg/l", 39, "Mit"},
    {T{"CSB", "Ablauf", ""}, "-", 39, "Ueb"},
    {T{"NH4-N", "Ablauf", ""}, "mg/l", 42, "Mit"},
    {T{"NH4-N", "Ablauf", ""}, "-", 42, "Ueb"},
    {T{"Nges", "Ablauf", ""}, "mg/l", 154, "Mit"},
    {T{"Pges", "Ablauf", ""}, "mg/l", 51, "Mit"},
    {T{"BSB5", "Fracht", "Zulauf"}, "kg/d", 138, "Mit"},
    {T{"Einwohner-", "werte", ""}, "EW", 155, "Mit"},
    {T{"Strom", "Gesamt", ""}, "kWh", 71, "Sum"},
    {T{"Schlamm", "entwässert", ""}, "t", 85, "Sum"},
};

// The pumping station's groups form their own numbering from 1. They are independent of
// kPlantGroups, although both start with "Wetter".
constexpr GroupDef kPumpGroups[] = {
    {1, "Wetter"}, {2, "Fördermenge"}, {3, "Pumpen"}, {4, "Energie"}, {5, "Betrieb"},
};

// These indices overlap those of the plant (10, 20 and so on) but belong to a separate catalogue,
// so the idx names carry a Ps prefix. "D10" with formulaPar "1" derives Laufzeit Pumpe 1 from the
// hours meter, and storedFormula yields "$FD10*1$". "J44" starts with no D/S/V letter, so mode()
// is None and it is stored as "$FJ44$".
constexpr ParamDef kPumpParams[] = {
    {1, 1, "Wetterschlüssel", "-", T{"Wetter-", "schlüssel", ""}, 1, 7, 1, 7, 1, 0, kStCount},
    {2, 1, "Niederschlag", "mm", T{"Nieder-", "schlag", ""}, 0, 150, 0, 60, 4, 1, kVolume},
    {20, 2, "Fördermenge", "m³/d", T{"Förder-", "menge", ""}, 0, 20000, 300, 5000, 6, 0, kVolume},
    {21, 2, "Förderstrom minimal", "l/s", T{"Förder-", "strom", "min."}, 0, 200, 2, 40, 4, 1, kConc},
    {22, 2, "Förderstrom maximal", "l/s", T{"Förder-", "strom", "max."}, 0, 200, 10, 75, 4, 1, kConc},
    {23, 2, "Fördermenge Monatssumme", "m³", T{"Förder-", "menge", "Mon.-Summe"}, 0, 1e7, 0, 150000, 8,
     0, kStMax, "S20", "1"},
    {10, 3, "Betriebsstunden Pumpe 1", "h", T{"Betr.-Std.", "Pumpe 1", "Zähler"}, 0, 1e7, 0, 1e7, 8, 1,
     kMeter},
    {11, 3, "Laufzeit Pumpe 1", "h/d", T{"Laufzeit", "Pumpe 1", ""}, 0, 24, 0.5, 20, 4, 1, kVolume,
     "D10", "1"},
    {12, 3, "Betriebsstunden Pumpe 2", "h", T{"Betr.-Std.", "Pumpe 2", "Zähler"}, 0, 1e7, 0, 1e7, 8, 1,
     kMeter},
    {13, 3, "Laufzeit Pumpe 2", "h/d", T{"Laufzeit", "Pumpe 2", ""}, 0, 24, 0.5, 20, 4, 1, kVolume,
     "D12", "1"},
    {14, 3, "Schaltspiele Pumpe 1", "-", T{"Schalt-", "spiele", "Pumpe 1"}, 0, 1000, 5, 120, 4, 0,
     kVolume},
    {15, 3, "Schaltspiele Pumpe 2", "-", T{"Schalt-", "spiele", "Pumpe 2"}, 0, 1000, 5, 120, 4, 0,
     kVolume},
    {30, 4, "Stromzähler", "kWh", T{"Strom-", "zähler", ""}, 0, 1e9, 0, 1e9, 10, 0, kMeter},
    {31, 4, "Stromverbrauch", "kWh/d", T{"Strom", "", ""}, 0, 5000, 20, 600, 5, 0, kVolume, "D30", "1"},
    {32, 4, "Spez. Energie", "kWh/m³", T{"Strom", "spezif.", ""}, 0, 10, 0.02, 0.3, 3, 3, kRange,
     "W31/W20"},
    {40, 5, "Notüberlauf", "m³", T{"Not-", "überlauf", ""}, 0, 50000, 0, 2000, 5, 0, kStMax | kStSum},
    {41, 5, "Überlaufereignis", "-", T{"Überlauf-", "ereignis", ""}, 0, 1, 0, 1, 1, 0, kFlag, "V40",
     "-999,0|0,5:1/0"},
    {42, 5, "Wasserstand maximal", "cm", T{"Wasser-", "stand", "max."}, 0, 600, 50, 320, 4, 0, kRange},
    {43, 5, "Schwefelwasserstoff", "ppm", T{"H2S", "", ""}, 0, 500, 0, 20, 3, 1, kRange},
    {44, 5, "Kontrollgang", "min", T{"Kontroll-", "gang", ""}, 0, 600, 10, 120, 3, 0, kVolume},
    {45, 5, "Kontrolle erfolgt", "-", T{"Kontrolle", "erfolgt", ""}, 0, 1, 0, 1, 1, 0, kFlag, "J44"},
};

// The same row layout as kPlantAnnualRows. Every index here names a parameter of kPumpParams.
constexpr AnnualRowDef kPumpAnnualRows[] = {
    {T{"Nieder-", "schlag", ""}, "mm", 2, "Sum"},
    {T{"Förder-", "menge", ""}, "m³", 20, "Sum"},
    {T{"Förder-", "menge", "Mittel"}, "m³/d", 20, "Mit"},
    {T{"Förder-", "strom", "Max."}, "l/s", 22, "Max"},
    {T{"Laufzeit", "Pumpe 1", ""}, "h", 11, "Sum"},
    {T{"Laufzeit", "Pumpe 2", ""}, "h", 13, "Sum"},
    {T{"Strom", "", ""}, "kWh", 31, "Sum"},
    {T{"Not-", "überlauf", ""}, "m³", 40, "Sum"},
    {T{"Überlauf-", "ereignisse", ""}, "-", 41, "Sum"},
};

// Characters of a UTF-8 text as Windows-1252 stores them (one byte each):
// every byte that does not continue a sequence.
constexpr std::size_t storedLength(std::string_view utf8) {
    // A UTF-8 continuation byte has the bit pattern 10xxxxxx, so counting every other byte counts
    // characters. For example, "Vorklärung" is 11 bytes but 10 characters, because 'ä' takes two
    // bytes and only its lead byte is counted.
    std::size_t n = 0;
    for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Every text fits its ShortString field, so nothing is cut when it is written.
template <std::size_t N>
constexpr bool textsFit(const ParamDef (&params)[N]) {
    // The limits 30 for the name, 8 for the unit and 10 for each title are measured in stored
    // characters. The formula is measured in raw bytes against 50. formulaPar is not checked here.
    // Any failing entry makes the whole table fail.
    for (const auto& p : params) {
        if (storedLength(p.name) > 30 || storedLength(p.unit) > 8 || p.formula.size() > 50) return false;
        for (auto t : p.titles)
            if (storedLength(t) > 10) return false;
    }
    return true;
}
template <std::size_t N>
constexpr bool textsFit(const AnnualRowDef (&rows)[N]) {
    for (const auto& r : rows) {
        if (storedLength(r.unit) > 8) return false;
        for (auto t : r.titles)
            if (storedLength(t) > 10) return false;
    }
    return true;
}
// Because textsFit is constexpr, a table entry edited past its field size stops the build instead
// of being cut silently when written. plantAnnualEntries goes through the ParamDef overload like
// the other parameter tables.
static_assert(textsFit(kPlantParams) && textsFit(kPlantAnnualEntries) && textsFit(kPumpParams));
static_assert(textsFit(kPlantAnnualRows) && textsFit(kPumpAnnualRows));

// Changes case byte by byte. The cast to unsigned char is needed because std::toupper on a
// negative char value, as any byte of a non-ASCII UTF-8 sequence would be, is undefined behaviour.
std::string upper(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// Only the first character decides the mode, and the comparison is case-sensitive, so a lower-case
// "d" yields None. A formula shorter than two characters is None even if it is a lone "D".
// Arithmetic formulas such as "W71/W61" or "(W138-W140)/W138*100", and the "N34"/"J36" style
// entries, all fall to the default and return None.
FormulaMode ParamDef::mode() const {
    if (formula.size() < 2) return FormulaMode::None;
    switch (formula.front()) {
        case 'D': return FormulaMode::Difference;
        case 'S': return FormulaMode::RunningSum;
        case 'V': return FormulaMode::Comparison;
        default: return FormulaMode::None;
    }
}

// Each accessor returns a span over a static constexpr array, so the span stays valid for the
// whole program and needs no copy.
std::span<const ParamDef> plantParams() { return kPlantParams; }
std::span<const GroupDef> plantGroups() { return kPlantGroups; }
std::span<const AnnualRowDef> plantAnnualRows() { return kPlantAnnualRows; }
std::span<const ParamDef> plantAnnualEntries() { return kPlantAnnualEntries; }
std::span<const ParamDef> pumpParams() { return kPumpParams; }
std::span<const GroupDef> pumpGroups() { return kPumpGroups; }
std::span<const AnnualRowDef> pumpAnnualRows() { return kPumpAnnualRows; }

// The output has one record per parameter, in the same order as the input span. index and group
// are narrowed to uint16, and precision and decimals to uint8. All table values fit those types:
// the largest index is 189 and the largest precision is 10. The formula is copied as typed, not in
// the "$F...$" form that storedFormula builds.
std::vector<XnamRecord> xnamRecords(std::span<const ParamDef> params) {
    std::vector<XnamRecord> out;
    out.reserve(params.size());
    for (const auto& p : params) {
        XnamRecord r;
        r.index = static_cast<std::uint16_t>(p.index);
        r.group = static_cast<std::uint16_t>(p.group);
        r.name = std::string(p.name);
        r.unit = std::string(p.unit);
        for (std::size_t i = 0; i < 3; ++i) r.titles[i] = std::string(p.titles[i]);
        r.hardLow = p.hardLow;
        r.hardHigh = p.hardHigh;
        r.warnLow = p.warnLow;
        r.warnHigh = p.warnHigh;
        r.missingAsZero = p.missingAsZero ? 1 : 0;
        r.precision = static_cast<std::uint8_t>(p.precision);
        r.decimals = static_cast<std::uint8_t>(p.decimals);
        r.evalFlags = p.flags;
        r.formula = std::string(p.formula);
        out.push_back(std::move(r));
    }
    return out;
}

// The groups are copied in order. Given plantGroups, this includes group 9 "Jahresbericht", even
// though that group is no display group.
std::vector<GroupLine> groupLines(std::span<const GroupDef> groups) {
    std::vector<GroupLine> out;
    for (const auto& g : groups) out.push_back({g.number, std::string(g.name)});
    return out;
}

// The rows are converted one to one and in order. The statistic text is copied without any check
// against known statistic names.
std::vector<JparmRow> jparmRows(std::span<const AnnualRowDef> rows) {
    std::vector<JparmRow> out;
    for (const auto& r : rows) {
        JparmRow j;
        for (std::size_t i = 0; i < 3; ++i) j.titles[i] = std::string(r.titles[i]);
        j.unit = std::string(r.unit);
        j.index = static_cast<std::uint16_t>(r.index);
        j.statistic = std::string(r.statistic);
        out.push_back(std::move(j));
    }
    return out;
}

// Traced examples: "W34*W61/1000" has mode None and becomes "$FW34*W61/1000$". "V2" with
// formulaPar "-999,0|1:1/0" becomes "$FV2*-999,0|1:1/0$". "S2" with "1" becomes "$FS2*1$". A
// formula shorter than two characters returns an empty string, the same "not computed" result as
// no formula at all.
std::string storedFormula(const ParamDef& p) {
    if (p.formula.size() < 2) return {};
    // Only the formula itself is upper-cased. The settings value is appended afterwards and keeps
    // its own case and characters.
    std::string f = upper(p.formula);
    if (p.mode() != FormulaMode::None) {
        std::string par(p.formulaPar);
        // An empty formulaPar gets a default: the comparison default "-999,0|0,5:1/0" for "V", and
        // "0" for "D" and "S". A value of "0" is never appended, so "D70" with no setting is
        // stored as "$FD70$" and not as "$FD70*0$".
        if (par.empty()) par = p.mode() == FormulaMode::Comparison ? "-999,0|0,5:1/0" : "0";
        if (par != "0") f += "*" + par;
        // The cut to 50 applies only to D/S/V formulas, after the setting is appended. It happens
        // before "$F" and "$" are added, so both markers survive it.
        if (f.size() > 50) f.resize(50);
    }
    std::string s = "$F" + f + "$";
    // The final limit applies to the whole marked text. For a formula already at most 50 bytes,
    // "$F" plus the formula plus "$" is at most 53 characters.
    if (s.size() > 60) s.resize(60);
    return s;
}

}  // namespace orv::server::demo
