/*
 * Builds the demo plants' text files as Windows-1252 bytes with CR LF line ends. IniText collects
 * sections and keys in the order they are first set, overwriting a repeated key in place, and
 * bytes() renders them. Small writers fill the sections of a LIMITS.INI from tables and structs,
 * so the treatment plant and the pumping station share one code path and differ only in the data
 * they pass. internalVariablesBytes writes a tab-separated table of 100 numbered variables, and
 * plantExtraFiles adds overview, selection and EKVO files for "@_ANL1" only.
 */
#include "server/demo/demo_settings.h"

#include <array>

#include "core/text.h"
#include "model/limits_keys.h"
#include "regulatory/ekvo_config.h"
#include "server/demo/demo_catalogue.h"

namespace orv::server::demo {
namespace {

// Copies the characters byte for byte, so the text must already be Windows-1252, as line() makes
// it.
std::vector<std::uint8_t> toBytes(std::string_view cp1252) {
    return std::vector<std::uint8_t>(cp1252.begin(), cp1252.end());
}

// One role index per position of every role array, in the order of
// limits::kRoleArrays. 0 = the plant has no such parameter.
using RoleTable = std::array<std::array<int, limits::kMaxRolePositions>, limits::kRoleArrayCount>;

// The treatment plant takes the usual indices; where two roles would share one
// (BSB removal 143 is the CSB effluent load, utilisation 141/142 are CSB loads)
// the second role has a parameter of its own.
constexpr RoleTable kPlantRoles = {{
    {idx::BsbIn, idx::CsbIn, idx::Nh4In, idx::No3In, idx::No2In, idx::PIn, idx::NIn},
    {idx::BsbPc, idx::CsbPc, idx::Nh4Pc, idx::No3Pc, idx::No2Pc, idx::PPc, idx::NPc},
    {idx::BsbOut, idx::CsbOut, idx::Nh4Out, idx::No3Out, idx::No2Out, idx::POut, idx::NOut,
     idx::SettleableOut, idx::SolidsOut},
    {idx::BsbLoadIn, idx::CsbLoadIn, idx::PLoadIn, idx::NLoadIn},
    {idx::BsbLoadPc, idx::CsbLoadPc, idx::PLoadPc, idx::NLoadPc},
    {idx::BsbLoadOut, idx::CsbLoadOut, idx::PLoadOut, idx::NLoadOut},
    {idx::InflowMin, idx::InflowMax, idx::Inflow},
    {idx::BsbRemoval, idx::CsbRemoval, idx::PRemoval, idx::NRemoval},
    {idx::Utilisation, idx::PopEquivalents},
    {idx::Power, idx::PowerBio},
}};

// The pumping station measures volumes and energy only.
constexpr RoleTable kPumpRoles = {{
    {}, {}, {}, {}, {}, {},
    {idx::PsFlowMin, idx::PsFlowMax, idx::PsVolume},
    {}, {},
    {idx::PsPower, 0},
}};

// For each role array, writes keys 1 to count, taking position n from roles[a][n - 1]. Positions
// missing from a table are zero-initialised, so kPumpRoles writes 0 for every concentration and
// load role. The array's count must not exceed kMaxRolePositions.
void writeRoles(IniText& ini, const RoleTable& roles) {
    for (int a = 0; a < limits::kRoleArrayCount; ++a) {
        const auto id = static_cast<limits::RoleArrayId>(a);
        const auto& arr = limits::kRoleArrays[a];
        for (int n = 1; n <= arr.count; ++n)
            ini.setInt(arr.section, limits::roleKey(id, n), roles[static_cast<std::size_t>(a)][n - 1]);
    }
}

// Formula settings "Par_" + index for every D, S and V formula of the catalogue.
void writeFormulaKeys(IniText& ini, std::span<const ParamDef> params) {
    // A parameter without a formula mode reaches the continue inside the switch, which moves on to
    // the next parameter without writing a key.
    for (const auto& p : params) {
        std::string_view section;
        switch (p.mode()) {
            case FormulaMode::Difference: section = limits::kDifferenzberechnung; break;
            case FormulaMode::RunningSum: section = limits::kSummenberechnung; break;
            case FormulaMode::Comparison: section = limits::kVergleichsberechnung; break;
            case FormulaMode::None: continue;
        }
        ini.set(section, limits::parKey(p.index), p.formulaPar);
    }
}

// Callers fill this by aggregate initialisation, so their values must follow the field order, with
// the pump flag last.
struct Address {
    std::string_view teilanlage, einwohner, ausbau, qmax, abgabe, nachbarschaft, plz, ort, strasse,
        telefon, fax, mail, gemeinde;
    bool pump;
};

void writeAnlage(IniText& ini, const Address& a) {
    const std::string_view s = limits::kAnlage;
    ini.set(s, "Teilanlage", a.teilanlage);
    ini.set(s, "Einwohner", a.einwohner);
    ini.set(s, "Ausbaugroesse", a.ausbau);
    ini.set(s, "Qmax", a.qmax);
    ini.set(s, "Abgabenummer", a.abgabe);
    ini.set(s, "Nachbarschaft", a.nachbarschaft);
    ini.set(s, "PLZ", a.plz);
    ini.set(s, "Ort", a.ort);
    ini.set(s, "Strasse", a.strasse);
    ini.set(s, "Telefon", a.telefon);
    ini.set(s, "Fax", a.fax);
    ini.set(s, "E-Mail", a.mail);
    ini.set(s, "Gemeinde", a.gemeinde);
    ini.setBool(s, "Pumpstation", a.pump);
}

// Permit limits: BSB, CSB, Nges, NH4-N, Pges (the order of the numbered keys).
struct Limits {
    std::array<std::string_view, 5> permit;
    std::array<std::string_view, 5> declared;
    std::string_view pTenths;
    std::array<std::string_view, 3> inflow;  // Zulaufgrenzen_12.._14
    std::array<std::string_view, 6> wastewater;  // Schmutzwassermengen_6.._11
    std::string_view qs;
};

// The permit limits are written twice, as numbered keys and as named keys, both from l.permit, so
// the two sets cannot disagree.
void writeJahresbericht(IniText& ini, const Limits& l) {
    const std::string_view s = limits::kJahresbericht;
    ini.setInt(s, "UebStart", 5);
    ini.setInt(s, "UebEnde", 10);
    ini.setBool(s, "UeberZeit", true);
    ini.setInt(s, "TempIndex", idx::BioTemp);
    ini.set(s, "UeberTemp", "12");
    for (int i = 0; i < 5; ++i) ini.set(s, "Bescheidsgrenzwerte_" + std::to_string(i + 1), l.permit[i]);
    for (int i = 0; i < 5; ++i) ini.set(s, "Erklärte_Grenzwerte_" + std::to_string(i + 1), l.declared[i]);
    ini.set(s, "BSB-Limit", l.permit[0]);
    ini.set(s, "CSB-Limit", l.permit[1]);
    ini.set(s, "NGes-Limit", l.permit[2]);
    ini.set(s, "NH4-Limit", l.permit[3]);
    ini.set(s, "P-Limit", l.permit[4]);
    ini.set(s, "P-Limit*10", l.pTenths);
    // The inflow keys are numbered 12 to 14 and the wastewater keys 6 to 11, matching the comments
    // on the Limits fields.
    for (int i = 0; i < 3; ++i) ini.set(s, "Zulaufgrenzen_" + std::to_string(12 + i), l.inflow[i]);
    for (int i = 0; i < 6; ++i) ini.set(s, "Schmutzwassermengen_" + std::to_string(6 + i), l.wastewater[i]);
    ini.set(s, "Schmutzwassermenge", l.qs);
    ini.setBool(s, "DaBay_AllStat", false);
}

// Monthly report options. `primaryClarifier`: concentration rows from the outflow
// of the primary clarifier (a pumping station has none).
void writeMonatsbericht(IniText& ini, std::string_view nightInflow, std::string_view estimatedDaily,
                        bool primaryClarifier) {
    const std::string_view s = limits::kMonatsbericht;
    ini.set(s, "Nachtzufluss", nightInflow);
    ini.setBool(s, "Gesamtzulauf_hochrechnen", true);
    ini.setInt(s, "Fremdwassertage", 0);
    ini.setInt(s, "RGM1", 0);
    // RGM2 to RGM4 are 1 only when concentration rows come from the primary clarifier, as they do
    // for the treatment plant. RGM1 is always 0.
    for (int n = 2; n <= 4; ++n) ini.setInt(s, "RGM" + std::to_string(n), primaryClarifier ? 1 : 0);
    // CB10 and CB14 are not in this list and get no key here.
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13}) ini.setBool(s, "CB" + std::to_string(n), true);
    ini.setBool(s, "CB15", true);
    ini.setBool(s, "CB16", false);
    ini.setBool(s, "CB61", false);
    ini.setInt(s, "RG14", 1);
    ini.set(s, "Textzusatz1", "");
    ini.set(s, "Textzusatz2", "");
    ini.set(s, "Textzusatz3", "");
    // The night inflow is written twice, as its own setting and as the first estimated value.
    ini.set(s, "Geschätzte_Werte_1_1", nightInflow);
    ini.set(s, "Geschätzte_Werte_1_2", "30");
    ini.set(s, "Geschätzte_Werte_1_3", estimatedDaily);
    for (int n = 1; n <= 3; ++n) ini.setInt(s, "unsichtbare_Gruppe" + std::to_string(n), 0);
}

