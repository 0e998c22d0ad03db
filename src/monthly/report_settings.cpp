// Settings, column list and head of the drawn monthly report.
#include <cmath>

#include "core/ini.h"
#include "core/log.h"
#include "core/numtext.h"
#include "model/catalogue.h"
#include "monthly/report_pages.h"

namespace orv {

namespace {
// The same section name is used for the program ini settings and for the hidden-group keys read
// from the limits file.
constexpr const char* kSection = "Monatsbericht";
}

MonthReportSettings readMonthReportSettings(IniFile& ini) {
    MonthReportSettings s;
    // Any exception while reading or writing resets every field, including those already read, to
    // the struct defaults. The lower bounds after the catch still apply.
    try {
        s.Druckspalten = ini.readInteger(kSection, "Druckspalten", s.Druckspalten);
        s.Bildspalten = ini.readInteger(kSection, "Bildspalten", s.Bildspalten);
        s.Schriftgroesse = ini.readInteger(kSection, "Schriftgroesse", s.Schriftgroesse);
        s.Schriftgroesse2 = ini.readInteger(kSection, "Schriftgroesse2", s.Schriftgroesse2);
        s.Druckgroesse = ini.readInteger(kSection, "Druckgroesse", s.Druckgroesse);
        // An unparsable Skalierung falls back to 1.0 silently. Zero, a negative value or NaN fails
        // the > 0 test, is logged and becomes 1.0.
        const std::string scale = ini.readString(kSection, "Skalierung", "1,0");
        const auto v = parseNumber(scale);
        if (!v) {
            s.Skalierung = 1.0;
        } else if (!(*v > 0)) {
            // Positions and fonts are divided by it.
            messageLog().info("Skalierung " + scale + " ungültig, 1,0 wird verwendet.");
            s.Skalierung = 1.0;
        } else {
            s.Skalierung = *v;
        }
        IniFile::Batch batch(ini);
        // Each key is read with its current default and written back, so a missing key is created
        // with that default.
        auto layout = [&](const char* key, int& value) {
            value = ini.readInteger(kSection, key, value);
            ini.writeInteger(kSection, key, value);
        };
        layout("T_Abstand_2", s.T_Abstand_2);
        layout("T_LinkerRand_1", s.T_LinkerRand_1);
        layout("T_LinkerRand_2", s.T_LinkerRand_2);
        layout("D_LinkerRand_KA", s.D_LinkerRand_KA);
        layout("D_Abstand_2", s.D_Abstand_2);
        layout("D_LinkerRand_1", s.D_LinkerRand_1);
        layout("D_LinkerRand_2", s.D_LinkerRand_2);
    } catch (...) {
        s = MonthReportSettings{};
    }
    // Column counts below 1 would give no pages at all.
    if (s.Druckspalten < 1) s.Druckspalten = 13;
    if (s.Bildspalten < 1) s.Bildspalten = 10;
    if (s.Druckgroesse < 1) s.Druckgroesse = 4;
    return s;
}

// Example: size 7 at scale 0.8 gives lround(8.75) = 9. Size 1 at scale 4 gives lround(0.25) = 0,
// which is raised to 1.
int screenFontSize(int size, double scale) {
    if (!(scale > 0)) scale = 1.0;
    const long r = std::lround(size / scale);
    return r < 1 ? 1 : static_cast<int>(r);
}

// Example: with 13 wanted and a width of 2000, n steps down until 600 + 180 × 7 = 1860 fits, so 8
// is returned and logged. A Druckspalten below 1 becomes 1 without a log, because wanted is taken
// after that clamp.
int limitPrintColumns(int druckspalten, double printableWidth) {
    int n = druckspalten < 1 ? 1 : druckspalten;
    const int wanted = n;
    while (n > 1 && 600 + 180.0 * (n - 1) > printableWidth) --n;
    if (n != wanted) messageLog().info("Druckspalten auf " + std::to_string(n) + " begrenzt.");
    return n;
}

std::vector<ReportColumn> buildReportColumns(const Catalogue& catalogue, const IniFile& limits,
                                             const ReportFlags& flags) {
    // An absent key reads as 0. That matches no group, since addGroup rejects g < 1 before the
    // comparison.
    std::array<int, 3> hidden{};
    for (int i = 0; i < 3; ++i)
        hidden[static_cast<std::size_t>(i)] =
            limits.readInteger(kSection, "unsichtbare_Gruppe" + std::to_string(i + 1), 0);
    std::vector<ReportColumn> cols;
    // A group is marked as soon as it is reached, so a listed group is not added again by the
    // numeric sweep and a hidden group is logged only once.
    std::vector<bool> done(kMaxGroup + 1, false);
    auto addGroup = [&](int g) {
        if (g < 1 || g > kMaxGroup || done[static_cast<std::size_t>(g)]) return;
        done[static_cast<std::size_t>(g)] = true;
        for (int h : hidden)
            if (h == g) {
                messageLog().info("Unsichtbare Gruppe " + std::to_string(g));
                return;
            }
        for (int p : catalogue.members(g)) {
            // Once 253 columns exist, every further group stops at its first member.
            if (cols.size() >= 253) return;
            // A parameter is silently skipped unless its flag is exactly 1, its index lies in
            // 1..kDayValues and the catalogue has it.
            if (p < 1 || p > kDayValues || flags[static_cast<std::size_t>(p)] != 1 || !catalogue.exists(p)) continue;
            const IndexEntry& ie = catalogue.index(p);
            const SlotEntry& se = catalogue.slotOf(p);
            ReportColumn c;
            c.group = g;
            c.index = p;
            c.titles = se.titles;
            c.unit = se.unit;
            c.decimals = ie.decimals;
            c.warnLow = ie.warnLow;
            c.warnHigh = ie.warnHigh;
            c.flags = se.evalFlags;
            c.alias = ie.alias;
            cols.push_back(std::move(c));
        }
    };
    for (const auto& g : catalogue.groupList()) addGroup(g.number);
    // Groups missing from the group list still appear, after the listed ones, in ascending number.
    for (int g = 1; g <= catalogue.highestGroup(); ++g) addGroup(g);
    return cols;
}

std::string printAllQuestion(int printPages, int druckspalten, bool withOverview) {
    // Example: 3 day pages with an overview and 13 columns give "4 Seiten mit 13 Werten/Seite ?".
    return "Der gesamte Monatsbericht wird jetzt gedruckt.\r\n" + std::to_string(printPages + (withOverview ? 1 : 0)) +
           " Seiten mit " + std::to_string(druckspalten) + " Werten/Seite ?";
}

std::string ReportHead::plantLine() const {
    std::string s = plantName;
    if (!district.empty() && district != "----") s += " / Landkreis " + district;
    if (!subPlant.empty()) s += " -- Teilanlage : " + subPlant;
    return s;
}

}  // namespace orv
