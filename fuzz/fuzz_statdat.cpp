// libFuzzer: STATDAT.ZZZ as the statistics page reads it: mapped, then the
// period statistics with percentiles over a fixed year.
#include "core/dates.h"
#include "core/log.h"
#include "fuzz_support.h"
#include "model/monthfile.h"
#include "stats/period_stats.h"
#include "stats/stat_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = orv::fuzz::ScratchDir::get().put("STATDAT.ZZZ", orv::fuzz::asText(data, size));
    const orv::MappedRecordFile records(path);
    if (!records.ok()) return 0;
    orv::ParameterSelection selected{};
    selected.fill(true);
    selected[0] = false;
    orv::MessageLog log;
    const auto stats = orv::Statistik_berechnen(records.records(), orv::encodeDate(2024, 1, 1),
                                                orv::encodeDate(2024, 12, 31), selected, log,
                                                orv::statPercentiles(90), orv::DaySeries::drop);
    (void)stats.complete();
    return 0;
}
