// libFuzzer: a formula as XNAM32.BDV or the catalogue import carries it,
// evaluated on a day whose values are partly missing.
#include <string>

#include "fuzz_support.h"
#include "journal/formula.h"
#include "net/dayrecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string stored = "$F" + std::string(orv::fuzz::asText(data, size)) + "$";
    orv::DayRecord day, previous;
    day.setDate(2024, 3, 15);
    previous.setDate(2024, 3, 14);
    for (int i = 1; i <= orv::kMaxJournalIndex; ++i) {
        if (i % 7 != 0) day[i] = i * 1.5;
        if (i % 5 != 0) previous[i] = i;
    }
    orv::FormulaFaults faults;
    for (const bool withMissing : {false, true}) {
        orv::DayRecord d = day;
        (void)orv::evaluateFormula(10, stored, withMissing, d, previous, faults);
    }
    return 0;
}
