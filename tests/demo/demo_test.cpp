// The demo plants: what the client finds after `orventix-server init --demo`.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/dates.h"
#include "core/numtext.h"
#include "core/ini.h"
#include "core/prompter.h"
#include "journal/formula.h"
#include "model/catalogue.h"
#include "model/catalogue_builder.h"
#include "model/catalogue_files.h"
#include "net/dayrecord.h"
#include "model/limits_keys.h"
#include "model/plant_settings.h"
#include "model/role_indices.h"
#include "regulatory/aqs.h"
#include "server/demo/demo_catalogue.h"
#include "server/demo/demo_plants.h"

namespace orv {
namespace {

using server::DemoPlant;
using server::DemoServer;

// Functions, not constants: dates must not be computed during static initialisation.
double today() { return encodeDate(2025, 5, 15) + 0.5; }
// Every plant's journal starts on this day, and each stored record is found by its offset from it.
double firstDay() { return encodeDate(2010, 1, 1); }

// The demo is built once, on first use, for the fixed today() and shared by all tests; tests that
// need another day call buildDemo themselves.
const DemoServer& demo() {
    static const DemoServer s = server::buildDemo(today());
    return s;
}

// Copies the bytes one for one into a string for the INI parser and the text checks.
std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Returns the plant's file by name, or an empty vector when the plant has none, which is how
// absent files are checked.
const std::vector<std::uint8_t>& file(const DemoPlant& p, const std::string& name) {
    static const std::vector<std::uint8_t> none;
    const auto it = p.files.find(name);
    return it == p.files.end() ? none : it->second;
}

// A plant loaded the way the client loads it: settings, role indices,
// catalogue and groups, collecting every message that would be shown.
struct LoadedPlant {
    IniFile limits;
    PlantSettings settings;
    RoleIndices roles;
    Catalogue catalogue;
    // Holds what readNames returned, checked against catalogue_status::kOk.
    int status = -1;
    // Collects the prompter's messages, the catalogue builder's and the skipped XGRUP lines, so a
    // single empty check covers all of them.
    std::vector<std::string> messages;
};

// Settings and role indices come from LIMITS.INI first, then names from XNAM32.BDV. The role check
// runs once those names exist, before the names are finished and the XGRUP.BDV groups are applied.
LoadedPlant load(const DemoPlant& p) {
    LoadedPlant l;
    l.limits = IniFile::fromText(text(file(p, "LIMITS.INI")));
    ScriptedPrompter prompter;
    l.settings = readSettingsAtLoad(l.limits, prompter, true);
    // Assigned before readNames appends to the same vector; assigning later would overwrite the
    // catalogue messages.
    l.messages = prompter.messages();
    Indizes_lesen(l.limits, l.roles);
    CatalogueBuilder builder(l.catalogue, l.limits, 30);
    l.status = builder.readNames(file(p, "XNAM32.BDV"), l.messages);
    checkRolesAgainstCatalogue(l.roles, l.catalogue);
    builder.finishNames(l.messages);
    const XgrupParse groups = parseXgrup(text(file(p, "XGRUP.BDV")));
    for (const auto& s : groups.skipped) l.messages.push_back("XGRUP: " + s);
    builder.applyGroups(groups);
    return l;
}

// Each plant is loaded once, on first call, in the order of demo().plants, and at() throws for an
// index beyond them.
const LoadedPlant& loaded(std::size_t plant) {
    static const std::vector<LoadedPlant> plants = [] {
        std::vector<LoadedPlant> v;
        for (const auto& p : demo().plants) v.push_back(load(p));
        return v;
    }();
    return plants.at(plant);
}

// There is one record per day, at offset date - firstDate in p.days; at() throws for a date past
// the last stored day.
DayRecord day(const DemoPlant& p, double date) {
    return DayRecord::decode(p.days.at(static_cast<std::size_t>(date - p.firstDate)));
}

// Cuts only trailing blanks so padded catalogue text compares with plain names; a string of blanks
// becomes empty.
std::string trimmed(const std::string& s) {
    const auto e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// ---- Catalogue and settings ----------------------------------------------

TEST(DemoCatalogue, BothPlantsLoadWithoutAnyMessageOrIndexDialog) {
    // Each plant, loaded as the client loads it, must give kOk, no messages and no role change
    // that would open the index dialogs.
    for (std::size_t i = 0; i < demo().plants.size(); ++i) {
        SCOPED_TRACE(demo().plants[i].id);
        const LoadedPlant& l = loaded(i);
        EXPECT_EQ(l.status, catalogue_status::kOk);
        // gtest evaluates the streamed front() only when the check fails, that is when the vector
        // is not empty.
        EXPECT_TRUE(l.messages.empty()) << l.messages.front();
        EXPECT_EQ(l.roles.changeCode, 0u) << "the index dialogs would open";
        // The files read back byte for byte through the model's codecs.
        const auto& xnam = file(demo().plants[i], "XNAM32.BDV");
        EXPECT_EQ(encodeXnamFile(decodeXnamFile(xnam)), xnam);
    }
    // The treatment plant's annual report finds all its overview entries.
    EXPECT_EQ(loaded(0).catalogue.annualEntries(), 9);
}

// JPARM32.BDV must be a whole number of kJparmRowSize records. Each record names a parameter of
// the loaded catalogue or a reserved index, and has a statistic with a caption.
TEST(DemoCatalogue, AnnualRowsNameParametersOfThePlant) {
    for (std::size_t i = 0; i < demo().plants.size(); ++i) {
        const auto& bytes = file(demo().plants[i], "JPARM32.BDV");
        ASSERT_EQ(bytes.size() % kJparmRowSize, 0u);
        ASSERT_GT(bytes.size(), 0u);
        for (std::size_t off = 0; off < bytes.size(); off += kJparmRowSize) {
            const JparmRow row = decodeJparmRow(std::span(bytes).subspan(off, kJparmRowSize));
            SCOPED_TRACE(row.titles[0] + " " + row.titles[1]);
            EXPECT_TRUE(loaded(i).catalogue.exists(row.index) || isReservedIndex(row.index));
            EXPECT_FALSE(jparmStatisticCaption(row.statistic).empty());
        }
    }
}

// What each report role of the treatment plant must point at: the parameter's
// name and unit ("" = the plant has no such parameter, index 0).
struct RoleExpectation {
    // Selects the role array in limits::kRoleArrays.
    limits::RoleArrayId id;
    // One entry per position of the array, in order; an empty entry means that position must hold
    // index 0.
    std::vector<std::string> names;
    // When not empty, every named parameter's trimmed unit must equal it; when empty, units are
    // not checked.
    std::string unit;
};

// Each names vector must reach the array's count, since the test reads names.at(n - 1) for n up to
// count.
const RoleExpectation kRoles[] = {
    {limits::kMesZul, {"BSB5 Zulauf", "CSB Zulauf", "NH4-N Zulauf", "NO3-N Zulauf", "NO2-N Zulauf",
                       "Pges Zulauf", "Nges Zulauf", "", "", "", "", ""}, "mg/l"},
    {limits::kMesZulBio, {"BSB5 Ablauf Vorklärung", "CSB Ablauf Vorklärung", "NH4-N Ablauf Vorklärung",
                          "NO3-N Ablauf Vorklärung", "NO2-N Ablauf Vorklärung", "Pges Ablauf Vorklärung",
                          "Nges Ablauf Vorklärung", "", "", "", "", ""}, "mg/l"},
    {limits::kMesAbl, {"BSB5 Ablauf", "CSB Ablauf", "NH4-N Ablauf", "NO3-N Ablauf", "NO2-N Ablauf",
                       "Pges Ablauf", "Nges Ablauf", "Absetzbare Stoffe Ablauf", "Abfiltrierbare Stoffe Ablauf",
                       "", "", ""}, ""},
    {limits::kFraZul, {"BSB5 Fracht Zulauf", "CSB Fracht Zulauf", "Pges Fracht Zulauf", "Nges Fracht Zulauf"},
     "kg/d"},
    {limits::kFraZulBio, {"BSB5 Fracht Ablauf VK", "CSB Fracht Ablauf VK", "Pges Fracht Ablauf VK",
                          "Nges Fracht Ablauf VK"}, "kg/d"},
    {limits::kFraAbl, {"BSB5 Fracht Ablauf", "CSB Fracht Ablauf", "Pges Fracht Ablauf", "Nges Fracht Ablauf"},
     "kg/d"},
    {limits::kZulauf, {"Zulauf minimal", "Zulauf maximal", "Zulauf gesamt"}, ""},
    {limits::kAbbau, {"Abbauleistung BSB5", "Abbauleistung CSB", "Abbauleistung Pges", "Abbauleistung Nges"},
     "%"},
    {limits::kAuslast, {"Auslastung", "Einwohnerwerte (BSB5)"}, ""},
    {limits::kStromGB, {"Stromverbrauch Gesamt", "Stromverbrauch Biologie"}, "kWh/d"},
};

// Every role position must exist as a key, point at the named parameter with the given unit, and
// hold an index that no other position holds. The second loop allows a position to differ from its
// suggested index only when another position already holds that index.
TEST(DemoSettings, EveryRoleOfTheTreatmentPlantPointsAtItsParameter) {
    const LoadedPlant& l = loaded(0);
    std::map<int, std::string> holder;  // index -> role that holds it
    for (const auto& r : kRoles) {
        const auto& arr = limits::kRoleArrays[r.id];
        for (int n = 1; n <= arr.count; ++n) {
            const std::string key = limits::roleKey(r.id, n);
            SCOPED_TRACE(key);
            ASSERT_TRUE(l.limits.hasKey(arr.section, key));
            const int index = l.roles.get(r.id, n);
            const std::string& want = r.names.at(static_cast<std::size_t>(n - 1));
            if (want.empty()) {
                EXPECT_EQ(index, 0);
                continue;
            }
            ASSERT_TRUE(l.catalogue.exists(index));
            EXPECT_EQ(trimmed(l.catalogue.name(index)), want);
            if (!r.unit.empty()) {
                EXPECT_EQ(trimmed(l.catalogue.unit(index)), r.unit);
            }
            // emplace fails on a repeated index, and the message names the key that took it first.
            EXPECT_TRUE(holder.emplace(index, key).second) << "index " << index << " also " << holder[index];
        }
    }
    // The usual index wherever no other role holds it already.
    for (const auto& r : kRoles) {
        const auto& arr = limits::kRoleArrays[r.id];
        for (int n = 1; n <= arr.count; ++n) {
            const int suggested = arr.suggested[static_cast<std::size_t>(n - 1)];
            const int index = l.roles.get(r.id, n);
            // A suggested value of 0 or less means no suggestion and is skipped.
            if (suggested > 0 && index != suggested) {
                EXPECT_NE(holder.count(suggested), 0u) << limits::roleKey(r.id, n) << " could take " << suggested;
            }
        }
    }
}

// For both plants, every fixed key and every role key must be in LIMITS.INI. Every catalogue slot
// whose raw formula starts with D, S or V needs a parKey entry in the matching section. The stored
// wastewater volume must equal computeQs over Schmutzwassermengen_6 to _11.
TEST(DemoSettings, LimitsIniHoldsEveryKeyAndThePermit) {
    for (std::size_t i = 0; i < demo().plants.size(); ++i) {
        SCOPED_TRACE(demo().plants[i].id);
        const LoadedPlant& l = loaded(i);
        for (const auto& k : limits::kKeys)
            EXPECT_TRUE(l.limits.hasKey(k.section, k.key)) << k.section << "/" << k.key;
        for (int a = 0; a < limits::kRoleArrayCount; ++a)
            for (int n = 1; n <= limits::kRoleArrays[a].count; ++n)
                EXPECT_TRUE(l.limits.hasKey(limits::kRoleArrays[a].section,
                                            limits::roleKey(static_cast<limits::RoleArrayId>(a), n)));
        // Every "D", "S" and "V" formula has its settings entry.
        for (int s = 1; s <= l.catalogue.slotCount(); ++s) {
            const SlotEntry& e = l.catalogue.slot(s);
            // An empty formula maps to a blank, which belongs to none of the three sections.
            const char kind = e.rawFormula.empty() ? ' ' : e.rawFormula.front();
            const std::map<char, std::string_view> sections = {{'D', limits::kDifferenzberechnung},
                                                               {'S', limits::kSummenberechnung},
                                                               {'V', limits::kVergleichsberechnung}};
            if (sections.count(kind)) {
                EXPECT_TRUE(l.limits.hasKey(sections.at(kind), limits::parKey(e.index))) << e.rawFormula;
            }
        }
        // The annual wastewater volume agrees with its inputs.
        std::array<std::string, 6> inputs;
        for (int n = 0; n < 6; ++n)
            inputs[n] = l.limits.readString(limits::kJahresbericht, "Schmutzwassermengen_" + std::to_string(6 + n), "");
        EXPECT_EQ(computeQs(qsInputsFromTexts(inputs)), l.settings.schmutzwassermenge);
    }
    // Fixed values of the first plant; only the second plant is a pumping station.
    const PlantSettings& plant = loaded(0).settings;
    EXPECT_FALSE(plant.pumpstation);
    EXPECT_EQ(plant.ausbaugroesse, 30000);
    EXPECT_EQ(plant.limitCSB, 90);
    EXPECT_EQ(plant.limitBSB, 20);
    EXPECT_EQ(plant.limitNH4, 10);
    EXPECT_EQ(plant.limitNges, 18);
    EXPECT_EQ(plant.limitP, 2);
    EXPECT_TRUE(loaded(1).settings.pumpstation);
}

// Under Multi, Anlage1 and Anlage2 name the two plants, whose ids are @_ANL1 and @_ANL2, and there
// is no Anlage3. Personen holds three signatories and three names, and Dateien names the
// internal-variables file.
TEST(DemoSettings, ServerIniListsThePlantsSignatoriesAndFiles) {
    const IniFile ini = IniFile::fromText(text(demo().serverIni));
    ASSERT_EQ(demo().plants.size(), 2u);
    for (std::size_t i = 0; i < demo().plants.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        EXPECT_EQ(demo().plants[i].id, "@_ANL" + n);
        EXPECT_EQ(ini.readString("Multi", "Anlage" + n, ""), demo().plants[i].name);
    }
    EXPECT_EQ(ini.readString("Multi", "Anlage3", ""), "");
    for (const char* key : {"Unterzeichner1", "Unterzeichner2", "Unterzeichner3", "Name1", "Name2", "Name3"})
        EXPECT_NE(ini.readString("Personen", key, ""), "") << key;
    // The internal variables definitions: 100 rows of name, unit, index, decimals.
    const std::string name = ini.readString("Dateien", "InterneVariable", "");
    ASSERT_EQ(demo().serverFiles.count(name), 1u) << name;
    const std::string defs = text(demo().serverFiles.at(name));
    std::size_t pos = 0;
    // Each row is split at tabs up to its CR LF, and its third cell must be the row number. After
    // row 100, pos must sit exactly at the end of the file, so no bytes follow.
    for (int row = 1; row <= 100; ++row) {
        const std::size_t end = defs.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos) << "row " << row;
        std::vector<std::string> cells;
        std::size_t c = pos;
        // Each tab before the line end closes one cell; the text after the last tab becomes the
        // fourth cell.
        for (std::size_t tab; (tab = defs.find('\t', c)) < end; c = tab + 1) cells.push_back(defs.substr(c, tab - c));
        cells.push_back(defs.substr(c, end - c));
        ASSERT_EQ(cells.size(), 4u) << "row " << row;
        EXPECT_LE(cells[0].size(), 30u);
        EXPECT_LE(cells[1].size(), 5u);
        EXPECT_EQ(cells[2], std::to_string(row));
        pos = end + 2;
    }
    EXPECT_EQ(pos, defs.size());
}

// ---- The journal ------------------------------------------------------------

TEST(DemoJournal, IsTheSameForEveryBuildAndGrowsDayByDay) {
    // A build later on the same day must give identical files, days and server INI, and an earlier
    // build a strict prefix of the same days. A build dated before the first day holds no days at
    // all.
    const DemoServer again = server::buildDemo(today() + 0.25);
    const DemoServer earlier = server::buildDemo(encodeDate(2025, 3, 1));
    for (std::size_t i = 0; i < demo().plants.size(); ++i) {
        const DemoPlant& p = demo().plants[i];
        EXPECT_EQ(again.plants[i].files, p.files);
        EXPECT_TRUE(again.plants[i].days == p.days);
        const auto& e = earlier.plants[i].days;
        ASSERT_LT(e.size(), p.days.size());
        EXPECT_TRUE(std::equal(e.begin(), e.end(), p.days.begin())) << p.id;
    }
    EXPECT_EQ(again.serverIni, demo().serverIni);
    EXPECT_TRUE(server::buildDemo(firstDay() - 1).plants.at(0).days.empty());
}

TEST(DemoJournal, RunsFromTheFirstDayToTodayAndLocksPastYears) {
    for (const DemoPlant& p : demo().plants) {
        SCOPED_TRACE(p.id);
        EXPECT_EQ(p.firstDate, firstDay());
        // Both ends are counted, so a today equal to the first day would give one record.
        ASSERT_EQ(p.days.size(), static_cast<std::size_t>(dateOnly(today()) - firstDay()) + 1);
        for (std::size_t n = 0; n < p.days.size(); ++n) {
            const DayRecord d = DayRecord::decode(p.days[n]);
            ASSERT_EQ(d.dateValue(), firstDay() + static_cast<double>(n));
            // Days before 2025 are locked; days of the current year must hold kMissing at
            // kLockIndex, and every index must hold a finite number.
            const bool pastYear = d.date()->year < 2025;
            ASSERT_EQ(d.locked(), pastYear) << formatDate(*d.dateValue());
            if (!pastYear) {
                ASSERT_EQ(d[kLockIndex], kMissing);
            }
            for (int i = 1; i <= kMaxJournalIndex; ++i) ASSERT_TRUE(std::isfinite(d[i])) << i;
        }
    }
}

// Recomputing a stored day the way the journal does it (every formula of the
// catalogue as loaded, three passes in display order, the day before as the
// previous record) changes nothing.
TEST(DemoJournal, ComputedParametersHoldTheFormulaEnginesResult) {
    const double kDays[] = {
        firstDay(),                      // no previous day
        encodeDate(2010, 2, 1),      // running sums restart with the month
        encodeDate(2011, 1, 1),      // and with the year
        encodeDate(2013, 3, 13),     // a working day with laboratory values
        encodeDate(2016, 7, 1),      // the biology power meter was replaced
        encodeDate(2019, 8, 4),      // a Sunday
        dateOnly(today()),
    };
    for (std::size_t i = 0; i < demo().plants.size(); ++i) {
        const DemoPlant& p = demo().plants[i];
        const Catalogue& cat = loaded(i).catalogue;
        for (const double date : kDays) {
            SCOPED_TRACE(p.id + " " + formatDate(date));
            const DayRecord stored = day(p, date);
            // For the first day the previous record is an empty DayRecord.
            const DayRecord previous = date > p.firstDate ? day(p, date - 1) : DayRecord{};
            DayRecord again = stored;
            int computed = 0;
            // Every computed parameter is cleared first, so the passes must rebuild it from its
            // inputs; computed must come out positive or the test would check nothing.
            for (int index : cat.displayOrder())
                if (isComputedFormula(cat.formula(index))) {
                    again[index] = kMissing;
                    ++computed;
                }
            ASSERT_GT(computed, 0);
            FormulaFaults faults;
            // Repeating the display-order sweep lets a formula that reads a parameter computed
            // later in that order see its value on the next pass.
            for (int pass = 0; pass < 3; ++pass)
                for (int index : cat.displayOrder())
                    evaluateFormula(index, cat.formula(index), cat.slotOf(index).missingAsZero, again, previous,
                                    faults);
            EXPECT_TRUE(faults.faults().empty()) << faults.faults().front().text;
            for (int index = 1; index <= kMaxJournalIndex; ++index)
                EXPECT_EQ(again[index], stored[index]) << "parameter " << index;
        }
    }
}

// Month by month the treatment plant gives the monthly evaluation what it
// needs: dry and wet days, a dry-weather minimum above the night inflow of
// inhabitants and trade, inflow that rises with rain, and laboratory values
// on working days.
TEST(DemoJournal, WeatherInflowAndLaboratoryValuesArePlausible) {
    // Index 1 must hold a whole number from 1 to 7, and values up to 2 count as a dry day.
    const DemoPlant& p = demo().plants.at(0);
    const LoadedPlant& l = loaded(0);
    const int key = 1, inflow = l.roles.index(limits::kZulauf, 3), minFlow = l.roles.index(limits::kZulauf, 1);
    const int bsbIn = l.roles.index(limits::kMesZul, 1), csbOut = l.roles.index(limits::kMesAbl, 2),
              nh4Out = l.roles.index(limits::kMesAbl, 3);
    // A running mean that gives 0 when nothing was added.
    struct Sum {
        double sum = 0;
        int count = 0;
        void add(double v) { sum += v, ++count; }
        double mean() const { return count ? sum / count : 0; }
    };
    Sum dryInflow, wetInflow, dryBsb, wetBsb;
    int labDays = 0, labMissing = 0, csbExceed = 0, nh4Exceed = 0;
    struct Month {
        int dryDays = 0, wetDays = 0;
        // minFlow starts at 1e9 so the first qualifying day replaces it. inflowAtMin stays 0 in a
        // month without one, and such months skip the share check.
        double minFlow = 1e9, inflowAtMin = 0;
    };
    std::map<std::pair<int, int>, Month> months;
    for (const auto& bytes : p.days) {
        const DayRecord d = DayRecord::decode(bytes);
        const double date = *d.dateValue();
        const CivilDate c = *d.date();
        ASSERT_EQ(d[key], std::trunc(d[key]));
        ASSERT_GE(d[key], 1);
        ASSERT_LE(d[key], 7);
        const bool dry = d[key] <= 2;
        Month& m = months[{c.year, c.month}];
        (dry ? m.dryDays : m.wetDays)++;
        if (!isMissing(d[inflow])) (dry ? dryInflow : wetInflow).add(d[inflow]);
        // Only dry weekdays with both values feed the monthly minimum, and inflowAtMin is that
        // same day's inflow.
        if (dry && dayOfWeekMonday1(date) <= 5 && !isMissing(d[minFlow]) && !isMissing(d[inflow]) &&
            d[minFlow] < m.minFlow)
            m.minFlow = d[minFlow], m.inflowAtMin = d[inflow];
        // Counting Monday as 1, days 6 and 7 must carry no laboratory values; every other day
        // counts as a lab day.
        if (dayOfWeekMonday1(date) >= 6) {
            EXPECT_TRUE(isMissing(d[bsbIn]) && isMissing(d[csbOut])) << formatDate(date);
        } else {
            ++labDays;
            if (isMissing(d[csbOut])) ++labMissing;
            if (!isMissing(d[bsbIn])) (dry ? dryBsb : wetBsb).add(d[bsbIn]);
            // Adding the bool counts values above the limits read from LIMITS.INI.
            csbExceed += !isMissing(d[csbOut]) && d[csbOut] > loaded(0).settings.limitCSB;
            nh4Exceed += !isMissing(d[nh4Out]) && d[nh4Out] > loaded(0).settings.limitNH4;
        }
    }
    EXPECT_GT(dryInflow.mean(), 5000);
    EXPECT_LT(dryInflow.mean(), 7500);
    EXPECT_GT(wetInflow.mean(), 1.1 * dryInflow.mean());
    EXPECT_LT(wetBsb.mean(), dryBsb.mean()) << "rain dilutes the inflow";
    // Missing lab values and limit breaches must occur, yet stay rare: fewer than one in twenty
    // and one in a hundred lab days.
    EXPECT_GT(labMissing, 0);
    EXPECT_LT(labMissing, labDays / 20);
    EXPECT_GT(csbExceed, 2);
    EXPECT_LT(csbExceed, labDays / 100);
    EXPECT_GT(nh4Exceed, 2);
    EXPECT_LT(nh4Exceed, labDays / 100);
    for (const auto& [ym, m] : months) {
        SCOPED_TRACE(std::to_string(ym.second) + "/" + std::to_string(ym.first));
        EXPECT_GT(m.dryDays, 0);
        EXPECT_GT(m.wetDays, 0);
        if (m.inflowAtMin == 0) continue;  // no dry working day this month
        // share weighs the monthly minimum's excess over nachtzufluss against that day's total
        // inflow and must lie between 5 and 60.
        const double share = (m.minFlow - l.settings.nachtzufluss) * 8640 / m.inflowAtMin;
        EXPECT_GT(share, 5);
        EXPECT_LT(share, 60);
    }
}

// ---- AQS comparison measurements -----------------------------------------------

// Last year's quarterly entries of the treatment plant: the laboratory's CSB is
// the journal's effluent CSB of that day; the pumping station has none.
TEST(DemoAqs, LastYearHoldsFourQuarterlyEntriesFromTheJournal) {
    // The 2024 file must decode untruncated into entries numbered 0 to 3, dated in February, May,
    // August and November. Each entry's first row is CSB, holding the journal's effluent CSB of
    // that day with two decimals below 1 and one otherwise.
    const DemoPlant& plant = demo().plants.at(0);
    const AqsEntries read = decodeAqsEntries(file(plant, "AQS_2024.BDS"));
    EXPECT_FALSE(read.truncated);
    ASSERT_EQ(read.entries.size(), 4u);
    for (std::size_t e = 0; e < read.entries.size(); ++e) {
        const AqsEntry& entry = read.entries[e];
        EXPECT_EQ(entry.number, static_cast<int>(e));
        EXPECT_EQ(decodeDate(entry.date).month, 2 + 3 * static_cast<int>(e));
        const DayRecord day = DayRecord::decode(plant.days.at(static_cast<std::size_t>(entry.date - firstDay())));
        ASSERT_FALSE(entry.rows.empty());
        EXPECT_EQ(entry.rows[0].name, "CSB");
        const double csb = day[server::demo::idx::CsbOut];
        EXPECT_EQ(entry.rows[0].lmValue, formatFigure(csb, csb < 1 ? 2 : 1));
        EXPECT_FALSE(entry.rows[0].emValue.empty());
    }
    // The third entry carries two remark lines; the pumping station has no 2024 file, and the
    // treatment plant no 2025 file.
    EXPECT_EQ(read.entries[2].remarkLines().size(), 2u);
    EXPECT_TRUE(file(demo().plants.at(1), "AQS_2024.BDS").empty());
    EXPECT_TRUE(file(plant, "AQS_2025.BDS").empty());
}

}  // namespace
}  // namespace orv
