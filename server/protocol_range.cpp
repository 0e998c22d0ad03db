// Plant range: the journal of every plant runs from its first day up to today;
// "DI" tells a client the range.
#include <algorithm>

#include "net/dayrecord.h"
#include "protocol_request.h"

namespace orv::server {

bool Protocol::extendRanges() {
    const std::int64_t t = today();
    bool grew = false;
    const auto plants = store_.plants();
    if (std::any_of(plants.begin(), plants.end(), [t](const PlantInfo& p) { return p.lastDay < t; })) {
        // All plants or none; the day counts as extended only once stored, so a
        // failure (database busy, disk full) is retried at the next check. The
        // update itself re-reads the range: an import may have changed it.
        Transaction tx(store_);
        for (const auto& p : plants) grew = store_.extendRangeTo(p.id, t) || grew;
        tx.commit();
    }
    extendedFor_ = t;
    return grew;
}

HandleResult Protocol::dataInfo(Session&, Request& r) {
    const PlantInfo& p = *r.plant;
    DataRange range;
    range.firstDate = static_cast<double>(p.firstDay);
    range.lastDate = static_cast<double>(p.lastDay);
    range.recordCount = static_cast<std::int32_t>(p.lastDay - p.firstDay + 1);
    return r.ok(encodeDataRange(range));
}

}  // namespace orv::server
