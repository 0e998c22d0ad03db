/*
 * Keeps the per-plant role indices, one fixed-size array per role array, and moves them between
 * LIMITS.INI, the catalogue checks and the two index dialogs. Indizes_lesen fills every position
 * from the file and builds the change code, which checkRolesAgainstCatalogue then extends, and
 * deriveShortcuts condenses the measuring-point roles into single indices. The dialogs show values
 * through shownRoleIndices, validate edited texts with checkRoleInputs, put them back with
 * storeRoleInputs and write them with Indizes_speichern. All of these walk the arrays of
 * roleArraysOfDialog in the same order, so field positions line up between them.
 */
#include "model/role_indices.h"

#include <charconv>

#include "core/ini.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/text.h"
#include "model/catalogue.h"
#include "model/dayrecord.h"

namespace orv {

using namespace limits;

// Reserved positions are excluded even inside 1..kMaxJournalIndex, so a stored role never points
// at one of them.
bool isAcceptableRoleIndex(long long v) {
    return v == -1 || v == 0 || (v >= 1 && v <= kMaxJournalIndex && !isReservedIndex(static_cast<int>(v)));
}

// Every position starts as -1, so a position never read or set counts as not configured.
RoleIndices::RoleIndices() {
    for (auto& a : v_) a.fill(-1);
}

// A bad array id or position gives -1, the same answer as an unconfigured role, so callers need no
// separate range check.
int RoleIndices::get(RoleArrayId id, int n) const {
    if (id < 0 || id >= kRoleArrayCount || n < 1 || n > kRoleArrays[id].count) return -1;
    return v_[id][static_cast<std::size_t>(n - 1)];
}

// On refusal nothing changes, and the previous value stays in place.
bool RoleIndices::set(RoleArrayId id, int n, int value) {
    if (id < 0 || id >= kRoleArrayCount || n < 1 || n > kRoleArrays[id].count) return false;
    if (!isAcceptableRoleIndex(value)) return false;
    v_[id][static_cast<std::size_t>(n - 1)] = value;
    return true;
}

namespace {
// The whole trimmed text must be one integer: "12" gives 12 and " -1 " gives -1, while "12a", "+3"
// and an empty text give nullopt.
std::optional<long long> parseInteger(std::string_view text) {
    const std::string t = trim(text);
    long long v = 0;
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc{} || p != t.data() + t.size()) return std::nullopt;
    return v;
}
}  // namespace

unsigned Indizes_lesen(IniFile& ini, RoleIndices& roles) {
    unsigned code = 0;
    guarded("Indizes_lesen", [&] {
        for (int id = 0; id < kRoleArrayCount; ++id) {
            const RoleArray& a = kRoleArrays[id];
            for (int n = 1; n <= a.count; ++n) {
                const std::string key = roleKey(RoleArrayId(id), n);
                const std::string text = ini.readString(a.section, key, "-1");
                long long v = parseInteger(text).value_or(-1);
                // A number of 0 or more that is not acceptable, such as 185 or 300, is logged and
                // dropped; a missing key or unreadable text has already become -1 through the
                // default.
                if (!isAcceptableRoleIndex(v) && v >= 0) {
                    messageLog().timestamped("Index " + key + " = " + text +
                                             " ist unzulässig und gilt als nicht konfiguriert.");
                    v = -1;
                } else if (v < -1) {
                    v = -1;
                }
                roles.set(RoleArrayId(id), n, static_cast<int>(v));
                // Each array has one missing bit, set as soon as any of its positions is
                // unconfigured, so the code tells which arrays are incomplete, not which
                // positions.
                if (v < 0) code |= a.missingBit;
            }
        }
        // RGM1 defaults to 0 and RGM2..RGM4 to 1.
        for (int i = 0; i < 4; ++i)
            roles.rgm[static_cast<std::size_t>(i)] =
                ini.readInteger(kMonatsbericht, "RGM" + std::to_string(i + 1), i == 0 ? 0 : 1);
        roles.gesamtzulaufHochrechnen = ini.readBool(kMonatsbericht, "Gesamtzulauf_hochrechnen", true);
        // Written back so the key is present in the file after every load, holding its default
        // when it was absent.
        ini.writeBool(kMonatsbericht, "Gesamtzulauf_hochrechnen", roles.gesamtzulaufHochrechnen);

        const struct { int rgm; int pos; const char* text; } checks[] = {
            {0, 1, "Index BSB Ablauf-Vorklärung nicht vorhanden!"},
            {1, 2, "Index CSB Ablauf-Vorklärung nicht vorhanden!"},
            {2, 7, "Index N Ablauf-Vorklärung nicht vorhanden!"},
            {3, 6, "Index P Ablauf-Vorklärung nicht vorhanden!"},
        };
        // With an RGM flag of 1 and the matching inflow-to-biology position set to 0, the problem
        // is only logged; the roles stay as read.
        for (const auto& c : checks)
            if (roles.rgm[static_cast<std::size_t>(c.rgm)] == 1 && roles.get(kMesZulBio, c.pos) == 0)
                messageLog().timestamped(c.text);
    });
    // The same code becomes the roles' change code, which checkRolesAgainstCatalogue later
    // extends.
    roles.changeCode = code;
    return code;
}

