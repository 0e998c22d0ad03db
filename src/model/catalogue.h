#pragma once
// The in-memory catalogue of the current plant: by catalogue slot (file order
// of the stored entries) and by parameter index, the groups and the display
// order of the journal. Built by Init_Names_und_Groups, replaced as a whole.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/catalogue_files.h"
#include "net/dayrecord.h"

namespace orv {

inline constexpr int kMaxSlots = kDayValues;  // slots 1..253
inline constexpr std::size_t kMaxNameLimit = 40;
inline constexpr std::size_t kMaxGroupListName = 20;

struct SlotEntry {
    int index = 0;
    std::string name;     // cut to MaxName, padded with blanks to MaxName
    std::string unit = " ";  // padded to the longest unit; an empty unit is " "
    std::array<std::string, 3> titles;
    double hardLow = 0, hardHigh = 0;
    bool missingAsZero = false;
    std::uint8_t evalFlags = 0;
    std::string formula;  // "$F" + formula + "$" or empty
    std::string rawFormula;  // the formula field as stored in XNAM32.BDV
};

struct IndexEntry {
    int slot = 0;  // 0 = the plant has no such parameter
    int group = 0;
    int precision = 0;
    int decimals = 0;
    double warnLow = 0, warnHigh = 0;
    bool alias = false;
    bool autoValue = false;
};

struct GroupListEntry {
    int number = 0;
    std::string name;  // padded to the longest name, at most 20 characters
};

class Catalogue {
public:
    Catalogue() { clear(); }
    void clear();

    // True after a complete load; false after clear() or a failed load.
    bool loaded() const { return loaded_; }

    // The existence test: the index has a catalogue entry. Any int is safe.
    bool exists(int index) const { return isRecordIndex(index) && byIndex_[index].slot > 0; }
    // Entries by index; an index outside 1..253 gives the empty entry.
    const IndexEntry& index(int index) const;
    // Slot entry of an index that exists (else an empty entry).
    const SlotEntry& slotOf(int index) const;
    const SlotEntry& slot(int slot) const;  // 1..slotCount()
    int slotCount() const { return static_cast<int>(slots_.size()); }

    // Convenience reads by index (empty/0 for an index without entry).
    const std::string& name(int i) const { return slotOf(i).name; }
    const std::string& unit(int i) const { return slotOf(i).unit; }
    const std::string& formula(int i) const { return slotOf(i).formula; }

    // Members of group g (0..50) in file order.
    const std::vector<int>& members(int group) const;
    int highestGroup() const { return highestGroup_; }
    const std::vector<GroupListEntry>& groupList() const { return groupList_; }
    // Name of a group as read from XGRUP.BDV (unpadded), "" when none.
    const std::string& groupName(int group) const;

    // The journal's display order (selective display replaces it).
    const std::vector<int>& displayOrder() const { return displayOrder_; }
    // The catalogue's own order, also while selective display narrows the shown one:
    // computed parameters outside a selection must be evaluated all the same.
    const std::vector<int>& fullDisplayOrder() const { return selective_ ? savedOrder_ : displayOrder_; }
    int parameterCount() const { return parameterCount_; }

    // Counters of the main window.
    int groupZeroCount() const { return groupZero_; }
    int annualEntries() const { return annualEntries_; }
    int shownValues() const { return shownValues_; }
    int emptyEntries() const { return emptyEntries_; }
    int maxName() const { return maxName_; }
    int longestUnit() const { return longestUnit_; }

    // Selective display: replace the display order; restore gives the saved one back.
    bool selectiveOn() const { return selective_; }
    void setSelective(std::vector<int> order);
    void clearSelective();

    // Value entry: the parameter is no longer computed until the catalogue is loaded again.
    void disableFormula(int index);

    // Position of the current group in the group list (the last position holding
    // it), -1 when absent.
    int Such_LGrInd(int currentGroup) const;
    // Display position of the first member of the current group (the last
    // position holding that index), -1 when absent.
    int Such_Linx(int currentGroup) const;

private:
    friend class CatalogueBuilder;
    bool loaded_ = false;
    std::vector<SlotEntry> slots_;                    // slot s at [s-1]
    std::array<IndexEntry, kDayValues + 1> byIndex_;  // [0] unused
    std::array<std::vector<int>, kMaxGroup + 1> members_;
    std::array<std::string, kMaxGroup + 1> groupNames_;
    std::vector<GroupListEntry> groupList_;
    std::vector<int> displayOrder_;
    std::vector<int> savedOrder_;
    int parameterCount_ = 0;
    int savedCount_ = 0;
    bool selective_ = false;
    int highestGroup_ = 0;
    int groupZero_ = 0;
    int annualEntries_ = 0;
    int shownValues_ = 0;
    int emptyEntries_ = 0;
    int maxName_ = 30;
    int longestUnit_ = 1;
};

}  // namespace orv