// Each list holds five thresholds separated by '|'. The phosphorus values use decimal commas as
// written.
void writeLevels(IniText& ini) {
    ini.set("Sauerstoffbedarf", "BSBStufen", "5|10|20|30|31");
    ini.set("Sauerstoffbedarf", "CSBStufen", "30|50|90|120|121");
    ini.set("Sauerstoffbedarf", "NH4Stufen", "1|3|10|20|21");
    ini.set("Nährstoffbelastung", "PgesStufen", "0,5|1,0|2,0|5,0|5,1");
    ini.set("Nährstoffbelastung", "NGesStufen", "8|13|18|35|36");
}

// Every line of every file passes through here, so UTF-8 text such as "Erklärte_Grenzwerte" or
// "m³/d" is stored as Windows-1252 single bytes with CR LF.
std::string line(std::string_view utf8) { return utf8ToCp1252(utf8) + std::string(kCrLf); }

// A saved report selection: 253 bytes, byte i = 1 selects parameter index i.
std::vector<std::uint8_t> selection(std::initializer_list<int> indices) {
    // Parameter index i sets byte i - 1, so indices must lie in 1 to 253 or the write falls
    // outside the vector.
    std::vector<std::uint8_t> out(253, 0);
    for (int i : indices) out[static_cast<std::size_t>(i - 1)] = 1;
    return out;
}

}  // namespace