std::vector<RoleArrayId> roleArraysOfDialog(int kind) {
    if (kind == 1) return {kMesZul, kMesZulBio, kMesAbl};
    if (kind == 2) return {kFraZul, kFraZulBio, kFraAbl, kZulauf, kAbbau, kAuslast, kStromGB};
    return {};
}

bool Indizes_speichern(IniFile& ini, const RoleIndices& roles, int kind, Prompter& prompter) {
    const auto arrays = roleArraysOfDialog(kind);
    if (arrays.empty()) {
        prompter.message("Falscher Parameter in Indizes_speichern !", MessageKind::Error);
        return false;
    }
    return guarded("Indizes_speichern", [&] {
        // All positions of the dialog's arrays are written inside one batch, unconfigured ones as
        // -1.
        IniFile::Batch batch(ini);
        for (RoleArrayId id : arrays)
            for (int n = 1; n <= kRoleArrays[id].count; ++n)
                ini.writeInteger(kRoleArrays[id].section, roleKey(id, n), roles.get(id, n));
    });
}

// Only indices above 0 are looked up; bits are ORed into changeCode and never cleared here, so
// bits from an earlier check remain until Indizes_lesen sets the code afresh.
void checkRolesAgainstCatalogue(RoleIndices& roles, const Catalogue& catalogue) {
    const struct { RoleArrayId id; unsigned bit; } checks[] = {
        {kAuslast, kAuslastNotInCatalogue}, {kAbbau, kAbbauNotInCatalogue}, {kZulauf, kZulaufNotInCatalogue}};
    for (const auto& c : checks)
        for (int n = 1; n <= kRoleArrays[c.id].count; ++n)
            if (roles.get(c.id, n) > 0 && !catalogue.exists(roles.get(c.id, n))) roles.changeCode |= c.bit;
}

void deriveShortcuts(RoleIndices& r) {
    // Takes the first index that is 1 or more, else the second, else 0: pick(-1, 42) is 42 and
    // pick(0, -1) is 0.
    auto pick = [](int a, int b) { return a >= 1 ? a : (b >= 1 ? b : 0); };
    RoleShortcuts& s = r.shortcuts;
    // BSB for the inflow prefers the inflow measuring point; BSB for biology and every other
    // quantity prefer the inflow to biology.
    s.bsbZulauf = pick(r.get(kMesZul, 1), r.get(kMesZulBio, 1));
    s.bsbBio = pick(r.get(kMesZulBio, 1), r.get(kMesZul, 1));
    s.csb = pick(r.get(kMesZulBio, 2), r.get(kMesZul, 2));
    s.p = pick(r.get(kMesZulBio, 6), r.get(kMesZul, 6));
    s.n = pick(r.get(kMesZulBio, 7), r.get(kMesZul, 7));
    s.nh4 = pick(r.get(kMesZulBio, 3), r.get(kMesZul, 3));
    // N and NH4 stand in for each other: with NH4 unset and N at 12 both become 12; only when both
    // are unset do both stay 0.
    if (s.nh4 == 0) s.nh4 = s.n;
    if (s.n == 0) s.n = s.nh4;
}

