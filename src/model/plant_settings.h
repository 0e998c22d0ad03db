#pragma once
// Per-plant settings from LIMITS.INI: the values kept after a load, the operator
// block of report heads, the exceedance options of the annual evaluations, the
// annual wastewater volume and the checks of the settings dialog.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv {

class Catalogue;
class IniFile;
class Prompter;

// The operator's address block, in this order.
struct BetreiberInfo {
    std::string gemeinde, strasse, ort, nachbarschaft, plz, telefon, fax, email;
};

// Read whenever an annual evaluation starts.
struct ExceedanceOptions {
    int uebStart = 5;
    int uebEnde = 10;
    bool ueberZeit = true;   // true: summer months; false: temperature threshold
    int tempIndex = 5;
    double ueberTemp = 12.0;
};
// `catalogue` (optional) forces ueberZeit when TempIndex has no entry.
ExceedanceOptions readExceedanceOptions(const IniFile& limits, const Catalogue* catalogue);

// Values kept in memory after a load.
struct PlantSettings {
    std::string teilanlage;
    double einwohner = 19999;
    double ausbaugroesse = 30000;
    std::string qmax = "33";
    std::string abgabenummer = "000 000 000 000";
    bool pumpstation = false;
    double nachtzufluss = 16;
    // Permit limits used by the evaluations.
    double limitBSB = 999, limitCSB = 999, limitNges = 999, limitNH4 = 999, limitP = 999.9;
    std::int64_t schmutzwassermenge = 0;
    bool daBayAllStat = false;
    int fremdwassertage = 0;  // 0..2, other values read as 0
    BetreiberInfo betreiber;
};

// Reads the settings at a catalogue load, writing back the keys the load keeps
// in step (Bescheidsgrenzwerte_*, DaBay_AllStat). Messages go to `prompter`.
PlantSettings readSettingsAtLoad(IniFile& limits, Prompter& prompter, bool warnings);

// ---- Annual wastewater volume Qs -------------------------------------------

struct QsInputs {
    std::int64_t v1 = 0;  // Schmutzwassermengen_6  drinking water, public network [m³]
    std::int64_t p1 = 0;  // _7  share not reaching the plant [%]
    std::int64_t v2 = 0;  // _8  drinking water, own supply [m³]
    std::int64_t p2 = 0;  // _9  [%]
    std::int64_t v3 = 0;  // _10 other wastewater [m³]
    std::int64_t v4 = 0;  // _11 commercial and industrial wastewater [m³]
};
// Integer arithmetic, div truncating toward zero; a percentage outside 0..100
// counts as 0. 64-bit throughout: annual volumes of large plants overflow 32 bits.
std::int64_t computeQs(const QsInputs& in);
// From the six texts of the dialog (a text that is no integer counts as 0).
QsInputs qsInputsFromTexts(const std::array<std::string, 6>& texts);

// ---- The settings dialog ----------------------------------------------------

struct SettingsDialogInput {
    std::string nachtzufluss;
    std::string ueberTemp;
    int uebStart = 5;
    int uebEnde = 10;
    bool ueberZeit = true;  // false = temperature option
    int tempIndex = 5;
    std::string einwohner;
    std::string ausbaugroesse;
    std::array<std::string, 5> bescheid;    // BSB, CSB, Nges, NH4, P
    std::array<std::string, 5> erklaert;    // BSB, CSB, Nges, NH4, P
    std::array<std::string, 3> zulaufgrenzen;  // _12, _13, _14
    std::array<std::string, 6> schmutzwasser;  // _6 .. _11
    std::string teilanlage, qmax, abgabenummer, nachbarschaft;
    bool gesamtzulaufHochrechnen = true;
    int fremdwassertage = 0;
};

struct SettingsCheck {
    bool ok = true;
    std::string message;          // the first failure's message
    bool selectMonthOption = false;  // the temperature index was refused
};

// Every check of "Speichern und Ende", all before anything is written.
SettingsCheck checkSettingsDialog(const SettingsDialogInput& in, const Catalogue& catalogue);

// Checks, and only when everything passed writes all keys into `limits` in one
// batch. The automatic-day option lives in ORVENTIX.INI and is the caller's.
SettingsCheck saveSettingsDialog(const SettingsDialogInput& in, const Catalogue& catalogue, IniFile& limits);

// The dialog's view of a file: current values with the documented fallbacks.
SettingsDialogInput loadSettingsDialog(IniFile& limits);

// "." and "," both become the decimal comma; nullopt when the result is no number.
std::optional<std::string> normaliseDecimal(const std::string& text);

}  // namespace orv