// A linear search over sections and keys. Since a section is created only when none matches, names
// stay unique, and a repeated key keeps its first position while taking the new value.
void IniText::set(std::string_view section, std::string_view key, std::string_view value) {
    Section* sec = nullptr;
    for (auto& s : sections_)
        if (s.name == section) sec = &s;
    if (!sec) sec = &sections_.emplace_back(Section{std::string(section), {}});
    for (auto& kv : sec->keys)
        if (kv.first == key) {
            kv.second = std::string(value);
            return;
        }
    sec->keys.emplace_back(std::string(key), std::string(value));
}

void IniText::setInt(std::string_view section, std::string_view key, long long value) {
    set(section, key, std::to_string(value));
}

void IniText::setBool(std::string_view section, std::string_view key, bool value) {
    set(section, key, value ? "1" : "0");
}

// A CR LF goes before every section but the first, so sections are separated by one empty line,
// e.g. "[A]", "k=v", "", "[B]".
std::vector<std::uint8_t> IniText::bytes() const {
    std::string out;
    bool first = true;
    for (const auto& s : sections_) {
        if (!first) out += kCrLf;
        first = false;
        out += line("[" + s.name + "]");
        for (const auto& [k, v] : s.keys) out += line(k + "=" + v);
    }
    return toBytes(out);
}

// These names go into SERVER.INI as [Multi] Anlage1 and Anlage2.
DemoPlantNames demoPlantNames() { return {"Musterstadt", "Pumpwerk Nord"}; }

std::vector<std::uint8_t> serverIniBytes() {
    const auto names = demoPlantNames();
    IniText ini;
    ini.set("Multi", "Anlage1", names.treatmentPlant);
    ini.set("Multi", "Anlage2", names.pumpingStation);
    ini.set("Anlage", "Klaerwerk", "Musterstadt");
    ini.set("Anlage", "Landkreis", "Musterland");
    ini.set("Personen", "Unterzeichner1", "Betriebsleiter");
    ini.set("Personen", "Unterzeichner2", "Gewässerschutzbeauftragter");
    ini.set("Personen", "Unterzeichner3", "Dienstvorgesetzter");
    ini.set("Personen", "Name1", "Klaus Becker");
    ini.set("Personen", "Name2", "Anna Schulte");
    ini.set("Personen", "Name3", "Dr. Jürgen Hartmann");
    ini.set("Personen", "Betriebsleiter", "Klaus Becker");
    ini.set("Personen", "Gewaesserschutz", "Anna Schulte");
    ini.set("Personen", "Dienstvorgesetzter", "Dr. Jürgen Hartmann");
    ini.set("Personen", "Buergermeister", "Petra Lindner");
    ini.set("Dateien", "Eigenüberwachung", "EigUebOnline");
    ini.set("Dateien", "Eigenbindung", "EIGENUEB_BINDUNG.BDV");
    ini.set("Dateien", "InterneVariable", kInternalVariablesFile);
    return ini.bytes();
}

