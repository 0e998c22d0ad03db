#pragma once
// Report role indices: which parameter index holds, per plant, each quantity the
// reports need (BSB in the inflow, total inflow, ...). Stored in LIMITS.INI.
// Only -1 (not configured), 0 (the plant has none) and 1..249 without 181..189
// are ever held; anything else read from the file counts as not configured.
#include <array>
#include <string>
#include <vector>

#include "model/limits_keys.h"

namespace orv {

class Catalogue;
class IniFile;
class Prompter;

// Derived after every catalogue load; 0 = not set, otherwise a valid index.
struct RoleShortcuts {
    int bsbZulauf = 0, bsbBio = 0, csb = 0, p = 0, n = 0, nh4 = 0;
};

// -1, 0 or 1..249 without 181..189.
bool isAcceptableRoleIndex(long long v);

class RoleIndices {
public:
    RoleIndices();
    // n 1-based; -1 for a position the role array does not have.
    int get(limits::RoleArrayId id, int n) const;
    // The index to use for a role, 0 when not set (never negative).
    int index(limits::RoleArrayId id, int n) const { return get(id, n) > 0 ? get(id, n) : 0; }
    // Refuses (returns false) a value that is not acceptable.
    bool set(limits::RoleArrayId id, int n, int value);

    std::array<int, 4> rgm{0, 1, 1, 1};  // Monatsbericht RGM1..RGM4
    bool gesamtzulaufHochrechnen = true;
    unsigned changeCode = 0;  // the configuration change code
    RoleShortcuts shortcuts;

private:
    std::array<std::array<int, limits::kMaxRolePositions>, limits::kRoleArrayCount> v_;
};

// Reads all role keys (default -1) and the monthly report options; writes
// Gesamtzulauf_hochrechnen back. Returns the configuration change code.
unsigned Indizes_lesen(IniFile& limits, RoleIndices& roles);
// kind 1: the three measuring points; kind 2: loads, inflow, degradation,
// utilisation, energy. Another kind shows "Falscher Parameter in Indizes_speichern !".
bool Indizes_speichern(IniFile& limits, const RoleIndices& roles, int kind, Prompter& prompter);
// Adds 0x200/0x400/0x800 for utilisation/degradation/inflow indices without entry.
void checkRolesAgainstCatalogue(RoleIndices& roles, const Catalogue& catalogue);
void deriveShortcuts(RoleIndices& roles);

// ---- The two index dialogs --------------------------------------------------

// The role arrays of dialog kind 1 or 2, in field order.
std::vector<limits::RoleArrayId> roleArraysOfDialog(int kind);
// What a field shows: the stored index when 0 or more, else the suggested one.
std::vector<int> shownRoleIndices(const RoleIndices& roles, int kind);
// "Zulaufmenge Gesamt : 61" for every shown index above 0 without catalogue entry.
std::vector<std::string> missingRoleList(const RoleIndices& roles, int kind, const Catalogue& catalogue);

struct RoleInputCheck {
    bool ok = false;
    std::string message;
    std::vector<int> values;  // in field order, when ok
};
// The field texts in field order: an empty field is -1 (not configured), a text
// that is no integer is refused with "Ungültiger Index bei " + prefix + role + " !". With
// `zeroMissing` (the box "Einträge auf >0< setzen" while the missing list is not
// empty) an index above 0 without catalogue entry becomes 0.
RoleInputCheck checkRoleInputs(int kind, const std::vector<std::string>& fields, const Catalogue& catalogue,
                               bool zeroMissing);
// Stores checked values into the roles of that dialog.
void storeRoleInputs(RoleIndices& roles, int kind, const std::vector<int>& values);

}  // namespace orv
