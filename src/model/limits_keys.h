#pragma once
// Names and defaults of the per-plant settings file LIMITS.INI.
// Texts are UTF-8 here; the INI file itself is Windows-1252.
#include <array>
#include <string>
#include <string_view>

namespace orv::limits {

inline constexpr std::string_view kFileName = "LIMITS.INI";

// Sections.
inline constexpr std::string_view kAnlage = "Anlage";
inline constexpr std::string_view kMonatsbericht = "Monatsbericht";
inline constexpr std::string_view kJahresbericht = "Jahresbericht";
inline constexpr std::string_view kTextausgabe = "Textausgabe";
inline constexpr std::string_view kAutoWerte = "AutoWerte";
inline constexpr std::string_view kDifferenzberechnung = "Differenzberechnung";
inline constexpr std::string_view kSummenberechnung = "Summenberechnung";
inline constexpr std::string_view kVergleichsberechnung = "Vergleichsberechnung";

// Defaults of the formula parameter keys "Par_" + index.
inline constexpr std::string_view kParDefaultDS = "0";
inline constexpr std::string_view kParDefaultV = "-999,0|0,5:1/0";

// "999" in a limit means: no limit.
inline constexpr std::string_view kNoLimit = "999";
inline constexpr std::string_view kNotGiven = "n.v.";

// The placeholder street of a plant without address.
inline constexpr std::string_view kDefaultStreet = "Musterstraße 1";

struct KeyDefault {
    std::string_view section;
    std::string_view key;
    std::string_view value;  // the value used when the key is absent
};

// Every fixed key of this file with its default (the per-index keys follow below).
// Booleans are "1"/"0" as INI files store them.
inline constexpr KeyDefault kKeys[] = {
    {kAnlage, "Teilanlage", ""},
    {kAnlage, "Einwohner", "19999"},
    {kAnlage, "Ausbaugroesse", "0"},
    {kAnlage, "Qmax", "33"},
    {kAnlage, "Abgabenummer", "000 000 000 000"},
    {kAnlage, "Nachbarschaft", "-"},
    {kAnlage, "PLZ", "D-00000"},
    {kAnlage, "Ort", "-"},
    {kAnlage, "Strasse", kDefaultStreet},
    {kAnlage, "Telefon", "-"},
    {kAnlage, "Fax", "-"},
    {kAnlage, "E-Mail", "@"},
    {kAnlage, "Gemeinde", "Brandovere Systems"},
    {kAnlage, "Pumpstation", "0"},
    {kMonatsbericht, "Nachtzufluss", "16"},
    {kMonatsbericht, "Gesamtzulauf_hochrechnen", "1"},
    {kMonatsbericht, "Fremdwassertage", "0"},
    {kMonatsbericht, "RGM1", "0"},
    {kMonatsbericht, "RGM2", "1"},
    {kMonatsbericht, "RGM3", "1"},
    {kMonatsbericht, "RGM4", "1"},
    {kJahresbericht, "UebStart", "5"},
    {kJahresbericht, "UebEnde", "10"},
    {kJahresbericht, "UeberZeit", "1"},
    {kJahresbericht, "TempIndex", "5"},
    {kJahresbericht, "UeberTemp", "12"},
    {kJahresbericht, "Bescheidsgrenzwerte_1", kNotGiven},
    {kJahresbericht, "Bescheidsgrenzwerte_2", kNotGiven},
    {kJahresbericht, "Bescheidsgrenzwerte_3", kNotGiven},
    {kJahresbericht, "Bescheidsgrenzwerte_4", kNotGiven},
    {kJahresbericht, "Bescheidsgrenzwerte_5", kNotGiven},
    {kJahresbericht, "Erklärte_Grenzwerte_1", kNoLimit},
    {kJahresbericht, "Erklärte_Grenzwerte_2", kNoLimit},
    {kJahresbericht, "Erklärte_Grenzwerte_3", kNoLimit},
    {kJahresbericht, "Erklärte_Grenzwerte_4", kNoLimit},
    {kJahresbericht, "Erklärte_Grenzwerte_5", kNoLimit},
    {kJahresbericht, "BSB-Limit", kNoLimit},
    {kJahresbericht, "CSB-Limit", kNoLimit},
    {kJahresbericht, "NGes-Limit", kNoLimit},
    {kJahresbericht, "NH4-Limit", kNoLimit},
    {kJahresbericht, "P-Limit", kNoLimit},
    {kJahresbericht, "P-Limit*10", "9999"},
    {kJahresbericht, "Zulaufgrenzen_12", kNoLimit},
    {kJahresbericht, "Zulaufgrenzen_13", kNoLimit},
    {kJahresbericht, "Zulaufgrenzen_14", kNoLimit},
    {kJahresbericht, "Schmutzwassermengen_6", "0"},
    {kJahresbericht, "Schmutzwassermengen_7", "0"},
    {kJahresbericht, "Schmutzwassermengen_8", "0"},
    {kJahresbericht, "Schmutzwassermengen_9", "0"},
    {kJahresbericht, "Schmutzwassermengen_10", "0"},
    {kJahresbericht, "Schmutzwassermengen_11", "0"},
    {kJahresbericht, "Schmutzwassermenge", "0"},
    {kJahresbericht, "DaBay_AllStat", "0"},
};

// The default of one fixed key; empty when the key is not in the table.
constexpr std::string_view defaultOf(std::string_view section, std::string_view key) {
    for (const auto& k : kKeys)
        if (k.section == section && k.key == key) return k.value;
    return {};
}

// Per-index keys.
inline std::string aliasKey(int index) { return "Alias_" + std::to_string(index); }
inline std::string autoWertKey(int index) { return "AutoWert_" + std::to_string(index); }
inline std::string parKey(int index) { return "Par_" + std::to_string(index); }

// ---- Report role indices ---------------------------------------------------
// Each role array: section, key prefix ("MesZul" + n), number of positions,
// the configuration change bit set when one of them is negative, the indices the
// dialogs suggest while unconfigured, and the role names of the positions.

inline constexpr int kMaxRolePositions = 12;

struct RoleArray {
    std::string_view section;
    std::string_view prefix;
    int count;
    unsigned missingBit;  // 0: no bit
    std::array<int, kMaxRolePositions> suggested;
    std::array<std::string_view, kMaxRolePositions> names;
    std::string_view listPrefix;  // how the index dialogs list a missing index
};

enum RoleArrayId {
    kMesZul, kMesZulBio, kMesAbl,
    kFraZul, kFraZulBio, kFraAbl,
    kZulauf, kAbbau, kAuslast, kStromGB,
    kRoleArrayCount
};

inline constexpr std::array<std::string_view, kMaxRolePositions> kMeasurementNames = {
    "BSB", "CSB", "NH4-N", "NO3-N", "NO2-N", "P-Ges", "N-Ges", "Abset.", "Abfilt.", "Res.", "Res.", "Res."};
inline constexpr std::array<std::string_view, kMaxRolePositions> kLoadNames = {"BSB", "CSB", "P-Ges",
                                                                               "N-Ges"};

inline constexpr RoleArray kRoleArrays[kRoleArrayCount] = {
    {"Messungen", "MesZul", 12, 0x001, {34, 37, 40, 43, 46, 49, 152, 0, 0, 0, 0, 0}, kMeasurementNames, "Mess. Zulauf "},
    {"Messungen", "MesZulBio", 12, 0x002, {35, 38, 41, 44, 47, 50, 153, 0, 0, 0, 0, 0}, kMeasurementNames, "Mess.Biologie "},
    {"Messungen", "MesAbl", 12, 0x004, {36, 39, 42, 45, 48, 51, 154, 0, 0, 0, 0, 0}, kMeasurementNames, "Mess. Ablauf "},
    {"Frachten", "FraZul", 4, 0x008, {138, 141, 148, 144}, kLoadNames, "Fracht Zulauf "},
    {"Frachten", "FraZulBio", 4, 0x010, {139, 142, 149, 145}, kLoadNames, "Fracht Zul.Bio. "},
    {"Frachten", "FraAbl", 4, 0x020, {140, 143, 150, 146}, kLoadNames, "Fracht Ablauf "},
    {"Zulaufmengen", "Zulauf", 3, 0x040, {56, 57, 61}, {"Min.", "Max.", "Gesamt"}, "Zulaufmenge "},
    {"Abbauleistung", "Abbau", 4, 0x080, {143, 134, 151, 147}, kLoadNames, "Abbauleistung "},
    {"Auslastung", "Auslast", 2, 0x100, {141, 142}, {"Auslastung", "EW"}, "Abbauleistung "},
    {"Stromverbrauch", "StromGB", 2, 0, {0, 0}, {"Gesamt", "Biologie"}, "Stromverbrauch "},
};

// Bits added by the check against the catalogue.
inline constexpr unsigned kAuslastNotInCatalogue = 0x200;
inline constexpr unsigned kAbbauNotInCatalogue = 0x400;
inline constexpr unsigned kZulaufNotInCatalogue = 0x800;

// "MesZul" + n, n 1-based.
inline std::string roleKey(RoleArrayId id, int n) {
    return std::string(kRoleArrays[id].prefix) + std::to_string(n);
}

}  // namespace orv::limits