std::vector<std::uint8_t> plantLimitsIniBytes() {
    IniText ini;
    // The values follow the Address field order, ending with pump = false.
    writeAnlage(ini, {"", "24500", "30000", "180", "071 234 567 001", "Nachbarschaft Mittelland",
                      "D-12345", "Musterstadt", "Am Klärwerk 1", "01234 5678-0", "01234 5678-99",
                      "klaerwerk@musterstadt.example", "Stadt Musterstadt", false});
    // The night inflow "16" and estimated daily "5800" also fill the estimated values 1_1 and 1_3.
    writeMonatsbericht(ini, "16", "5800", true);
    // Size class 4: BSB 20, CSB 90, Nges 18, NH4-N 10, Pges 2 mg/l.
    // Annual wastewater: 95 % of 1 350 000 m³ + 90 % of 40 000 m³ + 15 000 + 290 000.
    writeJahresbericht(ini, {{"20", "90", "18", "10", "2"},
                             {"15", "60", "13", "5", "1,5"},
                             "20",
                             {"430", "7500", "648"},
                             {"1350000", "5", "40000", "10", "15000", "290000"},
                             "1623500"});
    // The labels are in the order of the weather keys demoWeather assigns: 1 dry, 2 dry after
    // rain, 3 rain, 4 heavy rain, 5 thunderstorm, 6 snow, 7 snowmelt. Position 0 holds "-".
    ini.set(limits::kTextausgabe, limits::aliasKey(idx::Weather),
            "-|trocken|trocken nach Regen|Regen|Starkregen|Gewitter|Schnee|Schneeschmelze");
    writeFormulaKeys(ini, plantParams());
    writeRoles(ini, kPlantRoles);
    // Rain and air temperature become the extra columns of the infiltration water table. The
    // pumping station writes 0 for both.
    ini.setInt("Fremdwassertabelle", "Zusatzindex_1", idx::Rain);
    ini.setInt("Fremdwassertabelle", "Zusatzindex_2", idx::AirTemp);
    writeLevels(ini);
    ini.set("Leistungsgrenzen", "LeiGr1", "120");
    ini.set("Leistungsgrenzen", "LeiGr2", "7500");
    ini.set("Leistungsgrenzen", "LeiGr3", "30");
    ini.set("Leistungsgrenzen", "LeiGr4", "1800");
    ini.setInt("Leistungsgrenzen", "RG7", 1);
    ini.setInt("Leistungsgrenzen", "RG8", 0);
    return ini.bytes();
}

// Uses the same writers with pumping station data: no primary clarifier rows, only flow and power
// roles, and no extra table columns. Unlike the treatment plant file, it has no weather labels and
// no Leistungsgrenzen section.
std::vector<std::uint8_t> pumpLimitsIniBytes() {
    IniText ini;
    writeAnlage(ini, {"Pumpwerk Nord", "6800", "0", "75", "071 234 567 002", "Nachbarschaft Mittelland",
                      "D-12345", "Musterstadt", "Nordring 40", "01234 5678-0", "01234 5678-99",
                      "klaerwerk@musterstadt.example", "Stadt Musterstadt", true});
    writeMonatsbericht(ini, "4", "1500", false);
    writeJahresbericht(ini, {{"999", "999", "999", "999", "999"},
                             {"999", "999", "999", "999", "999"},
                             "9999",
                             {"999", "999", "999"},
                             {"0", "0", "0", "0", "0", "0"},
                             "0"});
    writeFormulaKeys(ini, pumpParams());
    writeRoles(ini, kPumpRoles);
    ini.setInt("Fremdwassertabelle", "Zusatzindex_1", 0);
    ini.setInt("Fremdwassertabelle", "Zusatzindex_2", 0);
    writeLevels(ini);
    return ini.bytes();
}

