/*
 * Turns the bytes of XNAM32.BDV and a parsed XGRUP.BDV into a Catalogue in three calls that must
 * come in order: readNames (clears the target, decodes and validates records, fills slots, index
 * entries and group members), finishNames (counter check and final padding of names and units) and
 * applyGroups (group names, group list, display order, loaded flag). LIMITS.INI values add alias
 * and automatic-value flags and the factor appended to D/S/V formulas. Any validation failure
 * stops readNames at once with a status code and German messages appended for the caller to show.
 */
#include "model/catalogue_builder.h"

#include <algorithm>

#include "core/ini.h"
#include "core/text.h"
#include "model/limits_keys.h"
#include "model/textcut.h"

namespace orv {

using namespace catalogue_status;

// maxName is clamped to 1..40: a request of 0 becomes 1, one of 60 becomes 40.
CatalogueBuilder::CatalogueBuilder(Catalogue& target, const IniFile& limits, int maxName)
    : c_(target), limits_(limits), maxName_(std::clamp(maxName, 1, static_cast<int>(kMaxNameLimit))) {}

namespace {
constexpr const char* kBadData = "Fehlerhafte Daten in XNAM32.BDV";

std::string recordText(int n) { return "Satz " + std::to_string(n) + ": "; }
}  // namespace

std::string CatalogueBuilder::buildFormula(const XnamRecord& r, int& status,
                                           std::vector<std::string>& messages) const {
    // A stored formula of length 0 or 1 counts as no formula and gives "".
    if (r.formula.size() <= 1) return {};
    std::string f = asciiUpper(r.formula);
    // Checked on the upper-cased text; any '#' rejects the record with kOldFormula instead of
    // building a formula.
    if (f.find('#') != std::string::npos) {
        messages.emplace_back("Veraltetes Formelformat in XNAM32.BDV");
        status = kOldFormula;
        return {};
    }
    std::string_view section;
    std::string_view def;
    // Only a leading D, S or V selects a LIMITS.INI section and its default; any other first
    // character leaves section empty and the formula is only wrapped.
    switch (f.front()) {
        case 'D': section = limits::kDifferenzberechnung; def = limits::kParDefaultDS; break;
        case 'S': section = limits::kSummenberechnung; def = limits::kParDefaultDS; break;
        case 'V': section = limits::kVergleichsberechnung; def = limits::kParDefaultV; break;
        default: break;
    }
    if (!section.empty()) {
        const std::string v = limits_.readString(section, limits::parKey(r.index), def);
        // A value of "0" suppresses the factor. Otherwise, with a value of "2", an S formula "sxy"
        // becomes "SXY*2" (cut to 50) and then "$FSXY*2$".
        if (v != "0") f = utf8Left(f + "*" + v, 50);
    }
    return utf8Left("$F" + f + "$", 60);
}

int CatalogueBuilder::readNames(std::span<const std::uint8_t> xnam, std::vector<std::string>& messages) {
    c_.clear();
    c_.maxName_ = maxName_;
    // Integer division drops a trailing partial record: 500 bytes give 2 records and the last 144
    // bytes are ignored. More than 249 whole records are read only up to 249.
    const std::size_t records = std::min<std::size_t>(xnam.size() / kXnamRecordSize, kMaxCatalogueRecords);
    for (std::size_t n = 0; n < records; ++n) {
        const int recNo = static_cast<int>(n) + 1;
        XnamRecord r;
        try {
            r = decodeXnamRecord(xnam.subspan(n * kXnamRecordSize, kXnamRecordSize));
        } catch (const RecordFormatError& e) {
            messages.emplace_back(kBadData);
            messages.push_back(recordText(recNo) + e.what());
            return kBadField;
        }
        // Counted before any skip or failure, so empty and reserved entries are included;
        // finishNames derives shownValues_ from this total.
        ++recordsRead_;
        const int idx = r.index;
        if (idx == 0) {
            ++c_.emptyEntries_;
            continue;
        }
        if (isReservedIndex(idx)) {
            ++c_.annualEntries_;
            continue;
        }
        // 250 is the lock marker, 251..253 the date: never a parameter.
        if (!isJournalIndex(idx)) {
            messages.emplace_back(kBadData);
            messages.push_back(recordText(recNo) + "Index " + std::to_string(idx) +
                               " ist unzulässig (1..249 erlaubt).");
            return kBadField;
        }
        if (r.group > kMaxGroup) {
            messages.emplace_back(kBadData);
            messages.push_back(recordText(recNo) + "Gruppe " + std::to_string(r.group) +
                               " ist unzulässig (0..50 erlaubt).");
            return kBadField;
        }
        SlotEntry s;
        s.index = idx;
        IndexEntry& e = c_.byIndex_[static_cast<std::size_t>(idx)];
        // The LIMITS.INI flags are read only for an index's first occurrence; a second one is
        // rejected as a duplicate further down.
        if (e.slot == 0) {
            e.alias = !limits_.readString(limits::kTextausgabe, limits::aliasKey(idx), "").empty();
            e.autoValue = limits_.readBool(limits::kAutoWerte, limits::autoWertKey(idx), false);
        }
        int status = kOk;
        s.formula = buildFormula(r, status, messages);
        // The formula is checked before the duplicate test, so a record failing both reports the
        // formula status.
        if (status != kOk) return status;
        s.rawFormula = r.formula;
        if (e.slot != 0) {
            messages.emplace_back(kBadData);
            messages.emplace_back("Index ist doppelt vorhanden.");
            return kDuplicateIndex;
        }
        // r.group was already checked to be at most 50, so this array access stays in range.
        auto& members = c_.members_[r.group];
        if (members.size() >= static_cast<std::size_t>(kMaxGroupMembers)) {
            messages.emplace_back(kBadData);
            messages.push_back("Gruppe " + std::to_string(r.group) + " enthält mehr als " +
                               std::to_string(kMaxGroupMembers) + " Parameter.");
            return kGroupOverflow;
        }
        c_.slots_.push_back(std::move(s));
        // The reference stays valid only until the next push_back; it is used within this
        // iteration only.
        SlotEntry& slot = c_.slots_.back();
        // Slots are 1-based: the first accepted record gets slot 1, matching slots_[s-1] in
        // Catalogue::slot().
        e.slot = c_.slotCount();
        e.decimals = r.decimals;
        e.precision = r.precision;
        e.group = r.group;
        e.warnLow = r.warnLow;
        e.warnHigh = r.warnHigh;
        members.push_back(idx);
        c_.highestGroup_ = std::max(c_.highestGroup_, static_cast<int>(r.group));
        if (r.group == 0) ++c_.groupZero_;

        // Names are only cut here; padding to maxName_ waits for finishNames.
        slot.name = utf8Left(r.name, static_cast<std::size_t>(maxName_));
        // An empty unit becomes " ", so every unit has length 1 or more and longestUnit_ starts at
        // 1.
        slot.unit = r.unit.empty() ? " " : r.unit;
        slot.titles = r.titles;
        slot.hardLow = r.hardLow;
        slot.hardHigh = r.hardHigh;
        slot.missingAsZero = r.missingAsZero == 1;
        slot.evalFlags = r.evalFlags;
        c_.longestUnit_ = std::max(c_.longestUnit_, static_cast<int>(utf8Length(slot.unit)));
    }
    return kOk;
}

void CatalogueBuilder::finishNames(std::vector<std::string>& messages) {
    // Example: 10 records, 1 empty, 2 reserved, 3 in group 0 give 10-3-1-2 = 4 shown values and 7
    // slots; 4+3 = 7 is consistent, but the single empty entry still triggers the message.
    c_.shownValues_ = recordsRead_ - c_.groupZero_ - c_.emptyEntries_ - c_.annualEntries_;
    if (c_.shownValues_ + c_.groupZero_ != c_.slotCount() || c_.emptyEntries_ > 0)
        messages.emplace_back("Anzahl der Werte inkonsistent !\r\nBenachrichtigen Sie Brandovere Systems.");
    c_.parameterCount_ = c_.slotCount();
    for (auto& s : c_.slots_) {
        // Padding needs the final maxName_ and longestUnit_, so it runs only after all records are
        // read.
        s.name = padRight(s.name, static_cast<std::size_t>(maxName_));
        s.unit = padRight(s.unit, static_cast<std::size_t>(c_.longestUnit_));
    }
}

void CatalogueBuilder::applyGroups(const XgrupParse& groups) {
    std::size_t longest = 0;
    for (const auto& g : groups.lines) {
        // parseXgrup only delivers numbers 1..50, so indexing is in range; a number listed twice
        // keeps the later name.
        c_.groupNames_[static_cast<std::size_t>(g.number)] = g.name;
        longest = std::max(longest, utf8Length(g.name));
    }
    // The common width of list names is the longest group name but never more than 20 characters.
    longest = std::min(longest, kMaxGroupListName);
    c_.groupList_.clear();
    // Only groups 1..highestGroup_ that also have an XGRUP line enter the list; a named group
    // above the highest used group is left out.
    for (int g = 1; g <= c_.highestGroup_; ++g) {
        const bool listed = std::any_of(groups.lines.begin(), groups.lines.end(),
                                        [g](const GroupLine& l) { return l.number == g; });
        if (listed)
            c_.groupList_.push_back({g, cutAndPad(c_.groupNames_[static_cast<std::size_t>(g)], longest)});
    }
    c_.displayOrder_.clear();
    // Group 0 is skipped, so its members are never in the display order. The rest appear group by
    // group, in file order within each group.
    for (int g = 1; g <= c_.highestGroup_; ++g)
        for (int idx : c_.members_[static_cast<std::size_t>(g)]) c_.displayOrder_.push_back(idx);
    c_.loaded_ = true;
}

}  // namespace orv
