/*
 * Holds one plant's parameter catalogue, which CatalogueBuilder fills through friend access, and
 * serves reads by parameter index, slot, group and display position. Index reads go through
 * byIndex_ to a 1-based slot in slots_. Out-of-range arguments get references to static empty
 * sentinels, so callers always receive a valid reference. Selective display swaps displayOrder_
 * and parameterCount_ out and keeps the catalogue's own values in savedOrder_/savedCount_ until
 * clearSelective().
 */
#include "model/catalogue.h"

namespace orv {

namespace {
// Shared empty results returned by reference for any index, slot or group outside its range; they
// live for the whole program, so the references never dangle.
const SlotEntry kNoSlot{};
const IndexEntry kNoIndex{};
const std::vector<int> kNoMembers{};
const std::string kNoName{};
}  // namespace

void Catalogue::clear() {
    loaded_ = false;
    slots_.clear();
    // Resetting every IndexEntry sets slot to 0, which is what makes exists() false for all
    // indices after a clear.
    byIndex_.fill(IndexEntry{});
    for (auto& m : members_) m.clear();
    for (auto& n : groupNames_) n.clear();
    groupList_.clear();
    displayOrder_.clear();
    savedOrder_.clear();
    parameterCount_ = savedCount_ = 0;
    selective_ = false;
    highestGroup_ = groupZero_ = annualEntries_ = shownValues_ = emptyEntries_ = 0;
    longestUnit_ = 1;
}

const IndexEntry& Catalogue::index(int i) const { return isRecordIndex(i) ? byIndex_[i] : kNoIndex; }

// Two steps: index → byIndex_[i].slot (1-based) → slots_[slot-1]; slot 0 means absent and yields
// kNoSlot.
const SlotEntry& Catalogue::slotOf(int i) const { return exists(i) ? slot(byIndex_[i].slot) : kNoSlot; }

const SlotEntry& Catalogue::slot(int s) const {
    return s >= 1 && s <= slotCount() ? slots_[static_cast<std::size_t>(s - 1)] : kNoSlot;
}

const std::vector<int>& Catalogue::members(int g) const {
    return g >= 0 && g <= kMaxGroup ? members_[static_cast<std::size_t>(g)] : kNoMembers;
}

const std::string& Catalogue::groupName(int g) const {
    return g >= 0 && g <= kMaxGroup ? groupNames_[static_cast<std::size_t>(g)] : kNoName;
}

void Catalogue::setSelective(std::vector<int> order) {
    // Only the first call saves the catalogue's own order; repeated calls replace the selection
    // but keep the saved original, so clearSelective() always returns to it.
    if (!selective_) {
        savedOrder_ = displayOrder_;
        savedCount_ = parameterCount_;
    }
    selective_ = true;
    displayOrder_ = std::move(order);
    parameterCount_ = static_cast<int>(displayOrder_.size());
}

void Catalogue::clearSelective() {
    if (!selective_) return;
    selective_ = false;
    displayOrder_ = std::move(savedOrder_);
    parameterCount_ = savedCount_;
    savedOrder_.clear();
}

void Catalogue::disableFormula(int i) {
    // Only the display formula is emptied; rawFormula keeps the stored text.
    if (exists(i)) slots_[static_cast<std::size_t>(byIndex_[i].slot - 1)].formula.clear();
}

int Catalogue::Such_LGrInd(int currentGroup) const {
    int pos = -1;
    for (std::size_t i = 0; i < groupList_.size(); ++i)
        if (groupList_[i].number == currentGroup) pos = static_cast<int>(i);
    return pos;
}

int Catalogue::Such_Linx(int currentGroup) const {
    const auto& m = members(currentGroup);
    // An empty group gives -1; so does a group whose first member is not in the current display
    // order, e.g. a group-0 member or one left out of a selection.
    if (m.empty()) return -1;
    int pos = -1;
    for (std::size_t i = 0; i < displayOrder_.size(); ++i)
        if (displayOrder_[i] == m.front()) pos = static_cast<int>(i);
    return pos;
}

}  // namespace orv