std::vector<std::uint8_t> internalVariablesBytes() {
    struct Var {
        int number;
        std::string_view name, unit;
        int decimals;
    };
    static constexpr Var kVars[] = {
        {1, "TW-Tage", "d", 0},
        {2, "TW-Tagesmittel", "m³/d", 0},
        {3, "TW-Zulaufwerte", "-", 0},
        {4, "Max. TW-Zulauf stündlich", "m³/h", 1},
        {5, "Max. TW-Zulauf täglich", "m³/d", 0},
        {6, "Gesamtzulauf", "m³", 0},
        {7, "Monatsschmutzwasser", "m³", 0},
        {8, "Zulauf an TW-Tagen", "m³", 0},
        {9, "Fremdwasseranteil", "%", 1},
        {10, "Einwohnerwerte", "EW", 0},
        {11, "Auslastung", "%", 1},
        {12, "Ausbaugröße", "EW", 0},
        {13, "Nachtzufluss EW+Ind.", "l/s", 2},
        {14, "Min. TW-Zulauf", "l/s", 2},
        {15, "Tag min. TW-Zulauf", "-", 0},
        {16, "SB-Stufe BSB", "-", 0},
        {17, "SB-Stufe CSB", "-", 0},
        {18, "SB-Stufe NH4-N", "-", 0},
        {19, "SB-Stufe gesamt", "-", 0},
        {20, "NB-Stufe N-Ges", "-", 0},
        {21, "NB-Stufe P-Ges", "-", 0},
        {22, "NB-Stufe gesamt", "-", 0},
        {80, "Tag max. TW-Zulauf stündlich", "-", 0},
        {81, "Tag max. TW-Zulauf täglich", "-", 0},
        {82, "Min. Zulauf Arbeitswoche", "l/s", 2},
        {83, "Tag min. Zulauf Arbeitswoche", "-", 0},
        {84, "Überschr. TW-Tageszulauf", "-", 0},
        {85, "Überschr. TW-Stundenzulauf", "-", 0},
        {86, "Überschr. Mischwasserzulauf", "-", 0},
        {87, "Regenwettertage", "d", 0},
        {90, "Einwohner", "EW", 0},
        {91, "Nachtzufluss (Einstellung)", "l/s", 1},
        {92, "Ausgewertete Tage", "d", 0},
    };
    // Sized 101 so that a variable's number is its index. Slot 0 stays unused.
    std::array<std::array<std::string, 3>, 101> rows{};  // name, unit, decimals by number
    for (const auto& v : kVars) rows[v.number] = {std::string(v.name), std::string(v.unit),
                                                  std::to_string(v.decimals)};
    // 23..38: loads and removal per substance; 39..79: concentration statistics.
    int n = 23;
    for (std::string_view s : {"BSB", "CSB", "P-Ges", "N-Ges"}) {
        const std::string sub(s);
        rows[n++] = {sub + "-Fracht Zulauf", "kg/d", "1"};
        rows[n++] = {sub + "-Fracht Zulauf Biologie", "kg/d", "1"};
        rows[n++] = {sub + "-Fracht Ablauf", "kg/d", "1"};
        rows[n++] = {sub + "-Abbauleistung", "%", "1"};
    }
    n = 39;
    for (std::string_view s : {"BSB", "CSB", "P-Ges", "NH4-N", "N-Ges"}) {
        const std::string sub(s);
        rows[n++] = {sub + " Zulauf Anzahl", "-", "0"};
        rows[n++] = {sub + " Zulauf Mittel", "mg/l", "1"};
        rows[n++] = {sub + " Zulauf Max.", "mg/l", "1"};
        rows[n++] = {sub + " Ablauf Anzahl", "-", "0"};
        rows[n++] = {sub + " Ablauf Mittel", "mg/l", "2"};
        rows[n++] = {sub + " Ablauf Max.", "mg/l", "2"};
        rows[n++] = {sub + " Ablauf Zulauf am Max.", "m³/d", "0"};
    }
    for (std::string_view s : {"Abs. Stoffe", "AFS"}) {
        const std::string sub(s);
        rows[n++] = {sub + " Ablauf Anzahl", "-", "0"};
        // Only "Abs. Stoffe" is measured in ml/l, and AFS in mg/l.
        rows[n++] = {sub + " Ablauf Mittel", sub == "AFS" ? "mg/l" : "ml/l", "1"};
        rows[n++] = {sub + " Ablauf Max.", sub == "AFS" ? "mg/l" : "ml/l", "1"};
    }
    std::string out;
    // All 100 numbers are written, each as "name<TAB>unit<TAB>number<TAB>decimals". Numbers with
    // no entry (88, 89, 93 to 100) get an empty name and unit and 1 decimal.
    for (int r = 1; r <= 100; ++r) {
        const auto& row = rows[static_cast<std::size_t>(r)];
        const std::string decimals = row[2].empty() ? "1" : row[2];
        out += line(row[0] + "\t" + row[1] + "\t" + std::to_string(r) + "\t" + decimals);
    }
    return toBytes(out);
}

