/*
 * Builds a plant's catalogue from its stored name file and limits settings, then recomputes a
 * day's formula parameters with the journal's formula engine.
 */
#include "recompute.h"

#include <string>
#include <vector>

#include "core/ini.h"
#include "journal/formula.h"
#include "model/catalogue_builder.h"

namespace orv::server {

Catalogue catalogueOf(std::span<const std::uint8_t> xnam, std::span<const std::uint8_t> limitsIni) {
    const IniFile limits =
        IniFile::fromText(std::string_view(reinterpret_cast<const char*>(limitsIni.data()), limitsIni.size()));
    Catalogue c;
    CatalogueBuilder builder(c, limits, static_cast<int>(kMaxNameLimit));
    std::vector<std::string> messages;
    builder.readNames(xnam, messages);
    return c;
}

Catalogue storedCatalogue(Store& s, std::string_view plant) {
    const auto xnam = s.file(plant, "XNAM32.BDV");
    const auto limits = s.file(plant, "LIMITS.INI");
    // A missing file is passed on as empty bytes rather than failing here.
    return catalogueOf(xnam ? *xnam : Bytes(), limits ? *limits : Bytes());
}

void recomputeDay(const Catalogue& c, DayRecord& day, const DayRecord& previous) {
    FormulaFaults faults;
    // Slots run in catalogue order on each pass. If slot A uses B and B uses C, listed A, B, C,
    // then C is right after pass one, B after pass two and A after pass three.
    for (int pass = 0; pass < 3; ++pass)
        for (int slot = 1; slot <= c.slotCount(); ++slot) {
            const SlotEntry& e = c.slot(slot);
            if (isComputedFormula(e.formula)) evaluateFormula(e.index, e.formula, e.missingAsZero, day, previous, faults);
        }
}

}  // namespace orv::server
