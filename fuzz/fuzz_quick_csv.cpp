// libFuzzer: a quick-entry CSV file read against the month grid of a full
// catalogue (indices 1..249), March 2024.
#include "fuzz_support.h"
#include "journal/quick_csv.h"
#include "journal/quick_entry.h"
#include "net/dayrecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const orv::QuickCsvGrid grid = [] {
        orv::QuickCsvGrid g{{}, 3, 2024, 1, 31};
        for (int i = 1; i <= orv::kMaxJournalIndex; ++i) g.rows.push_back(i);
        return g;
    }();
    try {
        for (const auto& cell : orv::parseQuickCsv(orv::fuzz::asText(data, size), grid)) {
            if (cell.row < 0 || static_cast<std::size_t>(cell.row) >= grid.rows.size()) __builtin_trap();
            (void)orv::quickCellValue(cell.text);
        }
    } catch (const orv::QuickCsvError&) {
        // The refusal the user sees.
    }
    return 0;
}