// The EKVO Hessen report of the treatment plant: inlet analyses as 24-h samples,
// outlet analyses as qualified grab samples, energy, precipitant and sludge.
EkvoConfig demoEkvoConfig() {
    EkvoConfig c = defaultEkvoConfig();
    // Index 1 is always set. Choice, index 2 and index 3 are set only where ekvoHasField says the
    // row has that field, so the extra arguments are ignored for other rows.
    auto set = [&](int row, int i1, const std::string& choice, int i2, int i3 = 0) {
        EkvoRow& r = c.row(row);
        r.index1 = std::to_string(i1);
        if (ekvoHasField(row, EkvoField::Choice)) r.choice = choice;
        if (ekvoHasField(row, EkvoField::Index2)) r.index2 = std::to_string(i2);
        if (ekvoHasField(row, EkvoField::Index3)) r.index3 = std::to_string(i3);
    };
    const int inlet[5] = {idx::BsbIn, idx::CsbIn, idx::Nh4In, idx::NIn, idx::PIn};
    const int outlet[5] = {idx::BsbOut, idx::CsbOut, idx::Nh4Out, idx::NOut, idx::POut};
    // Rows 1 to 5 carry the inlet parameter in index 2 with index 1 at 0. Rows 13 to 17 carry the
    // matching outlet parameter in index 1, in the same substance order.
    for (int k = 0; k < 5; ++k) {
        set(1 + k, 0, "DIN", inlet[k]);
        set(13 + k, outlet[k], "DIN", 0);
    }
    set(49, idx::Power, "", 0);
    set(50, idx::ChpPower, "", 0);
    set(53, idx::DigesterGas, "", 0);
    set(62, idx::Precipitant, "", 0);
    set(74, 0, "3.0 Landwirtschaft", idx::SludgeDewatered, idx::SludgeDryMatter);
    return c;
}

std::map<std::string, std::vector<std::uint8_t>> plantExtraFiles(std::string_view plantId) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    // Every plant other than "@_ANL1", the pumping station included, gets an empty map.
    if (plantId != "@_ANL1") return files;
    // Additional overview rows: index=name;statistic (3 sum, 4 mean).
    files["Monat_Opt_1.bdv"] = toBytes(line("2=Niederschlag;3") + line("5=Temperatur Zulauf Biologie;4") +
                                       line("71=Stromverbrauch Gesamt;3") + line("80=Überschussschlamm;3"));
    // The two lines name the saved selections, and their .CxP files are added under the same names
    // below.
    files["CxP.TXT"] = toBytes(line("Ablaufwerte") + line("Frachten"));
    files["Ablaufwerte.CxP"] = selection({idx::Weather, idx::Inflow, idx::BsbOut, idx::CsbOut, idx::Nh4Out,
                                          idx::No3Out, idx::No2Out, idx::POut, idx::NOut, idx::SettleableOut,
                                          idx::SolidsOut, idx::PhOut, idx::TempOut});
    files["Frachten.CxP"] = selection({idx::Weather, idx::Inflow, idx::BsbLoadIn, idx::BsbLoadOut,
                                       idx::CsbLoadIn, idx::CsbLoadOut, idx::NLoadIn, idx::NLoadOut,
                                       idx::PLoadIn, idx::PLoadOut, idx::BsbRemoval, idx::CsbRemoval,
                                       idx::NRemoval, idx::PRemoval, idx::PopEquivalents,
                                       idx::Utilisation});
    // The selective display list holds one parameter index per line.
    std::string sel;
    for (int i : {idx::Inflow, idx::BsbOut, idx::CsbOut, idx::Nh4Out, idx::NOut, idx::POut})
        sel += line(std::to_string(i));
    files["SELEKTION@_ANL1.BDV"] = toBytes(sel);
    files[kEkvoConfigFile] = encodeEkvoConfig(demoEkvoConfig());
    return files;
}

}  // namespace orv::server::demo
