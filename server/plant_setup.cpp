/*
 * Builds what a new plant starts with and records plant names in SERVER.INI. startingPlantFiles
 * takes the demo plant's definitions for kStartIndices plus the annual entries, keeps only the
 * groups and annual rows those definitions use, and encodes them into the catalogue files.
 * limitsIni writes every limits key at its default, overriding the plant's size and
 * pumping-station flag. serverIniWithPlant edits a stored SERVER.INI, or a default text when none
 * exists, and returns Windows-1252 bytes.
 */
#include "plant_setup.h"

#include <algorithm>
#include <set>

#include "core/ini.h"
#include "core/text.h"
#include "model/catalogue_files.h"
#include "model/limits_keys.h"
#include "server/demo/demo_catalogue.h"
#include "server/demo/demo_settings.h"

namespace orv::server {

namespace {

using demo::idx::BsbOut;
using demo::idx::CsbOut;
using demo::idx::Inflow;
using demo::idx::Nh4Out;
using demo::idx::POut;
using demo::idx::Rain;
using demo::idx::Weather;

// The parameters a new plant starts with; taken from the demo treatment plant,
// so names, units, limits and precision are those of a real plant.
constexpr int kStartIndices[] = {Weather, Rain, Inflow, BsbOut, CsbOut, Nh4Out, POut};

std::vector<std::uint8_t> limitsIni(const NewPlant& p) {
    demo::IniText ini;
    for (const auto& k : limits::kKeys) {
        std::string value(k.value);
        if (k.section == limits::kAnlage && k.key == "Ausbaugroesse") value = p.ausbaugroesse;
        if (k.section == limits::kAnlage && k.key == "Pumpstation") value = p.pumpingStation ? "1" : "0";
        ini.set(k.section, k.key, value);
    }
    // The weather parameter gets its text labels, one per value, separated by '|'.
    ini.set(limits::kTextausgabe, limits::aliasKey(Weather),
            "-|trocken|trocken nach Regen|Regen|Starkregen|Gewitter|Schnee|Schneeschmelze");
    // Role indices: the starting parameters where they have a role, 0 (none) elsewhere,
    // so the index dialogs do not open at the first start.
    for (int a = 0; a < limits::kRoleArrayCount; ++a) {
        const auto id = static_cast<limits::RoleArrayId>(a);
        const auto& arr = limits::kRoleArrays[a];
        for (int n = 1; n <= arr.count; ++n) {
            int index = 0;
            // Only a plant without a pumping station gets effluent roles: roles 1, 2, 3 and 6 of
            // kMesAbl point to the effluent parameters. Inflow role 3 is set in both cases.
            if (!p.pumpingStation && id == limits::kMesAbl) {
                if (n == 1) index = BsbOut;
                if (n == 2) index = CsbOut;
                if (n == 3) index = Nh4Out;
                if (n == 6) index = POut;
            }
            if (id == limits::kZulauf && n == 3) index = Inflow;
            ini.setInt(arr.section, limits::roleKey(id, n), index);
        }
    }
    return ini.bytes();
}

}  // namespace

std::map<std::string, std::vector<std::uint8_t>> startingPlantFiles(const NewPlant& p) {
    std::vector<demo::ParamDef> params;
    // The outer loop keeps the order of kStartIndices, so Weather comes first, whatever the demo
    // order is. An index the demo lacks adds nothing.
    for (int index : kStartIndices)
        for (const auto& d : demo::plantParams())
            if (d.index == index) params.push_back(d);
    for (const auto& d : demo::plantAnnualEntries()) params.push_back(d);
    // Collects the indices and groups actually used, so groups and annual rows that name no chosen
    // parameter are left out.
    std::set<int> indices, groups;
    for (const auto& d : params) {
        indices.insert(d.index);
        groups.insert(d.group);
    }
    std::vector<demo::GroupDef> groupDefs;
    for (const auto& g : demo::plantGroups())
        if (groups.count(g.number)) groupDefs.push_back(g);
    std::vector<demo::AnnualRowDef> rows;
    for (const auto& r : demo::plantAnnualRows())
        if (indices.count(r.index)) rows.push_back(r);

    std::map<std::string, std::vector<std::uint8_t>> files;
    files["XNAM32.BDV"] = encodeXnamFile(demo::xnamRecords(params));
    const std::string xgrup = encodeXgrup(demo::groupLines(groupDefs));
    files["XGRUP.BDV"] = std::vector<std::uint8_t>(xgrup.begin(), xgrup.end());
    files["JPARM32.BDV"] = encodeJparmFile(demo::jparmRows(rows));
    files["LIMITS.INI"] = limitsIni(p);
    return files;
}

std::vector<std::uint8_t> serverIniWithPlant(const std::optional<std::vector<std::uint8_t>>& bytes, int n,
                                             const std::optional<std::string>& name) {
    IniFile ini = bytes ? IniFile::fromText(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()))
                        : IniFile::fromText("[Multi]\r\n[Anlage]\r\nKlaerwerk=Kläranlage\r\nLandkreis=----\r\n");
    const std::string key = "Anlage" + std::to_string(n);
    if (name)
        ini.writeString("Multi", key, *name);
    else
        ini.eraseKey("Multi", key);
    // The first plant's name is the title of the window until the administrator sets one.
    if (name && n == 1 && !bytes) ini.writeString("Anlage", "Klaerwerk", *name);
    const std::string text = utf8ToCp1252(ini.text());
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace orv::server