std::vector<int> shownRoleIndices(const RoleIndices& roles, int kind) {
    std::vector<int> out;
    for (RoleArrayId id : roleArraysOfDialog(kind))
        for (int n = 1; n <= kRoleArrays[id].count; ++n) {
            const int v = roles.get(id, n);
            // A negative stored value shows the suggested index of that position; a stored 0 is
            // shown as 0.
            out.push_back(v >= 0 ? v : kRoleArrays[id].suggested[static_cast<std::size_t>(n - 1)]);
        }
    return out;
}

std::vector<std::string> missingRoleList(const RoleIndices& roles, int kind, const Catalogue& catalogue) {
    std::vector<std::string> out;
    const auto shown = shownRoleIndices(roles, kind);
    std::size_t f = 0;
    for (RoleArrayId id : roleArraysOfDialog(kind))
        for (int n = 1; n <= kRoleArrays[id].count; ++n, ++f) {
            // shown is flat and built in the same field order as these loops, so f selects the
            // entry for this array and position.
            const int v = shown[f];
            if (v > 0 && !catalogue.exists(v))
                out.push_back(std::string(kRoleArrays[id].listPrefix) +
                              std::string(kRoleArrays[id].names[static_cast<std::size_t>(n - 1)]) + " : " +
                              std::to_string(v));
        }
    return out;
}

RoleInputCheck checkRoleInputs(int kind, const std::vector<std::string>& fields, const Catalogue& catalogue,
                               bool zeroMissing) {
    RoleInputCheck out;
    std::size_t expected = 0;
    for (RoleArrayId id : roleArraysOfDialog(kind)) expected += static_cast<std::size_t>(kRoleArrays[id].count);
    // The number of fields must equal the summed counts of the dialog's arrays; an unknown kind
    // has count 0 and fails the same way.
    if (expected == 0 || fields.size() != expected) {
        out.message = "Falscher Parameter in Indizes_speichern !";
        return out;
    }
    std::size_t f = 0;
    for (RoleArrayId id : roleArraysOfDialog(kind))
        for (int n = 1; n <= kRoleArrays[id].count; ++n, ++f) {
            const std::string text = trim(fields[f]);
            // An emptied field means "not configured"; any other text must be a
            // number, or the role would silently drop out of the evaluations.
            long long v = -1;
            if (!text.empty()) {
                const auto parsed = parseInteger(text);
                if (!parsed) {
                    out.message = "Ungültiger Index bei " + std::string(kRoleArrays[id].listPrefix) +
                                  std::string(kRoleArrays[id].names[static_cast<std::size_t>(n - 1)]) + " !";
                    out.values.clear();
                    return out;
                }
                v = *parsed;
            }
            // Applies only to 1..kDayValues; a larger index keeps its value and goes on to the
            // checks below.
            if (zeroMissing && v > 0 && v <= kDayValues && !catalogue.exists(static_cast<int>(v))) v = 0;
            // Checked before the general rule so that, for example, 185 gets the reserved message
            // rather than the generic one.
            if (v >= kFirstReservedIndex && v <= kLastReservedIndex) {
                out.message = "Indizes " + std::to_string(kFirstReservedIndex) + ".." +
                              std::to_string(kLastReservedIndex) + " sind reserviert !";
                out.values.clear();
                return out;
            }
            // Anything else out of range, such as -5 or 300, is refused; each refusal clears the
            // values gathered so far and leaves ok false.
            if (!isAcceptableRoleIndex(v)) {
                out.message = "Unzulässiger Index " + text + " (erlaubt: -1, 0, 1..249) !";
                out.values.clear();
                return out;
            }
            out.values.push_back(static_cast<int>(v));
        }
    out.ok = true;
    return out;
}

void storeRoleInputs(RoleIndices& roles, int kind, const std::vector<int>& values) {
    std::size_t f = 0;
    for (RoleArrayId id : roleArraysOfDialog(kind))
        for (int n = 1; n <= kRoleArrays[id].count && f < values.size(); ++n, ++f) roles.set(id, n, values[f]);
}

}  // namespace orv
